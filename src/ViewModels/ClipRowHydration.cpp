/*
 * Decides when a history row has to load its full clip and how the loaded clip is combined with
 * the list's copy. InstalledAppLookup feeds one part of that decision: it runs its probe on a
 * single worker, posts the answer back to its own thread, stores it and emits resolved. The row
 * rules then read the cached answer together with the trimmed search query and the snippet
 * builder. taskKey condenses the displayed item, the query and the look-up generation into one
 * string, so a caller can tell when another pass is due.
 */
#include "ViewModels/ClipRowHydration.h"

#include "Platform/AppIconProvider.h"

#include <QCoreApplication>
#include <QPointer>

namespace kavra {

// A query of blanks trims to empty and so counts as no search, while "  foo " searches for "foo".
QString ClipRowConfiguration::activeSearchQuery() const { return searchQuery ? searchQuery->trimmed() : QString(); }

// The reference points into one of the two arguments, so both must outlive its use.
const ClipListItem& displayedItem(const ClipRowConfiguration& configuration, const ClipRowState& state) {
    return state.hydratedItem ? *state.hydratedItem : configuration.item;
}

// --- Installed applications ---

InstalledAppLookup::Probe InstalledAppLookup::installedIn(std::shared_ptr<const AppIconProviding> icons) {
    // The closure shares ownership of the provider, which keeps it alive for look-ups still on the
    // worker; a null provider answers false.
    return [icons = std::move(icons)](const QString& appId) { return icons && icons->isInstalled(appId); };
}

InstalledAppLookup::InstalledAppLookup(Probe probe, QObject* parent) : QObject(parent), probe_(std::move(probe)) {
    pool_.setMaxThreadCount(1);
}

// A look-up still on the worker posts to this object, so the pool is drained while the object is
// still whole.
InstalledAppLookup::~InstalledAppLookup() { pool_.waitForDone(); }

InstalledAppLookup& InstalledAppLookup::shared() {
    static auto* lookup = new InstalledAppLookup([](const QString&) { return false; }, QCoreApplication::instance());
    return *lookup;
}

// Answers already remembered are kept, and request() skips ids that have one, so an id answered
// through the earlier probe does not reach the new one.
void InstalledAppLookup::installSharedProbe(Probe probe) {
    // Each look-up takes its own copy of the probe, so one running keeps the old.
    shared().probe_ = std::move(probe);
}

std::optional<bool> InstalledAppLookup::cachedStatus(const QString& appId) const {
    std::lock_guard lock(mutex_);
    const auto found = status_.constFind(appId);
    // No answer is kept apart from "not installed": callers start a look-up for the first and load
    // a stored icon for the second.
    if (found == status_.constEnd()) return std::nullopt;
    return *found;
}

void InstalledAppLookup::request(const QString& appId) {
    {
        // The check and the insertion share one lock, and the answer later moves from inFlight_ to
        // status_ under one lock too, so an id is never missing from both while its look-up is
        // pending.
        std::lock_guard lock(mutex_);
        if (status_.contains(appId) || inFlight_.contains(appId)) return;
        inFlight_.insert(appId);
    }
    ++lookupCount_;
    QPointer<InstalledAppLookup> self(this);
    pool_.start([self, probe = probe_, appId] {
        const bool installed = probe(appId);
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, appId, installed] {
                if (!self) return;
                {
                    std::lock_guard lock(self->mutex_);
                    self->inFlight_.remove(appId);
                    self->status_.insert(appId, installed);
                }
                // Emitted after the lock is released: a slot may call cachedStatus(), which takes
                // the same non-recursive mutex and would deadlock.
                emit self->resolved(appId, installed);
            },
            Qt::QueuedConnection);
    });
}

// --- Search-derived values ---

namespace ClipRowSearch {

std::optional<ClipSearchSnippet> searchSnippet(const ClipListItem& item, const ClipRowConfiguration& configuration) {
    const QString query = configuration.activeSearchQuery();
    if (query.isEmpty()) return std::nullopt;
    return ClipSearchSnippetBuilder::snippet(item, query, configuration.searchMode,
                                             ClipSearchSnippetBuilder::kMaxLength,
                                             ClipSearchSnippetBuilder::kContextLeading,
                                             ClipSearchSnippetBuilder::kContextTrailing, configuration.storeGeneration);
}

QStringList activeSearchKeywords(const ClipRowConfiguration& configuration) {
    const QString query = configuration.activeSearchQuery();
    if (query.isEmpty()) return {};
    return ClipSearchSnippetBuilder::highlightKeywords(query, configuration.searchMode);
}

// A text that is present but empty still wins; the title stands in only when there is no text at
// all.
QString searchOriginalText(const ClipListItem& item) { return item.textContent.value_or(item.displayTitle); }

QString accessibilitySearchSummary(const ClipRowConfiguration& configuration, const ClipListItem& displayed) {
    if (!configuration.isUITestMode) return {};
    const std::optional<ClipSearchSnippet> snippet = searchSnippet(displayed, configuration);
    if (!snippet) return {};
    return QStringLiteral("original=") + searchOriginalText(displayed) + QStringLiteral("\nmatched=") + snippet->text;
}

}  // namespace ClipRowSearch

