// The floating preview's coordinator over a real plain model, a fake desktop,
// a fetch the test resolves, a virtual clock and a content that counts builds.
#include "ViewModels/AppModelFixture.h"

#include "Application/PreviewCoordinator.h"
#include "Application/PreviewPanelWindow.h"
#include "Application/PreviewWindowSession.h"
#include "Models/DisplayLanguageScope.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;
using Origin = PreviewPresentationOrigin;

// A list row as the history list hands it out: isFullyHydrated stays at its default, so presenting
// one starts a fetch. Id and contentId are equal, and the text repeats the title.
ClipListItem row(qint64 id) {
    ClipListItem item;
    item.id = id;
    item.contentId = id;
    item.displayTitle = QStringLiteral("Clip %1").arg(id);
    item.textContent = item.displayTitle;
    return item;
}

// Same id and title as row(id), so the coordinator sees the same clip; the flag and the text
// differ. For clip 1 the text goes from "Clip 1" to "Full text of 1", which lets a test tell which
// version is on screen.
ClipListItem hydrated(qint64 id) {
    ClipListItem item = row(id);
    item.isFullyHydrated = true;
    item.textContent = QStringLiteral("Full text of %1").arg(id);
    return item;
}

// Geometry: text 720x525 at (360, 200) etc. on (0, 25, 1440, 875).
TEST(PreviewCoordinatorGeometry, SizesAndFramesFollowTheClipKind) {
    // The top edge is at 25, not 0, so a centring that forgets the offset fails. For the text
    // clip, x is (1440 - 720) / 2 = 360 and y is 25 + (875 - 525) / 2 = 200.
    const QRect visible(0, 25, 1440, 875);
    ClipListItem text = row(1);
    ClipListItem image = row(2);
    image.hasImage = true;
    ClipListItem file = row(3);
    file.isFile = true;
    // Copied from the image, so both flags are set. Its expected frame is the image's 864 wide,
    // not the file's 720: being an image decides the size.
    ClipListItem imageFile = image;
    imageFile.isFile = true;
    struct Case {
        const char* name;
        ClipListItem item;
        QRectF expected;
    };
    // Images get more room than text: 864 is 60% of the width and 612.5 is 70% of the height,
    // against 50% and 60% for text. The image's y is 25 + (875 - 612.5) / 2 = 156.25.
    const Case cases[] = {
        {"text", text, QRectF(360, 200, 720, 525)},
        {"image", image, QRectF(288, 156.25, 864, 612.5)},
        {"file", file, QRectF(360, 222.5, 720, 480)},
        {"image file", imageFile, QRectF(288, 156.25, 864, 612.5)},
    };
    for (const Case& c : cases) {
        const QRect frame =
            PreviewCoordinator::centeredFrame(PreviewCoordinator::previewSize(c.item, visible), visible);
        // QRect holds whole pixels, while values such as 156.25 and 612.5 are exact results, so
        // each comparison allows one pixel for rounding.
        EXPECT_NEAR(frame.x(), c.expected.x(), 1) << c.name;
        EXPECT_NEAR(frame.y(), c.expected.y(), 1) << c.name;
        EXPECT_NEAR(frame.width(), c.expected.width(), 1) << c.name;
        EXPECT_NEAR(frame.height(), c.expected.height(), 1) << c.name;
    }
    // On a small screen the fractions no longer hold: 50% by 60% of 800x500 would be 400x300, yet
    // 640x460 is expected, which is larger and still fits the screen.
    const QRect small(0, 0, 800, 500);
    const QRect capped = PreviewCoordinator::centeredFrame(PreviewCoordinator::previewSize(text, small), small);
    EXPECT_EQ(capped.size(), QSize(640, 460));
    // With no screen known there is nothing to take a fraction of, so the size is a fixed one.
    EXPECT_EQ(PreviewCoordinator::previewSize(text, std::nullopt), QSize(600, 480));
}

// Gives the coordinator dependencies that record instead of act: fetches wait in a list, content
// builds and sidebar repositions are counted, and time moves when the test advances the clock.
// Tests call make() first and then read these records.
class PreviewCoordinatorTest : public AppModelTest {
protected:
    // One requested hydration, held open. The entries stand in request order, so a test can answer
    // an older one after a newer presentation, or not at all.
    struct Fetch {
        std::int64_t eventId;
        std::function<void(std::optional<ClipListItem>)> completion;
    };

    PreviewCoordinatorTest() {
        desktop->ownWindows.insert(0);
        makeOpenPlainModel();
        // Presenting is refused while the model is locked, so the tests start unlocked and lock it
        // themselves where that matters.
        model->setUnlocked(true);
    }

