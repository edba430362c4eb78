/*
 * Exercises the clip list: its model's row changes, the rows it tracks, painting and shadows,
 * motion, clicks and drags, accessibility, and the key filter that works beside it. The view tests
 * build a harness whose callbacks turn a clip into a row's configuration and actions and record
 * what the view asks for. They set rows on the view's model, usually let events settle so that
 * layout and tracking catch up, then act and read back state, pixels or records. Motion runs on a
 * manual timer source, so for the view time passes only when a test advances it.
 */
#include "Views/Components/HistoryListView.h"

#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/HistoryKeyFilter.h"
#include "Views/Theming.h"
#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPaintEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

namespace kavra {
namespace {

// A text clip whose content id equals its id, so the id alone tells rows apart. Tests that need a
// file clip change the result.
ClipListItem clip(qint64 id, const QString& text = QStringLiteral("text")) {
    ClipListItem item;
    item.id = id;
    item.contentId = id;
    item.displayTitle = text;
    item.textContent = text;
    item.appName = QStringLiteral("Editor");
    return item;
}

// Ids count up from first: clips(5, 10) holds 10 to 14, so the row of a clip is its id minus
// first. With the default start, row 0 holds id 1.
QList<ClipListItem> clips(int count, qint64 first = 1) {
    QList<ClipListItem> list;
    for (int i = 0; i < count; ++i) list.append(clip(first + i));
    return list;
}

// A list with recorded row actions.
struct ListHarness {
    // Read whenever the view asks for a row's actions. When false, onSelect stays empty and a
    // click on the row's body previews the clip instead.
    bool withSelect = true;
    // Read by the configure callback, so a change made after the rows are laid out shows only once
    // the view asks for configurations again.
    bool locked = false;
    // A row number, not a clip id; -1 selects no row.
    int selectedRow = -1;
    QList<std::pair<int, ClickModifiers>> selects;
    QList<qint64> previews;
    // Clip ids in the order the view reported their rows as appearing.
    QList<qint64> appeared;
    QStringList actions;
    int unlocks = 0;
    // Shared with the view but also held here, so a test can destroy the view and still ask
    // whether it left timers pending.
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    // The view gets plain pointers to lookup and icons. Members are destroyed in reverse order, so
    // both must stay declared before the view to outlive it.
    InstalledAppLookup lookup{[](const QString&) { return true; }};
    // Has no icon for any application, so the pictures that tests compare do not depend on what is
    // installed.
    ClipRowIcons icons{[](const QString&, int) { return std::optional<QByteArray>(); }};
    std::unique_ptr<HistoryListView> view;

    ListHarness() {
        // The callbacks hold this harness's address and read its fields when called. That lets a
        // test change selectedRow or locked later, and it means the harness must stay where it was
        // built.
        view = std::make_unique<HistoryListView>(HistoryListView::Options{
            .accessibilityPrefix = QStringLiteral("HistoryRow"),
            .timers = timers,
            .configure =
                [this](const ClipListItem& item, int row) {
                    return ClipRowConfiguration{
                        .item = item, .isSelected = row == selectedRow, .isSensitiveLocked = locked};
                },
            .actions =
                [this](const ClipListItem& item, int row) {
                    ClipRowActions result;
                    result.onCopy = [this] { actions.append(QStringLiteral("copy")); };
                    result.onAddToQueue = [this] { actions.append(QStringLiteral("queue")); };
                    result.onShowHistory = [this] { actions.append(QStringLiteral("history")); };
                    result.onRevealInFinder = [this] { actions.append(QStringLiteral("reveal")); };
                    result.onPreview = [this, id = item.id] { previews.append(id); };
                    result.onRequestSensitiveUnlock = [this] { ++unlocks; };
                    if (withSelect) result.onSelect = [this, row](ClickModifiers m) { selects.append({row, m}); };
                    return result;
                },
            .rowAppeared = [this](const ClipListItem& item) { appeared.append(item.id); },
            .thumbnails = nullptr,
            .icons = &icons,
            .installedApps = &lookup,
        });
        // The pointer rests off the list: the rows under it would be hovered.
        QCursor::setPos(-100, -100);
        // The same size for every harness: the pictures of two lists are compared pixel for pixel,
        // and the scroll tests need far more rows than fit.
        view->resize(640, 400);
        view->show();
    }
    // Several turns, because handling one event may post another, as a layout does that leads to a
    // paint. The manual timers are not advanced, so motion stands still here.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // A point on the row itself and clear of its buttons. Like the layout it is relative to the
    // row's own corner; for a viewport position, the corner of the row's visualRect() has to be
    // added.
    QPoint bodyPoint(int row) const {
        const ClipRowLayout layout = view->rowLayout(row);
        return layout.frame.topLeft() + QPoint(20, 20);
    }
    // The id has to name a button in the row's current layout, since the result of find() is used
    // directly. Some buttons, such as the reveal on a file row, are there only while the row is
    // hovered.
    QPoint buttonPoint(int row, const QString& id) const { return view->rowLayout(row).find(id)->rect.center(); }
};

TEST(HistoryListModel, ExtendingInsertsAndAnythingElseResets) {
    HistoryListModel model;
    int inserted = 0;
    int reset = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++reset; });
    // From none to three rows and from three to five, the old rows are the beginning of the new
    // ones, so both calls insert and neither resets. Views keep their scroll position and
    // selection across an insert but not across a reset.
    model.setRows(clips(3));
    model.setRows(clips(5));
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(reset, 0);
    // As many rows as before but with ids 10 to 14, so nothing is extended and the model resets.
    // Id 12 is then at row 12 - 10 = 2, and id 1 is no longer found.
    model.setRows(clips(5, 10));
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(model.rowOf(12), 2);
    EXPECT_EQ(model.rowOf(1), -1);
    model.setRows(clips(2, 10));  // shrinking resets
    EXPECT_EQ(reset, 2);
}