// --- Hydration ---

namespace ClipRowHydration {

bool shouldHydrateStoredAppIcon(const ClipListItem& item, std::optional<bool> installed) {
    if (item.appIconData) return false;
    if (!item.appBundle || item.appBundle->isEmpty()) return false;
    // An unknown status gives false, so the load waits for the look-up to answer: none and true
    // both return false here, and only a known false returns true.
    return installed.has_value() && !*installed;
}

bool shouldHydrateVisibleItem(const ClipRowConfiguration& configuration, bool hasHydrateFunction,
                              std::optional<bool> installed) {
    const ClipListItem& item = configuration.item;
    if (item.isFullyHydrated || !hasHydrateFunction || configuration.isSensitiveLocked) return false;
    if (shouldHydrateStoredAppIcon(item, installed)) return true;
    if (configuration.activeSearchQuery().isEmpty()) return false;
    // An image without recognized text is loaded even if its title already gives a snippet, as the
    // full clip may bring that text.
    if (item.hasImage && !item.ocrText) return true;
    return !ClipRowSearch::searchSnippet(item, configuration).has_value();
}

bool needsFullClip(const ClipRowConfiguration& configuration, bool hasHydrateFunction, std::optional<bool> installed) {
    const ClipListItem& item = configuration.item;
    if (item.isFullyHydrated || !hasHydrateFunction) return false;
    // The icon rule is tested on its own first because shouldHydrateVisibleItem returns false for
    // locked sensitive rows before it gets to the icon.
    return shouldHydrateStoredAppIcon(item, installed) ||
           shouldHydrateVisibleItem(configuration, hasHydrateFunction, installed);
}

namespace {
template <typename T>
std::optional<T> firstPresent(const std::optional<T>& preferred, const std::optional<T>& other) {
    // Presence decides, not content: an empty string that is present beats the other value.
    return preferred ? preferred : other;
}
}  // namespace

ClipListItem mergedHydratedItem(const ClipListItem& base, const ClipListItem& loaded,
                                const ClipRowConfiguration& configuration) {
    const bool preferBaseText =
        !configuration.activeSearchQuery().isEmpty() && ClipRowSearch::searchSnippet(base, configuration).has_value();
    // Starting from the loaded clip means that fields not named below, isFullyHydrated among them,
    // come from it.
    ClipListItem merged = loaded;
    merged.appName = firstPresent(base.appName, loaded.appName);
    merged.appIconData = firstPresent(base.appIconData, loaded.appIconData);
    merged.displayTitle = base.displayTitle.isEmpty() ? loaded.displayTitle : base.displayTitle;
    merged.displaySubtitle = firstPresent(base.displaySubtitle, loaded.displaySubtitle);
    merged.textContent = preferBaseText ? firstPresent(base.textContent, loaded.textContent)
                                        : firstPresent(loaded.textContent, base.textContent);
    merged.ocrText = firstPresent(loaded.ocrText, base.ocrText);
    merged.imagePreview = loaded.imagePreview.isValid() ? loaded.imagePreview : base.imagePreview;
    // Either copy can mark the clip sensitive; a merge never clears the mark.
    merged.isSensitive = base.isSensitive || loaded.isSensitive;
    merged.duplicateCount = base.duplicateCount;
    return merged;
}

// For clip 42 and the query "foo" the key is "42-false-foo-0"; an answered look-up makes it
// "42-false-foo-1", and a merged full clip "42-true-foo-1". The multi-argument arg() fills all
// places in one pass, so a query containing "%4" stays as typed.
QString taskKey(const ClipRowConfiguration& configuration, const ClipRowState& state) {
    const ClipListItem& shown = displayedItem(configuration, state);
    return QStringLiteral("%1-%2-%3-%4")
        .arg(QString::number(shown.id), shown.isFullyHydrated ? QStringLiteral("true") : QStringLiteral("false"),
             configuration.activeSearchQuery(), QString::number(state.appInstallLookupGeneration));
}

}  // namespace ClipRowHydration

}  // namespace kavra
