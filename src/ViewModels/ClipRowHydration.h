#pragma once

// What a history row derives from the search and loads for itself: its
// snippet and highlight words, its automated-run summary, whether it needs
// the full clip, and how the full clip is merged into the list's copy.

#include "Services/Search/ClipSearchSnippet.h"
#include "ViewModels/ClipRowConfiguration.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kavra {

class AppIconProviding;

// Whether applications are installed, looked up once per id on a worker of
// its own and remembered for the life of the object. Main thread, except
// cachedStatus (any thread).
class InstalledAppLookup : public QObject {
    Q_OBJECT
public:
    // Answers whether an application id is installed; called on the worker.
    using Probe = std::function<bool(const QString& appId)>;

    // The applications `icons` counts as installed.
    static Probe installedIn(std::shared_ptr<const AppIconProviding> icons);
    explicit InstalledAppLookup(Probe probe, QObject* parent = nullptr);
    ~InstalledAppLookup() override;

    // The process-wide instance the lists share, over the probe the entry
    // installed; until then no application counts as installed. Main thread.
    static InstalledAppLookup& shared();
    // Gives shared() its probe, before the lists ask it. Main thread.
    static void installSharedProbe(Probe probe);

    // The remembered answer; none while the id was never answered. Any thread.
    std::optional<bool> cachedStatus(const QString& appId) const;
    // Starts one look-up for an id that has no answer and none running;
    // `resolved` follows on the main thread.
    void request(const QString& appId);
    // Look-ups started so far (each id at most once).
    int lookupCount() const { return lookupCount_; }

signals:
    void resolved(const QString& appId, bool installed);

private:
    Probe probe_;
    QThreadPool pool_;
    mutable std::mutex mutex_;
    QHash<QString, bool> status_;
    QSet<QString> inFlight_;
    int lookupCount_ = 0;
};

// The row's search-derived values (pure; any thread: the snippet builder is
// thread-safe and caches).
namespace ClipRowSearch {
// None for an empty active query; else the builder's snippet with the row's
// window sizes and the configuration's store generation.
std::optional<ClipSearchSnippet> searchSnippet(const ClipListItem& item, const ClipRowConfiguration& configuration);
// Empty for an empty active query.
QStringList activeSearchKeywords(const ClipRowConfiguration& configuration);
// The text, else the title.
QString searchOriginalText(const ClipListItem& item);
// "original=…\nmatched=…" in automated runs with a snippet; "" otherwise.
QString accessibilitySearchSummary(const ClipRowConfiguration& configuration, const ClipListItem& displayed);
}  // namespace ClipRowSearch

// The hydration rules, evaluated on the list's item.
namespace ClipRowHydration {
// No stored icon, a bundle id, and the cache says it is not installed.
bool shouldHydrateStoredAppIcon(const ClipListItem& item, std::optional<bool> installed);
bool shouldHydrateVisibleItem(const ClipRowConfiguration& configuration, bool hasHydrateFunction,
                              std::optional<bool> installed);
// Whether the row loads its full clip: for a missing application's stored
// icon (locked sensitive rows too), or for the search.
bool needsFullClip(const ClipRowConfiguration& configuration, bool hasHydrateFunction, std::optional<bool> installed);
// Field by field; the base's text wins while it already gives a snippet.
ClipListItem mergedHydratedItem(const ClipListItem& base, const ClipListItem& loaded,
                                const ClipRowConfiguration& configuration);
// The key of the row's hydration task: "<id>-<hydrated>-<query>-<generation>".
QString taskKey(const ClipRowConfiguration& configuration, const ClipRowState& state);
}  // namespace ClipRowHydration

}  // namespace kavra
