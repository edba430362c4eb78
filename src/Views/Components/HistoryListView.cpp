/*
 * Shows the clip history as a list whose rows a delegate draws, while hover, blink and thumbnail
 * requests are kept beside the model under each clip's id, so they follow a clip when its row
 * number changes. Scrolling, resizing and model changes queue a visible-rows pass, which tells the
 * state table what is on or near the screen and cancels thumbnails of rows that left. The table's
 * change reports come back to start row motion and repaint. One animator drives the scroll glide,
 * hover, blink and the old list's fade, keyed by the address of what it moves, so those keys must
 * be stopped before their storage goes.
 */
#include "Views/Components/HistoryListView.h"

#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/Animation.h"
#include "Views/Components/ClipRowAccessibility.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/FadingPicture.h"
#include "Views/Components/Motion.h"
#include "Views/Components/RowThumbnailLoader.h"
#include "Views/Components/ScrollBarPaintCache.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QHelpEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavra {

namespace {
constexpr int thumbnailPixels = 160;  // twice the 80-point picture
}

// palette_ reads options_.theme rather than the moved-from parameter, so options_ has to stay
// declared before palette_ in the class.
HistoryListView::HistoryListView(Options options, QWidget* parent)
    : QListView(parent), options_(std::move(options)), palette_(ClipRowPalette::fromTheme(options_.theme)) {
    setObjectName(QStringLiteral("HistoryList"));
    installHistoryListAccessibility();
    // Defaults are filled in before the state table, the animator and the connections below use
    // them. The thumbnail loader has no default: a list without one is valid, so each use of it
    // checks for null.
    if (!options_.timers) options_.timers = TimerSource::system();
    if (!options_.icons) options_.icons = &ClipRowIcons::shared();
    if (!options_.installedApps) options_.installedApps = &InstalledAppLookup::shared();

    model_ = new HistoryListModel(this);
    ClipRowStateTable::Hooks hooks{
        .configure =
            [this](const ClipListItem& item) {
                // Looked up again by id so the callback gets the model's present copy and row. An
                // id no longer in the model falls back to the passed item with a negative row.
                const int row = model_->rowOf(item.id);
                return options_.configure(row >= 0 ? model_->item(row) : item, row);
            },
        .actions =
            [this](const ClipListItem& item) {
                const int row = model_->rowOf(item.id);
                return options_.actions(row >= 0 ? model_->item(row) : item, row);
            },
        .rowAppeared =
            [this](const ClipListItem& item) {
                if (options_.rowAppeared) options_.rowAppeared(item);
            },
    };
    states_ = new ClipRowStateTable(std::move(hooks), options_.timers, *options_.installedApps, this);
    delegate_ = new ClipRowDelegate(*this, this);

    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    // Without tracking, moves would arrive only while a button is held and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // The bar repaints with every scroll step: its drawn parts are kept.
    auto* scrollBarStyle = new ScrollBarPaintCache;
    // A widget does not take ownership of the style set on it, so the list is made its parent to
    // have it deleted.
    scrollBarStyle->setParent(this);
    verticalScrollBar()->setStyle(scrollBarStyle);

    rowAnimator_ = std::make_unique<Animator>(*options_.timers, this);
    // The user's own scrolling (drag, the bar's buttons and keys) wins over a glide still easing.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { rowAnimator_->stop(&scrollPosition_); });
    // Slots run in the order they were connected: the row's motion gets its new target first, then
    // updateRow checks the height and asks for the repaint.
    connect(states_, &ClipRowStateTable::rowChanged, this, &HistoryListView::animateRowMotion);
    connect(states_, &ClipRowStateTable::rowChanged, this, &HistoryListView::updateRow);
    // Has to run while the model still holds the old rows, since it measures where they stand.
    connect(model_, &HistoryListModel::rowsAboutToChange, this, &HistoryListView::rememberPlace);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &HistoryListView::scheduleVisibleRowsUpdate);
    connect(model_, &QAbstractItemModel::dataChanged, this, &HistoryListView::scheduleVisibleRowsUpdate);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        delegate_->clearHeightCache();
        scheduleVisibleRowsUpdate();
    });
    connect(options_.icons, &ClipRowIcons::iconsChanged, viewport(), qOverload<>(&QWidget::update));
    if (options_.thumbnails) {
        // The requester is the clip id that rowThumbnail passed to load. updateRow ignores an id
        // that has left the model.
        connect(options_.thumbnails, &RowThumbnailLoader::thumbnailReady, this,
                [this](qint64 requester, const QString&) { updateRow(requester); });
    }
}

