#pragma once

// A settings coordinator of its own over a plain model with an open scratch
// store, a virtual clock, a fake desktop appearance and a fake URL opener, in
// a QApplication on the offscreen platform.

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakeSystemAppearance.h"

#include "Application/AppSettingsCoordinator.h"
#include "ViewModels/SettingsViewModel.h"
#include "Views/Components/SettingsComponents.h"
#include "Views/SettingsRootView.h"

#include <QCoreApplication>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>

namespace kavra::test {

class SettingsTest : public AppModelTest {
protected:
    ~SettingsTest() override { coordinator.reset(); }

    SettingsWindowEnvironment environment() {
        SettingsWindowEnvironment given;
        given.appearance = appearance;
        given.general.shortVersion = QStringLiteral("2.3");
        given.general.buildNumber = QStringLiteral("41");
        given.general.releaseNotesUrl = releaseNotesUrl;
        given.general.openUrl = [this](const QUrl& url) { opened << url; };
        given.general.isSystemTrayAvailable = [this] { return trayAvailable; };
        // A screen with room for the whole page (the offscreen one is 800 by 600).
        given.workArea = [] { return QRect(0, 0, 1280, 800); };
        return given;
    }

    AppSettingsCoordinator& makeCoordinator(bool withModel = true) {
        if (withModel && !model) makeOpenPlainModel();
        coordinator = std::make_unique<AppSettingsCoordinator>(environment());
        if (withModel) coordinator->setAppModel(model.get());
        return *coordinator;
    }

    // The page of a shown settings window.
    SettingsRootView& shownPage(SettingsTab tab = SettingsTab::general) {
        if (!coordinator) makeCoordinator();
        coordinator->showSettings(tab, false);
        settle();
        return *coordinator->page();
    }

    template <typename T = QWidget>
    T* find(const QString& objectName) {
        QWidget* window = coordinator ? coordinator->window() : nullptr;
        return window ? window->findChild<T*>(objectName) : nullptr;
    }

    static QScrollBar* scrollBar(SettingsRootView& page) { return page.scrollArea()->verticalScrollBar(); }

    static void settle() {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeSystemAppearance> appearance = std::make_shared<FakeSystemAppearance>();
    QUrl releaseNotesUrl;
    QList<QUrl> opened;
    bool trayAvailable = true;
    std::unique_ptr<AppSettingsCoordinator> coordinator;
};

}  // namespace kavra::test
