#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class QWindow;

namespace kavra {

// Our top-level windows as the window manager and the taskbar see them.
// Main thread.
namespace AppWindows {
// "Normal level": top-level windows that are not tools (the sidebar panel, the
// floating preview), popups, tooltips, splash screens or unmanaged windows
// (the tray icon's).
bool isNormalLevel(const QWidget* widget);
bool isNormalLevel(const QWindow* window);
// The normal-level top-level widgets, in creation order.
QList<QWidget*> normalWindows();
// Raises the window, gives it the keyboard and asks the window manager to
// make it the active window; with the launch's activation token while
// withActivationToken() runs.
void bringToFront(QWidget* window);
// Runs `action` with the launching desktop's activation token: the first
// window it brings to the front carries it, and tells the desktop the launch
// is done. A token no window took ends the launch all the same.
void withActivationToken(const QString& token, const std::function<void()>& action);
// A normal-level window is visible or minimized.
bool hasUserWindow();
// A normal-level window is visible.
bool hasVisibleWindow();
// A window whose content has one size (Settings, the migration window): held
// at its present size (WM_NORMAL_HINTS minimum = maximum) and said to be a
// dialog, so that a tiling compositor floats it whole instead of cutting it
// to a tile. Makes the native window; before the first show.
void markFixedSizeDialog(QWidget* window);
}  // namespace AppWindows

// Whether our normal windows have taskbar entries: regular (they do) or
// accessory (they carry the skip-taskbar state). Windows shown later take
// the policy in force. Main thread.
class ActivationPolicy : public QObject {
    Q_OBJECT
public:
    enum class Policy { regular, accessory };

    static ActivationPolicy& shared();

    Policy current() const { return policy_; }
    // Applies it to every normal window now and to each one shown later.
    void set(Policy policy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ActivationPolicy();
    Policy policy_ = Policy::regular;
};

}  // namespace kavra
