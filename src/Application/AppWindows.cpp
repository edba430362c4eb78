/*
 * Picks out the application's normal-level windows, brings them to the front and keeps their
 * taskbar entries in line with one policy. An activation token waits in a static string from
 * withActivationToken until the first bringToFront takes it. The policy reaches windows in two
 * ways: set() marks those that already have a native window, and an application-wide event filter
 * marks the others as they are shown.
 */
#include "Application/AppWindows.h"

#include "Platform/WindowManagerHints.h"
#include "Views/Components/ActivateWhenExposed.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <utility>

namespace kavra {
namespace {

// Compared whole, not by bit: Qt::Tool, Qt::Popup and others contain the Qt::Window bit and would
// pass a flag test.
bool isNormalType(Qt::WindowType type) { return type == Qt::Window || type == Qt::Dialog; }

// Windows the window manager does not manage (the tray icon's embedded
// window is one) are at no level of the desktop's.
bool isUnmanaged(Qt::WindowFlags flags) { return flags.testFlag(Qt::X11BypassWindowManagerHint); }

// The token withActivationToken() hands the next window brought to the front.
QString& pendingActivationToken() {
    static QString token;
    return token;
}

}  // namespace

bool AppWindows::isNormalLevel(const QWidget* widget) {
    return widget && widget->isWindow() && isNormalType(widget->windowType()) && !isUnmanaged(widget->windowFlags());
}

bool AppWindows::isNormalLevel(const QWindow* window) {
    return window && window->isTopLevel() && isNormalType(window->type()) && !isUnmanaged(window->flags());
}

QList<QWidget*> AppWindows::normalWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (isNormalLevel(widget)) windows.push_back(widget);
    return windows;
}

void AppWindows::bringToFront(QWidget* window) {
    // Taking the token empties the slot, so a second window raised by the same action gets none.
    const QString token = std::exchange(pendingActivationToken(), QString());
    // Read at the map; a window shown again without one loses an earlier launch's.
    if (!token.isEmpty() || (!window->isVisible() && window->testAttribute(Qt::WA_WState_Created)))
        WindowManagerHints::setStartupId(static_cast<std::uint32_t>(window->winId()), token);
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    const auto id = static_cast<std::uint32_t>(window->winId());
    WindowManagerHints::requestActivation(id, token);
    if (!token.isEmpty()) WindowManagerHints::completeStartup(id, token);
    // The winId() call above has made the native window, so windowHandle() is there to arm.
    ActivateWhenExposed::arm(window->windowHandle(), token);
}

void AppWindows::withActivationToken(const QString& token, const std::function<void()>& action) {
    pendingActivationToken() = token;
    if (action) action();
    // A token still in the slot means the action raised no window. The launch is then completed
    // with window id 0, and the slot is left empty for later calls.
    if (const QString left = std::exchange(pendingActivationToken(), QString()); !left.isEmpty())
        WindowManagerHints::completeStartup(0, left);
}

bool AppWindows::hasUserWindow() {
    for (QWidget* window : normalWindows())
        if (window->isVisible() || window->isMinimized()) return true;
    return false;
}

bool AppWindows::hasVisibleWindow() {
    for (QWidget* window : normalWindows())
        if (window->isVisible()) return true;
    return false;
}

ActivationPolicy& ActivationPolicy::shared() {
    static ActivationPolicy* policy = new ActivationPolicy;
    return *policy;
}

// The filter sits on the application object, which must therefore exist before the first call to
// shared().
ActivationPolicy::ActivationPolicy() { QCoreApplication::instance()->installEventFilter(this); }

void ActivationPolicy::set(Policy policy) {
    policy_ = policy;
    for (QWidget* window : AppWindows::normalWindows()) {
        // winId() would create a native window just to mark it; a window without one is marked by
        // eventFilter when it is shown.
        if (!window->testAttribute(Qt::WA_WState_Created)) continue;
        WindowManagerHints::setSkipTaskbar(static_cast<std::uint32_t>(window->winId()), policy == Policy::accessory);
    }
}

bool ActivationPolicy::eventFilter(QObject* watched, QEvent* event) {
    // Before the window maps, so the taskbar never shows an entry for it.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (AppWindows::isNormalLevel(widget))
            WindowManagerHints::setSkipTaskbar(static_cast<std::uint32_t>(widget->winId()),
                                               policy_ == Policy::accessory);
    }
    // The event is only observed; returning true would keep it from the widget.
    return false;
}

void AppWindows::markFixedSizeDialog(QWidget* window) {
    if (!window) return;
    // Minimum and maximum both become the present size, so the caller has to resize first, as the
    // settings window does.
    window->setFixedSize(window->size());
    WindowManagerHints::markDialog(static_cast<std::uint32_t>(window->winId()));
}

}  // namespace kavra
