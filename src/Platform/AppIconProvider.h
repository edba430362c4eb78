#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kavra {

// The icon of an installed application, looked up by its application id
// (the desktop-entry id, for example "org.gnome.TextEditor"). Implementations
// are thread-safe: the store asks from its own queue.
class AppIconProviding {
public:
    virtual ~AppIconProviding() = default;

    // The application's icon drawn into a size × size square, as PNG bytes;
    // none when no application has that id, it names no icon or the icon
    // cannot be drawn. Ids that isLookupSafeAppId refuses are never looked up.
    virtual std::optional<QByteArray> iconPNGData(const QString& appId, int size) const = 0;

    // Whether an application with that id is installed, whether or not it
    // has an icon. Ids that isLookupSafeAppId refuses are not.
    virtual bool isInstalled(const QString& appId) const = 0;

    // An id is a name, never a path: empty ids and ids containing "/", "\\",
    // ".." or a NUL character are refused. Pure; any thread.
    static bool isLookupSafeAppId(const QString& appId) {
        return !appId.isEmpty() && !appId.contains(u'/') && !appId.contains(u'\\') &&
               !appId.contains(QLatin1String("..")) && !appId.contains(QChar(0));
    }
};

}  // namespace kavra
