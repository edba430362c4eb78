#pragma once

#include "Models/ClipModels.h"
#include "Platform/CostCache.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

class AppIconProviding;

// The file and application icons of history rows, cached for every list.
// Painting only reads the caches: a file's icon is picked by its name
// (MIME type from the extension, the icon theme, then our own symbol),
// never by opening the file; an application's icon is read from the
// desktop's application icons on a worker (the stored PNG serves while it
// is unknown and when there is none). Failed look-ups are remembered too.
// Main thread.
class ClipRowIcons : public QObject {
    Q_OBJECT
public:
    // The PNG of an installed application's icon; called on the worker.
    using AppIconSource = std::function<std::optional<QByteArray>(const QString& appId, int size)>;

    // The icons of `icons`.
    static AppIconSource iconsOf(std::shared_ptr<const AppIconProviding> icons);
    explicit ClipRowIcons(AppIconSource source, QObject* parent = nullptr);
    ~ClipRowIcons() override;

    // The process-wide instance every list shares, over the application icons
    // the entry installed; until then only stored icons are shown.
    static ClipRowIcons& shared();
    // Gives shared() its application icons, before the lists paint.
    static void installSharedSource(AppIconSource source);

    // The icon of the item's file at 80 × 80; none for a row without a file.
    std::optional<QPixmap> fileIcon(const ClipListItem& item);
    // The installed application's icon when known, else the stored icon,
    // else none. An unknown application is looked up once; `iconsChanged`
    // follows.
    std::optional<QPixmap> appIcon(const ClipListItem& item);
    int appLookupCount() const { return appLookupCount_; }

signals:
    void iconsChanged();

private:
    AppIconSource source_;
    QThreadPool pool_;
    QHash<QString, QPixmap> fileIcons_;  // by MIME type name
    CostCache<QString, std::optional<QPixmap>> appIcons_{200, 200};
    QSet<QString> inFlight_;
    int appLookupCount_ = 0;
};

}  // namespace kavra
