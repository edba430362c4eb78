#include "Views/Components/HistoryKeyFilter.h"

#include "Views/Components/EditableTextInput.h"

#include <QApplication>
#include <QKeyEvent>

namespace kavra {

HistoryKeyFilter::HistoryKeyFilter(HistoryNavigation& navigation, QWidget& mainWindow, SheetTest isPreviewSheet,
                                   Installation installation, QObject* parent)
    : QObject(parent), navigation_(navigation), mainWindow_(&mainWindow), isPreviewSheet_(std::move(isPreviewSheet)) {
    if (installation == Installation::applicationFilter) qApp->installEventFilter(this);
}

HistoryKeyFilter::~HistoryKeyFilter() {
    if (qApp) qApp->removeEventFilter(this);
}

KeyWindow HistoryKeyFilter::classify(const QWidget* activeWindow) const {
    if (!activeWindow) return KeyWindow::other;
    if (mainWindow_ && activeWindow == mainWindow_->window()) return KeyWindow::main;
    if (isPreviewSheet_ && isPreviewSheet_(activeWindow)) return KeyWindow::previewSheet;
    const Qt::WindowFlags flags = activeWindow->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) && (flags & Qt::WindowType_Mask) == Qt::Tool)
        return KeyWindow::floatingPanel;
    return KeyWindow::other;
}

NavigationKey HistoryKeyFilter::navigationKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    switch (qtKey) {
        case Qt::Key_Return: return NavigationKey::returnKey;
        case Qt::Key_Enter:
            return modifiers.testFlag(Qt::KeypadModifier) ? NavigationKey::enter : NavigationKey::returnKey;
        case Qt::Key_Space: return NavigationKey::space;
        case Qt::Key_Escape: return NavigationKey::escape;
        case Qt::Key_Down: return NavigationKey::down;
        case Qt::Key_Up: return NavigationKey::up;
        case Qt::Key_Tab: return modifiers.testFlag(Qt::ShiftModifier) ? NavigationKey::other : NavigationKey::tab;
        default: return NavigationKey::other;
    }
}

bool HistoryKeyFilter::handle(const QKeyEvent* key) const {
    // An open menu or other popup has the keyboard, though the window under
    // it stays the active one.
    if (QApplication::activePopupWidget()) return false;
    const NavigationKeyPress press{
        .key = navigationKey(key->key(), key->modifiers()),
        .hasCommandOrOptionOrControl =
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0,
        .window = classify(QApplication::activeWindow()),
    };
    // A space typed into a text input of the preview sheet is the input's.
    if (press.window == KeyWindow::previewSheet && press.key == NavigationKey::space &&
        isEditableTextInput(QApplication::focusWidget()))
        return false;
    return navigation_.handleKey(press) == KeyDisposition::consumed;
}

bool HistoryKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    // A press reaches the filter once per object it travels through (the
    // QWindow, then each widget up from the focus): it is judged where it
    // starts, at the focus widget, or at the window when nothing has focus.
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow()) return false;
    return handle(static_cast<QKeyEvent*>(event));
}

}  // namespace kavra
