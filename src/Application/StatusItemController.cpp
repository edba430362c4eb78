/*
 * Keeps the tray icon and its menu in step with the model and carries out the menu's actions.
 * configure() ties model signals to two refresh paths: one creates or destroys the icon, the other
 * redraws it and rebuilds its menu. Actions change the model or open windows, and the resulting
 * signals bring the menu up to date. An application-wide event filter watches windows close, then
 * checks, one event-loop turn later, whether to drop the taskbar entry or show a one-time note.
 */
#include "Application/StatusItemController.h"

#include "Application/AppSettingsCoordinator.h"
#include "Application/AppWindows.h"
#include "Application/QuitShortcut.h"
#include "Models/LanguageManager.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/CaptureControl.h"
#include "ViewModels/PasteQueueState.h"
#include "ViewModels/VaultLock.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace kavra {

namespace {

// Set once the note on closing the last window without a tray icon was shown.
const QString kRunningWithoutWindowsExplainedKey = QStringLiteral("runningWithoutWindowsExplained");

}  // namespace

// Allocated once and never deleted, so its destructor does not run among the static destructors,
// when the application object its widgets need is already gone.
StatusItemController& StatusItemController::shared() {
    static StatusItemController* controller = new StatusItemController;
    return *controller;
}

// Defined here because the header only forward-declares QSystemTrayIcon and QMenu, and the
// unique_ptr members need the complete types to destroy them.
StatusItemController::StatusItemController() = default;
StatusItemController::~StatusItemController() = default;

QIcon StatusItemController::icon(IconKind kind) {
    switch (kind) {
        case IconKind::paused: return QIcon(QStringLiteral(":/icons/tray-paused.svg"));
        case IconKind::collecting: return QIcon(QStringLiteral(":/icons/tray-collecting.svg"));
        case IconKind::normal: break;
    }
    return QIcon(QStringLiteral(":/icons/tray-normal.svg"));
}

void StatusItemController::configure(AppModel* model, std::function<void()> checkForUpdates) {
    appModel_ = model;
    checkForUpdates_ = std::move(checkForUpdates);
    // Without this, a second configure() with the same model would refresh twice per change, and
    // one with another model would still follow the old one.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    if (model) {
        // Queued: the handlers see the model after the change.
        const auto queued = Qt::QueuedConnection;
        AppPreferences* preferences = &model->preferences();
        // The one signal that goes to updateVisibilityAndMenu, since it decides whether the icon
        // exists. The others only redraw an icon that is already there.
        connections_ << connect(preferences, &AppPreferences::showMenuBarIconChanged, this,
                                &StatusItemController::updateVisibilityAndMenu, queued);
        connections_ << connect(preferences, &AppPreferences::canCheckForUpdatesChanged, this,
                                &StatusItemController::updateMenuAndIcon, queued);
        connections_ << connect(&model->captureControl(), &CaptureControl::isCapturePausedChanged, this,
                                &StatusItemController::updateMenuAndIcon, queued);
        connections_ << connect(model, &AppModel::currentShortcutDisplayStringChanged, this,
                                &StatusItemController::updateMenuAndIcon, queued);
        connections_ << connect(&model->pasteQueueState(), &PasteQueueState::pasteQueueChanged, this,
                                &StatusItemController::updateMenuAndIcon, queued);
        connections_ << connect(&model->vaultLock(), &VaultLock::isUnlockedChanged, this,
                                &StatusItemController::updateMenuAndIcon, queued);
    }
    if (!filterInstalled_) {
        // Closing windows, for the taskbar-entry restore.
        QCoreApplication::instance()->installEventFilter(this);
        filterInstalled_ = true;
    }
    // The signals report later changes only, so the present state is applied here.
    updateVisibilityAndMenu();
}