    // Builds the coordinator on request, not in the constructor, so a test can change the fixture
    // first. The reference returned is to the object that the coordinator member owns: it ends
    // when that member is reset or make() is called again.
    PreviewCoordinator& make() {
        coordinator = std::make_unique<PreviewCoordinator>(PreviewCoordinatorDependencies{
            .workspace = desktop,
            .sidebarVisibleFrame = [this] { return sidebarFrame; },
            .mainWindowVisibleFrame = [this] { return sidebarFrame; },
            .repositionSidebar = [this] { ++repositions; },
            .fetchEventDetails =
                [this](AppModel&, std::int64_t eventId, std::function<void(std::optional<ClipListItem>)> done) {
                    fetches.push_back({eventId, std::move(done)});
                },
            .timers = clock,
            .languages = &language.manager(),
            .content =
                [this](AppModel&, const ClipListItem& item, Origin, std::function<void()> onClose) {
                    // Counts new content widgets. A refresh goes through setItem and leaves this
                    // number alone, which is how the tests tell a refresh from a rebuild.
                    ++builds;
                    auto* widget = new QLineEdit(item.displayTitle);
                    // Holds the callback of the latest build, replacing that of the one before.
                    closeContent = onClose;
                    // The widget starts with the title and setItem writes the text, so the field's
                    // words show which of the two paths filled it. The captured pointer is good as
                    // long as the content's widget lives.
                    return PreviewContent{.widget = widget, .setItem = [this, widget](const ClipListItem& given) {
                                              itemsSet.push_back(given);
                                              widget->setText(given.textContent.value_or(QString()));
                                          }};
                },
        });
        return *coordinator;
    }

    PreviewPanelWindow* window() const { return coordinator->window(); }
    // Needs a window on screen, since window() is dereferenced without a check; an empty string
    // means the window has no line edit.
    QString shownText() const {
        auto* field = window()->findChild<QLineEdit*>();
        return field ? field->text() : QString();
    }

    // Declared before the coordinator, and so destroyed after it: the coordinator is given a
    // pointer to this manager.
    DisplayLanguageScope language{AppLanguage::english};
    std::shared_ptr<FakeWorkspace> desktop = std::make_shared<FakeWorkspace>();
    // Read at each call, and returned for both the sidebar and the main window, so the two origins
    // centre on the same screen area.
    std::optional<QRect> sidebarFrame = QRect(0, 25, 1440, 875);
    std::unique_ptr<PreviewCoordinator> coordinator;
    std::vector<Fetch> fetches;
    std::vector<ClipListItem> itemsSet;
    std::function<void()> closeContent;
    int builds = 0;
    int repositions = 0;
};

TEST_F(PreviewCoordinatorTest, ALockedModelOpensNothingAndLeavesAnOpenWindowAlone) {
    PreviewCoordinator& preview = make();
    model->setUnlocked(false);
    preview.present(row(1), *model, Origin::sidebar);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_TRUE(fetches.empty());

    model->setUnlocked(true);
    preview.present(row(1), *model, Origin::sidebar);
    // Locking does not close what is already open. The present that follows is refused whole: clip
    // 1 stays and no second content is built.
    model->setUnlocked(false);
    preview.present(row(2), *model, Origin::sidebar);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.currentItem()->id, 1);
    EXPECT_EQ(builds, 1);
}

TEST_F(PreviewCoordinatorTest, ARepeatRefreshesInPlaceWithoutMovingOrHydrating) {
    PreviewCoordinator& preview = make();
    preview.present(row(1), *model, Origin::sidebar);
    ASSERT_TRUE(preview.isVisible());
    EXPECT_EQ(window()->geometry(), QRect(360, 200, 720, 525));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Preview"));
    EXPECT_TRUE(window()->isFloating());
    PreviewWindowSession* session = preview.session();
    ASSERT_EQ(fetches.size(), 1u);

    // Away from the centred (360, 200), so that a repeat which centred the window again would
    // show.
    window()->move(10, 40);  // the user moves it
    preview.present(row(1), *model, Origin::sidebar);
    EXPECT_EQ(preview.session(), session);
    // The first fetch is still unanswered here; a repeat of the same clip and origin must not
    // start another.
    EXPECT_EQ(fetches.size(), 1u);
    EXPECT_EQ(window()->pos(), QPoint(10, 40));

    // A hydrated item replaces the shown one; a list row does not replace it.
    preview.present(hydrated(1), *model, Origin::sidebar);
    EXPECT_TRUE(session->item().isFullyHydrated);
    preview.present(row(1), *model, Origin::sidebar);
    EXPECT_TRUE(session->item().isFullyHydrated);
    EXPECT_TRUE(preview.currentItem()->isFullyHydrated);
    EXPECT_EQ(builds, 1);
}

