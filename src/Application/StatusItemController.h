#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace kavra {

class AppModel;

// The system-tray icon and its menu: sidebar, paste queue, main window,
// capture pause, settings, update check, quit. Follows the model: shown while
// "showMenuBarIcon" is on, its icon and menu redrawn on every change they
// show. With the taskbar entry hidden, a window opened from the menu gets one
// until the last user window closes. Kavra keeps running without windows,
// tray or not; without a tray icon, the first close of the last window says
// once (for good) how to bring it back and how to quit. Main thread.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    enum class IconKind { normal, collecting, paused };

    static StatusItemController& shared();

    // Holds the model weakly and the action "Check for Updates…" runs;
    // replaces any earlier configuration and shows or hides the item. The
    // entry configures it in ordinary runs only: an automated run has no
    // status item, and nothing here changes its activation policy.
    void configure(AppModel* model, std::function<void()> checkForUpdates);
    // Creates or removes the item by "showMenuBarIcon"; refreshes it when shown.
    void updateVisibilityAndMenu();

    // The tray item, while shown (null when hidden or no tray exists).
    QSystemTrayIcon* trayIcon() const { return trayIcon_.get(); }
    QMenu* menu() const { return menu_.get(); }
    IconKind iconKind() const { return iconKind_; }
    // The menu's titles in order, separators as "".
    QStringList menuTitles() const;
    // Replaces menu's items with the seven items and two separators for the
    // configured model's state, wired to the actions below (the tray's menu is
    // filled this way). Does nothing without a model.
    void populateMenu(QMenu& menu);

    // Menu actions.
    void toggleSidebar();
    void openPasteQueue();
    void openMainWindow();
    void toggleCapturePause();
    void openSettings();
    void checkForUpdatesNow();
    void quit();

    // The three icons of our own.
    static QIcon icon(IconKind kind);

signals:
    // The main window was asked for and none exists: the entry makes it.
    void mainWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StatusItemController();
    ~StatusItemController() override;
    void updateMenuAndIcon();
    void promoteAccessoryAppForUserWindow();
    void restoreAccessoryPolicyIfNoUserWindows();
    void explainRunningWithoutWindowsOnce();

    QPointer<AppModel> appModel_;
    std::function<void()> checkForUpdates_;
    QList<QMetaObject::Connection> connections_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<QMenu> menu_;
    IconKind iconKind_ = IconKind::normal;
    bool filterInstalled_ = false;
    bool noTrayLogged_ = false;
};

}  // namespace kavra
