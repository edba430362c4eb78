#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kavra {

// An application installed on the desktop, as its menus show it.
struct InstalledApplication {
    QString id;    // e.g. the desktop-entry id "org.gnome.TextEditor"
    QString name;  // named as the workspace names it, else by its id; never empty

    bool operator==(const InstalledApplication&) const = default;
};

// The applications installed on the desktop, the stand-in for the
// platform's application folders. Thread-safe.
class InstalledApplications {
public:
    virtual ~InstalledApplications() = default;

    // Whether the caller has given up; asked at each checkpoint.
    using Cancellation = std::function<bool()>;

    // Every application the menus show, in the desktop's order. None when
    // `cancelled` answered true at a checkpoint (before each folder and each
    // file read). Reads the disk: a pool thread, never the main one.
    virtual std::optional<QList<InstalledApplication>> scan(const Cancellation& cancelled) const = 0;
};

}  // namespace kavra
