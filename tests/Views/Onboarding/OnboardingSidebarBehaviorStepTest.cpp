/*
 * Checks how the sidebar page treats stored layout and auto-hide preferences: what it shows, what
 * it corrects and when it writes. Tests put layout values straight into the defaults with store(),
 * open the page with show(), and then work its sliders, edge buttons and cards as a user would.
 * The results are read from three sides: the widgets, the defaults (or the bytes of their file)
 * and posts, the number of layout-change notifications seen.
 */
#include "OnboardingPageFixture.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Views/Onboarding/OnboardingSidebarBehaviorStep.h"
#include "Views/Onboarding/SidebarBehaviorOptionCard.h"
#include "Views/Onboarding/SidebarLayoutConfigurator.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

using namespace kavra;
using namespace kavra::test;

namespace {

class OnboardingSidebarBehaviorStepTest : public OnboardingPageTest {
protected:
    // The observer captures this, so the destructor must remove it by its token before the fixture
    // is gone.
    OnboardingSidebarBehaviorStepTest() {
        postToken = NotificationCenter::shared().addObserver(sidebarCommand::sidebarPreferredLayoutDidChange,
                                                             [this] { ++posts; });
    }
    ~OnboardingSidebarBehaviorStepTest() override { NotificationCenter::shared().removeObserver(postToken); }

    // Goes round the sidebar manager, so storing posts no layout change; the sync puts the values
    // on disk before a test compares file bytes.
    void store(double width, const char* edge, double padding) {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setDouble(SidebarLayout::preferredWidthKey, width);
        defaults.setString(SidebarLayout::preferredEdgeKey, QString::fromLatin1(edge));
        defaults.setDouble(SidebarLayout::preferredEdgePaddingKey, padding);
        defaults.sync();
    }

    // The window owns the page, so each call leaves earlier page references and found widgets
    // dangling.
    OnboardingSidebarBehaviorStep& show() {
        window.reset();
        page = &showPage<OnboardingSidebarBehaviorStep>();
        return *page;
    }