TEST(HistoryListView, TracksTheRowsOnScreenAndStartsOverForANewIdentity) {
    ListHarness harness;
    harness.view->listModel().setRows(clips(200));
    harness.settle();
    const QList<qint64> tracked = harness.view->trackedRows();
    ASSERT_FALSE(tracked.isEmpty());
    EXPECT_EQ(tracked.first(), 1);
    // The bound is loose on purpose: it shows that only rows near the screen are tracked out of
    // 200, without fixing a row height.
    EXPECT_LT(tracked.size(), 30);
    EXPECT_EQ(harness.view->rowStates().size(), tracked.size());
    EXPECT_EQ(harness.appeared, tracked);

    // Row 150 holds id 151. Scrolling there must also drop the state of rows left far behind, or
    // the states would pile up as the user scrolls.
    harness.view->scrollToRow(150, true);
    harness.settle();
    EXPECT_FALSE(harness.view->rowStates().contains(1));
    EXPECT_TRUE(harness.view->rowStates().contains(151));

    harness.view->rowStates().setHovering(151, true);
    // The rows themselves do not change here; the identity alone clears the hover and, once
    // settled, takes the list back to its top, where id 1 is tracked again.
    harness.view->setListIdentity(QStringLiteral("content-context-1"));
    EXPECT_FALSE(harness.view->rowStates().state(151).isHovering);
    harness.settle();
    EXPECT_TRUE(harness.view->rowStates().contains(1));
}

// Rows are drawn from kept pixmaps: a row whose look changed is drawn anew,
// and every picture equals one drawn by a list that kept nothing.
TEST(HistoryListView, KeptRowsAreDrawnAgainWhenTheirLookChanges) {
    const auto drawn = [](ListHarness& harness) { return harness.view->viewport()->grab().toImage(); };
    // Draws the given rows in a new list that has no kept pictures yet, as the reference for what
    // the long-lived list should show.
    const auto fresh = [&](int selectedRow, const QList<ClipListItem>& rows) {
        ListHarness other;
        other.selectedRow = selectedRow;
        other.view->listModel().setRows(rows);
        other.settle();
        return drawn(other);
    };
    ListHarness harness;
    const QList<ClipListItem> rows{clip(1, QStringLiteral("first")), clip(2, QStringLiteral("second"))};
    harness.view->listModel().setRows(rows);
    harness.settle();
    const QImage plain = drawn(harness);
    EXPECT_EQ(plain, fresh(-1, rows));

    harness.selectedRow = 0;
    // selectedRow belongs to the harness and the view cannot notice it changing, so it has to be
    // told to ask for the configurations again.
    harness.view->refreshRows();
    const QImage selected = drawn(harness);
    EXPECT_NE(selected, plain);
    EXPECT_EQ(selected, fresh(0, rows));

    // The same ids with another text: a picture kept by id alone would still show the old title.
    const QList<ClipListItem> edited{clip(1, QStringLiteral("first, edited")), clip(2, QStringLiteral("second"))};
    harness.view->listModel().setRows(edited);
    harness.settle();
    EXPECT_EQ(drawn(harness), fresh(0, edited));

    // Selection and text change together and refreshRows() is not called, so setting the rows has
    // to pick up the new selection as well.
    harness.selectedRow = -1;
    harness.view->listModel().setRows(rows);
    harness.settle();
    EXPECT_EQ(drawn(harness), plain);
}