HistoryListView::~HistoryListView() {
    if (options_.thumbnails) {
        for (auto it = requestedThumbnails_.cbegin(); it != requestedThumbnails_.cend(); ++it)
            options_.thumbnails->cancel(it.key());
    }
}

// Switches to another list, for instance from the results to one session's context. The outgoing
// rows are grabbed as a picture that fades out above the new ones; a list that is hidden or had no
// identity yet changes without it.
void HistoryListView::setListIdentity(const QString& identity, bool animated) {
    if (identity == identity_) return;
    if (animated && isVisible() && !identity_.isEmpty()) {
        if (!oldList_) oldList_ = new FadingPicture(viewport());
        // Taken with any fade still under way, so a second change goes on from it.
        QPixmap picture = viewport()->grab();
        oldList_->picture = std::move(picture);
        oldList_->setGeometry(viewport()->rect());
        oldList_->show();
        oldList_->raise();
        // The picture goes from opaque to clear. At 0 the pixmap is released, but the hidden
        // widget is kept for the next switch.
        rowAnimator_->play(oldList_, motion::standard(), 1.0, 0.0, [this](double opacity) {
            oldList_->opacity = opacity;
            oldList_->update();
            if (opacity > 0.0) return;
            oldList_->hide();
            oldList_->picture = {};
        });
    }
    identity_ = identity;
    // Rows and the scroll start over; only the old list's fade goes on.
    rowAnimator_->stop(&scrollPosition_);
    // The animator's keys and callbacks point into these entries, so they are stopped before the
    // map is cleared.
    for (auto& [id, motion] : rowMotions_) {
        rowAnimator_->stop(&motion.now.hover);
        rowAnimator_->stop(&motion.now.blink);
    }
    rowMotions_.clear();
    states_->reset();
    if (options_.thumbnails) {
        for (auto it = requestedThumbnails_.cbegin(); it != requestedThumbnails_.cend(); ++it)
            options_.thumbnails->cancel(it.key());
    }
    requestedThumbnails_.clear();
    // Cleared directly rather than through setHoveredRow: the state table has just been reset, so
    // there is no old row left to report as no longer hovered.
    hoveredRow_.reset();
    scrollToTop();
    scheduleVisibleRowsUpdate();
}

void HistoryListView::setTheme(const Theme& theme) {
    options_.theme = theme;
    palette_ = ClipRowPalette::fromTheme(theme);
    viewport()->update();
}

// Keeps the cached heights. A change that can alter them has to go through relayoutRows.
void HistoryListView::refreshRows() {
    viewport()->update();
    states_->searchQueryChanged();
}

void HistoryListView::relayoutRows() {
    // Emptied before the layout is scheduled, so that the layout measures each row anew instead of
    // reading old heights.
    delegate_->clearHeightCache();
    scheduleDelayedItemsLayout();
    refreshRows();
}

