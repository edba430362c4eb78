#pragma once

// Private to the X11 clipboard backend: includes no xcb header so that
// X11Pasteboard.h stays free of them too.

#include "Platform/PasteboardTypeMap.h"
#include "Platform/PlatformClock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavra {

// One change of the CLIPBOARD owner as XFixes reported it.
struct X11OwnerChange {
    std::uint32_t owner = 0;  // the new owner's window; 0 when the clipboard has no owner
    PlatformClock::time_point observedAt;
};

// What the pasteboard decides for one owner change.
enum class X11ChangeDecision {
    read,       // snapshot it under `changeCount`
    countOnly,  // counted, nobody keeps snapshots now
    ownEcho,    // the notification of our own write: not counted
};

struct X11ChangeTicket {
    X11ChangeDecision decision = X11ChangeDecision::countOnly;
    std::int64_t changeCount = 0;
};

// Watches the CLIPBOARD selection on its own xcb connection and thread, and
// reads each owner change in order: TARGETS, then the targets capture can
// use, with the caps of PasteboardTypeMap::transferLimit and the bounds of
// X11SelectionTransfer. Owner changes and answers that come while a transfer
// runs are kept in order. A conversion the server passed to the change's
// owner is still read after that owner was replaced (the owner change's
// sequence number tells), but an INCR transfer stops once its owner has been
// replaced, so that the newer copy is read at once: such a change, one with
// a conversion that would reach a later owner, or one whose owner's window
// went away before answering, yields no contents; a change to no owner
// yields empty contents. Early conversions not needed are left unread. Logs
// carry target names and sizes, never data.
class X11SelectionReader {
public:
    struct Handlers {
        // Called on the reader thread for every owner change, at once.
        std::function<X11ChangeTicket(const X11OwnerChange&)> onChange;
        // Called on the reader thread when a change marked `read` is done:
        // none when it could not be read.
        std::function<void(std::int64_t changeCount, std::optional<PasteboardTypeMap::Contents>)> onRead;
        // Called instead when it was not read because its owner was
        // replaced before its read ended.
        std::function<void(std::int64_t changeCount)> onReplaced;
    };

    // Connects to $DISPLAY and starts the thread; null (with `error` set) when
    // there is no display or it lacks XFixes. The handlers must outlive the
    // reader.
    static std::unique_ptr<X11SelectionReader> start(Handlers handlers, QString* error);

    // Stops and joins the thread; a read in progress is abandoned.
    virtual ~X11SelectionReader() = default;

    // The clipboard's owner now, by a round trip on the reader's connection;
    // 0 for none. Any thread.
    virtual std::uint32_t currentOwner() const = 0;

    // From now on no read goes on past its owner's time (ownerTimeout): a
    // read under way ends within that time from `began` at the latest,
    // however long its owner keeps sending. For a quit. Any thread.
    virtual void limitReadsForQuit(PlatformClock::time_point began) = 0;
};

}  // namespace kavra