    template <typename T>
    T* find(const char* name) const {
        return page->findChild<T*>(QLatin1String(name));
    }
    // Syncs first, so a write still held in memory shows up in the bytes as well.
    static QByteArray preferencesFile() {
        UserDefaults::standard().sync();
        QFile file(UserDefaults::standard().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    OnboardingSidebarBehaviorStep* page = nullptr;
    NotificationCenter::Token postToken = 0;
    int posts = 0;
};

TEST_F(OnboardingSidebarBehaviorStepTest, ShowingThePageOverValuesThatFitWritesNothing) {
    store(800, "left", 100);
    makeOpenPlainModel();
    // Taken after the model opens, so whatever opening writes is not blamed on the page.
    const QByteArray before = preferencesFile();
    OnboardingSidebarBehaviorStep& shown = show();
    QCoreApplication::processEvents();
    EXPECT_EQ(preferencesFile(), before);
    EXPECT_EQ(posts, 0);
    // 800 lies past the end of the slider, which stops at 520: the label keeps the stored width
    // while the handle rests at its maximum.
    EXPECT_EQ(shown.configurator()->widthValueLabel()->text(), QStringLiteral("800 px"));
    EXPECT_EQ(shown.configurator()->widthSlider()->value(), shown.configurator()->widthSlider()->maximum());
    EXPECT_TRUE(find<QAbstractButton>("OnboardingSidebarEdgeLeftButton")->isChecked());
    EXPECT_EQ(shown.scrollArea()->maximumHeight(), 330);
    EXPECT_EQ(shown.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(OnboardingSidebarBehaviorStepTest, APaddingThatNoLongerFitsIsPulledBackAndWritten) {
    const struct {
        const char* name;
        double width, padding;
        bool withScreen;
        bool dragToEnd;
        // The limit is the screen width less the sidebar width. At 520 it is 1200 - 520 = 680, so
        // 900 becomes 680 and 600 stays; at 360 a padding of 700 fits under 840 until the drag to
        // 520 lowers the limit to 680. Without a screen the padding falls to 0.
        double storedPadding;
    } cases[] = {
        {"appearance", 520, 900, true, false, 680},
        {"drag", 360, 700, true, true, 680},
        {"fits", 520, 600, true, false, 600},
        {"no screen", 520, 40, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().clear();
        store(c.width, "right", c.padding);
        if (!c.withScreen) screens.clear();
        window.reset();
        // The order matters: the window uses the manager, and the manager the model. With the
        // model gone, showPage() opens a new one over the values just stored.
        sidebar.reset();
        model.reset();
        OnboardingSidebarBehaviorStep& shown = show();
        if (c.dragToEnd) {
            EXPECT_EQ(shown.preferredEdgePadding(), c.padding);
            QSlider* slider = shown.configurator()->widthSlider();
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_End);
            EXPECT_EQ(UserDefaults::standard().doubleValue(SidebarLayout::preferredWidthKey), 520.0);
        }
        EXPECT_EQ(shown.preferredEdgePadding(), c.storedPadding);
        EXPECT_EQ(sidebar->preferredEdgePaddingValue(), c.storedPadding);
        EXPECT_EQ(UserDefaults::standard().doubleValue(SidebarLayout::preferredEdgePaddingKey), c.storedPadding);
        EXPECT_EQ(shown.configurator()->paddingValueLabel()->text(),
                  SidebarLayoutConfigurator::valueLabelText(c.storedPadding));
        screens = {{QRect(0, 0, 1200, 800), QRect(0, 0, 1200, 770)}};
    }
}

TEST_F(OnboardingSidebarBehaviorStepTest, WidthAndEdgeChangesGoToTheManagerOnce) {
    store(520, "right", 0);
    OnboardingSidebarBehaviorStep& shown = show();
    QSlider* slider = shown.configurator()->widthSlider();
    slider->setFocus();
    for (int i = 0; i < 8; ++i) QTest::keyClick(slider, Qt::Key_Left);
    // Drops the posts of the eight steps, leaving one for each of the two keys below, which cancel
    // out at 440.
    posts = 0;
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(UserDefaults::standard().doubleValue(SidebarLayout::preferredWidthKey), 440.0);
    EXPECT_EQ(find<QLabel>("OnboardingSidebarWidthValue")->text(), QStringLiteral("440 px"));

    posts = 0;
    QTest::mouseClick(find<QAbstractButton>("OnboardingSidebarEdgeLeftButton"), Qt::LeftButton);
    EXPECT_EQ(UserDefaults::standard().stringValue(SidebarLayout::preferredEdgeKey), QStringLiteral("left"));
    EXPECT_EQ(posts, 1);
    // Pressing the edge that is already chosen neither posts nor writes.
    const QByteArray before = preferencesFile();
    QTest::mouseClick(find<QAbstractButton>("OnboardingSidebarEdgeLeftButton"), Qt::LeftButton);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(preferencesFile(), before);
}

TEST_F(OnboardingSidebarBehaviorStepTest, TheCardsFollowTheModelAndEveryTapStores) {
    makeOpenPlainModel();
    model->setSidebarAutoHide(true);
    show();
    auto* autoHide = find<SidebarBehaviorOptionCard>("SidebarBehaviorOption_AutoHide");
    auto* manualHide = find<SidebarBehaviorOptionCard>("SidebarBehaviorOption_ManualHide");
    ASSERT_NE(autoHide, nullptr);
    ASSERT_NE(manualHide, nullptr);
    const auto selection = [&] { return std::pair{autoHide->isSelected(), manualHide->isSelected()}; };
    EXPECT_EQ(selection(), std::pair(true, false));

    QTest::mouseClick(manualHide, Qt::LeftButton);
    EXPECT_EQ(selection(), std::pair(false, true));
    EXPECT_EQ(UserDefaults::standard().boolValue(AppModel::sidebarAutoHideKey), false);
    // The same card again stores the same value again.
    UserDefaults::standard().remove(AppModel::sidebarAutoHideKey);
    QTest::mouseClick(manualHide, Qt::LeftButton);
    EXPECT_EQ(UserDefaults::standard().boolValue(AppModel::sidebarAutoHideKey), false);

    // Set on the model rather than by a press, and no new page is shown, so the cards must be
    // following the model.
    model->setSidebarAutoHide(true);
    EXPECT_EQ(selection(), std::pair(true, false));
}

}  // namespace