// A row's shadow is blurred, and the blur widens with its depth as the
// pointer comes: radius 4 at rest, 8 hovered, cut at the radius.
TEST(ClipRowShadow, TheBlurWidensWithTheHover) {
    EXPECT_DOUBLE_EQ(ClipRowShadow::at(0).radius, 4);
    EXPECT_DOUBLE_EQ(ClipRowShadow::at(0).opacity, 0.05);
    // The radius grows evenly with the depth, as 4 + 4 × depth: 0.5 gives 6, and 1.1 would give
    // 8.4 but is held at 8.
    EXPECT_DOUBLE_EQ(ClipRowShadow::at(0.5).radius, 6);
    EXPECT_DOUBLE_EQ(ClipRowShadow::at(1).radius, 8);
    EXPECT_DOUBLE_EQ(ClipRowShadow::at(1).opacity, 0.15);
    // A spring past its end deepens the shadow but blurs no further.
    EXPECT_DOUBLE_EQ(ClipRowShadow::at(1.1).radius, 8);

    // How far past the shape's edge the mask still covers 3%, in device pixels.
    const auto reach = [](double radius, double ratio) {
        const QImage mask = clipRowShadowMask(12, radius, ratio);
        // The mask reaches this far past the shape on each side, so the shape's edge lies between
        // pixels margin - 1 and margin: between 3 and 4 for radius 4 at ratio 1, between 15 and 16
        // for radius 8 at ratio 2.
        const int margin = static_cast<int>(std::ceil(radius * ratio));
        // The line halfway down is clear of the rounded corners, so it cuts the left edge
        // squarely.
        const uchar* middle = mask.constScanLine(mask.height() / 2);
        // Blurring a straight edge leaves it half covered, about 128 of 255. The two pixels beside
        // the edge are averaged because the edge falls between them.
        EXPECT_NEAR((middle[margin - 1] + middle[margin]) / 2.0, 128, 12) << "half covered at the edge";
        EXPECT_GE(middle[mask.width() / 2], 250) << "covered inside";
        int covered = 0;
        // Walks outwards from the edge and stops at the first pixel below 8 of 255, which is about
        // 3%.
        for (int x = margin - 1; x >= 0 && middle[x] >= 8; --x) ++covered;
        return covered;
    };
    EXPECT_GE(reach(4, 1), 2);
    EXPECT_LE(reach(4, 1), 4);
    EXPECT_GE(reach(8, 1), 6);
    EXPECT_LE(reach(8, 1), 8);
    // At ratio 2 a radius of 8 spans 16 device pixels, so a mask that ignored the ratio could not
    // reach 12.
    EXPECT_GE(reach(8, 2), 12);
}

// The drawn row's frame casts that soft shadow on every side, not only a
// hard edge below it.
TEST(HistoryListView, ARowsShadowIsSoftAroundItsFrame) {
    ListHarness harness;
    // On the light ground, where a shadow this faint still shows.
    applyTheme(harness.view.get(), Theme::light());
    harness.view->setTheme(Theme::light());
    harness.view->listModel().setRows(clips(3));
    harness.settle();
    const QImage drawn = harness.view->viewport()->grab().toImage();
    const QRect frame = harness.view->rowLayout(1).frame.translated(
        harness.view->visualRect(harness.view->listModel().index(1)).topLeft());
    const int y = frame.center().y();
    // Both samples are taken at the same height. The one near the viewport's edge stands for the
    // plain ground, and the one two pixels left of the frame has to be darker.
    const QColor background = drawn.pixelColor(2, y);
    const QColor beside = drawn.pixelColor(frame.left() - 2, y);
    EXPECT_LT(beside.lightness(), background.lightness());
}

// Paint regions the list's viewport receives.
struct PaintRecorder : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        // The regions add up over all paints and are in the coordinates of the watched widget, so
        // they can be compared with visualRect().
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        // False passes the event on, so the viewport still paints while it is being recorded.
        return false;
    }
};

