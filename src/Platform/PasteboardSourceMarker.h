#pragma once

#include <QString>
#include <QStringList>

namespace kavra {

// The private type each of our clipboard writes offers beside its data, so
// that a backend knows our own copy when it comes back, whatever the order
// of the events that bring it and whoever serves it again (XWayland's
// mirror of a Wayland copy on X11): "app.kavra.ClipboardManager.source."
// followed by this process's instance token. One name for the process's
// whole life: on X11 each new name is an atom the server keeps until it
// ends, and a count in it would tell every client how often we wrote.
// Which of our writes came back, the backend knows by its own state (our
// latest source still holds the clipboard, or not). Another process's
// marker, Kavra's or not, is no write of ours.
class PasteboardSourceMarker {
public:
    // What every marker starts with.
    static QString prefix();
    // This process's marker, the same for every write.
    static QString name();
    // Whether this process's marker is among `types`.
    static bool isOwn(const QStringList& types);
    // Whether `type` is a marker (ours or another process's): not data.
    static bool isMarker(const QString& type);

    // For tests: the marker `token` would give; parse with a given token.
    static QString name(const QString& token);
    static bool isOwn(const QStringList& types, const QString& token);

private:
    // Random, made once per process.
    static const QString& instanceToken();
};

}  // namespace kavra
