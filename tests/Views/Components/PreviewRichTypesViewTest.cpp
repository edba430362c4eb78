/*
 * Drives the list of a clip's stored types and the activity log over clips seeded in a store, and
 * checks what they show. Type lists load asynchronously, so a test builds a view or gives it
 * another content id, waits with runUntil() until loading ends, and then acts. Selection and
 * expansion are steered by commands posted to the shared notification center, or by toggling a row
 * directly. Animations follow the fixture's clock, which moves only when a test advances it. The
 * activity log is handed its items directly and reports a chosen one through a callback.
 */
#include "Views/Components/PreviewFixture.h"

#include "Views/Components/PreviewActivityLogView.h"
#include "Views/Components/PreviewRichTypesView.h"
#include "Views/Components/RichTypeEntryRow.h"

#include "Models/LanguageManager.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>

namespace kavra::test {
namespace {

using State = PreviewRichTypesView::DisplayState;

class PreviewRichTypesViewTest : public PreviewTest {
protected:
    // Stores a text clip with `count` extra types on item 0. The ids and payloads are numbered, so
    // no two entries are alike.
    ClipListItem seedWithTypes(const QString& text, int count) {
        QList<RichTypeInput> types;
        for (int i = 0; i < count; ++i)
            types << RichTypeInput{.itemIndex = 0,
                                   .typeId = QStringLiteral("com.example.type-%1").arg(i),
                                   .data = QStringLiteral("payload %1").arg(i).toUtf8()};
        return seedText(text, types);
    }
    // Goes through the notification center instead of calling the view. The tests check the view
    // right after this call, so they rely on the command being handled before post() returns.
    static void post(const QString& command) { NotificationCenter::shared().post(command); }
};

TEST_F(PreviewRichTypesViewTest, CommandsMoveAndExpandWithinTheLoadedList) {
    makePreviewModel();
    PreviewRichTypesView view(*model, seedWithTypes(QStringLiteral("three"), 3).contentId);
    // The list is loading as soon as the view is built, so the wait that follows cannot pass on a
    // load that has not begun.
    EXPECT_EQ(view.displayState(), State::loading);
    ASSERT_TRUE(runUntil([&] { return !view.isLoading(); }));
    ASSERT_EQ(view.displayState(), State::list);
    EXPECT_TRUE(view.row(0)->isSelected());

    // The steps build on each other: each starts from the selection and expansion the one before
    // left. The selection stops at 0 and at 2 instead of wrapping. A second expand changes
    // nothing, and collapse on the closed row 2 leaves row 1 open. The last toggle closes row 1
    // and keeps row 2.
    const struct {
        QString command;
        int selected;
        QSet<int> expanded;
    } steps[] = {
        {PreviewDetailsCommand::moveUp, 0, {}},     {PreviewDetailsCommand::moveDown, 1, {}},
        {PreviewDetailsCommand::expand, 1, {1}},    {PreviewDetailsCommand::expand, 1, {1}},
        {PreviewDetailsCommand::moveDown, 2, {1}},  {PreviewDetailsCommand::moveDown, 2, {1}},
        {PreviewDetailsCommand::collapse, 2, {1}},  {PreviewDetailsCommand::toggleExpanded, 2, {1, 2}},
        {PreviewDetailsCommand::moveUp, 1, {1, 2}}, {PreviewDetailsCommand::toggleExpanded, 1, {2}},
    };
    for (const auto& step : steps) {
        post(step.command);
        EXPECT_EQ(view.selectedIndex(), step.selected) << step.command.toStdString();
        EXPECT_EQ(view.expandedIndices(), step.expanded) << step.command.toStdString();
    }
    // A click toggles its own row and never moves the selection.
    view.toggleExpanded(0);
    EXPECT_EQ(view.selectedIndex(), 1);
    EXPECT_TRUE(view.row(0)->isExpanded());
}

// A click on a header opens or closes its row over 0.2 s from where it
// stands; the expansion (and a collapse's dropping of the preview) is at once,
// keys move nothing, and the view's end leaves nothing running.
TEST_F(PreviewRichTypesViewTest, AHeaderClickMovesItsRowAndKeysDoNot) {
    using namespace std::chrono_literals;
    makePreviewModel();
    // Held by pointer so that the test can destroy it in the middle of an animation.
    auto view = std::make_unique<PreviewRichTypesView>(*model, seedWithTypes(QStringLiteral("two"), 2).contentId);
    view->resize(500, 400);
    view->show();
    ASSERT_TRUE(runUntil([&] { return !view->isLoading(); }));
    RichTypeEntryRow* row = view->row(0);
    const auto clickHeader = [&] {
        QWidget* header = view->findChild<QWidget*>(QStringLiteral("RichTypeHeader_0"));
        // Just the release is sent, which is enough for the header to count it as a click.
        // sendEvent() delivers it before returning, so the state can be checked straight away.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), header->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header, &release);
    };

    clickHeader();
    EXPECT_TRUE(row->isExpanded());
    // The row is expanded already, but the clock has not moved, so none of it is shown.
    EXPECT_EQ(row->shownFraction(), 0.0);
    clock->advance(100ms);
    // Halfway through the 0.2 s. The exact fraction depends on the easing, so it is just kept and
    // compared after the next click.
    const double opening = row->shownFraction();
    EXPECT_GT(opening, 0.0);
    EXPECT_LT(opening, 1.0);
    clickHeader();  // shuts again from where it is
    EXPECT_FALSE(row->isExpanded());
    EXPECT_FALSE(row->preview().has_value());
    // Closing starts from the height already reached, with no jump to fully open or shut.
    EXPECT_EQ(row->shownFraction(), opening);
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("RichTypeContent_0")), nullptr);  // fading
    // Longer than the whole animation, so the row is shut and its content widget is gone.
    clock->advance(300ms);
    EXPECT_EQ(row->shownFraction(), 0.0);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("RichTypeContent_0")), nullptr);

    post(PreviewDetailsCommand::toggleExpanded);  // keys: at once
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(row->shownFraction(), 1.0);

    // The command shuts the open row at once and the click starts to open it again, so an
    // animation is under way when the view is destroyed.
    post(PreviewDetailsCommand::toggleExpanded);
    clickHeader();
    clock->advance(50ms);
    view.reset();  // mid-way: nothing of it runs on
    // Any step still registered with the clock would run now, against a view that no longer
    // exists.
    clock->advance(1s);
}