TEST_F(PreviewCoordinatorTest, AnotherOriginOrClipGetsANewSessionAndIsCentredAgain) {
    PreviewCoordinator& preview = make();
    preview.present(row(1), *model, Origin::sidebar);
    PreviewPanelWindow* first = window();
    PreviewWindowSession* session = preview.session();
    window()->move(10, 40);

    // Same clip, other origin: the window object is reused, but the session is new, the frame is
    // centred again and a second fetch starts.
    preview.present(row(1), *model, Origin::main);
    EXPECT_NE(preview.session(), session);
    EXPECT_EQ(window(), first);
    EXPECT_EQ(window()->geometry().topLeft(), QPoint(360, 200));
    EXPECT_EQ(fetches.size(), 2u);

    // Another clip: same window, new content, the new kind's size without a saved frame.
    ClipListItem image = row(2);
    image.hasImage = true;
    preview.lowerPanel();
    EXPECT_FALSE(window()->isFloating());
    preview.present(image, *model, Origin::sidebar);
    EXPECT_EQ(window(), first);
    EXPECT_TRUE(window()->isFloating());
    // One build for each presentation so far: sidebar, main and the image.
    EXPECT_EQ(builds, 3);
    EXPECT_NEAR(window()->width(), 864, 1);
    EXPECT_NEAR(window()->height(), 612.5, 1);
    // The clock is virtual, so work that is due at once still waits for an advance. The three
    // presentations give three repositions.
    clock->advance(0ms);
    EXPECT_EQ(repositions, 3);

    // With a saved frame the size stays and only the position is centred.
    window()->resize(700, 500);
    // Lets the delayed save of the resized frame come due; without the advance no saved frame
    // would be there to keep the size.
    clock->advance(1s);
    ASSERT_TRUE(preview.hasAutosavedPreviewFrame());
    preview.present(row(3), *model, Origin::sidebar);
    EXPECT_EQ(window()->size(), QSize(700, 500));
    // Centred with the kept size, not the text clip's 720x525: y is 25 + (875 - 500) / 2 = 212.5
    // and x is (1440 - 700) / 2 = 370.
    EXPECT_NEAR(window()->geometry().y(), 212.5, 1);
    EXPECT_EQ(window()->geometry().x(), 370);
}

TEST_F(PreviewCoordinatorTest, ToggleAndTheCloseButtonEndThePresentation) {
    PreviewCoordinator& preview = make();
    preview.toggle(row(1), *model, Origin::sidebar);
    EXPECT_TRUE(preview.isVisible());
    // Toggling with another clip closes the open window; it does not switch to that clip.
    preview.toggle(row(2), *model, Origin::sidebar);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.window(), nullptr);
    EXPECT_FALSE(preview.currentItem());

    preview.present(row(1), *model, Origin::sidebar);
    // A QPointer, because the window is deleted later and the test checks that it turns null.
    QPointer<PreviewPanelWindow> first = window();
    first->close();
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.session(), nullptr);
    // Closing writes the frame, so the next window keeps the size.
    EXPECT_TRUE(preview.hasAutosavedPreviewFrame());
    // No event loop runs here, so deferred deletions are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    preview.present(row(2), *model, Origin::sidebar);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_NE(window(), nullptr);

    // The content's own close button.
    closeContent();
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(PreviewCoordinatorTest, StaleHydrationsChangeNothing) {
    PreviewCoordinator& preview = make();
    preview.present(row(1), *model, Origin::sidebar);
    preview.present(row(2), *model, Origin::sidebar);
    ASSERT_EQ(fetches.size(), 2u);
    // The answer for clip 1 arrives after clip 2 has taken the window, so it must not reach the
    // session or the content.
    fetches[0].completion(hydrated(1));
    EXPECT_EQ(preview.currentItem()->id, 2);
    EXPECT_FALSE(preview.session()->item().isFullyHydrated);
    EXPECT_TRUE(itemsSet.empty());

    preview.dismiss();
    // For an open window this answer means a gone clip and an error message; after a dismissal it
    // must stay silent.
    fetches[1].completion(std::nullopt);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(model->transientErrorMessage(), std::nullopt);
}

TEST_F(PreviewCoordinatorTest, AGoneClipClosesTheWindowWithOneMessage) {
    PreviewCoordinator& preview = make();
    preview.present(row(1), *model, Origin::sidebar);
    fetches[0].completion(std::nullopt);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(model->transientErrorMessage(), QStringLiteral("This clip is no longer in history."));
}