// Hover grows a row with a spring and blink fades its overlay in and out:
// each moves from where it stands to its new state, repaints only its row
// and comes to rest at the state's look.
TEST(HistoryListViewMotion, HoverAndBlinkMoveToTheirStateAndRest) {
    using namespace std::chrono_literals;
    ListHarness harness;
    harness.view->listModel().setRows(clips(5));
    harness.settle();
    HistoryListView& view = *harness.view;
    const QImage plain = view.viewport()->grab().toImage();

    // Hover: 0 → 1 with overshoot allowed, then back; interrupted halfway it turns from where it is.
    view.rowStates().setHovering(2, true);
    // Setting the state only starts the motion; the value stays at 0 until the timers advance.
    EXPECT_EQ(view.rowMotion(2).hover, 0.0);
    EXPECT_TRUE(view.isAnimatingRows());
    harness.timers->advance(50ms);
    const double halfway = view.rowMotion(2).hover;
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    // A click during the motion acts at once.
    view.clickRow(1, harness.bodyPoint(1), Qt::NoModifier);
    ASSERT_EQ(harness.selects.size(), 1);
    view.rowStates().setHovering(2, false);
    // Turning back must not jump: the value is still the one reached halfway, and only the next
    // frame lowers it.
    EXPECT_EQ(view.rowMotion(2).hover, halfway);
    harness.timers->advance(16ms);
    EXPECT_LT(view.rowMotion(2).hover, halfway);
    harness.timers->advance(2s);
    // The motion has to equal the default exactly, not nearly, because the picture below is
    // compared pixel for pixel with the one taken before the hover.
    EXPECT_EQ(view.rowMotion(2), ClipRowMotion{});
    EXPECT_FALSE(view.isAnimatingRows());
    harness.settle();
    EXPECT_EQ(view.viewport()->grab().toImage(), plain);

    // At rest hovered, the row is drawn scaled: other pixels than the plain row.
    view.rowStates().setHovering(2, true);
    harness.timers->advance(2s);
    EXPECT_EQ(view.rowMotion(2).hover, 1.0);
    EXPECT_FALSE(view.isAnimatingRows());
    harness.settle();
    EXPECT_NE(view.viewport()->grab().toImage(), plain);
    view.rowStates().setHovering(2, false);
    harness.timers->advance(2s);

    // Blink: the overlay eases in and out twice over 0.75 s, then rests at none.
    struct Sample {
        // Time since the blink began, with the range the overlay's strength must lie in at that
        // moment.
        std::chrono::milliseconds at;
        double low, high;
    };
    // Points on a slope get a wide range and turning points a narrow one: near full at 250 ms,
    // near none at 500 ms, and on the way up again at 625 ms.
    const Sample samples[] = {{125ms, 0.2, 0.8}, {250ms, 0.9, 1.0}, {375ms, 0.2, 0.8},
                              {500ms, 0.0, 0.1}, {625ms, 0.2, 0.8}, {1100ms, 0.0, 0.0}};
    view.rowStates().triggerBlinkAnimation(3);
    EXPECT_EQ(view.rowMotion(3).blink, 0.0);
    std::chrono::milliseconds elapsed{0};
    for (const Sample& sample : samples) {
        // Samples count from the start while advance() takes a step, so the time already passed is
        // subtracted: going from 625 ms to 1100 ms advances by 475 ms.
        harness.timers->advance(sample.at - elapsed);
        elapsed = sample.at;
        EXPECT_GE(view.rowMotion(3).blink, sample.low) << sample.at.count();
        EXPECT_LE(view.rowMotion(3).blink, sample.high) << sample.at.count();
    }
    EXPECT_FALSE(view.isAnimatingRows());

    // Each frame of a moving row repaints that row alone.
    harness.settle();
    PaintRecorder recorder;
    // Installed only after the list has settled, so that paints still due from the blink are not
    // recorded.
    view.viewport()->installEventFilter(&recorder);
    view.rowStates().setHovering(4, true);
    for (int i = 0; i < 5; ++i) {
        // Events run after every 16 ms step, so each frame is painted by itself instead of several
        // merging into one update.
        harness.timers->advance(16ms);
        harness.settle();
    }
    view.viewport()->removeEventFilter(&recorder);
    EXPECT_FALSE(recorder.painted.isEmpty());
    // Id 4 is on row 3. The box around everything painted equals that row's rectangle, so its
    // neighbours were left alone even though a hovered row grows.
    EXPECT_EQ(recorder.painted.boundingRect(), view.visualRect(view.listModel().index(3)));
}

// A row off screen or in an automated run takes its new look at once; a new
// list identity or the list's end leave nothing running.
TEST(HistoryListViewMotion, SkippedAndStoppedMotionLeavesNothingRunning) {
    using namespace std::chrono_literals;
    {
        ListHarness harness;
        harness.view->listModel().setRows(clips(200));
        harness.settle();
        const qint64 below = harness.view->trackedRows().last();  // kept, below the visible rows
        harness.view->rowStates().triggerBlinkAnimation(below);
        // Full strength straight after the trigger, where a row on screen would begin at 0 and
        // ease in.
        EXPECT_EQ(harness.view->rowMotion(below).blink, 1.0);
        EXPECT_FALSE(harness.view->isAnimatingRows());

        harness.view->rowStates().setHovering(1, true);
        harness.timers->advance(50ms);
        harness.view->setListIdentity(QStringLiteral("other"));
        EXPECT_FALSE(harness.view->isAnimatingRows());
        EXPECT_EQ(harness.view->rowMotion(1), ClipRowMotion{});
    }
    {
        ListHarness harness;
        harness.view->listModel().setRows(clips(5));
        harness.settle();
        harness.view->rowStates().triggerBlinkAnimation(1);
        harness.view->rowStates().setHovering(2, true);
        harness.timers->advance(50ms);
        ASSERT_TRUE(harness.view->isAnimatingRows());
        // The view goes while a hover and a blink are both running. None of its timers may stay
        // pending, and advancing the timers afterwards must not call into the destroyed view.
        harness.view.reset();
        EXPECT_EQ(harness.timers->pendingCount(), 0);
        harness.timers->advance(2s);
    }
}

