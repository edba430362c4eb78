// The walkthrough's accessibility page on a real X server with the real
// trust check: XTEST present gives the badge on entry; a server started
// without XTEST (the suite "WithoutXTest", run in a process of its own) keeps
// the page waiting. The check is asked every 2 s, so it must not open
// anything each time.
#include "HostedModel.h"

#include "Models/OnboardingState.h"
#include "Platform/Linux/X11/X11AccessibilityPermission.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Views/Onboarding/OnboardingPermissionStep.h"
#include "Views/Theming.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDir>
#include <QWidget>

namespace kavra {
namespace {

using namespace std::chrono_literals;

class OnboardingTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::standIn);
        ASSERT_NE(model, nullptr);
        viewModel = std::make_unique<OnboardingViewModel>(std::make_shared<X11AccessibilityPermission>());
    }

    void TearDown() override {
        window.reset();
        viewModel.reset();
        model.reset();
    }

    OnboardingPermissionStep& showPage() {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Walkthrough"));
        applyTheme(window.get(), Theme::light());
        auto* page = new OnboardingPermissionStep({.preferences = model->preferences(),
                                                   .viewModel = *viewModel,
                                                   .theme = Theme::light(),
                                                   .timers = model->timerSource(),
                                                   .hotkeyManager = nullptr,
                                                   .sidebarManager = SidebarManager::shared(),
                                                   .onComplete = [] {}},
                                                  window.get());
        page->setGeometry(0, 0, 640, 620);
        window->resize(640, 620);
        window->show();
        return *page;
    }

    static bool shown(const QWidget* widget) { return widget && widget->isVisible(); }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<OnboardingViewModel> viewModel;
    std::unique_ptr<QWidget> window;
};

TEST_F(OnboardingTrustTest, WithXTestTheBadgeShowsOnEntryAndChecksOpenNothing) {
    OnboardingPermissionStep& page = showPage();
    EXPECT_TRUE(test::waitUntil([&] { return shown(page.grantedBadge()); }, 10s));
    // The first check, 2 s in, finds it and ends the checking.
    EXPECT_TRUE(test::waitUntil([&] { return !page.isPolling(); }, 10s));

    const auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(viewModel->checkAccessibility());
    EXPECT_EQ(openDescriptors(), before);
}

using OnboardingTrustWithoutXTestTest = OnboardingTrustTest;

TEST_F(OnboardingTrustWithoutXTestTest, ThePageWaitsAndKeepsChecking) {
    ASSERT_FALSE(X11AccessibilityPermission().isTrusted()) << "the server offers XTEST";
    OnboardingPermissionStep& page = showPage();
    const qint64 start = viewModel->permissionCheckCount();
    // Two checks at least, 2 s apart.
    EXPECT_TRUE(test::waitUntil([&] { return viewModel->permissionCheckCount() >= start + 2; }, 15s));
    EXPECT_TRUE(page.isPolling());
    EXPECT_FALSE(shown(page.grantedBadge()));
    EXPECT_TRUE(shown(page.checkAgainButton()));
    EXPECT_TRUE(shown(page.skipButton()));
}

}  // namespace
}  // namespace kavra
