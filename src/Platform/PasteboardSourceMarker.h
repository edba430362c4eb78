#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kavra {

// The private type each of our clipboard writes offers beside its data, so
// that a backend knows our own copy when it comes back, whatever the order
// of the events that bring it and whoever serves it again (XWayland's
// mirror of a Wayland copy on X11): "app.kavra.ClipboardManager.source."
// followed by this process's instance token and the write's change count.
// Another process's marker, Kavra's or not, is no write of ours.
class PasteboardSourceMarker {
public:
    // What every marker starts with.
    static QString prefix();
    // The marker of our write counted `changeCount`.
    static QString forWrite(std::int64_t changeCount);
    // The change count of our write whose marker is among `types`; none
    // when none of them is a marker of this process.
    static std::optional<std::int64_t> ownWrite(const QStringList& types);
    // Whether `type` is a marker (ours or another process's): not data.
    static bool isMarker(const QString& type);

    // For tests: the marker `token` would give; parse with a given token.
    static QString forWrite(std::int64_t changeCount, const QString& token);
    static std::optional<std::int64_t> ownWrite(const QStringList& types, const QString& token);

private:
    // Random, made once per process.
    static const QString& instanceToken();
};

}  // namespace kavra
