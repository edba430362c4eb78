#include "Views/SidebarPanelWindow.h"

#include "Application/LanguageManager.h"
#include "Platform/KeyCodes.h"
#include "Platform/Linux/X11QtClient.h"
#include "Views/SidebarSearchFieldEditor.h"
#include "ViewModels/AppModel.h"
#include "Views/SidebarRootView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace kavra {
namespace {

// The X keysym of a Qt key, for events that carry no native key (offscreen).
std::uint32_t keysymOfQtKey(int key) {
    if (key >= 0x20 && key < 0x7f) return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0xffbe + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape: return 0xff1b;
        case Qt::Key_Tab: return 0xff09;
        case Qt::Key_Backtab: return 0xfe20;
        case Qt::Key_Backspace: return 0xff08;
        case Qt::Key_Return: return 0xff0d;
        case Qt::Key_Enter: return 0xff8d;
        case Qt::Key_Delete: return 0xffff;
        case Qt::Key_Home: return 0xff50;
        case Qt::Key_End: return 0xff57;
        case Qt::Key_Left: return 0xff51;
        case Qt::Key_Up: return 0xff52;
        case Qt::Key_Right: return 0xff53;
        case Qt::Key_Down: return 0xff54;
        case Qt::Key_PageUp: return 0xff55;
        case Qt::Key_PageDown: return 0xff56;
        default: return 0;
    }
}

}  // namespace

SidebarPanelWindow::SidebarPanelWindow(AppModel& model)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      model_(&model) {
    setObjectName(QStringLiteral("SidebarPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuildRoot();
}

SidebarPanelWindow::~SidebarPanelWindow() {
    monitor_ = {};
    pressMonitor_ = {};
    updateEventFilter();
}

std::unique_ptr<SidebarPanel> SidebarPanelWindow::make(AppModel& model) {
    return std::make_unique<SidebarPanelWindow>(model);
}

void SidebarPanelWindow::orderFrontWithoutActivating() {
    if (!stickyMarked_) {
        // Before the first map, when the window manager reads it.
        X11QtClient::makeSticky(static_cast<std::uint32_t>(winId()));
        stickyMarked_ = true;
    }
    show();
    raise();
}

void SidebarPanelWindow::setAcceptsFocus(bool accepts) {
    // The window's own flags, so a shown panel stays mapped.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
    else
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void SidebarPanelWindow::makeKeyAndActivate() {
    setAcceptsFocus(true);
    raise();
    activateWindow();
}

void SidebarPanelWindow::resignKey() { setAcceptsFocus(false); }

void SidebarPanelWindow::setLocalKeyMonitor(KeyCapture::KeyHandler handler) {
    monitor_ = std::move(handler);
    updateEventFilter();
}

void SidebarPanelWindow::setPressMonitor(std::function<void()> handler) {
    pressMonitor_ = std::move(handler);
    updateEventFilter();
}

void SidebarPanelWindow::updateEventFilter() {
    const bool wanted = monitor_ || pressMonitor_;
    if (wanted == filtering_) return;
    filtering_ = wanted;
    if (wanted) qApp->installEventFilter(this);
    else qApp->removeEventFilter(this);
}

SidebarSearchEditor* SidebarPanelWindow::searchEditor() {
    QLineEdit* field = SidebarSearchFieldEditor::fieldEditorOf(this);
    if (!field) return nullptr;
    if (editorField_ != field || !searchEditor_) {
        editorField_ = field;
        searchEditor_ = std::make_unique<SidebarSearchFieldEditor>(field);
    }
    return searchEditor_.get();
}

bool SidebarPanelWindow::sendKeyEvent(const SidebarKeyEvent& event) {
    QWidget* target = focusWidget();
    if (!target) return false;
    QKeyEvent key = SidebarSearchFieldEditor::makeKeyEvent(event);
    QCoreApplication::sendEvent(target, &key);
    return true;
}

bool SidebarPanelWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && pressMonitor_ && watched == windowHandle()) {
        // Seen before the panel handles it; the press itself goes on.
        const auto button = static_cast<const QMouseEvent&>(*event).button();
        if (button == Qt::LeftButton || button == Qt::RightButton) pressMonitor_();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !monitor_) return false;
    // Each press once: it reaches the window first, then the focused widget.
    if (watched != windowHandle()) return false;
    return monitor_(keyEvent(static_cast<const QKeyEvent&>(*event))) == KeyDisposition::consumed;
}

SidebarKeyEvent SidebarPanelWindow::keyEvent(const QKeyEvent& event) {
    SidebarKeyEvent key;
    std::uint32_t keysym = event.nativeVirtualKey();
    if (keysym == 0) keysym = keysymOfQtKey(event.key());
    key.keyCode = keys::keyCodeForKeysym(keysym).value_or(0xFFFF);
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier) key.modifierFlags |= keys::shiftFlag;
    if (modifiers & Qt::ControlModifier) key.modifierFlags |= keys::commandFlag;
    if (modifiers & Qt::AltModifier) key.modifierFlags |= keys::optionFlag;
    if (modifiers & Qt::MetaModifier) key.modifierFlags |= keys::controlFlag;
    key.characters = event.text();
    key.charactersIgnoringModifiers = keysym >= 0x20 && keysym < 0x7f ? QString(QChar(char16_t(keysym))) : event.text();
    key.isRepeat = event.isAutoRepeat();
    return key;
}

void SidebarPanelWindow::refreshContent() {
    setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    rebuildRoot();
}

void SidebarPanelWindow::rebuildRoot() {
    if (!model_) return;
    // A new identity: a new selection model, the focus generation at 0.
    delete root_;
    root_ = new SidebarRootView(*model_, model_->sidebarResults(), {}, this);
    layout()->addWidget(root_);
}

void showSidebarAccessibilityAlert(const QString& title, const QString& text) {
    auto* alert = new QMessageBox(QMessageBox::Warning, title, text);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addButton(localized(QStringLiteral("Later")), QMessageBox::AcceptRole);
    alert->open();
}

}  // namespace kavra