// The keyboard's scroll to the selected row glides there with the standard
// curve: it ends where a scroll at once would, a new one starts from where the
// list stands, and a wheel turn of the user's own stops it.
TEST(HistoryListViewMotion, AnAnimatedScrollEndsWhereAnImmediateOneWouldAndYieldsToTheWheel) {
    using namespace std::chrono_literals;
    ListHarness harness;
    harness.view->listModel().setRows(clips(200));
    harness.settle();
    QScrollBar* bar = harness.view->verticalScrollBar();
    // Measures the goal with an immediate scroll, then returns to the top so that the animated
    // scroll has the whole way to cover.
    harness.view->scrollToRow(60, true);
    const int atSixty = bar->value();
    harness.view->scrollToRow(0, false);
    ASSERT_EQ(bar->value(), 0);

    harness.view->scrollToRow(60, true, true);
    EXPECT_EQ(bar->value(), 0);
    // This step has to end inside the animation, since the position is expected strictly between
    // the start and the goal.
    harness.timers->advance(170ms);
    const int halfway = bar->value();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, atSixty);
    harness.view->scrollToRow(30, true, true);  // turns from where it stands
    EXPECT_EQ(bar->value(), halfway);
    harness.timers->advance(1s);
    EXPECT_FALSE(harness.view->isScrollAnimating());
    const int landed = bar->value();
    // The immediate scroll gives the reference: the redirected animation must have ended on
    // exactly the position it takes for row 30.
    harness.view->scrollToRow(30, true);
    const int atThirty = bar->value();
    EXPECT_EQ(landed, atThirty);

    harness.view->scrollToRow(0, false);
    harness.view->scrollToRow(60, true, true);
    harness.timers->advance(100ms);
    // An angle delta of -120 is one notch of an ordinary mouse wheel, turned to scroll down.
    QWheelEvent wheel(QPointF(10, 10), harness.view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(harness.view->viewport(), &wheel);
    EXPECT_FALSE(harness.view->isScrollAnimating());
    const int afterWheel = bar->value();
    // Long enough for the animation to have finished, so one that had only paused would move the
    // bar here.
    harness.timers->advance(1s);
    EXPECT_EQ(bar->value(), afterWheel);
    // Guards the test itself: if rows 30 and 60 led to the same position, turning from one to the
    // other would prove nothing.
    EXPECT_NE(atThirty, atSixty);
}

// A new identity, animated, fades the old list's picture out over the new
// list, which takes clicks at once; the fade leaves no picture behind, and
// an immediate change or the list's end leaves none running.
TEST(HistoryListViewMotion, ANewIdentityFadesTheOldListOutOverTheNewOne) {
    using namespace std::chrono_literals;
    ListHarness harness;
    harness.view->setListIdentity(QStringLiteral("recents"));
    harness.view->listModel().setRows(clips(5));
    harness.settle();
    const QImage before = harness.view->viewport()->grab().toImage();

    // The identity changes before the rows do, because the picture to fade out has to be taken
    // while the old rows are still in the list.
    harness.view->setListIdentity(QStringLiteral("context-1"), true);
    harness.view->listModel().setRows({clip(100, QStringLiteral("around the clip"))});
    harness.settle();
    EXPECT_TRUE(harness.view->isFadingOutOldList());
    EXPECT_EQ(harness.view->viewport()->grab().toImage(), before);  // the old list still covers it
    harness.view->clickRow(0, harness.bodyPoint(0), Qt::NoModifier);
    EXPECT_EQ(harness.selects.size(), 1);
    // The first step ends within the fade and the second, 470 ms in all, past its end.
    harness.timers->advance(170ms);
    EXPECT_TRUE(harness.view->isFadingOutOldList());
    harness.timers->advance(300ms);
    EXPECT_FALSE(harness.view->isFadingOutOldList());
    harness.settle();
    const QImage after = harness.view->viewport()->grab().toImage();
    EXPECT_NE(after, before);

    harness.view->setListIdentity(QStringLiteral("recents"));  // at once
    EXPECT_FALSE(harness.view->isFadingOutOldList());
    harness.view->setListIdentity(QStringLiteral("context-2"), true);
    ASSERT_TRUE(harness.view->isFadingOutOldList());
    // Destroying the view in the middle of a fade must take the fade's timers with it.
    harness.view.reset();
    EXPECT_EQ(harness.timers->pendingCount(), 0);
    harness.timers->advance(1s);
}

