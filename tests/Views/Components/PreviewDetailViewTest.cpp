/*
 * Exercises the clip preview against a model, pasteboard, clock and authenticator supplied by the
 * fixture. The view's gate decides whether content, a lock or a waiting state shows, and the body
 * and the key filter exist only behind an open gate. Key tests put the view in a window with other
 * inputs and watch which keys are taken, while copy tests move the clock by hand. Activity,
 * recognized text, images and history load asynchronously, so tests wait with runUntil for a
 * result and use settle to let late answers arrive before checking that they changed nothing.
 */
#include "Views/Components/PreviewFixture.h"

#include "ViewModels/ResultsController.h"
#include "Views/Components/PreviewActivityLogView.h"
#include "Views/Components/PreviewBodyView.h"
#include "Views/Components/PreviewImageView.h"
#include "Views/Components/PreviewRichTypesView.h"
#include "Views/Components/ZoomableImageView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra::test {
namespace {

using Gate = PreviewDetailView::Gate;

class PreviewDetailViewTest : public PreviewTest {
protected:
    // The floating window's shape: the preview, and beside it inputs of
    // each kind and a recorder behind the filter.
    struct Host {
        // Owns the widgets below, which are its children; the plain pointers are valid as long as
        // this window lives. Moving a Host moves just the ownership, so they stay correct when
        // makeHost returns.
        std::unique_ptr<QWidget> window;
        PreviewDetailView* view = nullptr;
        KeyRecorder* recorder = nullptr;
        QLineEdit* field = nullptr;
        QPlainTextEdit* readOnly = nullptr;
    };
    // Builds the window, places the preview above the three inputs and activates it, since
    // keyboard focus needs an active window. A close request from the preview is counted in
    // `closes`.
    Host makeHost(const ClipListItem& item) {
        Host host;
        host.window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.window.get());
        host.view = new PreviewDetailView(
            *model, item, PreviewPresentationOrigin::main, true, [this] { ++closes; }, host.window.get());
        column->addWidget(host.view, 1);
        host.recorder = new KeyRecorder(host.window.get());
        column->addWidget(host.recorder);
        host.field = new QLineEdit(host.window.get());
        column->addWidget(host.field);
        host.readOnly = new QPlainTextEdit(host.window.get());
        // It takes focus like the line edit but accepts no typing, so the filter may still act on
        // Space and Tab there.
        host.readOnly->setReadOnly(true);
        column->addWidget(host.readOnly);
        host.window->resize(720, 700);
        showActive(*host.window);
        return host;
    }

    QStringList postedCommands;
    std::vector<NotificationCenter::Token> commandObservers;
    // Subscribes to the five details commands by name and logs each one posted. The callbacks
    // capture the fixture, so their tokens are kept for removal in the destructor.
    void recordCommands() {
        for (const QString& name :
             {PreviewDetailsCommand::moveUp, PreviewDetailsCommand::moveDown, PreviewDetailsCommand::expand,
              PreviewDetailsCommand::collapse, PreviewDetailsCommand::toggleExpanded})
            commandObservers.push_back(
                NotificationCenter::shared().addObserver(name, [this, name] { postedCommands << name; }));
    }
    // The notification center is shared by the whole process and outlives the test; an observer
    // left behind would write into a destroyed fixture.
    ~PreviewDetailViewTest() override {
        for (auto token : commandObservers) NotificationCenter::shared().removeObserver(token);
    }
};

// --- Gate ---

TEST_F(PreviewDetailViewTest, ALockedVaultShowsNothingInstallsNoFilterAndLooksNothingUp) {
    makePreviewModel();
    const ClipListItem item = seedText(QStringLiteral("secret words"));
    // Locked before the view is made, so this covers a view that starts locked. The lock arriving
    // while a clip shows has its own test below.
    model->setUnlocked(false);
    PreviewDetailView& view = makeView(item);
    settle();
    EXPECT_EQ(view.gate(), Gate::locked);
    EXPECT_FALSE(view.isKeyFilterInstalled());
    EXPECT_EQ(view.body(), nullptr);
    EXPECT_FALSE(view.isLoadingActivity());
    EXPECT_TRUE(view.activityItems().isEmpty());
    // No text editor exists at all, so the words are not merely hidden in one.
    EXPECT_TRUE(view.findChildren<QPlainTextEdit*>().isEmpty());
}

