/*
 * Puts up one window that asks for a password, keeps its text in the current language and settles
 * what closing it does to the model. present builds the window, which holds a root widget that in
 * turn holds the replaceable prompt. A close event asks windowShouldClose, which answers from the
 * model's state and, where it acts on the model, ends in cleanup. The window and the model are
 * held weakly, so either may vanish first, and callbacks check their target before use.
 */
#include "Application/MigrationPasswordPromptCoordinator.h"

#include "Application/AppWindows.h"
#include "Models/LanguageManager.h"
#include "Platform/SystemAppearance.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/VaultLock.h"
#include "Views/MainWindow.h"
#include "Views/MigrationPasswordPrompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace kavra {

namespace {

constexpr QSize kWindowSize(420, 360);

// Takes the first main window among the top-level widgets, visible or not. Null when there is
// none, which the callers have to handle.
MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget)) return window;
    return nullptr;
}

// The window's content: a prompt made anew (after the signal that changed the
// language has returned) at each language change.
class MigrationPromptRoot final : public QWidget {
public:
    MigrationPromptRoot(AppModel& model, MigrationPasswordPromptOptions options, QWidget* parent)
        : QWidget(parent), model_(&model), options_(std::move(options)) {
        setObjectName(QStringLiteral("MigrationPasswordPromptRoot"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        rebuild();
        // With `this` as the context of both the connection and the queued call, a root destroyed
        // in between drops the rebuild instead of running it on a dead widget.
        connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
    }

    MigrationPasswordPrompt* prompt() const { return prompt_; }

private:
    // The outgoing prompt is emptied before it is let go, because deleteLater leaves it alive
    // until the event loop runs. What was typed is not carried over to the new prompt. prompt_ is
    // replaced in the same call, so prompt() gives the new one from then on.
    void rebuild() {
        if (!model_) return;
        // False on the first build, where the prompt appears along with its window. On a rebuild
        // in a visible window the replacement has to be shown explicitly.
        const bool wasShown = prompt_ && prompt_->isVisible();
        if (prompt_) {
            prompt_->clearPasswords();
            prompt_->hide();
            layout()->removeWidget(prompt_);
            prompt_->deleteLater();
        }
        prompt_ = new MigrationPasswordPrompt(*model_, options_, this);
        layout()->addWidget(prompt_);
        if (wasShown) prompt_->show();
    }

    QPointer<AppModel> model_;
    MigrationPasswordPromptOptions options_;
    QPointer<MigrationPasswordPrompt> prompt_;
};

// The floating window. Every close asks the coordinator; Escape is a close;
// a press on the background starts a window-manager move.
class MigrationPasswordWindow final : public QWidget {
public:
    explicit MigrationPasswordWindow(MigrationPasswordPromptCoordinator& coordinator)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowStaysOnTopHint),
          coordinator_(&coordinator) {
        setObjectName(QStringLiteral("MigrationPasswordWindow"));
        // The coordinator deletes the window in cleanup or its destructor; a close by itself must
        // not.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setFixedSize(kWindowSize);
    }

protected:
    // windowShouldClose may already have hidden the window and scheduled its deletion. That
    // deletion is deferred, so the event can still be accepted here. Once the coordinator is gone,
    // a close goes ahead unasked.
    void closeEvent(QCloseEvent* event) override {
        if (coordinator_ && !coordinator_->windowShouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
    }

    // close() runs closeEvent, so Escape can be refused just like the close button. Escape with a
    // modifier held takes the ordinary path.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // windowHandle() is null before the native window exists, and startSystemMove() returns
        // false where the platform cannot do it; both fall back to the default handling.
        if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    QPointer<MigrationPasswordPromptCoordinator> coordinator_;
};

}  // namespace

MigrationPasswordPromptCoordinator& MigrationPasswordPromptCoordinator::shared() {
    static MigrationPasswordPromptCoordinator* coordinator = [] {
        auto* made = new MigrationPasswordPromptCoordinator;
        MigrationPasswordPromptCoordinating::install(made);
        return made;
    }();
    return *coordinator;
}

MigrationPasswordPromptCoordinator::MigrationPasswordPromptCoordinator(MigrationPromptEnvironment environment,
                                                                       QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    QPointer<MigrationPasswordPromptCoordinator> self(this);
    languageObserver_ = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [self] {
        if (self) self->retitle();
    });
}