void StatusItemController::updateVisibilityAndMenu() {
    if (!appModel_) return;
    if (appModel_->showMenuBarIcon()) {
        if (!trayIcon_) {
            // trayIcon_ stays null in this case, so a later call asks for a tray again; only the
            // log line is limited to once.
            if (!QSystemTrayIcon::isSystemTrayAvailable()) {
                if (!noTrayLogged_) qInfo() << "No system tray on this desktop: the tray icon is not shown.";
                noTrayLogged_ = true;
                return;
            }
            trayIcon_ = std::make_unique<QSystemTrayIcon>();
            menu_ = std::make_unique<QMenu>();
            menu_->setObjectName(QStringLiteral("StatusItemMenu"));
            // The tray icon does not take ownership of the menu; menu_ keeps it alive.
            trayIcon_->setContextMenu(menu_.get());
            connect(trayIcon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
                // A left click opens the same menu.
                if (r == QSystemTrayIcon::Trigger && menu_) menu_->popup(QCursor::pos());
            });
        }
        // Runs before show(), so the icon first appears with its picture, tooltip and menu in
        // place.
        updateMenuAndIcon();
        trayIcon_->show();
    } else if (trayIcon_) {
        trayIcon_->hide();
        // The icon goes before the menu it points to.
        trayIcon_.reset();
        menu_.reset();
    }
}

void StatusItemController::updateMenuAndIcon() {
    if (!appModel_ || !trayIcon_) return;
    const bool paused = appModel_->captureControl().isCapturePaused();
    // Paused wins over collecting: with both true the icon is the paused one, while the queue's
    // menu line still ends in "Collecting".
    iconKind_ = paused                                                   ? IconKind::paused
                : appModel_->pasteQueueState().pasteQueue().isCollecting ? IconKind::collecting
                                                                         : IconKind::normal;
    trayIcon_->setIcon(icon(iconKind_));
    trayIcon_->setToolTip(paused ? localized(QStringLiteral("Clipboard capture is paused."))
                                 : localized(QStringLiteral("Kavra Clipboard")));
    populateMenu(*menu_);
}

