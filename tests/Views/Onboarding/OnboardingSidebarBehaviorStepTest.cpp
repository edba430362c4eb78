#include "ViewModels/AppModelFixture.h"

#include "Application/DisplayLanguageScope.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Views/Onboarding/OnboardingSidebarBehaviorStep.h"
#include "Views/Onboarding/SidebarBehaviorOptionCard.h"
#include "Views/Onboarding/SidebarLayoutConfigurator.h"
#include "Views/Theming.h"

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

// The page over a real model and a sidebar manager on the test's scratch
// preferences, with one fake screen 1200 px wide (or none).
class OnboardingSidebarBehaviorStepTest : public AppModelTest {
protected:
    OnboardingSidebarBehaviorStepTest() {
        postToken = NotificationCenter::shared().addObserver(sidebarCommand::sidebarPreferredLayoutDidChange,
                                                             [this] { ++posts; });
    }
    ~OnboardingSidebarBehaviorStepTest() override {
        window.reset();
        NotificationCenter::shared().removeObserver(postToken);
    }

    void store(double width, const char* edge, double padding) {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setDouble(SidebarLayout::preferredWidthKey, width);
        defaults.setString(SidebarLayout::preferredEdgeKey, QString::fromLatin1(edge));
        defaults.setDouble(SidebarLayout::preferredEdgePaddingKey, padding);
        defaults.sync();
    }

    OnboardingSidebarBehaviorStep& show() {
        if (!model) makeOpenPlainModel();
        sidebar = std::make_unique<SidebarManager>();
        sidebar->configure(*model, {.screens = [this] { return screens; }});
        window = std::make_unique<QWidget>();
        applyTheme(window.get(), Theme::light());
        page = new OnboardingSidebarBehaviorStep(*model, *sidebar, window.get());
        window->resize(600, 700);
        page->resize(600, 700);
        window->show();
        return *page;
    }

    template <typename T>
    T* find(const char* name) const {
        return page->findChild<T*>(QLatin1String(name));
    }
    QByteArray preferencesFile() const {
        UserDefaults::standard().sync();
        QFile file(UserDefaults::standard().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    DisplayLanguageScope languages{AppLanguage::english};
    QList<SidebarScreen> screens = {{QRect(0, 0, 1200, 800), QRect(0, 0, 1200, 770)}};
    std::unique_ptr<SidebarManager> sidebar;
    std::unique_ptr<QWidget> window;
    OnboardingSidebarBehaviorStep* page = nullptr;
    NotificationCenter::Token postToken = 0;
    int posts = 0;
};

TEST_F(OnboardingSidebarBehaviorStepTest, ShowingThePageOverValuesThatFitWritesNothing) {
    store(800, "left", 100);
    makeOpenPlainModel();
    const QByteArray before = preferencesFile();
    OnboardingSidebarBehaviorStep& shown = show();
    QCoreApplication::processEvents();
    EXPECT_EQ(preferencesFile(), before);
    EXPECT_EQ(posts, 0);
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

    model->setSidebarAutoHide(true);
    EXPECT_EQ(selection(), std::pair(true, false));
}

}  // namespace