TEST_F(PreviewCoordinatorTest, HydrationKeepsTheContentAndALanguageChangeRebuildsIt) {
    PreviewCoordinator& preview = make();
    preview.present(row(1), *model, Origin::sidebar);
    QWidget* content = qobject_cast<PreviewWindowRootView*>(window()->rootView())->content();
    fetches[0].completion(hydrated(1));
    EXPECT_EQ(qobject_cast<PreviewWindowRootView*>(window()->rootView())->content(), content);
    // The text came through setItem: a rebuilt widget would show the title, "Clip 1".
    EXPECT_EQ(shownText(), QStringLiteral("Full text of 1"));
    EXPECT_FALSE(preview.isHydrating());
    // A later delete in the history leaves the window as it is.
    EXPECT_TRUE(preview.isVisible());

    language.manager().setLanguage(AppLanguage::japanese);
    EXPECT_EQ(builds, 2);
    EXPECT_NE(qobject_cast<PreviewWindowRootView*>(window()->rootView())->content(), content);
    EXPECT_EQ(window()->windowTitle(), localized(QStringLiteral("Preview")));
    // Makes the line above mean something: without a Japanese translation both sides there would
    // be the English title and still match.
    EXPECT_NE(window()->windowTitle(), QStringLiteral("Preview"));
}

TEST_F(PreviewCoordinatorTest, ShowingHandsTheKeyboardBackToTheUsersApplication) {
    RunningApplication editor;
    editor.window = 77;
    editor.bundleIdentifier = QStringLiteral("org.example.Editor");
    RunningApplication self;
    self.window = 5;
    self.bundleIdentifier = QStringLiteral("app.kavra.ClipboardManager");
    desktop->ownWindows.insert(5);
    desktop->activation = FakeWorkspace::Activation::ignored;
    std::optional<RunningApplication> frontWhilePresenting;
    sidebarFrame.reset();
    PreviewCoordinator& preview = make();
    coordinator.reset();
    // The screen is chosen after the front application was remembered: the
    // test changes the front application there, as our activation would.
    coordinator = std::make_unique<PreviewCoordinator>(PreviewCoordinatorDependencies{
        .workspace = desktop,
        .sidebarVisibleFrame = [&]() -> std::optional<QRect> {
            // Runs in the middle of present(), which makes it the point where the front
            // application can change between being remembered and being checked.
            if (frontWhilePresenting) desktop->setFrontmost(frontWhilePresenting);
            return std::nullopt;
        },
        .mainWindowVisibleFrame = {},
        .repositionSidebar = {},
        .fetchEventDetails = {},
        .timers = clock,
        .languages = &language.manager(),
        .defaults = nullptr,
        .content = [](AppModel&, const ClipListItem&, Origin, std::function<void()>) { return PreviewContent{}; },
    });
    (void)preview;
    struct Case {
        const char* name;
        RunningApplication before;
        std::optional<RunningApplication> during;
        bool givesBack;
    };
    // The keyboard goes back only if another application had it and we took it. Editor then self
    // gives one request, for window 77; self throughout gives none, and neither does an editor
    // that stayed in front.
    const Case cases[] = {
        {"we became active", editor, self, true},
        {"we were in front", self, self, false},
        {"the editor kept the keyboard", editor, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Without this the next case would be a repeat of the same clip and origin, which
        // refreshes in place instead of showing a window anew.
        coordinator->dismiss();
        desktop->setFrontmost(c.before);
        frontWhilePresenting = c.during;
        desktop->activationRequests.clear();
        // Already hydrated, as this coordinator was given no fetch function.
        coordinator->present(hydrated(1), *model, Origin::sidebar);
        EXPECT_TRUE(coordinator->isVisible()) << c.name;
        EXPECT_EQ(desktop->activationRequests.size(), c.givesBack ? 1 : 0) << c.name;
        if (c.givesBack && !desktop->activationRequests.isEmpty()) {
            EXPECT_EQ(desktop->activationRequests.first().window, editor.window) << c.name;
        }
    }
}

TEST_F(PreviewCoordinatorTest, KeyAndEditingStateFollowTheFocusedField) {
    PreviewCoordinator& preview = make();
    EXPECT_FALSE(preview.isKeyWindow());
    EXPECT_FALSE(preview.isEditingFieldEditor());
    preview.focusForUserInteraction();  // nothing without a window
    preview.present(hydrated(1), *model, Origin::sidebar);
    auto* field = window()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    EXPECT_TRUE(preview.isEditingFieldEditor());
    // The field keeps its focus; being read-only is enough for it not to count as editing.
    field->setReadOnly(true);
    EXPECT_FALSE(preview.isEditingFieldEditor());
}

}  // namespace
}  // namespace kavra::test
