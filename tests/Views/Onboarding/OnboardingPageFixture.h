/*
 * Builds one page with everything it needs and lets a test move time under it. showPage() closes
 * the previous window, opens a plain model unless the test already made one, then replaces the
 * sidebar manager, the window and the view model and hands the page references to them. Tests set
 * pageSize and screens beforehand and drive the page afterwards with advance(), which moves the
 * clock and then runs the queued events.
 */
#pragma once

// One walkthrough page on its own in a themed window, over the real model on
// a scratch store and preferences, the manual clock, a sidebar manager with
// one fake screen 1200 px wide (or none) and the hot-key manager the test
// hands in.

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakeAccessibilityPermission.h"

#include "Models/DisplayLanguageScope.h"
#include "Models/OnboardingState.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModelSidebarPorts.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Theming.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>

namespace kavra::test {

class OnboardingPageTest : public AppModelTest {
protected:
    // The page was handed references to the view model and the manager, and the manager's ports
    // were made from the model, so the window goes first and the manager second, before the base
    // fixture is torn down.
    ~OnboardingPageTest() override {
        window.reset();
        sidebar.reset();
    }

    template <typename Page>
    Page& showPage(SidebarHotkeyManaging* hotkeyManager = nullptr, const Theme& theme = Theme::light()) {
        window.reset();
        if (!model) makeOpenPlainModel();
        sidebar = std::make_unique<SidebarManager>();
        SidebarEnvironment given;
        // Reads the member when called, so a list emptied before showPage() means a manager
        // without a screen.
        given.screens = [this] { return screens; };
        sidebar->configure(makeSidebarModelPorts(*model), std::move(given));
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        applyTheme(window.get(), theme);
        viewModel = std::make_unique<OnboardingViewModel>(std::make_shared<FakeAccessibilityPermission>());
        auto* page = new Page(OnboardingPageEnvironment{.preferences = model->preferences(),
                                                        .viewModel = *viewModel,
                                                        .theme = theme,
                                                        .timers = *clock,
                                                        .hotkeyManager = hotkeyManager,
                                                        .sidebarManager = *sidebar,
                                                        .onComplete = [] {}},
                              window.get());
        page->setGeometry(24, 24, pageSize.width(), pageSize.height());
        window->resize(pageSize + QSize(48, 48));
        window->show();
        settle();
        return *page;
    }

    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        settle();
    }
    // Several rounds, so that events queued while earlier ones run are handled too.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    DisplayLanguageScope languages{AppLanguage::english};
    QSize pageSize{640, 620};
    QList<SidebarScreen> screens = {{QRect(0, 0, 1200, 800), QRect(0, 0, 1200, 770)}};
    std::unique_ptr<SidebarManager> sidebar;
    std::unique_ptr<OnboardingViewModel> viewModel;
    std::unique_ptr<QWidget> window;
};

}  // namespace kavra::test