TEST_F(PreviewDetailViewTest, ALockedSensitiveClipShowsTheLockUntilAnUnlockRevealsItInPlace) {
    makePreviewModel();
    ClipListItem item = seedText(QStringLiteral("hunter2"));
    item.isSensitive = true;
    model->setSensitiveRevealRequiresAuth(true);
    model->setSensitiveRevealUnlocked(false);
    PreviewDetailView& view = makeView(item);
    settle();
    EXPECT_EQ(view.gate(), Gate::sensitiveLocked);
    EXPECT_EQ(view.body(), nullptr);
    EXPECT_FALSE(view.isKeyFilterInstalled());
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("PreviewSensitiveContentLocked")), nullptr);
    EXPECT_FALSE(view.isLoadingActivity());

    // The button starts an authentication, which the fixture's authenticator answers. Exactly one
    // recorded reason means the user was asked once, and the same view then moves on to the
    // content.
    view.findChild<QPushButton*>(QStringLiteral("PreviewUnlockSensitiveButton"))->click();
    settle();
    EXPECT_EQ(authenticator->reasons.size(), 1);
    EXPECT_EQ(view.gate(), Gate::content);
    ASSERT_NE(view.body(), nullptr);
    EXPECT_TRUE(view.isKeyFilterInstalled());
}

TEST_F(PreviewDetailViewTest, RevealNeededWaitsForTheFullyLoadedClipThenKeepsTheView) {
    makePreviewModel();
    ClipListItem item = seedText(QStringLiteral("plain words"));
    // While reveal is guarded, an item that isn't fully loaded is held back whatever its sensitive
    // flag says. Once loaded and not sensitive it shows, although reveal is still locked.
    item.isFullyHydrated = false;
    model->setSensitiveRevealRequiresAuth(true);
    model->setSensitiveRevealUnlocked(false);
    PreviewDetailView& view = makeView(item);
    EXPECT_EQ(view.gate(), Gate::waiting);
    EXPECT_EQ(view.body(), nullptr);

    item.isFullyHydrated = true;
    // No settle() follows: the gate must be re-evaluated within setItem.
    view.setItem(item);
    EXPECT_EQ(view.gate(), Gate::content);
    EXPECT_NE(view.body(), nullptr);
}

TEST_F(PreviewDetailViewTest, ALockWhileTheCardShowsRemovesItAndItsFilter) {
    makePreviewModel();
    const ClipListItem item = seedText(QStringLiteral("words"));
    PreviewDetailView& view = makeView(item);
    settle();
    ASSERT_EQ(view.gate(), Gate::content);
    ASSERT_TRUE(view.isKeyFilterInstalled());
    // Checked without running the event loop, so the content and its filter must be gone by the
    // time the lock call returns.
    model->setUnlocked(false);
    EXPECT_EQ(view.gate(), Gate::locked);
    EXPECT_FALSE(view.isKeyFilterInstalled());
    EXPECT_EQ(view.body(), nullptr);
}

// --- Keys ---

