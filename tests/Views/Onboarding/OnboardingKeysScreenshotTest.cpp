// Draws the hot-key page (default, recording, a reserved combination) and the
// sidebar page (right edge at 520; left edge at 440 with 40 of padding) in
// both schemes, 1.5 s after each appeared. With KAVRA_SCREENSHOT_DIR set
// (scripts/screenshots) the pictures are saved there.
#include "OnboardingPageFixture.h"
#include "fakes/FakeHotkeyManager.h"

#include "Platform/UserDefaults.h"
#include "Views/Onboarding/OnboardingHotkeyStep.h"
#include "Views/Onboarding/OnboardingSidebarBehaviorStep.h"

#include <QPushButton>
#include <QTest>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

using namespace kavra;
using namespace kavra::test;
using namespace std::chrono_literals;

namespace {

class OnboardingKeysScreenshot : public OnboardingPageTest {
protected:
    // The page goes before the manager it was handed.
    ~OnboardingKeysScreenshot() override { window.reset(); }

    void save(const QString& name) {
        advance(1500ms);
        const QPixmap picture = window->grab();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        expectDrawnRight(window.get(), name);
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), window->size());
        saveScreenshot(picture, name);
    }

    FakeHotkeyManager hotkeys;
};

const std::pair<const char*, const Theme*> schemes[] = {{"light", &Theme::light()}, {"dark", &Theme::dark()}};

TEST_F(OnboardingKeysScreenshot, HotkeyPage) {
    pageSize = QSize(640, 560);
    for (const auto& [scheme, theme] : schemes) {
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(scheme);
        auto& page = showPage<OnboardingHotkeyStep>(&hotkeys, *theme);
        save(QStringLiteral("onboarding-hotkey") + suffix);
        QTest::mouseClick(page.recordButton(), Qt::LeftButton);
        save(QStringLiteral("onboarding-hotkey-recording") + suffix);
        QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
        settle();
        save(QStringLiteral("onboarding-hotkey-error") + suffix);
        window.reset();
    }
}

// On desktops that bind the hot key themselves: the keys the desktop
// assigned, and the command its own key settings must run.
TEST_F(OnboardingKeysScreenshot, HotkeyPageWhereTheDesktopBindsTheKeys) {
    pageSize = QSize(640, 560);
    hotkeys.desktop = QStringLiteral("Sway");
    for (const auto& [scheme, theme] : schemes) {
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(scheme);
        hotkeys.setRoute(HotKeyRoute::assignedByDesktop, QStringLiteral("Ctrl+Alt+V"));
        showPage<OnboardingHotkeyStep>(&hotkeys, *theme);
        save(QStringLiteral("onboarding-hotkey-portal") + suffix);
        window.reset();
        hotkeys.setRoute(HotKeyRoute::desktopCommand);
        showPage<OnboardingHotkeyStep>(&hotkeys, *theme);
        save(QStringLiteral("onboarding-hotkey-command") + suffix);
        window.reset();
    }
}

TEST_F(OnboardingKeysScreenshot, SidebarPage) {
    pageSize = QSize(640, 620);
    for (const auto& [scheme, schemeTheme] : schemes) {
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(scheme);
        // A variable of its own: Debian's clang takes no structured binding into a lambda.
        const auto& theme = schemeTheme;
        const auto shoot = [&](double width, const char* edge, double padding, const QString& name) {
            UserDefaults& defaults = UserDefaults::standard();
            defaults.setDouble(SidebarLayout::preferredWidthKey, width);
            defaults.setString(SidebarLayout::preferredEdgeKey, QString::fromLatin1(edge));
            defaults.setDouble(SidebarLayout::preferredEdgePaddingKey, padding);
            window.reset();
            showPage<OnboardingSidebarBehaviorStep>(nullptr, *theme);
            save(name + suffix);
        };
        shoot(520, "right", 0, QStringLiteral("onboarding-sidebar"));
        shoot(440, "left", 40, QStringLiteral("onboarding-sidebar-left"));
        window.reset();
    }
}

}  // namespace