// An animated scroll first jumps to the target to learn the bar's value there, then goes back and
// glides. Any glide under way is stopped first, and a row out of range is ignored.
void HistoryListView::scrollToRow(int row, bool centred, bool animated) {
    if (row < 0 || row >= model_->rowCount()) return;
    QScrollBar* bar = verticalScrollBar();
    const int start = bar->value();
    rowAnimator_->stop(&scrollPosition_);
    scrollTo(model_->index(row), centred ? QAbstractItemView::PositionAtCenter : QAbstractItemView::PositionAtTop);
    scheduleVisibleRowsUpdate();
    // Read back from the bar because its range limits the jump: a row near the end may not reach
    // the top, and the glide must end where the list can really stand.
    const int target = bar->value();
    if (!animated || !isVisible() || target == start) return;
    // Measured where the list lands; it starts again from where it stood.
    bar->setValue(start);
    rowAnimator_->play(&scrollPosition_, motion::standard(), start, target, [this](double value) {
        // The member is the glide's key as well as its exact position; the bar gets whole pixels,
        // so 12.5 becomes 13. setValue does not emit actionTriggered, so the glide does not stop
        // itself.
        scrollPosition_ = value;
        verticalScrollBar()->setValue(static_cast<int>(std::lround(value)));
    });
}

bool HistoryListView::isScrollAnimating() const { return rowAnimator_->isPlaying(&scrollPosition_); }

// Scrolls so that the row's top stands `top` pixels below the viewport's top, the same measure
// rowTopBeforeChange returns. With the bar at 300, the row at 140 and 40 wanted, the bar goes to
// 300 + 140 - 40 = 400.
void HistoryListView::placeRow(int row, int top) {
    if (row < 0 || row >= model_->rowCount()) return;
    rowAnimator_->stop(&scrollPosition_);
    // Rows just inserted or removed may still await their layout, and visualRect would give
    // outdated positions.
    executeDelayedItemsLayout();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + visualRect(model_->index(row)).top() - top);
    scheduleVisibleRowsUpdate();
}

// A row counts as shown when its middle is inside the viewport. A 60-pixel row with its top at -20
// has its centre at 9 and counts; at -40 the centre is at -10 and it does not.
bool HistoryListView::showsRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return false;
    // A list not shown yet (its rows may come before its window) has no
    // size to judge by.
    if (!isVisible()) return true;
    executeDelayedItemsLayout();
    const QRect rect = visualRect(model_->index(row));
    return rect.isValid() && rect.center().y() >= 0 && rect.center().y() < viewport()->height();
}

// Records whether the list stood at its top and where each shown row's top was, replacing the
// previous record. A hidden or empty list records only the first.
void HistoryListView::rememberPlace() {
    const QScrollBar* bar = verticalScrollBar();
    placeBeforeChange_ = Place{.atTop = bar->value() <= bar->minimum(), .rowTops = {}};
    const int count = model_->rowCount();
    if (count == 0 || !isVisible()) return;
    executeDelayedItemsLayout();
    const QModelIndex top = indexAt(QPoint(1, 0));
    const QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 1));
    // No row under the bottom edge means the rows end above it, so the last row closes the range.
    const int last = bottom.isValid() ? bottom.row() : count - 1;
    for (int row = top.isValid() ? top.row() : 0; row <= last; ++row)
        if (showsRow(row))
            placeBeforeChange_.rowTops.insert(model_->item(row).id, visualRect(model_->index(row)).top());
}

// Gives nothing for a row that was not shown at the last change, which is different from a top of
// 0.
std::optional<int> HistoryListView::rowTopBeforeChange(qint64 eventId) const {
    const auto found = placeBeforeChange_.rowTops.constFind(eventId);
    if (found == placeBeforeChange_.rowTops.constEnd()) return std::nullopt;
    return *found;
}

void HistoryListView::wheelEvent(QWheelEvent* event) {
    // Otherwise the next step of the glide would put the bar back and undo the wheel.
    rowAnimator_->stop(&scrollPosition_);
    QListView::wheelEvent(event);
}

// --- Visible range ---

void HistoryListView::scheduleVisibleRowsUpdate() {
    // Many changes in one turn of the event loop lead to a single pass.
    if (visibleUpdatePending_) return;
    visibleUpdatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change made during the pass can queue another one.
            visibleUpdatePending_ = false;
            updateVisibleRows();
        },
        Qt::QueuedConnection);
}

