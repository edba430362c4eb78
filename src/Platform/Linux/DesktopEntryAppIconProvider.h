#pragma once

#include "Platform/AppIconProvider.h"

#include <QStringList>

namespace kavra {

// Icons of installed applications from their desktop entries: the entry
// "<id>.desktop" in the first applications folder that has one, and its
// "Icon" key in the "[Desktop Entry]" group. An icon given as an absolute
// path is read from that file; an icon name is looked up in the desktop's
// icon theme when called on the GUI thread of a QGuiApplication, and
// otherwise (any other thread) in the "hicolor" theme and the "pixmaps"
// folder of each data folder. Thread-safe; keeps no state but its folders.
class DesktopEntryAppIconProvider final : public AppIconProviding {
public:
    // $XDG_DATA_HOME (default ~/.local/share) and then each of $XDG_DATA_DIRS
    // (default /usr/local/share:/usr/share), in that order.
    static QStringList defaultDataDirs();

    explicit DesktopEntryAppIconProvider(QStringList dataDirs = defaultDataDirs());

    // The file of the application's desktop entry (what makes it count as
    // installed); none for an id isLookupSafeAppId refuses or no entry.
    std::optional<QString> entryPath(const QString& appId) const;

    // The "Icon" value of the application's desktop entry; none for an id
    // isLookupSafeAppId refuses, no entry or no such key.
    std::optional<QString> iconName(const QString& appId) const;

    // The icon scaled to fit size × size, centred on a transparent square.
    std::optional<QByteArray> iconPNGData(const QString& appId, int size) const override;
    // Whether entryPath finds the entry.
    bool isInstalled(const QString& appId) const override { return entryPath(appId).has_value(); }

private:
    QStringList dataDirs_;
};

}  // namespace kavra