TEST_F(PreviewRichTypesViewTest, AContentChangeClampsTheSelectionAndDropsExpansionsPastTheEnd) {
    makePreviewModel();
    const std::int64_t five = seedWithTypes(QStringLiteral("five"), 5).contentId;
    const std::int64_t two = seedWithTypes(QStringLiteral("two"), 2).contentId;
    const std::int64_t none = seedText(QStringLiteral("none")).contentId;
    PreviewRichTypesView view(*model, five);
    ASSERT_TRUE(runUntil([&] { return !view.isLoading(); }));
    // Four moves from row 0 select row 4, the last of five. Expanding it and toggling row 1 leaves
    // rows 1 and 4 open.
    for (int i = 0; i < 4; ++i) post(PreviewDetailsCommand::moveDown);
    post(PreviewDetailsCommand::expand);
    view.toggleExpanded(1);

    const struct {
        std::int64_t contentId;
        State state;
        int selected;
        QSet<int> expanded;
    } cases[] = {{two, State::list, 1, {1}}, {none, State::empty, 0, {}}};
    for (const auto& c : cases) {
        view.setContentId(c.contentId);
        // The old list counts as gone as soon as the id changes, before the new answer is in.
        EXPECT_EQ(view.displayState(), State::loading);
        ASSERT_TRUE(runUntil([&] { return !view.isLoading(); }));
        EXPECT_EQ(view.displayState(), c.state);
        EXPECT_EQ(view.selectedIndex(), c.selected);
        EXPECT_EQ(view.expandedIndices(), c.expanded);
    }
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("RichTypesEmptyState")), nullptr);
    post(PreviewDetailsCommand::moveDown);  // nothing to act on
    EXPECT_EQ(view.selectedIndex(), 0);
}

TEST_F(PreviewRichTypesViewTest, AStaleLoadIsNeverShownAndALockedReadEndsEmpty) {
    makePreviewModel();
    const std::int64_t five = seedWithTypes(QStringLiteral("five"), 5).contentId;
    const std::int64_t two = seedWithTypes(QStringLiteral("two"), 2).contentId;
    PreviewRichTypesView view(*model, five);
    view.setContentId(two);  // before the first answer arrives
    ASSERT_TRUE(runUntil([&] { return !view.isLoading(); }));
    // Gives the answer for the first clip time to arrive late; five entries here would mean it had
    // replaced the newer two.
    settle();
    EXPECT_EQ(view.entries().size(), 2);

    // With the model locked, the read has to end in the empty state and not go on loading. The
    // clip asked for does have five types, so an empty list can come just from the lock.
    model->setUnlocked(false);
    view.setContentId(five);
    ASSERT_TRUE(runUntil([&] { return !view.isLoading(); }));
    EXPECT_EQ(view.displayState(), State::empty);
}