MigrationPasswordPromptCoordinator::~MigrationPasswordPromptCoordinator() {
    NotificationCenter::shared().removeObserver(languageObserver_);
    // Uninstalls itself only if it is the installed one, so destroying a separately made
    // coordinator leaves the shared one in place.
    if (MigrationPasswordPromptCoordinating::installed() == this) MigrationPasswordPromptCoordinating::install(nullptr);
    delete window_.data();
}

AppModel* MigrationPasswordPromptCoordinator::appModel() const { return appModel_.data(); }

MigrationPasswordPrompt* MigrationPasswordPromptCoordinator::prompt() const {
    if (!window_) return nullptr;
    // The name does the finding: MigrationPromptRoot declares no Q_OBJECT, so its type alone would
    // match other QWidget children too. It must stay equal to the name set in the root's
    // constructor.
    auto* root = window_->findChild<MigrationPromptRoot*>(QStringLiteral("MigrationPasswordPromptRoot"));
    return root ? root->prompt() : nullptr;
}

std::shared_ptr<SystemAppearance> MigrationPasswordPromptCoordinator::appearance() const {
    if (environment_.appearance) return environment_.appearance;
    if (MainWindow* main = mainWindow(); main && main->appearance()) return main->appearance();
    return SystemAppearance::desktop();
}

void MigrationPasswordPromptCoordinator::retitle() {
    if (window_) window_->setWindowTitle(localized(QStringLiteral("Set an Encryption Password")));
}

// Builds and places the window but neither shows it nor stores it in window_; present does both.
QWidget* MigrationPasswordPromptCoordinator::buildWindow(AppModel& model) {
    auto* window = new MigrationPasswordWindow(*this);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<MigrationPasswordPromptCoordinator> self(this);
    layout->addWidget(new MigrationPromptRoot(model,
                                              MigrationPasswordPromptOptions{.appearance = appearance(),
                                                                             .dismiss =
                                                                                 [self] {
                                                                                     if (self) self->dismiss();
                                                                                 }},
                                              window));
    window->setWindowTitle(localized(QStringLiteral("Set an Encryption Password")));
    AppWindows::markFixedSizeDialog(window);
    MainWindow* main = mainWindow();
    QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // On an available area of 1920 by 1040 at the origin, the centre is (959, 519), so the
        // window's corner goes to (749, 339). Without a screen the position is left alone.
        window->move(available.center() - QPoint(kWindowSize.width() / 2, kWindowSize.height() / 2));
    }
    return window;
}

void MigrationPasswordPromptCoordinator::present(AppModel& model) {
    appModel_ = &model;
    if (window_ && window_->isVisible()) {
        AppWindows::bringToFront(window_);
        model.setPasswordPromptPresented(true);
        return;
    }
    if (window_) {
        // Built earlier and no longer on screen: a new one takes its place.
        window_->hide();
        window_->deleteLater();
    }
    window_ = buildWindow(model);
    // Set after window_, so whatever reacts to the flag already finds the window and its prompt.
    model.setPasswordPromptPresented(true);
    AppWindows::bringToFront(window_);
}

// Does not ask windowShouldClose, so it withdraws the window even during a migration and leaves
// the migration itself alone.
void MigrationPasswordPromptCoordinator::dismiss() { cleanup(); }

bool MigrationPasswordPromptCoordinator::windowShouldClose() {
    // Kept in a local because cleanup sets appModel_ to null.
    AppModel* model = appModel_.data();
    if (!model) return true;
    if (model->vaultLock().needsSetup()) {
        model->cancelEncryptionMigration();
        cleanup();
        return true;
    }
    if (model->storageState().isMigrating() && !model->storageState().migrationFinished()) return false;
    model->dismissMigrationOverlay();
    cleanup();
    return true;
}

// Harmless to repeat: a second call finds both pointers null. The passwords are cleared before
// window_ is reset, since prompt() looks through window_. Deletion is deferred because this can
// run inside the window's own closeEvent or a callback from its content.
void MigrationPasswordPromptCoordinator::cleanup() {
    if (appModel_) appModel_->setPasswordPromptPresented(false);
    if (QWidget* window = window_.data()) {
        // The typed passwords go with the window.
        if (MigrationPasswordPrompt* shown = prompt()) shown->clearPasswords();
        window->hide();
        window->deleteLater();
    }
    window_ = nullptr;
    appModel_ = nullptr;
}

}  // namespace kavra