// The ids of the rows on screen plus visibleMargin rows either side, kept within the model. When a
// probe point hits no row, the range reaches to the first or last row of the list.
QList<qint64> HistoryListView::trackedRows() const {
    QList<qint64> ids;
    const int count = model_->rowCount();
    if (count == 0) return ids;
    const QModelIndex top = indexAt(QPoint(1, 1));
    QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 2));
    const int first = std::max(0, (top.isValid() ? top.row() : 0) - visibleMargin);
    const int last = std::min(count - 1, (bottom.isValid() ? bottom.row() : count - 1) + visibleMargin);
    for (int row = first; row <= last; ++row) ids.append(model_->item(row).id);
    return ids;
}

void HistoryListView::updateVisibleRows() {
    QList<ClipListItem> rows;
    for (qint64 id : trackedRows()) rows.append(model_->item(model_->rowOf(id)));
    // The table takes the new set first, because contains() below is asked about that set.
    states_->setVisibleRows(rows);
    if (options_.thumbnails) {
        for (auto it = requestedThumbnails_.begin(); it != requestedThumbnails_.end();) {
            if (states_->contains(it.key())) {
                ++it;
                continue;
            }
            options_.thumbnails->cancel(it.key());
            // Forgetting the path as well lets rowThumbnail ask again when the row comes back.
            it = requestedThumbnails_.erase(it);
        }
    }
}

void HistoryListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    scheduleVisibleRowsUpdate();
    // Scrolling moves rows under a resting pointer, so the hover has to be worked out again
    // without a mouse move.
    scheduleHoverUpdate();
}

void HistoryListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Heights depend on the width: rows are laid out again before the next
    // paint, not after the view's usual delay, in which they would overlap.
    if (viewport()->width() != laidOutWidth_) {
        // Stored before the layout runs: the layout can show or hide the scroll bar and lead back
        // here with another width. A change of height alone skips the layout.
        laidOutWidth_ = viewport()->width();
        scheduleDelayedItemsLayout();
        executeDelayedItemsLayout();
    }
    scheduleVisibleRowsUpdate();
    scheduleHoverUpdate();
}

void HistoryListView::moveEvent(QMoveEvent* event) {
    QListView::moveEvent(event);
    scheduleHoverUpdate();
}

void HistoryListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // The chain of parents is read afresh at each show, as the list may have been given another
    // parent while hidden.
    watchAncestorMoves();
}

void HistoryListView::updateGeometries() {
    // Rows laid out again (inserted, removed, new heights) stand elsewhere.
    QListView::updateGeometries();
    scheduleHoverUpdate();
}

// moveEvent reports only moves within the parent. Moves of the widgets further up arrive here, are
// noted and passed on, not consumed.
bool HistoryListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move && watched != viewport() && watched->isWidgetType()) scheduleHoverUpdate();
    return QListView::eventFilter(watched, event);
}

void HistoryListView::watchAncestorMoves() {
    // The old filters come off first, so that widgets no longer above the list stop reporting. An
    // ancestor destroyed meanwhile has left a null pointer.
    for (const QPointer<QWidget>& ancestor : std::as_const(watchedAncestors_))
        if (ancestor) ancestor->removeEventFilter(this);
    watchedAncestors_.clear();
    // Up to the window itself: a panel sliding in moves the rows too.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watchedAncestors_.append(ancestor);
        if (ancestor->isWindow()) break;
    }
}

void HistoryListView::scheduleHoverUpdate() {
    if (hoverUpdatePending_ || !isVisible()) return;
    hoverUpdatePending_ = true;
    QMetaObject::invokeMethod(this, &HistoryListView::updateHoverFromPointer, Qt::QueuedConnection);
}

