#pragma once

// Private to the Wayland backends (.cpp files only).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kavra {

class WaylandConnection;

// Another client's clipboard data, as the compositor offers it to us.
class DataControlOffer {
public:
    virtual ~DataControlOffer() = default;  // destroys the offer
    // The MIME types offered, in the owner's order.
    virtual const QStringList& mimeTypes() const = 0;
    // Asks the owner to write `mimeType` into `fd` (the write end of a pipe,
    // which the caller closes after the call).
    virtual void receive(const QString& mimeType, int fd) = 0;
};

// Our own clipboard data, served to any client that asks.
class DataControlSource {
public:
    virtual ~DataControlSource() = default;  // destroys the source
    virtual void offer(const QString& mimeType) = 0;
};

// The compositor's data control of one seat's clipboard, whichever of its
// two protocols the compositor offers: ext_data_control_manager_v1, else
// zwlr_data_control_manager_v1. The primary selection's offers are dropped
// unread. Everything on the connection's loop thread (or before its start).
class DataControl {
public:
    struct Handlers {
        // The clipboard changed: its offer (null when it was cleared), the caller's to keep.
        std::function<void(std::unique_ptr<DataControlOffer>)> onSelection;
        // The device can no longer be used (its seat went).
        std::function<void()> onFinished;
    };
    struct SourceHandlers {
        // A client asks for `mimeType`: write it into `fd`, then close it.
        std::function<void(const QString& mimeType, int fd)> onSend;
        // Another selection replaced this source: it is used no more.
        std::function<void()> onCancelled;
    };

    // Binds the manager and the first seat and makes the seat's device; null
    // when the compositor offers neither protocol or no seat.
    static std::unique_ptr<DataControl> create(WaylandConnection& connection, Handlers handlers);
    virtual ~DataControl() = default;

    // The protocol in use, e.g. "zwlr_data_control_manager_v1".
    virtual QString protocol() const = 0;
    virtual std::unique_ptr<DataControlSource> createSource(SourceHandlers handlers) = 0;
    // Makes `source` the clipboard (a source can be set once); null clears it.
    virtual void setSelection(DataControlSource* source) = 0;
};

}  // namespace kavra