TEST_F(PreviewDetailViewTest, KeysByModifierTabAndFocus) {
    makePreviewModel();
    recordCommands();
    Host host = makeHost(seedText(QStringLiteral("words")));
    PreviewDetailView& view = *host.view;
    // `none` means that neither text input has focus; the recorder has it and notes the keys that
    // get through.
    enum Focus { none, readOnly, field };
    // Each case starts on `tab` with the given focus, sends one key and names the tab, the command
    // and the delivery expected. Ctrl+2 switches tabs even from the editable field, while a plain
    // Tab there is left to the field, and Up acts only on the details tab.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        PreviewTab tab;
        Focus focus;
        PreviewTab tabAfter;
        QString command;  // posted, or empty
        bool passed;      // reached the focused widget
    } cases[] = {
        {Qt::Key_2, Qt::ControlModifier, PreviewTab::preview, field, PreviewTab::details, {}, false},
        {Qt::Key_1, Qt::ControlModifier, PreviewTab::details, readOnly, PreviewTab::preview, {}, false},
        {Qt::Key_3, Qt::ControlModifier, PreviewTab::preview, none, PreviewTab::preview, {}, true},
        {Qt::Key_Tab, Qt::AltModifier, PreviewTab::details, none, PreviewTab::details, {}, true},
        {Qt::Key_Tab, Qt::MetaModifier, PreviewTab::details, none, PreviewTab::details, {}, true},
        {Qt::Key_Tab, Qt::NoModifier, PreviewTab::preview, readOnly, PreviewTab::details, {}, false},
        {Qt::Key_Backtab, Qt::ShiftModifier, PreviewTab::details, none, PreviewTab::preview, {}, false},
        {Qt::Key_Tab, Qt::NoModifier, PreviewTab::preview, field, PreviewTab::preview, {}, true},
        {Qt::Key_Up, Qt::ShiftModifier, PreviewTab::details, none, PreviewTab::details, {}, true},
        {Qt::Key_Up, Qt::NoModifier, PreviewTab::preview, none, PreviewTab::preview, {}, true},
        {Qt::Key_Up, Qt::NoModifier, PreviewTab::details, none, PreviewTab::details, PreviewDetailsCommand::moveUp,
         false},
        {Qt::Key_Space, Qt::NoModifier, PreviewTab::details, readOnly, PreviewTab::details,
         PreviewDetailsCommand::toggleExpanded, false},
        // Typed into an editable input, arrows and Space stay the input's.
        {Qt::Key_Down, Qt::NoModifier, PreviewTab::details, field, PreviewTab::details, {}, true},
        {Qt::Key_Space, Qt::NoModifier, PreviewTab::details, field, PreviewTab::details, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt()
                                        << " focus " << c.focus);
        // Set for every case, since the one before may have switched tabs.
        view.setSelectedTab(c.tab);
        // The casts give the branches the common type QWidget*, as the widget classes differ.
        QWidget* focus = c.focus == field      ? static_cast<QWidget*>(host.field)
                         : c.focus == readOnly ? static_cast<QWidget*>(host.readOnly)
                                               : host.recorder;
        focus->setFocus();
        // Focus may arrive only after events have run, and a key sent too early would reach the
        // previous widget.
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == focus; }));
        // Cleared after the focus has moved, so what is found later was caused by this key alone.
        host.recorder->keys.clear();
        host.field->clear();
        postedCommands.clear();
        QString text;
        // A key event carries its text apart from its key code, and a line edit inserts the text.
        // Without it, Space would leave the field empty even when passed on. Digit key codes equal
        // the character codes, so Key_2 converts directly to "2".
        if (c.key == Qt::Key_Space) text = QStringLiteral(" ");
        if (c.key == Qt::Key_2 || c.key == Qt::Key_3) text = QString(QChar(c.key));
        press(*host.window, c.key, c.modifiers, text);
        EXPECT_EQ(view.selectedTab(), c.tabAfter);
        // Compares the whole list, so an unexpected command or one posted twice fails as well.
        EXPECT_EQ(postedCommands, c.command.isEmpty() ? QStringList() : QStringList{c.command});
        if (c.focus == none) {
            // A passed Tab without Ctrl or Alt moves the window's focus on instead.
            const bool reached = host.recorder->keys.contains(c.key) || QApplication::focusWidget() != host.recorder;
            EXPECT_EQ(reached, c.passed);
            // A key that is passed on must not be delivered a second time.
            EXPECT_LE(host.recorder->keys.size(), 1);
        }
        // A shortcut that was taken must not type as well: Ctrl+2 leaves no "2" in the field.
        if (c.focus == field && !c.passed) {
            EXPECT_TRUE(host.field->text().isEmpty());
        }
        if (c.focus == field && c.key == Qt::Key_Space) {
            EXPECT_EQ(host.field->text(), QStringLiteral(" "));
        }
    }
}

