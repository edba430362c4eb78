#pragma once

// A main window over a plain model with an open scratch store (the model
// fixture of the model's own tests), a virtual clock and a fake desktop
// appearance, in a QApplication on the offscreen platform.

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakeSystemAppearance.h"

#include "Views/ContentView.h"
#include "Views/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>

namespace kavra::test {

class MainWindowTest : public AppModelTest {
protected:
    ~MainWindowTest() override { window.reset(); }

    MainWindow& makeWindow() {
        if (!model) makeOpenPlainModel();
        ContentScreenActions actions;
        actions.showSettings = [this](std::optional<SettingsTab> tab) { settingsShown << tab; };
        window = std::make_unique<MainWindow>(
            *model, MainWindowOptions{.appearance = appearance, .actions = std::move(actions)});
        return *window;
    }

    ContentView& content() { return *window->contentView(); }

    template <typename T = QWidget>
    T* find(const QString& objectName) {
        return window->findChild<T*>(objectName);
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeSystemAppearance> appearance = std::make_shared<FakeSystemAppearance>();
    std::unique_ptr<MainWindow> window;
    // Each tab the window asked the shell to open the settings on.
    QList<std::optional<SettingsTab>> settingsShown;
};

}  // namespace kavra::test