TEST_F(PreviewRichTypesViewTest, ARowBuildsItsPreviewOffTheGuiThreadOncePerExpansion) {
    makePreviewModel();
    const std::int64_t contentId =
        seedText(QStringLiteral("words"),
                 QList<RichTypeInput>{{.itemIndex = 1, .typeId = QStringLiteral("public.html"), .data = "<b>x</b>"}})
            .contentId;
    PreviewRichTypesView view(*model, contentId);
    ASSERT_TRUE(runUntil([&] { return !view.isLoading(); }));
    RichTypeEntryRow* row = view.row(0);
    ASSERT_NE(row, nullptr);
    // The badge shows the item index as stored, without adding one. The size counts the bytes of
    // the data: the markup is 8 characters long, hence 8 B.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("RichTypeItemBadge"))->text(), QStringLiteral("Item 1"));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("RichTypeCategory"))->text(), QStringLiteral("HTML"));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("RichTypeSize"))->text(), QStringLiteral("8 B"));
    // Nothing is built for a closed row, so a long list costs no previews until rows are opened.
    EXPECT_EQ(row->previewBuildCount(), 0);

    post(PreviewDetailsCommand::expand);
    ASSERT_TRUE(runUntil([&] { return row->preview().has_value(); }));
    // The markup is shown as source text, not rendered.
    EXPECT_EQ(row->preview()->text, QStringLiteral("<b>x</b>"));
    auto* text = row->findChild<QPlainTextEdit*>(QStringLiteral("RichTypeText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("<b>x</b>"));
    row->update();
    settle();
    EXPECT_EQ(row->previewBuildCount(), 1);  // kept while expanded, not rebuilt on redraw

    post(PreviewDetailsCommand::collapse);
    EXPECT_FALSE(row->preview().has_value());
    post(PreviewDetailsCommand::expand);
    ASSERT_TRUE(runUntil([&] { return row->preview().has_value(); }));
    // Collapsing dropped the preview, so opening the row again has to build a second one.
    EXPECT_EQ(row->previewBuildCount(), 2);
}

// --- Activity log ---

TEST_F(PreviewRichTypesViewTest, TheActivityLogShowsItsStatesRowsAndChosenEntry) {
    QList<ClipActivityLogItem> chosen;
    PreviewActivityLogView log([&](const ClipActivityLogItem& item) { chosen << item; });
    // The first entry has a source app and the second has none, which is the case for the fallback
    // name checked below.
    const QList<ClipActivityLogItem> items{
        {.id = 42,
         .type = ClipEventType::paste,
         .time = 1'700'000'000'123,
         .appName = QStringLiteral("Editor"),
         .windowTitle = QStringLiteral("notes")},
        {.id = 7,
         .type = ClipEventType::copy,
         .time = 1'700'000'000'000,
         .appName = std::nullopt,
         .windowTitle = std::nullopt},
    };
    // The first case passes items while loading, which shows that loading takes priority over the
    // list. The last case leaves the list in place for the checks after the loop.
    const struct {
        QList<ClipActivityLogItem> items;
        bool loading;
        PreviewActivityLogView::DisplayState state;
    } cases[] = {
        {items, true, PreviewActivityLogView::DisplayState::loading},
        {{}, false, PreviewActivityLogView::DisplayState::empty},
        {items, false, PreviewActivityLogView::DisplayState::list},
    };
    for (const auto& c : cases) {
        log.setState(c.items, c.loading);
        EXPECT_EQ(log.displayState(), c.state);
    }
    // Pending events run first, because the labels are compared as a complete, ordered list.
    settle();
    QStringList labels;
    for (auto* label : log.findChildren<QLabel*>(QStringLiteral("ActivityEventLabel"))) labels << label->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Pasted"), QStringLiteral("Copied")}));
    QStringList sources;
    for (auto* label : log.findChildren<QLabel*>(QStringLiteral("ActivitySourceLabel"))) sources << label->toolTip();
    EXPECT_EQ(sources, (QStringList{QStringLiteral("Editor"), QStringLiteral("Unknown App")}));

    // The button's name carries the entry's id, so the click can be tied to that entry and not to
    // its position.
    auto* button = log.findChild<QToolButton*>(QStringLiteral("ActivityShowContext_42"));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().id, 42);

    LanguageManager::shared().setLanguage(AppLanguage::japanese);
    settle();
    labels.clear();
    for (auto* label : log.findChildren<QLabel*>(QStringLiteral("ActivityEventLabel"))) labels << label->text();
    // Comparing with the translation alone would also pass if the lookup returned its key, so the
    // next check requires the text to differ from the English.
    EXPECT_EQ(labels.first(), localized(QStringLiteral("Pasted")));
    EXPECT_NE(labels.first(), QStringLiteral("Pasted"));
    // The language manager is shared by the whole process, so later tests would run in Japanese
    // without this.
    LanguageManager::shared().setLanguage(AppLanguage::english);
}

}  // namespace
}  // namespace kavra::test
