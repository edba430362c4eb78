#pragma once

#include "Platform/TimerSource.h"
#include "ViewModels/ClipRowConfiguration.h"
#include "ViewModels/ClipRowStateTable.h"
#include "ViewModels/HistoryListModel.h"
#include "ViewModels/Theme.h"
#include "Views/Components/ClipRowDelegate.h"

#include <QHash>
#include <QList>
#include <QListView>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace kavra {

class Animator;
class ClipRowIcons;
class FadingPicture;
class InstalledAppLookup;
class RowThumbnailLoader;

// One history list (the main window's or the sidebar's): a QListView over a
// HistoryListModel painted by one ClipRowDelegate, with no selection of its
// own (the list's owner highlights through the configuration). It tracks
// which rows are on screen: entering rows page and hydrate, leaving rows
// cancel their work and end their blink. Clicks, hover, drags and tooltips
// go through the rows' layouts. A row's hover (scale and shadow) and blink
// overlay move to each new state from where they stand, repainting only
// that row. Main thread.
class HistoryListView : public QListView, public ClipRowSource {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> accessibilityPrefix{};  // "HistoryRow", "SidebarHistoryRow"
        std::shared_ptr<TimerSource> timers{};
        // The configuration and closures of the row at `row` now.
        std::function<ClipRowConfiguration(const ClipListItem&, int row)> configure{};
        std::function<ClipRowActions(const ClipListItem&, int row)> actions{};
        // A row came on screen (the list's paging trigger).
        std::function<void(const ClipListItem&)> rowAppeared{};
        RowThumbnailLoader* thumbnails = nullptr;     // none: fallback pictures only
        ClipRowIcons* icons = nullptr;                // none: the shared icons
        InstalledAppLookup* installedApps = nullptr;  // none: the shared look-up
        Theme theme = Theme::light();
    };
    // Rows kept on each side of the visible ones.
    static constexpr int visibleMargin = 3;

    explicit HistoryListView(Options options, QWidget* parent = nullptr);
    ~HistoryListView() override;

    HistoryListModel& listModel() { return *model_; }
    ClipRowStateTable& rowStates() { return *states_; }
    ClipRowDelegate& rowDelegate() { return *delegate_; }

    // A new identity empties the side table and returns to the top; animated
    // (and shown), the old list's picture fades out over the new one.
    void setListIdentity(const QString& identity, bool animated = false);
    bool isFadingOutOldList() const;
    const QString& listIdentity() const { return identity_; }
    void setTheme(const Theme& theme);
    // Repaints the rows (their configuration changed: selection, queue…) and
    // lets the rows on screen react to a changed query.
    void refreshRows();
    // As refreshRows, and measures every row again (query, delete or lock changed).
    void relayoutRows();
    // Room kept free under the last row (for a footer over the list).
    void setBottomInset(int inset) { setViewportMargins(0, 0, 0, inset); }
    // Brings a row into view, centred or at the top; animated, it glides there
    // with the standard curve from wherever the list stands (a scroll of the
    // user's own stops it).
    void scrollToRow(int row, bool centred, bool animated = false);
    bool isScrollAnimating() const;
    // Puts the row's top `top` pixels below the top of the visible area, as
    // near as the list's ends allow.
    void placeRow(int row, int top);
    // Whether the row is on screen: at least its middle is in view. Every row
    // counts as on screen while the list is not shown.
    bool showsRow(int row);
    // Where the list stood just before its rows last changed: at its top,
    // and the top of each row then on screen, by event id (none: off screen).
    bool stoodAtTopBeforeChange() const { return placeBeforeChange_.atTop; }
    std::optional<int> rowTopBeforeChange(qint64 eventId) const;

    // The ids of rows on screen plus the margin, in order.
    QList<qint64> trackedRows() const;
    // The layout of a row at the view's width.
    ClipRowLayout rowLayout(int row) const;
    // Acts as a click at `point` (row coordinates) on that row would.
    void clickRow(int row, QPoint point, Qt::KeyboardModifiers modifiers);

    // ClipRowSource.
    ClipRowConfiguration rowConfiguration(int row) const override;
    const ClipRowState& rowState(qint64 eventId) const override;
    std::optional<QPixmap> rowThumbnail(int row) override;
    std::optional<QPixmap> rowFileIcon(int row) override;
    std::optional<QPixmap> rowAppIcon(int row) override;
    const ClipRowPalette& rowPalette() const override { return palette_; }
    int rowWidth() const override { return viewport()->width(); }
    ClipRowMotion rowMotion(qint64 eventId) const override;
    // True while any row's hover or blink is on its way.
    bool isAnimatingRows() const;

    // The drag payload of a row (caller owns it): the model's provider, else
    // the text or the file URLs; a locked sensitive row carries empty text.
    QMimeData* dragPayload(int row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleVisibleRowsUpdate();
    void rememberPlace();
    // The rows move under a pointer that stays put (a scroll, a new layout,
    // the list or its window moved): no mouse move comes, so the hover is
    // taken again from where the pointer is, once the event loop is free.
    void scheduleHoverUpdate();
    void updateHoverFromPointer();
    void watchAncestorMoves();
    void updateVisibleRows();
    void updateRow(qint64 eventId);
    void setHoveredRow(std::optional<qint64> eventId);
    void animateRowMotion(qint64 eventId);
    void repaintRow(qint64 eventId);
    void performRowAction(const ClipRowConfiguration& configuration, const ClipRowActions& actions,
                          const std::function<void()>& action);
    void startRowDrag(int row);
    ClipRowActions actionsFor(int row) const;

    Options options_;
    HistoryListModel* model_;
    ClipRowStateTable* states_;
    ClipRowDelegate* delegate_;
    ClipRowPalette palette_;
    QString identity_;
    std::optional<qint64> hoveredRow_;
    std::optional<int> pressedRow_;
    QPoint pressPosition_;
    bool dragStarted_ = false;
    bool visibleUpdatePending_ = false;
    bool hoverUpdatePending_ = false;
    bool hoverEases_ = true;  // false while the hover follows rows that moved under a resting pointer
    QPoint lastPointer_{-1000000, -1000000};  // where the pointer was last seen, global
    QList<QPointer<QWidget>> watchedAncestors_;  // their moves carry the rows along
    int laidOutWidth_ = -1;
    QHash<qint64, QString> requestedThumbnails_;
    // Rows whose hover or blink has moved from rest, with the states they move to.
    struct RowMotion {
        ClipRowMotion now;
        ClipRowMotion target;
    };
    std::unordered_map<qint64, RowMotion> rowMotions_;  // nodes stay put: their fields key the animations
    double scrollPosition_ = 0;                         // the animated scroll's key and value
    struct Place {
        bool atTop = true;
        QHash<qint64, int> rowTops;
    };
    Place placeBeforeChange_;
    FadingPicture* oldList_ = nullptr;       // the last list's picture while it fades
    std::unique_ptr<Animator> rowAnimator_;  // declared last: stops before the rows it moves go
};

}  // namespace kavra
