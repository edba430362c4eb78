#include "Views/MainWindow.h"

#include "Models/LanguageManager.h"
#include "Models/OnboardingState.h"
#include "Platform/AccessibilityPermission.h"
#include "Platform/SystemAppearance.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/StorageState.h"
#include "Views/Components/ScrollingContent.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <optional>

namespace kavra {
namespace {

// The content's own least size (its toolbar and rows laid out whole), and the
// window's: a tiling compositor gives the window its tile's size whatever it
// asks, and a narrower or lower window scrolls its content instead of
// cutting it off.
constexpr QSize contentMinimum(960, 720);
constexpr QSize windowMinimum(320, 240);

// A window given no desktop drives no other application.
class NeverTrusted final : public AccessibilityPermission {
public:
    bool isTrusted() const override { return false; }
};

}  // namespace

MainWindow::MainWindow(AppModel& model, QWidget* parent) : MainWindow(model, MainWindowOptions{}, parent) {}

MainWindow::MainWindow(AppModel& model, MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent), model_(&model), options_(std::move(options)) {
    setObjectName(QStringLiteral("MainWindow"));
    setMinimumSize(windowMinimum);
    if (!options_.appearance) options_.appearance = SystemAppearance::desktop();
    if (!options_.accessibility) options_.accessibility = std::make_shared<NeverTrusted>();
    // One view model per showing of the walkthrough, kept across rebuilds.
    options_.actions.onboardingViewModel = [this] {
        if (!onboardingViewModel_ && model_ && model_->storageState().showOnboarding())
            onboardingViewModel_ = new OnboardingViewModel(options_.accessibility, this);
        return onboardingViewModel_.data();
    };
    connect(&model.storageState(), &StorageState::showOnboardingChanged, this, [this] {
        if (!model_ || model_->storageState().showOnboarding() || !onboardingViewModel_) return;
        onboardingViewModel_->deleteLater();
        onboardingViewModel_ = nullptr;
    });
    rebuildContent();
    resize(contentView_->sizeHint().expandedTo(contentMinimum));
    // The settings' menu entry: Ctrl+, opens them on the tab last selected.
    auto* settings = new QAction(this);
    settings->setObjectName(QStringLiteral("OpenSettingsAction"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->setShortcutContext(Qt::WindowShortcut);
    connect(settings, &QAction::triggered, this, [this] {
        if (options_.actions.showSettings) options_.actions.showSettings(std::nullopt);
    });
    addAction(settings);
    connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this, &MainWindow::rebuildContent);
    // Moves and resizes come in bursts; the frame is written once they end.
    frameSave_ = new QTimer(this);
    frameSave_->setSingleShot(true);
    frameSave_->setInterval(500);
    connect(frameSave_, &QTimer::timeout, this, &MainWindow::saveFrame);
    restoreFrame();
}

// --- Frame ---

void MainWindow::restoreFrame() {
    const std::optional<QString> saved = UserDefaults::standard().stringValue(frameDefaultsKey);
    if (!saved) return;
    const QStringList parts = saved->split(QLatin1Char(' '));
    if (parts.size() != 4) return;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return;
    }
    // A frame a tile gave the window is not one to open at elsewhere.
    const QRect frame(values[0], values[1], std::max(values[2], contentMinimum.width()),
                      std::max(values[3], contentMinimum.height()));
    // Only where a screen still shows the window's top: a frame saved on a
    // screen since unplugged would open the window out of reach.
    const QRect top(frame.topLeft(), QSize(frame.width(), 40));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersected(top).width() >= 100) {
            setGeometry(frame);
            return;
        }
    }
}

void MainWindow::saveFrame() {
    if (isMinimized() || isMaximized() || isFullScreen()) return;
    const QRect frame = geometry();
    UserDefaults::standard().setString(
        frameDefaultsKey,
        QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isVisible()) frameSave_->start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible()) frameSave_->start();
}

void MainWindow::hideEvent(QHideEvent* event) {
    // Closing (or quitting) before the burst's timer fired still keeps it.
    if (frameSave_->isActive()) {
        frameSave_->stop();
        saveFrame();
    }
    QMainWindow::hideEvent(event);
}

AppModel* MainWindow::model() const { return model_.data(); }

OnboardingViewModel* MainWindow::onboardingViewModel() const { return onboardingViewModel_.data(); }

void MainWindow::rebuildContent() {
    if (!model_) return;
    setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    // A new view is a new identity: preview, delete actions and selection start afresh.
    // Hidden at once, so that its key monitor and its sheets go with it, and
    // deleted later: the language change may come from one of its own buttons.
    if (QWidget* old = takeCentralWidget()) {
        old->setEnabled(false);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    QScrollArea* scroll = newScrollingContent(QStringLiteral("MainContentScroll"), this);
    auto* view = new ContentView(*model_, model_->mainResults(), options_.appearance, options_.actions, scroll);
    view->setWorkspace(options_.workspace);
    scroll->setWidget(view);
    setCentralWidget(scroll);
    contentView_ = view;
}

}  // namespace kavra
