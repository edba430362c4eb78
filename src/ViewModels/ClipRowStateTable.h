#pragma once

#include "Platform/TimerSource.h"
#include "ViewModels/ClipRowConfiguration.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace kavra {

class InstalledAppLookup;

// The view state of a list's rows (hover, blink, hydration, backfilled
// thumbnail), keyed by event id. Only rows the view reports on screen keep an
// entry; a row that leaves starts over when it returns, and reset() (a new
// list identity) empties the table. Blink steps run on the timer source,
// guarded by the row's token; hydration results are applied only while the
// row still shows the same clip. Main thread.
class ClipRowStateTable : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The row's configuration and closures as the list builds them now.
        std::function<ClipRowConfiguration(const ClipListItem&)> configure;
        std::function<ClipRowActions(const ClipListItem&)> actions;
        // A row entered the visible range (the list's paging trigger).
        std::function<void(const ClipListItem&)> rowAppeared;
    };

    ClipRowStateTable(Hooks hooks, std::shared_ptr<TimerSource> timers, InstalledAppLookup& installedApps,
                      QObject* parent = nullptr);

    // The rows now on screen plus the view's margin, in list order. Rows that
    // entered page and hydrate; rows that left cancel their work and end
    // their blink (consuming it).
    void setVisibleRows(const QList<ClipListItem>& rows);
    // Forgets every row (the list's identity changed).
    void reset();

    // The row's state, or the initial state for a row without an entry.
    const ClipRowState& state(qint64 eventId) const;
    bool contains(qint64 eventId) const { return rows_.contains(eventId); }
    int size() const { return static_cast<int>(rows_.size()); }

    void setHovering(qint64 eventId, bool hovering);
    // Marks that a modifier click acted, so the plain click of the same
    // gesture is swallowed; returns and clears the mark.
    void setIgnoreNextPlainTap(qint64 eventId, bool ignore);
    bool takeIgnoreNextPlainTap(qint64 eventId);

    // The controller's blink request changed: the row showing it blinks.
    void highlightBlinkItemChanged(std::optional<qint64> eventId);
    // Blinks the row (0, 0.25, 0.5, 0.75 s), then consumes the request.
    void triggerBlinkAnimation(qint64 eventId);
    // Ends a running blink; with consumeActiveHighlight, reports the request
    // served when the row blinked or is the one asked for.
    void invalidateBlinkAnimation(qint64 eventId, bool consumeActiveHighlight);

    // Runs the row's thumbnail backfill when it needs one.
    void backfillImageThumbnailIfNeeded(qint64 eventId);
    // Runs hydration again for rows whose query changed (the list's query did).
    void searchQueryChanged();

signals:
    // A row's drawn state changed; repaint it.
    void rowChanged(qint64 eventId);

private:
    struct Row {
        ClipListItem item;
        ClipRowState state;
        QString hydrationKey;
        std::uint64_t hydrationTicket = 0;  // bumps cancel the hydration in flight
        bool backfillInFlight = false;
    };

    void rowEntered(const ClipListItem& item);
    void rowLeft(qint64 eventId);
    void hydrateIfKeyChanged(qint64 eventId);
    void hydrate(qint64 eventId);
    void appResolved(const QString& appId);
    void scheduleBlinkStep(qint64 eventId, std::uint64_t token, int delayMs, bool blinking, bool completes);

    Hooks hooks_;
    std::shared_ptr<TimerSource> timers_;
    InstalledAppLookup& installedApps_;
    QHash<qint64, Row> rows_;
    std::uint64_t nextTicket_ = 0;
};

}  // namespace kavra
