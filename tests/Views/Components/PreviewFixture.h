#pragma once

// The copy-back model fixture (a real plain store in a scratch folder, the
// virtual clock, a fake pasteboard) with a fake device-owner check, for the
// preview's views in a QApplication on the offscreen platform.

#include "ViewModels/CopyBackFixture.h"
#include "fakes/FakeDeviceOwnerAuthenticator.h"

#include "Platform/NotificationCenter.h"
#include "ViewModels/PreviewDetailRules.h"
#include "Views/Components/PreviewDetailView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <memory>

namespace kavra::test {

class PreviewTest : public CopyBackTest {
protected:
    ~PreviewTest() override {
        views.clear();
        settle();
    }

    AppModel& makePreviewModel() {
        AppModelOptions given = copyBackOptions();
        given.deviceOwnerAuthenticator = authenticator;
        AppModel& opened = makeModel(std::move(given));
        EXPECT_NE(opened.store(), nullptr);
        return opened;
    }

    // A preview as the floating window hosts it: a top-level window of its own.
    PreviewDetailView& makeView(const ClipListItem& item,
                                PreviewPresentationOrigin origin = PreviewPresentationOrigin::main) {
        auto view = std::make_unique<PreviewDetailView>(*model, item, origin, true, [this] { ++closes; });
        view->resize(720, 560);
        views.push_back(std::move(view));
        return *views.back();
    }

    // Records the presses that reach it.
    class KeyRecorder final : public QWidget {
    public:
        explicit KeyRecorder(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
        QList<int> keys;

    protected:
        void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
    };

    // Shows the view's window and gives it the keyboard.
    static void showActive(QWidget& window) {
        window.show();
        window.activateWindow();
        pumpUntilActive(window);
    }
    static void pumpUntilActive(QWidget& window) {
        runUntil([&] { return QApplication::activeWindow() == &window; });
    }

    // Sends a press to a window as the platform would.
    static void press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }

    std::int64_t countEvents(std::int64_t contentId) {
        return onStore([contentId](ClipStoring& store) { return store.fetchActivityLog(contentId, 100).size(); });
    }

    std::shared_ptr<FakeDeviceOwnerAuthenticator> authenticator = std::make_shared<FakeDeviceOwnerAuthenticator>();
    std::vector<std::unique_ptr<PreviewDetailView>> views;
    int closes = 0;
};

}  // namespace kavra::test