TEST_F(PreviewDetailViewTest, KeysOfAnotherWindowPassUntouched) {
    makePreviewModel();
    recordCommands();
    Host host = makeHost(seedText(QStringLiteral("words")));
    // On this tab the keys would have an effect if the filter took them: Down would post a
    // command, and Tab or Ctrl+1 would go to the other tab.
    host.view->setSelectedTab(PreviewTab::details);
    KeyRecorder other;
    other.resize(200, 100);
    showActive(other);
    other.setFocus();
    press(other, Qt::Key_Down);
    press(other, Qt::Key_Tab);
    press(other, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    EXPECT_TRUE(other.keys.contains(Qt::Key_Down));
    EXPECT_TRUE(other.keys.contains(Qt::Key_1));
    EXPECT_TRUE(postedCommands.isEmpty());
    EXPECT_EQ(host.view->selectedTab(), PreviewTab::details);
}

// --- Copy ---

TEST_F(PreviewDetailViewTest, ACompletedCopyWritesRecordsOneEventAndFlashesUntil600msAfterTheLast) {
    makePreviewModel();
    const ClipListItem item = seedText(QStringLiteral("copy me"));
    PreviewDetailView& view = makeView(item);
    settle();
    // Both baselines are taken after seeding, so just what the copies add is measured.
    const std::int64_t before = countEvents(item.contentId);
    const int changes = pasteboard->changeCount();

    view.copyClip();
    // The flash is awaited first, and settle() then lets the event be recorded. Time moves only
    // through `clock`, so the flash can't run out meanwhile.
    ASSERT_TRUE(runUntil([&] { return view.isCopyFlashing(); }));
    settle();
    EXPECT_GT(pasteboard->changeCount(), changes);
    ASSERT_EQ(pasteboard->writes().size(), 1);
    EXPECT_EQ(pasteboard->writes().first().first().string(), QStringLiteral("copy me"));
    EXPECT_EQ(countEvents(item.contentId), before + 1);

    // In the clock's time the first copy is at 0 ms and the second at 400 ms, which starts the 600
    // ms again. At 700 ms the first term is over but the flash stays; at 1000 ms the second ends
    // it.
    clock->advance(std::chrono::milliseconds(400));
    view.copyClip();
    // The flash is already on from the first copy and can't tell when the second is done, so its
    // recorded event is the signal.
    ASSERT_TRUE(runUntil([&] { return countEvents(item.contentId) == before + 2; }));
    clock->advance(std::chrono::milliseconds(300));  // 0.7 s after the first
    EXPECT_TRUE(view.isCopyFlashing());
    clock->advance(std::chrono::milliseconds(300));  // 0.6 s after the second
    EXPECT_FALSE(view.isCopyFlashing());
}

TEST_F(PreviewDetailViewTest, APreviewClosedMidFlashLeavesNothingThatTouchesTheNext) {
    makePreviewModel();
    const ClipListItem item = seedText(QStringLiteral("copy me"));
    auto* first = &makeView(item);
    settle();
    first->copyClip();
    ASSERT_TRUE(runUntil([&] { return first->isCopyFlashing(); }));
    // Destroys the first preview in mid-flash; `first` must not be used from here on.
    views.clear();
    PreviewDetailView& next = makeView(item);
    settle();
    // The new copy comes 300 ms after the old one. After 300 ms more the old term of 600 ms would
    // be over, while the new one still has 300 ms to run.
    clock->advance(std::chrono::milliseconds(300));
    next.copyClip();
    ASSERT_TRUE(runUntil([&] { return next.isCopyFlashing(); }));
    clock->advance(std::chrono::milliseconds(300));  // the first's reset would fire here
    EXPECT_TRUE(next.isCopyFlashing());
    // One pending timer, the new preview's: the old one was cancelled on closing, not left to fire
    // with no effect.
    EXPECT_EQ(clock->pendingCount(), 1);
}

TEST_F(PreviewDetailViewTest, ARefusedCopyShowsAndRecordsNothing) {
    makePreviewModel();
    ClipListItem item = seedText(QStringLiteral("hunter2"));
    item.isSensitive = true;
    model->setSensitiveRevealRequiresAuth(true);
    // Unlocked at first so that the preview opens on its content. Reveal is locked again before
    // the copy, which then has to authenticate and gets a failure.
    model->setSensitiveRevealUnlocked(true);
    PreviewDetailView& view = makeView(item);
    settle();
    ASSERT_EQ(view.gate(), Gate::content);
    const std::int64_t before = countEvents(item.contentId);
    const int changes = pasteboard->changeCount();
    model->setSensitiveRevealUnlocked(false);
    authenticator->reply = {.outcome = DeviceOwnerAuthenticationOutcome::failed};
    view.copyClip();
    settle();
    // A refusal leaves no trace: no flash, an unchanged pasteboard and no new event.
    EXPECT_FALSE(view.isCopyFlashing());
    EXPECT_EQ(pasteboard->changeCount(), changes);
    EXPECT_EQ(countEvents(item.contentId), before);
}

// --- History around ---

TEST_F(PreviewDetailViewTest, HistoryAroundAddressesTheOriginsListAndClosesAtOnce) {
    makePreviewModel();
    QList<ClipListItem> items;
    // Index 65 of 130 has 65 clips before it and 64 after. The main list expects 30 + 1 + 30 = 61
    // rows and the sidebar 60 + 1 + 60 = 121, so neither range is cut short by an end of the list.
    for (int i = 0; i < 130; ++i) items << seedText(QStringLiteral("clip %1").arg(i));
    const ClipListItem middle = items[65];
    const struct {
        PreviewPresentationOrigin origin;
        qsizetype rows;
    } cases[] = {{PreviewPresentationOrigin::main, 61}, {PreviewPresentationOrigin::sidebar, 121}};
    for (const auto& c : cases) {
        ResultsController& results =
            c.origin == PreviewPresentationOrigin::sidebar ? model->sidebarResults() : model->mainResults();
        ResultsController& other =
            c.origin == PreviewPresentationOrigin::sidebar ? model->mainResults() : model->sidebarResults();
        // The first case leaves the main list in context, and that is the `other` list of the
        // second. Without this the check that it stayed out of context would fail.
        other.exitContextHistory();
        closes = 0;
        PreviewDetailView& view = makeView(middle, c.origin);
        view.showHistoryAround(middle.id);
        // Read right after the call: the preview closes without waiting for the rows, which are
        // awaited next.
        EXPECT_EQ(closes, 1);
        ASSERT_TRUE(runUntil([&] { return results.isShowingContext() && results.searchResults().size() == c.rows; }))
            << results.searchResults().size();
        EXPECT_FALSE(other.isShowingContext());
    }

    // With the vault locked, the request still closes the preview, once.
    model->setUnlocked(false);
    closes = 0;
    makeView(middle).showHistoryAround(middle.id);
    EXPECT_EQ(closes, 1);
}

// --- Loads ---

TEST_F(PreviewDetailViewTest, ActivityLoadsOncePerContentAndDropsAHeldAnswer) {
    makePreviewModel();
    const ClipListItem first = seedText(QStringLiteral("one"));
    const ClipListItem second = seedText(QStringLiteral("two"));
    PreviewDetailView& view = makeView(first);
    // The load begins with the view itself, before any events have run.
    EXPECT_TRUE(view.isLoadingActivity());
    ASSERT_TRUE(runUntil([&] { return !view.isLoadingActivity(); }));
    ASSERT_EQ(view.activityItems().size(), 1);

    // A different item value with the same content must not start another load, so the flag stays
    // false and the answer already held is kept.
    ClipListItem sameContent = first;
    sameContent.isFullyHydrated = true;
    view.setItem(sameContent);
    EXPECT_FALSE(view.isLoadingActivity());

    // Another content while the first's answer is still on its way.
    view.setItem(second);
    EXPECT_TRUE(view.isLoadingActivity());
    view.setItem(first);  // a new load; the one for `second` is void
    ASSERT_TRUE(runUntil([&] { return !view.isLoadingActivity(); }));
    // Gives the answer for `second` time to arrive after the wanted one; it must not replace the
    // list.
    settle();
    ASSERT_EQ(view.activityItems().size(), 1);
    EXPECT_EQ(view.activityItems().first().id, first.id);
}

TEST_F(PreviewDetailViewTest, RecognizedTextComesFromTheItemOrOncePerEventFromTheStore) {
    makePreviewModel();
    ClipListItem a = seedText(QStringLiteral("from store a"));
    ClipListItem b = seedText(QStringLiteral("from store b"));
    // Text that comes with the item is used at once and trimmed: "  abc\n" becomes "abc".
    a.ocrText = QStringLiteral("  abc\n");
    PreviewBodyView body(*model, a, nullptr, [] {});
    EXPECT_EQ(body.currentOCRText(), QStringLiteral("abc"));  // before any store answer

    // Text of nothing but whitespace counts as none, so both items have to ask the store.
    a.ocrText = QStringLiteral("  \n");
    b.ocrText = QStringLiteral(" ");
    ClipListItem a2 = a;
    a2.id = a.id + 1000;  // another event: resolved again
    body.setItem(a2);
    // The earlier "abc" must not linger while the new event's answer is on its way.
    EXPECT_EQ(body.currentOCRText(), std::nullopt);
    body.setItem(b);  // switched while the first answer is on its way
    ASSERT_TRUE(runUntil([&] { return body.currentOCRText().has_value(); }));
    // Leaves room for the first item's answer to come in late; the text must still be that of `b`.
    settle();
    EXPECT_EQ(body.currentOCRText(), QStringLiteral("from store b"));
}

TEST_F(PreviewDetailViewTest, TheBodyKeepsItsChildForTheSameKindAndReplacesItForAnother) {
    makePreviewModel();
    ClipListItem text = seedText(QStringLiteral("first"));
    PreviewBodyView body(*model, text, nullptr, [] {});
    // The pointer serves as the identity of the child: a second text clip reuses the widget and
    // only changes its words, while a file needs another one.
    QWidget* child = body.child();
    ClipListItem other = seedText(QStringLiteral("second"));
    body.setItem(other);
    EXPECT_EQ(body.child(), child);
    EXPECT_EQ(body.kind(), PreviewBodyView::Kind::text);
    EXPECT_EQ(body.findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("second"));

    ClipListItem file = other;
    file.isFile = true;
    file.fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    body.setItem(file);
    EXPECT_NE(body.child(), child);
    EXPECT_EQ(body.kind(), PreviewBodyView::Kind::file);

    ClipListItem both = file;
    both.hasImage = true;
    both.imageURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"));
    // The kinds have an order: an item that is both file and image counts as a file. Without the
    // file flag it is an image, but only while it has an image URL; with that reset it falls back
    // to text.
    EXPECT_EQ(PreviewBodyView::kindOf(both), PreviewBodyView::Kind::file);
    both.isFile = false;
    EXPECT_EQ(PreviewBodyView::kindOf(both), PreviewBodyView::Kind::image);
    both.imageURL.reset();
    EXPECT_EQ(PreviewBodyView::kindOf(both), PreviewBodyView::Kind::text);
}

TEST_F(PreviewDetailViewTest, OutsideTextShowsLiterally) {
    makePreviewModel();
    // The same markup goes into the clip's text and the app name, both of which come from outside.
    // The bold tag would show up as formatting and the image tag would name a file to load if
    // either were read as rich text.
    const QString hostile = QStringLiteral("<b>x</b><img src=\"file:a.png\">");
    ClipListItem item = seedText(hostile);
    item.appName = hostile;
    PreviewDetailView& view = makeView(item);
    settle();
    auto* title = view.findChild<QLabel*>(QStringLiteral("PreviewMetaTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.findChild<QPlainTextEdit*>()->toPlainText(), hostile);
}

TEST_F(PreviewDetailViewTest, TheZoomLabelFollowsTheScaleOnThePreviewTabOfAnImage) {
    makePreviewModel();
    ClipListItem item = seedText(QStringLiteral("img"));
    item.hasImage = true;
    // Nothing can be loaded from this path, so there is no drawn size to go by and the label gives
    // the bare zoom: 1.0 is 100%.
    item.imageURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/image.png"));
    PreviewDetailView& view = makeView(item);
    // The view must be shown, because isVisible() is false for a child of a hidden window.
    view.show();
    settle();
    auto* zoom = view.findChild<QLabel*>(QStringLiteral("PreviewZoomLabel"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->text(), QStringLiteral("100%"));
    EXPECT_TRUE(zoom->isVisible());
    // The fraction of a percent is dropped: 1.255 reads as 125%, not 126%.
    view.setImageScale(1.255);
    EXPECT_EQ(zoom->text(), QStringLiteral("125%"));
    view.setSelectedTab(PreviewTab::details);
    EXPECT_FALSE(zoom->isVisible());
}

// The label gives the scale the picture is drawn at, one device pixel for
// each of its pixels being 100%: a small picture enlarged to fit the view at
// the zoom's start, and a large one decoded reduced, read as they are drawn.
TEST_F(PreviewDetailViewTest, TheZoomLabelGivesTheScaleThePictureIsDrawnAt) {
    makePreviewModel();
    QTemporaryDir dir;
    const struct {
        const char* name;
        // In a view of 1400 by 900 the first picture has to be enlarged to fit and the second
        // reduced, so the label is checked on both sides of 100%.
        QSize picture;
    } cases[] = {{"small", {600, 200}}, {"large", {3000, 600}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path, "PNG"));
        ClipListItem item = seedText(QString::fromLatin1(c.name));
        item.hasImage = true;
        item.imageURL = QUrl::fromLocalFile(path);
        PreviewDetailView& view = makeView(item);
        view.resize(1400, 900);
        view.show();
        auto* image = view.findChild<PreviewImageView*>();
        ASSERT_NE(image, nullptr);
        // The picture is loaded asynchronously, and until it is there the drawn size means
        // nothing.
        ASSERT_TRUE(runUntil([&] { return !image->image().isNull(); }));
        settle();
        auto* zoomed = view.findChild<ZoomableImageView*>();
        auto* label = view.findChild<QLabel*>(QStringLiteral("PreviewZoomLabel"));
        ASSERT_TRUE(zoomed && label);
        const auto drawnPercent = [&] {
            // Works out the label independently: the width drawn in device pixels over the file's
            // own width. That width comes from the table, as the decoded image may be smaller. A
            // 3000 pixel picture drawn 1200 device pixels wide gives 0.4, or 40%.
            const double drawn = zoomed->imageRect().width() * zoomed->devicePixelRatioF() / c.picture.width();
            // The cast drops the fraction, and the tiny addition keeps a whole percent from
            // falling one short: 0.29 * 100 comes out just under 29 in floating point and would
            // read 28%.
            return QString::number(static_cast<long long>(drawn * 100 + 1e-6)) + QLatin1Char('%');
        };
        // A zoom of 1.0 means fitted to the view, not full size, so the label must differ from
        // 100% here.
        EXPECT_DOUBLE_EQ(view.imageScale(), 1.0);
        EXPECT_NE(label->text(), QStringLiteral("100%"));
        EXPECT_EQ(label->text(), drawnPercent());
        // Zoomed to one device pixel a pixel: 100%.
        view.setImageScale(1.0 / image->fitScale());
        EXPECT_EQ(label->text(), QStringLiteral("100%"));
        EXPECT_NEAR(zoomed->imageRect().width() * zoomed->devicePixelRatioF(), c.picture.width(), 0.5);
        // The view's size changes what the start draws at, and the label with it.
        view.setImageScale(1.0);
        view.resize(1000, 900);
        settle();
        EXPECT_EQ(label->text(), drawnPercent());
    }
}

}  // namespace
}  // namespace kavra::test