// Rows that move under a pointer standing still (a panel unfolding above the
// list, a scroll) are hovered from where the pointer is now, without waiting
// for it to move: the row that left it loses its raised look and buttons.
TEST(HistoryListView, TheHoverFollowsRowsMovingUnderAStillPointerAtOnce) {
    using namespace std::chrono_literals;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* panel = new QWidget(&window);  // the queue panel above the list
    panel->setFixedHeight(10);
    column->addWidget(panel);
    // Adding the view to the layout makes the window its parent, while the harness still owns it.
    // The harness is declared after the window and so destroyed first: the view is deleted once,
    // by its owner, and is gone before the window deletes its children.
    ListHarness harness;
    HistoryListView& view = *harness.view;
    column->addWidget(&view);
    window.resize(640, 600);
    window.show();
    view.listModel().setRows(clips(40));
    harness.settle();

    const auto hovered = [&] {
        QList<qint64> ids;
        for (int row = 0; row < view.listModel().rowCount(); ++row) {
            const qint64 id = view.listModel().item(row).id;
            // contains() is asked first, so the state is read only for rows the list tracks.
            if (view.rowStates().contains(id) && view.rowStates().state(id).isHovering) ids << id;
        }
        return ids;
    };
    // The row under the pointer now, if the pointer is on the rows at all.
    const auto underPointer = [&] {
        // Works from the cursor's present position, not from the last mouse event. When the panel
        // covers the pointer, the point lies outside the viewport and the expected list is empty.
        const QPoint at = view.viewport()->mapFromGlobal(QCursor::pos());
        const QModelIndex index = view.viewport()->rect().contains(at) ? view.indexAt(at) : QModelIndex();
        return index.isValid() ? QList<qint64>{view.listModel().item(index.row()).id} : QList<qint64>{};
    };
    // The pointer comes to rest on the third row.
    const QPoint local = view.visualRect(view.listModel().index(2)).topLeft() + harness.bodyPoint(2);
    QCursor::setPos(view.viewport()->mapToGlobal(local));
    // The one mouse event of this test. The steps below send none, so there the list has to find
    // the hovered row from where the cursor stands.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(view.viewport()->mapToGlobal(local)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    ASSERT_EQ(hovered(), QList<qint64>{3});

    // Shared with the steps, because the last one moves the hover while preparing and has to take
    // this list again.
    QList<qint64> before;
    struct Step {
        const char* name;
        std::function<void()> moveRows;
    };
    const Step steps[] = {
        {"the panel above unfolds by half a row",
         [&] { panel->setFixedHeight(10 + view.visualRect(view.listModel().index(2)).height() / 2 + 30); }},
        {"the panel unfolds over the pointer", [&] { panel->setFixedHeight(local.y() + 60); }},
        {"the panel folds again", [&] { panel->setFixedHeight(10); }},
        {"the list scrolls", [&] { view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 150); }},
        {"a new clip comes in at the top",
         [&] {
             // Going back to the top changes the hover by itself, so it is settled and noted first
             // and the new clip's effect is seen alone. A clip put in front does not extend the
             // old rows, so the model resets, and the hover has to be right after that too.
             view.verticalScrollBar()->setValue(0);
             harness.settle();
             before = hovered();
             view.listModel().setRows(QList<ClipListItem>{clip(100)} + view.listModel().rows());
         }},
    };
    // The pointer's own move eases; rows moving under it take the hover at once,
    // so nothing keeps repainting after the one paint of the moved rows.
    harness.timers->advance(2s);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        before = hovered();
        step.moveRows();
        harness.settle();
        EXPECT_EQ(hovered(), underPointer());
        // Each step must put another row, or none, under the pointer; with the same row there, a
        // hover that never followed would pass.
        EXPECT_NE(hovered(), before);
        EXPECT_FALSE(view.isAnimatingRows());
        for (const qint64 id : hovered()) EXPECT_EQ(view.rowMotion(id).hover, 1.0);
        for (const qint64 id : before) EXPECT_EQ(view.rowMotion(id).hover, 0.0);
    }
}

TEST(HistoryListView, ClicksSelectOnceAndButtonsAct) {
    struct Case {
        const char* name;
        bool withSelect;
        Qt::KeyboardModifiers modifiers;
        // The selections expected, as pairs of row and modifiers; Ctrl is reported as command.
        QList<std::pair<int, ClickModifiers>> selects;
        // How often the preview is asked for. It stands in for selecting only where the list has
        // no onSelect, and then the modifiers make no difference.
        int previews;
    };
    const Case cases[] = {
        {"plain, selecting list", true, Qt::NoModifier, {{1, {}}}, 0},
        {"shift", true, Qt::ShiftModifier, {{1, {.shift = true, .command = false}}}, 0},
        {"ctrl", true, Qt::ControlModifier, {{1, {.shift = false, .command = true}}}, 0},
        {"plain, no select", false, Qt::NoModifier, {}, 1},
        {"shift, no select", false, Qt::ShiftModifier, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListHarness harness;
        harness.withSelect = c.withSelect;
        harness.view->listModel().setRows(clips(3));
        harness.settle();
        harness.view->clickRow(1, harness.bodyPoint(1), c.modifiers);
        EXPECT_EQ(harness.selects, c.selects);
        EXPECT_EQ(harness.previews.size(), c.previews);
    }
    ListHarness harness;
    harness.view->listModel().setRows(clips(3));
    harness.settle();
    harness.view->clickRow(0, harness.buttonPoint(0, QStringLiteral("CopyClipButton")), Qt::NoModifier);
    harness.view->clickRow(0, harness.buttonPoint(0, QStringLiteral("AddToPasteQueueButton")), Qt::NoModifier);
    harness.view->clickRow(0, harness.buttonPoint(0, QStringLiteral("ShowHistoryAroundClipButton")), Qt::NoModifier);
    EXPECT_EQ(harness.actions, QStringList({"copy", "queue", "history"}));
    // A press on a button is not also a click on the row, so copying or queueing leaves the
    // selection alone.
    EXPECT_TRUE(harness.selects.isEmpty());
}

TEST(HistoryListView, ALockedRowOnlyAsksForTheUnlock) {
    ListHarness harness;
    harness.locked = true;
    harness.view->listModel().setRows(clips(2));
    harness.settle();
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier})
        harness.view->clickRow(0, harness.bodyPoint(0), modifiers);
    for (const char* id : {"CopyClipButton", "AddToPasteQueueButton", "ShowHistoryAroundClipButton"})
        harness.view->clickRow(0, harness.buttonPoint(0, QString::fromLatin1(id)), Qt::NoModifier);
    // Three clicks on the body and three on the buttons make six requests; modifiers do not get
    // round the lock.
    EXPECT_EQ(harness.unlocks, 6);
    EXPECT_TRUE(harness.selects.isEmpty());
    EXPECT_TRUE(harness.actions.isEmpty());
    std::unique_ptr<QMimeData> payload(harness.view->dragPayload(0));
    // Dragging a locked row still gives a payload with a text entry, but the entry is empty, so
    // the hidden content does not leave the list.
    EXPECT_TRUE(payload->hasText());
    EXPECT_EQ(payload->text(), QString());
}