void StatusItemController::populateMenu(QMenu& menu) {
    if (!appModel_) return;
    // Deletes the actions the menu owns, and their connections with them, so a refill never leaves
    // an old item wired.
    menu.clear();
    AppModel& model = *appModel_;
    // Returns the action so that a caller can add to it, as the quit item does with its shortcut.
    auto add = [&](const QString& title, bool enabled, void (StatusItemController::*action)()) {
        QAction* item = menu.addAction(title);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    add(localized(QStringLiteral("Toggle Sidebar (%@)"), {model.currentShortcutDisplayString()}), true,
        &StatusItemController::toggleSidebar);
    const PasteQueue& queue = model.pasteQueueState().pasteQueue();
    const QString count = QString::number(queue.entries.size());
    // Three entries while collecting give "Paste Queue: 3 remaining • Collecting" before
    // translation. The item is disabled while the vault is locked; isUnlockedChanged rebuilds the
    // menu.
    add(queue.isCollecting ? localized(QStringLiteral("Paste Queue: %@ remaining • Collecting"), {count})
                           : localized(QStringLiteral("Paste Queue: %@ remaining"), {count}),
        model.vaultLock().isUnlocked(), &StatusItemController::openPasteQueue);
    add(localized(QStringLiteral("Open Main Window")), true, &StatusItemController::openMainWindow);
    // The title names what a click will do, so it is the opposite of the current state.
    add(model.captureControl().isCapturePaused() ? localized(QStringLiteral("Resume Capture"))
                                                 : localized(QStringLiteral("Pause Capture")),
        true, &StatusItemController::toggleCapturePause);
    menu.addSeparator();
    add(localized(QStringLiteral("Settings…")), true, &StatusItemController::openSettings);
    add(localized(QStringLiteral("Check for Updates…")), model.preferences().canCheckForUpdates(),
        &StatusItemController::checkForUpdatesNow);
    menu.addSeparator();
    add(localized(QStringLiteral("Quit Kavra Clipboard")), true, &StatusItemController::quit)
        ->setShortcut(QuitShortcut::keys());
}

// Reads the tray's own menu, not one passed to populateMenu. In a filled menu the empty titles are
// at indexes 4 and 7.
QStringList StatusItemController::menuTitles() const {
    QStringList titles;
    if (!menu_) return titles;
    for (const QAction* action : menu_->actions()) titles << (action->isSeparator() ? QString() : action->text());
    return titles;
}

void StatusItemController::toggleSidebar() { SidebarManager::shared().toggleSidebarFromHotkey(); }

void StatusItemController::openPasteQueue() {
    // Expanded before the sidebar is shown; without a model the sidebar is still shown.
    if (appModel_) appModel_->pasteQueueState().setPasteQueueExpanded(true);
    SidebarManager::shared().showSidebar();
}

void StatusItemController::openMainWindow() {
    promoteAccessoryAppForUserWindow();
    bool found = false;
    for (QWidget* window : AppWindows::normalWindows()) {
        // A hidden main window is brought back, but other hidden windows are left alone.
        if (window->objectName() != QStringLiteral("MainWindow") && !window->isVisible()) continue;
        found = found || window->objectName() == QStringLiteral("MainWindow");
        AppWindows::bringToFront(window);
    }
    // Other windows coming forward do not count: without a main window among them, one is still
    // requested.
    if (!found) emit mainWindowRequested();
    if (appModel_) appModel_->mainWindowBecameVisible();
}

// Does not touch the menu itself; isCapturePausedChanged redraws it through the queued connection.
void StatusItemController::toggleCapturePause() {
    if (appModel_) appModel_->captureControl().setCapturePaused(!appModel_->captureControl().isCapturePaused());
}

void StatusItemController::openSettings() {
    promoteAccessoryAppForUserWindow();
    AppSettingsCoordinator::shared().showSettings(SettingsTab::general, true);
}

void StatusItemController::checkForUpdatesNow() {
    if (checkForUpdates_) checkForUpdates_();
}

void StatusItemController::quit() { QCoreApplication::quit(); }

// Does nothing unless the taskbar entry is hidden by preference.
void StatusItemController::promoteAccessoryAppForUserWindow() {
    if (appModel_ && appModel_->hideDockIcon()) ActivationPolicy::shared().set(ActivationPolicy::Policy::regular);
}

void StatusItemController::restoreAccessoryPolicyIfNoUserWindows() {
    // After the closing window has gone, so it no longer counts as visible.
    QTimer::singleShot(0, this, [this] {
        // Conditions are read when the timer fires, so a window opened in the meantime keeps the
        // taskbar entry.
        if (!appModel_ || !appModel_->hideDockIcon()) return;
        if (AppWindows::hasUserWindow()) return;
        ActivationPolicy::shared().set(ActivationPolicy::Policy::accessory);
    });
}

void StatusItemController::explainRunningWithoutWindowsOnce() {
    // After the closing window has gone, so it no longer counts as visible.
    QTimer::singleShot(0, this, [this] {
        // Returning here leaves the stored flag unset, so a close with a tray icon present does
        // not use up the note.
        if (!appModel_ || trayIcon_ || AppWindows::hasUserWindow()) return;
        UserDefaults& defaults = UserDefaults::standard();
        if (defaults.boolValue(kRunningWithoutWindowsExplainedKey).value_or(false)) return;
        // Stored before the note appears, so a second call already queued, as when two windows
        // close together, finds it set and shows nothing.
        defaults.setBool(kRunningWithoutWindowsExplainedKey, true);
        auto* note = new QMessageBox(QMessageBox::Information, localized(QStringLiteral("Kavra Clipboard")),
                                     localized(QStringLiteral("Kavra keeps running and recording your copies.")),
                                     QMessageBox::Ok);
        note->setObjectName(QStringLiteral("RunningWithoutWindowsNote"));
        note->setInformativeText(localized(
            QStringLiteral("To bring its window back, open Kavra again from the applications menu or run "
                           "\"kavra\". To quit, press Ctrl+Q in one of its windows or run \"kavra --quit\".")));
        // No parent or member owns the note; closing it deletes it.
        note->setAttribute(Qt::WA_DeleteOnClose);
        AppWindows::bringToFront(note);
    });
}

// Sees the close event before the window does, so the window may still be visible now; both calls
// therefore defer their checks. isWidgetType() makes the cast valid, and returning false lets the
// event go on to its window.
bool StatusItemController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType() &&
        AppWindows::isNormalLevel(static_cast<QWidget*>(watched))) {
        restoreAccessoryPolicyIfNoUserWindows();
        explainRunningWithoutWindowsOnce();
    }
    return false;
}

}  // namespace kavra