// Finds the row under the pointer from its screen position, for when the rows moved and the
// pointer did not. It is queued so that several causes share one look.
void HistoryListView::updateHoverFromPointer() {
    hoverUpdatePending_ = false;
    // Not underMouse(): it too is only brought up to date by a move.
    const QPoint global = QCursor::pos();
    // Only where the rows are what the pointer is on (no window or toast over them).
    const QWidget* under = QApplication::widgetAt(global);
    // A child of the viewport counts as the rows too; another widget lying over the list does not.
    const bool onRows = isVisible() && under && (under == viewport() || viewport()->isAncestorOf(under));
    const QModelIndex index = onRows ? indexAt(viewport()->mapFromGlobal(global)) : QModelIndex();
    lastPointer_ = global;
    // The pointer did not move: the hover jumps with the rows rather than
    // easing from one row to the next (a new clip moves every row down, and
    // two rows easing for a third of a second at every copy kept the
    // compositor drawing the window the whole time).
    const bool eased = std::exchange(hoverEases_, false);
    // animateRowMotion reads hoverEases_ when the hover change is reported, so the flag is off
    // just for this call and then restored.
    setHoveredRow(index.isValid() ? std::optional<qint64>(model_->item(index.row()).id) : std::nullopt);
    hoverEases_ = eased;
    if (onRows) viewport()->setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Repaints one row, and lays the list out again when the row's height no longer fits. If a row
// drawn 72 high now measures 96, the rows below it must move down.
void HistoryListView::updateRow(qint64 eventId) {
    const int row = model_->rowOf(eventId);
    if (row < 0) return;
    const QRect rect = visualRect(model_->index(row));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = rect;
    // Hydration may change the row's height; hover and blink never do.
    if (rect.isValid() && delegate_->sizeHint(option, model_->index(row)).height() != rect.height())
        scheduleDelayedItemsLayout();
    viewport()->update(rect);
}

// --- Hover and blink motion ---

void HistoryListView::animateRowMotion(qint64 eventId) {
    // Turns the row's state into targets of 0 or 1 and moves the drawn values towards them.
    // rowMotion hands those values to the painting.
    const ClipRowState& state = states_->state(eventId);
    const ClipRowMotion target{.hover = state.isHovering ? 1.0 : 0.0, .blink = state.isBlinking ? 1.0 : 0.0};
    // Rows back at rest and not moving need no entry.
    std::erase_if(rowMotions_, [this](const auto& entry) {
        // An entry may go only when neither value is playing, because the animator still holds
        // their addresses.
        const RowMotion& m = entry.second;
        return m.now == ClipRowMotion{} && m.target == ClipRowMotion{} && !rowAnimator_->isPlaying(&m.now.hover) &&
               !rowAnimator_->isPlaying(&m.now.blink);
    });
    auto found = rowMotions_.find(eventId);
    if (found == rowMotions_.end()) {
        // A row without an entry is already drawn at rest, so a report that leaves it at rest
        // needs nothing.
        if (target == ClipRowMotion{}) return;
        found = rowMotions_.emplace(eventId, RowMotion{}).first;
    }
    RowMotion& m = found->second;
    const ClipRowMotion previous = m.target;
    m.target = target;
    // Off screen, or in an automated run, a row takes its new look at once.
    const int row = model_->rowOf(eventId);
    const bool shown = row >= 0 && visualRect(model_->index(row)).intersects(viewport()->rect());
    // The order of the test matters: a row gone from the model is not shown, so rowConfiguration
    // is not called with a negative row.
    const bool skip = !shown || rowConfiguration(row).isUITestMode;
    const auto move = [&](double& value, double to, const AnimationCurve& curve) {
        // hoverEases_ governs the hover only; a blink still eases while the rows move under the
        // pointer.
        if (skip || (&value == &m.now.hover && !hoverEases_)) {
            rowAnimator_->stop(&value);
            value = to;
            return;
        }
        // Starts from the value now drawn, so a row left when its hover was at 0.6 fades from 0.6
        // and does not jump to 1 first.
        rowAnimator_->play(&value, curve, value, to, [this, eventId, &value](double v) {
            value = v;
            repaintRow(eventId);
        });
    };
    // Compared with the previous target, not the drawn value: a report about something else, such
    // as hydration, leaves a running animation alone.
    if (target.hover != previous.hover) move(m.now.hover, target.hover, motion::rowHover());
    if (target.blink != previous.blink) move(m.now.blink, target.blink, motion::rowBlink());
}

// The row is looked up by id at each step, since its number can change during the animation.
void HistoryListView::repaintRow(qint64 eventId) {
    const int row = model_->rowOf(eventId);
    if (row >= 0) viewport()->update(visualRect(model_->index(row)));
}

ClipRowMotion HistoryListView::rowMotion(qint64 eventId) const {
    const ClipRowMotion resting = ClipRowSource::rowMotion(eventId);
    const auto found = rowMotions_.find(eventId);
    // A state changed without a report (a reset) shows as it is now.
    if (found == rowMotions_.end() || found->second.target != resting) return resting;
    return found->second.now;
}

bool HistoryListView::isAnimatingRows() const {
    return std::any_of(rowMotions_.begin(), rowMotions_.end(), [this](const auto& entry) {
        return rowAnimator_->isPlaying(&entry.second.now.hover) || rowAnimator_->isPlaying(&entry.second.now.blink);
    });
}

bool HistoryListView::isFadingOutOldList() const { return oldList_ && rowAnimator_->isPlaying(oldList_); }

// --- Row sources ---

ClipRowConfiguration HistoryListView::rowConfiguration(int row) const {
    ClipRowConfiguration configuration = options_.configure(model_->item(row), row);
    // A prefix set by the configure callback wins over the list's own.
    if (!configuration.accessibilityPrefix) configuration.accessibilityPrefix = options_.accessibilityPrefix;
    return configuration;
}

ClipRowActions HistoryListView::actionsFor(int row) const { return options_.actions(model_->item(row), row); }

const ClipRowState& HistoryListView::rowState(qint64 eventId) const { return states_->state(eventId); }

// Tries the loader's cache, then a new request, and meanwhile returns the item's embedded preview,
// if it has one. When the loader reports the picture ready, updateRow repaints the row and this
// runs again.
std::optional<QPixmap> HistoryListView::rowThumbnail(int row) {
    const ClipRowConfiguration configuration = rowConfiguration(row);
    const ClipRowState& state = states_->state(configuration.item.id);
    const ClipListItem& shown = displayedItem(configuration, state);
    std::optional<QPixmap> fallback;
    if (shown.imagePreview.canConvert<QImage>()) {
        const QImage preview = shown.imagePreview.value<QImage>();
        if (!preview.isNull()) fallback = QPixmap::fromImage(preview);
    }
    // An automated run shows the embedded preview alone and asks the loader for nothing.
    if (configuration.isUITestMode || !options_.thumbnails) return fallback;
    states_->backfillImageThumbnailIfNeeded(shown.id);
    // A backfilled thumbnail comes first, then the item's own thumbnail, then the full image. A
    // URL that is not a local file is not loaded.
    std::optional<QUrl> url = state.backfilledThumbnailURL;
    if (!url) url = shown.imageThumbnailURL;
    if (!url) url = shown.imageURL;
    if (!url || !url->isLocalFile()) return fallback;
    const QString path = url->toLocalFile();
    if (std::optional<QPixmap> hit = options_.thumbnails->cached(path)) return hit;
    // One request per row and path while the row stays on screen.
    if (states_->contains(shown.id) && requestedThumbnails_.value(shown.id) != path) {
        requestedThumbnails_.insert(shown.id, path);
        if (std::optional<QPixmap> hit = options_.thumbnails->load(shown.id, path, thumbnailPixels)) return hit;
    }
    return fallback;
}

std::optional<QPixmap> HistoryListView::rowFileIcon(int row) {
    const ClipRowConfiguration configuration = rowConfiguration(row);
    return options_.icons->fileIcon(displayedItem(configuration, states_->state(configuration.item.id)));
}

std::optional<QPixmap> HistoryListView::rowAppIcon(int row) {
    const ClipRowConfiguration configuration = rowConfiguration(row);
    return options_.icons->appIcon(displayedItem(configuration, states_->state(configuration.item.id)));
}

ClipRowLayout HistoryListView::rowLayout(int row) const { return delegate_->layoutFor(row, viewport()->width()); }

// --- Mouse ---

void HistoryListView::performRowAction(const ClipRowConfiguration& configuration, const ClipRowActions& actions,
                                       const std::function<void()>& action) {
    // On a locked sensitive row each button asks for the unlock instead of doing its own work. A
    // callback that is not set is skipped.
    if (configuration.isSensitiveLocked) {
        if (actions.onRequestSensitiveUnlock) actions.onRequestSensitiveUnlock();
        return;
    }
    if (action) action();
}

// `point` is relative to the row's top left corner, as the layout's buttons and frame are.
void HistoryListView::clickRow(int row, QPoint point, Qt::KeyboardModifiers modifiers) {
    if (row < 0 || row >= model_->rowCount()) return;
    const ClipRowConfiguration configuration = rowConfiguration(row);
    const ClipRowActions actions = actionsFor(row);
    const ClipRowLayout layout = rowLayout(row);
    // Buttons are tested before the frame, so a click on one does not also select the row.
    if (const ClipRowElement* button = layout.buttonAt(point)) {
        switch (*button->button) {
            case ClipRowButton::remove: return performRowAction(configuration, actions, actions.onDelete);
            case ClipRowButton::reveal: return performRowAction(configuration, actions, actions.onRevealInFinder);
            case ClipRowButton::queue: return performRowAction(configuration, actions, actions.onAddToQueue);
            case ClipRowButton::copy: return performRowAction(configuration, actions, actions.onCopy);
            case ClipRowButton::history: return performRowAction(configuration, actions, actions.onShowHistory);
            case ClipRowButton::preview: return performRowAction(configuration, actions, actions.onPreview);
        }
    }
    // A click on the part of the row outside its frame does nothing.
    if (!layout.frame.contains(point)) return;
    // Qt delivers one event per click, modifiers included, so a Shift- or
    // Ctrl-click selects once and there is no trailing plain click to swallow.
    if (configuration.isSensitiveLocked) {
        if (actions.onRequestSensitiveUnlock) actions.onRequestSensitiveUnlock();
        return;
    }
    // Shift wins: with Shift and Ctrl both held, only shift is set.
    const ClickModifiers clicked{
        .shift = modifiers.testFlag(Qt::ShiftModifier),
        .command = !modifiers.testFlag(Qt::ShiftModifier) && modifiers.testFlag(Qt::ControlModifier)};
    // The preview opens on a click only when the list has no selection callback.
    if (actions.onSelect) {
        actions.onSelect(clicked);
    } else if (actions.onPreview) {
        actions.onPreview();
    }
}

void HistoryListView::mousePressEvent(QMouseEvent* event) {
    // No selection model and no focus: the press only arms a click or a drag.
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedRow_ = index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
    pressPosition_ = event->position().toPoint();
    dragStarted_ = false;
    event->accept();
}

void HistoryListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (pressedRow_ && (event->buttons() & Qt::LeftButton) && !dragStarted_ &&
        (position - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before the drag starts, because exec runs its own event loop until the drop. A
        // release that follows is then not taken for a click.
        dragStarted_ = true;
        startRowDrag(*pressedRow_);
        return;
    }
    const QModelIndex index = indexAt(position);
    // Qt makes a move up when the list moves under a resting pointer: no
    // move of the pointer's own, so the hover jumps.
    const QPoint global = event->globalPosition().toPoint();
    // Eases only when the pointer's screen position differs from the last one recorded here or in
    // updateHoverFromPointer.
    const bool eased = std::exchange(hoverEases_, global != lastPointer_);
    lastPointer_ = global;
    setHoveredRow(index.isValid() ? std::optional<qint64>(model_->item(index.row()).id) : std::nullopt);
    hoverEases_ = eased;
    viewport()->setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    event->accept();
}

void HistoryListView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The press is disarmed whatever the outcome. A click needs the left button, no drag, and a
    // release on the row that was pressed.
    const std::optional<int> pressed = std::exchange(pressedRow_, std::nullopt);
    if (event->button() != Qt::LeftButton || dragStarted_ || !pressed || !index.isValid() || index.row() != *pressed) {
        event->accept();
        return;
    }
    const QRect rect = visualRect(index);
    // Turns the viewport position into one within the row: a release at y 210 on a row whose top
    // is at 180 becomes 30.
    clickRow(index.row(), event->position().toPoint() - rect.topLeft(), event->modifiers());
    event->accept();
}

void HistoryListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Rows have no double-click action; the second press is another click.
    mousePressEvent(event);
}

void HistoryListView::leaveEvent(QEvent* event) {
    // Left by the list moving away (something unfolding over it) rather than by the pointer: at once.
    const bool eased = std::exchange(hoverEases_, QCursor::pos() != lastPointer_);
    setHoveredRow(std::nullopt);
    hoverEases_ = eased;
    QListView::leaveEvent(event);
}

// At most one row is hovered. The old row is switched off before the new one is switched on, and
// the same row again reports nothing.
void HistoryListView::setHoveredRow(std::optional<qint64> eventId) {
    if (hoveredRow_ == eventId) return;
    if (hoveredRow_) states_->setHovering(*hoveredRow_, false);
    hoveredRow_ = eventId;
    if (eventId) states_->setHovering(*eventId, true);
}

bool HistoryListView::viewportEvent(QEvent* event) {
    // The buttons are drawn, not widgets of their own, so their tooltips are found through the
    // row's layout.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const ClipRowLayout layout = rowLayout(index.row());
            if (const ClipRowElement* button = layout.buttonAt(help->pos() - visualRect(index).topLeft()))
                tip = button->tooltip;
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    return QListView::viewportEvent(event);
}

// --- Drag ---

QMimeData* HistoryListView::dragPayload(int row) const {
    const ClipRowConfiguration configuration = rowConfiguration(row);
    auto* data = new QMimeData;
    // Returns before the item's content or the drag provider is asked for, so a locked row's
    // content does not enter the drag.
    if (configuration.isSensitiveLocked) {
        data->setText(QString());
        return data;
    }
    const ClipListItem& shown = displayedItem(configuration, states_->state(configuration.item.id));
    const ClipRowActions actions = actionsFor(row);
    // The provider's data replaces the object made above, which is deleted here. The caller owns
    // what is returned.
    if (actions.itemProviderForDrag) {
        delete data;
        return actions.itemProviderForDrag(shown);
    }
    if (shown.isFile) {
        // The list of files comes first; the single URL serves when that list is missing or empty.
        QList<QUrl> urls = shown.fileURLs.value_or(QList<QUrl>());
        if (urls.isEmpty() && shown.fileURL) urls.append(*shown.fileURL);
        data->setUrls(urls);
    } else {
        // The title stands in only when there is no text value at all; a text that is present but
        // empty is used as it is.
        data->setText(shown.textContent.value_or(shown.displayTitle));
    }
    return data;
}

void HistoryListView::startRowDrag(int row) {
    auto* drag = new QDrag(this);
    // The drag takes ownership of the payload, and Qt deletes the drag object itself once it is
    // over. Only copying is offered.
    drag->setMimeData(dragPayload(row));
    drag->exec(Qt::CopyAction);
}

}  // namespace kavra