TEST(HistoryListView, DragCarriesTheTextOrTheFiles) {
    ListHarness harness;
    ClipListItem file = clip(2, QStringLiteral("a.txt"));
    file.isFile = true;
    file.fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    harness.view->listModel().setRows({clip(1, QStringLiteral("full text")), file});
    // No events are run before this: the payload comes from the row's clip and needs no layout.
    std::unique_ptr<QMimeData> text(harness.view->dragPayload(0));
    EXPECT_EQ(text->text(), QStringLiteral("full text"));
    std::unique_ptr<QMimeData> files(harness.view->dragPayload(1));
    EXPECT_EQ(files->urls(), QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))}));
}

// The chosen text of every child in child order, so comparing the lists checks the order as well
// as the content. Here UserText carries the identifiers and Name what is read out.
QStringList childTexts(QAccessibleInterface* parent, QAccessible::Text kind) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i) texts.append(parent->child(i)->text(kind));
    return texts;
}

// Presses a button through its accessible action, as assistive technology does, without any mouse
// position. A failed assertion leaves only this helper; the calling test goes on.
void press(QAccessibleInterface* button) {
    ASSERT_TRUE(button);
    QAccessibleActionInterface* action = button->actionInterface();
    ASSERT_TRUE(action);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    action->doAction(QAccessibleActionInterface::pressAction());
}

