/*
 * Keeps the view state of the rows on screen and drives their asynchronous work: loading full
 * clips, thumbnail backfill and blinking. setVisibleRows creates and drops entries, and most other
 * methods do nothing for an id without one. Hydration goes through hydrateIfKeyChanged, which
 * compares the task key and hands out a ticket before hydrate runs; query changes, look-up answers
 * and finished loads all come back to it. Callbacks capture the event id rather than an entry,
 * find the row again and check a ticket, token or content id before they change its state.
 */
#include "ViewModels/ClipRowStateTable.h"

#include "ViewModels/ClipRowHydration.h"

#include <QSet>

namespace kavra {

ClipRowStateTable::ClipRowStateTable(Hooks hooks, std::shared_ptr<TimerSource> timers,
                                     InstalledAppLookup& installedApps, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), timers_(std::move(timers)), installedApps_(installedApps) {
    // The look-up can be shared between lists, so answers to requests from elsewhere arrive here
    // too; appResolved picks out the rows they concern.
    connect(&installedApps_, &InstalledAppLookup::resolved, this,
            [this](const QString& appId, bool) { appResolved(appId); });
}

void ClipRowStateTable::setVisibleRows(const QList<ClipListItem>& rows) {
    QSet<qint64> visible;
    for (const ClipListItem& item : rows) visible.insert(item.id);
    // A copy of the keys, since rowLeft removes entries from the table during the loop.
    const QList<qint64> known = rows_.keys();
    for (qint64 id : known) {
        if (!visible.contains(id)) rowLeft(id);
    }
    for (const ClipListItem& item : rows) {
        auto found = rows_.find(item.id);
        if (found == rows_.end()) {
            rowEntered(item);
        } else {
            // A row that stays keeps its state, ticket and hover; just the list's copy is
            // refreshed, and the key tells whether that calls for another hydration.
            found->item = item;
            hydrateIfKeyChanged(item.id);
        }
    }
}

void ClipRowStateTable::reset() {
    // Pending timers and results find no entry (or a fresh ticket) and do nothing.
    rows_.clear();
}

// The reference may point into the hash, so use it before the table changes; copy the state to
// keep it longer.
const ClipRowState& ClipRowStateTable::state(qint64 eventId) const {
    static const ClipRowState initial;
    const auto found = rows_.constFind(eventId);
    return found == rows_.constEnd() ? initial : found->state;
}

void ClipRowStateTable::setHovering(qint64 eventId, bool hovering) {
    auto found = rows_.find(eventId);
    if (found == rows_.end() || found->state.isHovering == hovering) return;
    // Automated runs refuse to start a hover, but ending one still goes through.
    if (hovering && hooks_.configure(found->item).isUITestMode) return;
    found->state.isHovering = hovering;
    emit rowChanged(eventId);
}

void ClipRowStateTable::setIgnoreNextPlainTap(qint64 eventId, bool ignore) {
    auto found = rows_.find(eventId);
    if (found != rows_.end()) found->state.ignoreNextPlainTap = ignore;
}

bool ClipRowStateTable::takeIgnoreNextPlainTap(qint64 eventId) {
    auto found = rows_.find(eventId);
    if (found == rows_.end() || !found->state.ignoreNextPlainTap) return false;
    found->state.ignoreNextPlainTap = false;
    return true;
}

void ClipRowStateTable::rowEntered(const ClipListItem& item) {
    Row row;
    row.item = item;
    rows_.insert(item.id, row);
    if (hooks_.rowAppeared) hooks_.rowAppeared(item);
    // The paging hook may have reset the table.
    if (rows_.contains(item.id)) hydrateIfKeyChanged(item.id);
}

void ClipRowStateTable::rowLeft(qint64 eventId) {
    // Must come before the removal: ending the blink needs the entry's item to build the closures
    // that consume the request.
    invalidateBlinkAnimation(eventId, true);
    rows_.remove(eventId);
}

// --- Hydration ---

void ClipRowStateTable::searchQueryChanged() {
    const QList<qint64> ids = rows_.keys();
    for (qint64 id : ids) {
        auto found = rows_.find(id);
        if (found == rows_.end()) continue;
        // Without a query the row goes back to the list's copy. Dropping the merged item also
        // changes the key's hydrated part if it was true, so the call below can load again where a
        // missing app's icon needs it.
        if (hooks_.configure(found->item).activeSearchQuery().isEmpty() && found->state.hydratedItem) {
            found->state.hydratedItem.reset();
            emit rowChanged(id);
        }
        hydrateIfKeyChanged(id);
    }
}

void ClipRowStateTable::hydrateIfKeyChanged(qint64 eventId) {
    auto found = rows_.find(eventId);
    if (found == rows_.end()) return;
    const QString key = ClipRowHydration::taskKey(hooks_.configure(found->item), found->state);
    // The load callback in hydrate calls this method again; an unchanged key is what ends that
    // loop.
    if (key == found->hydrationKey) return;
    found->hydrationKey = key;
    // Tickets come from one counter for the whole table and are not reset. A row that leaves with
    // ticket 7 and returns gets a higher one, so a late result for 7 is dropped.
    found->hydrationTicket = ++nextTicket_;
    hydrate(eventId);
}

void ClipRowStateTable::hydrate(qint64 eventId) {
    auto found = rows_.find(eventId);
    if (found == rows_.end()) return;
    const ClipRowConfiguration configuration = hooks_.configure(found->item);
    const ClipListItem& item = configuration.item;
    // The list's copy is already complete, so it becomes the displayed item without a load.
    if (item.isFullyHydrated) {
        found->state.hydratedItem = item;
        emit rowChanged(eventId);
        return;
    }
    std::optional<bool> installed;
    if (item.appBundle && !item.appBundle->isEmpty() && !item.appIconData) {
        installed = installedApps_.cachedStatus(*item.appBundle);
        // Unknown: ask once; the answer bumps the row's generation and runs this again.
        if (!installed) installedApps_.request(*item.appBundle);
    }
    const ClipRowActions actions = hooks_.actions(item);
    // Also returns when the list supplied no hydrateItem closure, so the call below has one to
    // run.
    if (!ClipRowHydration::needsFullClip(configuration, static_cast<bool>(actions.hydrateItem), installed)) return;
    const std::uint64_t ticket = found->hydrationTicket;
    actions.hydrateItem(item.id, [this, eventId, ticket](std::optional<ClipListItem> loaded) {
        auto row = rows_.find(eventId);
        if (row == rows_.end() || row->hydrationTicket != ticket) return;
        if (!loaded || loaded->id != row->item.id) return;
        // Merged onto the item and configuration as they are now, not as they were when the load
        // began, since the list may have refreshed the row meanwhile.
        row->state.hydratedItem = ClipRowHydration::mergedHydratedItem(row->item, *loaded, hooks_.configure(row->item));
        emit rowChanged(eventId);
        hydrateIfKeyChanged(eventId);
    });
}

void ClipRowStateTable::appResolved(const QString& appId) {
    const QList<qint64> ids = rows_.keys();
    for (qint64 id : ids) {
        auto found = rows_.find(id);
        if (found == rows_.end() || found->item.appBundle != appId) continue;
        // The generation is part of the task key, so raising it makes the call below run hydration
        // again, this time with a known status.
        ++found->state.appInstallLookupGeneration;
        emit rowChanged(id);
        hydrateIfKeyChanged(id);
    }
}

void ClipRowStateTable::backfillImageThumbnailIfNeeded(qint64 eventId) {
    auto found = rows_.find(eventId);
    if (found == rows_.end() || found->backfillInFlight) return;
    const ClipRowConfiguration configuration = hooks_.configure(found->item);
    if (configuration.isUITestMode) return;
    const ClipListItem shown = displayedItem(configuration, found->state);
    if (!shown.hasImage || shown.imageThumbnailURL || found->state.backfilledThumbnailURL) return;
    const ClipRowActions actions = hooks_.actions(found->item);
    if (!actions.backfillImageThumbnail) return;
    // Set before the call, so a repeated request during the backfill does nothing. The callback
    // clears it even without a URL, which lets a later call try again.
    found->backfillInFlight = true;
    actions.backfillImageThumbnail(shown, [this, eventId, contentId = shown.contentId](std::optional<QUrl> url) {
        auto row = rows_.find(eventId);
        if (row == rows_.end()) return;
        row->backfillInFlight = false;
        if (!url) return;
        // The row may show other content by now; a thumbnail made for the earlier content is
        // discarded.
        if (displayedItem(hooks_.configure(row->item), row->state).contentId != contentId) return;
        row->state.backfilledThumbnailURL = url;
        emit rowChanged(eventId);
    });
}

// --- Blink ---

void ClipRowStateTable::highlightBlinkItemChanged(std::optional<qint64> eventId) {
    if (!eventId || !rows_.contains(*eventId)) return;
    triggerBlinkAnimation(*eventId);
}

void ClipRowStateTable::triggerBlinkAnimation(qint64 eventId) {
    auto found = rows_.find(eventId);
    if (found == rows_.end()) return;
    // A new token disables the steps of an earlier blink. If a second trigger comes 300 ms after
    // the first, the first one's steps at 500 and 750 ms find a different token and do nothing,
    // and the row goes through a full sequence from the second trigger.
    const std::uint64_t token = ++found->state.blinkAnimationToken;
    found->state.isBlinking = true;
    emit rowChanged(eventId);
    scheduleBlinkStep(eventId, token, 250, false, false);
    scheduleBlinkStep(eventId, token, 500, true, false);
    // The last step leaves the row unlit and is the one that consumes the request.
    scheduleBlinkStep(eventId, token, 750, false, true);
}

void ClipRowStateTable::scheduleBlinkStep(qint64 eventId, std::uint64_t token, int delayMs, bool blinking,
                                          bool completes) {
    timers_->singleShot(std::chrono::milliseconds(delayMs), this, [this, eventId, token, blinking, completes] {
        auto found = rows_.find(eventId);
        if (found == rows_.end() || found->state.blinkAnimationToken != token) return;
        found->state.isBlinking = blinking;
        emit rowChanged(eventId);
        if (!completes) return;
        const ClipRowActions actions = hooks_.actions(found->item);
        if (actions.onConsumeBlinkHighlight) actions.onConsumeBlinkHighlight();
    });
}

void ClipRowStateTable::invalidateBlinkAnimation(qint64 eventId, bool consumeActiveHighlight) {
    auto found = rows_.find(eventId);
    if (found == rows_.end()) return;
    const bool wasBlinking = found->state.isBlinking;
    ++found->state.blinkAnimationToken;
    found->state.isBlinking = false;
    if (wasBlinking) emit rowChanged(eventId);
    if (!consumeActiveHighlight) return;
    const ClipRowConfiguration configuration = hooks_.configure(found->item);
    // isBlinking alone is not enough: between 250 and 500 ms the row is in its unlit phase and
    // reads false. A row leaving then is still recognized by the requested id, so its request is
    // consumed.
    if (wasBlinking || configuration.highlightBlinkItemId == found->item.id) {
        const ClipRowActions actions = hooks_.actions(found->item);
        if (actions.onConsumeBlinkHighlight) actions.onConsumeBlinkHighlight();
    }
}

}  // namespace kavra