TEST(HistoryListAccessibility, RowsAndTheirButtonsAreReachableAndAct) {
    ListHarness harness;
    harness.selectedRow = 1;
    ClipListItem file = clip(11, QStringLiteral("report.pdf"));
    file.isFile = true;
    // Without text content the row has only its title to be named by.
    file.textContent.reset();
    file.fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"));
    // The third title looks like markup, and the accessible name has to repeat it character for
    // character.
    harness.view->listModel().setRows(
        {clip(10, QStringLiteral("first clip")), file, clip(12, QStringLiteral("<b>x</b><img src=\"file:a.png\">"))});
    harness.settle();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(harness.view.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(childTexts(list, QAccessible::UserText),
              QStringList({"HistoryRow_10", "HistoryRow_11", "HistoryRow_12"}));
    EXPECT_EQ(childTexts(list, QAccessible::Name),
              QStringList({"first clip", "report.pdf", "<b>x</b><img src=\"file:a.png\">"}));
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* row = list->child(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(list->indexOfChild(row), i);
        EXPECT_EQ(row->text(QAccessible::Value), QString());
        EXPECT_EQ(row->state().selected, i == 1);
        EXPECT_TRUE(row->rect().isValid());
        // rect() and childAt() both use screen coordinates, so the centre of each row has to lead
        // back to that row.
        EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
    }
    EXPECT_EQ(list->child(0), list->child(0)) << "one interface per row";

    // At rest: queue, copy and history; hovering a file row adds the reveal.
    QAccessibleInterface* first = list->child(0);
    EXPECT_EQ(childTexts(first, QAccessible::UserText),
              QStringList({"AddToPasteQueueButton", "CopyClipButton", "ShowHistoryAroundClipButton"}));
    EXPECT_EQ(childTexts(first, QAccessible::Name),
              QStringList({"Add to Paste Queue", "Copy Clip", "Show history around this clip"}));
    QAccessibleInterface* queue = first->child(0);
    EXPECT_EQ(queue->role(), QAccessible::Button);
    EXPECT_EQ(queue->parent(), first);
    EXPECT_EQ(queue->text(QAccessible::Description), QStringLiteral("Add to Paste Queue"));
    EXPECT_TRUE(first->rect().contains(queue->rect()));
    EXPECT_EQ(first->childAt(queue->rect().center().x(), queue->rect().center().y()), queue);
    press(first->child(1));
    press(first->child(2));
    EXPECT_EQ(harness.actions, QStringList({"copy", "history"}));

    // Id 11 is the file on row 1. Its reveal button comes in front of the others and moves each of
    // them up by one index.
    harness.view->rowStates().setHovering(11, true);
    QAccessibleInterface* fileRow = list->child(1);
    EXPECT_EQ(childTexts(fileRow, QAccessible::UserText),
              QStringList(
                  {"RevealInFinderButton", "AddToPasteQueueButton", "CopyClipButton", "ShowHistoryAroundClipButton"}));
    EXPECT_EQ(fileRow->child(0)->text(QAccessible::Name), QStringLiteral("Reveal in file manager"));
    press(fileRow->child(0));
    EXPECT_EQ(harness.actions.last(), QStringLiteral("reveal"));
    // Fetched while the button is shown and asked after it has gone: a client may keep the
    // interface, which then has to call itself invalid.
    QAccessibleInterface* reveal = fileRow->child(0);
    harness.view->rowStates().setHovering(11, false);
    EXPECT_FALSE(reveal->isValid()) << "a button no longer shown";

    // A locked row names only its placeholder and every button asks for the unlock.
    harness.locked = true;
    // locked is a field of the harness, so the view must be made to ask for its configurations
    // again before the rows change.
    harness.view->relayoutRows();
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Sensitive content hidden. Unlock to view."));
    EXPECT_EQ(fileRow->text(QAccessible::Name), QStringLiteral("Sensitive Clip"));
    const qsizetype acted = harness.actions.size();
    // The first row has three buttons, so three presses give three unlock requests and add nothing
    // to the recorded actions.
    for (int i = 0; i < first->childCount(); ++i) press(first->child(i));
    EXPECT_EQ(harness.unlocks, 3);
    EXPECT_EQ(harness.actions.size(), acted);

    // Another list: the old rows speak for nothing.
    harness.view->listModel().setRows({clip(20, QStringLiteral("new"))});
    EXPECT_FALSE(first->isValid());
    // The interface of a row that is gone can still be asked. It answers with an empty name and no
    // children, not with those of the clip now on its row.
    EXPECT_EQ(first->text(QAccessible::Name), QString());
    EXPECT_EQ(first->childCount(), 0);
    EXPECT_EQ(list->child(0)->text(QAccessible::UserText), QStringLiteral("HistoryRow_20"));
}

TEST(HistoryKeyFilter, KeysReachOtherWindowsUntouched) {
    // Navigation reads rows and unlocked through references, so both are declared before it and
    // outlive it.
    QList<ClipListItem> rows = clips(5);
    bool unlocked = true;
    HistoryNavigation navigation({.rows = [&]() -> const QList<ClipListItem>& { return rows; },
                                  .searchQuery = [] { return QString(); },
                                  .isUnlocked = [&] { return unlocked; }},
                                 std::make_shared<ManualTimerSource>());
    // Lets navigation take in the rows before one of them is selected.
    navigation.resultsChanged();
    navigation.setSelectedIndex(1);
    QMainWindow main;
    main.setObjectName(QStringLiteral("MainWindow"));
    QDialog settings;
    auto* field = new QLineEdit(&settings);
    HistoryKeyFilter filter(navigation, main, [](const QWidget*) { return false; });

    auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Space carries its character because a line edit inserts the event's text; the other keys
        // used here have none.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        // Sent through the application, so event filters see the key before the widget does.
        QApplication::sendEvent(target, &event);
    };
    main.show();
    QApplication::setActiveWindow(&main);
    press(&main, Qt::Key_Down);
    EXPECT_EQ(navigation.selectedIndex(), 2);
    press(&main, Qt::Key_Down, Qt::ShiftModifier);  // Shift+Down acts as Down
    EXPECT_EQ(navigation.selectedIndex(), 3);
    // There are five rows, so a key taken by mistake would have moved the selection from 3 to 4.
    for (auto modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) press(&main, Qt::Key_Down, modifier);
    EXPECT_EQ(navigation.selectedIndex(), 3);

    settings.show();
    QApplication::setActiveWindow(&settings);
    // The field of another window has the focus now. Space has to be typed into it instead of
    // opening a preview, and Down must leave the list's selection at 3.
    field->setFocus();
    press(field, Qt::Key_Space);
    press(field, Qt::Key_Down);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
    EXPECT_EQ(navigation.selectedIndex(), 3);
    EXPECT_FALSE(navigation.previewItem().has_value());
}

}  // namespace
}  // namespace kavra
