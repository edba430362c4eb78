#include "Views/SidebarPanelWindow.h"

#include "Models/LanguageManager.h"
#include "Platform/KeyCodes.h"
#include "Platform/WindowManagerHints.h"
#include "ViewModels/AppModel.h"
#include "Views/Components/ActivateWhenExposed.h"
#include "Views/Components/Motion.h"
#include "Views/Components/WindowFade.h"
#include "Views/SidebarRootView.h"
#include "Views/SidebarSearchFieldEditor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace kavra {

SidebarPanelWindow::SidebarPanelWindow(AppModel& model, std::shared_ptr<WindowCompositing> compositing,
                                       SidebarViewActions actions)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      model_(&model),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("SidebarPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(localized(QStringLiteral("Kavra Clipboard Manager")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuildRoot();
    fade_ = std::make_unique<WindowFade>(
        *this, model.timerSource(), compositing ? std::move(compositing) : WindowCompositing::makeDefault(),
        [this] { return root_ ? root_->theme().background : palette().color(QPalette::Window); });
}

SidebarPanelWindow::~SidebarPanelWindow() {
    fade_.reset();
    monitor_ = {};
    pressMonitor_ = {};
    updateEventFilter();
}

std::unique_ptr<SidebarPanel> SidebarPanelWindow::make(AppModel& model, SidebarViewActions actions) {
    return std::make_unique<SidebarPanelWindow>(model, nullptr, std::move(actions));
}

void SidebarPanelWindow::markForWindowManager() {
    if (hintsMarked_) return;
    // Before the first map, when the window manager reads them.
    const auto window = static_cast<std::uint32_t>(winId());
    WindowManagerHints::showOnAllDesktops(window);
    // Qt makes a tool window transient for its whole window group, and KWin
    // hands the keyboard of a closing transient to the group's one main
    // window: ours, not the window the user was typing in before the sidebar.
    // Alone in its group it has no main window, and the keyboard goes back
    // along the focus chain.
    WindowManagerHints::groupAlone(window);
    hintsMarked_ = true;
}

void SidebarPanelWindow::prepareForShow() {
    markForWindowManager();
    ensurePolished();
    layout()->activate();
    // Painted once off screen: the first real paint finds its fonts' glyphs
    // and the style's pixmaps made.
    QPixmap canvas(size());
    render(&canvas);
}

void SidebarPanelWindow::orderFrontWithoutActivating(const QString& activationToken) {
    markForWindowManager();
    activationToken_ = activationToken;
    const auto window = static_cast<std::uint32_t>(winId());
    // Read at the map.
    if (!activationToken.isEmpty()) WindowManagerHints::setStartupId(window, activationToken);
    show();
    raise();
    if (!activationToken.isEmpty()) WindowManagerHints::completeStartup(window, activationToken);
}

void SidebarPanelWindow::orderOut() {
    ActivateWhenExposed::cancel(windowHandle());
    hide();
    // The next map is another launch's, or none's.
    if (!std::exchange(activationToken_, QString()).isEmpty())
        WindowManagerHints::setStartupId(static_cast<std::uint32_t>(winId()), {});
}

void SidebarPanelWindow::setFrame(const QRect& frame) {
    placed_ = frame;
    reassertsLeft_ = 3;
    setGeometry(frame);
}

// Qt told of a position other than the placement (a stale one, see frame()):
// the placement is asked for again so that Qt's own coordinates (popups,
// accessible extents) come right, as the window manager answers with the
// true one. A few times per placement, in case it insists on another.
void SidebarPanelWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!placed_ || reassertsLeft_ == 0 || !isVisible() || geometry() == *placed_) return;
    --reassertsLeft_;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (placed_ && isVisible() && geometry() != *placed_) setGeometry(*placed_);
        },
        Qt::QueuedConnection);
}

double SidebarPanelWindow::alpha() const { return fade_->opacity(); }

void SidebarPanelWindow::setAlpha(double alpha) { fade_->setOpacity(alpha); }

void SidebarPanelWindow::fadeTo(double alpha, std::chrono::milliseconds duration, std::function<void()> finished) {
    fade_->fadeTo(alpha, motion::windowFade(static_cast<double>(duration.count()) / 1000.0), std::move(finished));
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
    // Qt's request carries the time of the last X event it saw, which a
    // window manager refuses when the user typed in another window since
    // (mutter does, for a native Wayland window): the user asked for the
    // sidebar, so it is asked for as such, at the launch's time or now.
    WindowManagerHints::requestActivation(static_cast<std::uint32_t>(winId()), activationToken_);
    // The map can come after every retry on a slow desktop.
    ActivateWhenExposed::arm(windowHandle(), activationToken_);
}

void SidebarPanelWindow::resignKey() {
    ActivateWhenExposed::cancel(windowHandle());
    setAcceptsFocus(false);
}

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
    if (wanted)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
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
    // Each press once: it reaches its window first, then the focused widget.
    // Every window of ours: the preview, activated for typing, as well.
    if (!watched->isWindowType()) return false;
    return monitor_(keyEvent(static_cast<const QKeyEvent&>(*event))) == KeyDisposition::consumed;
}

SidebarKeyEvent SidebarPanelWindow::keyEvent(const QKeyEvent& event) {
    SidebarKeyEvent key;
    std::uint32_t keysym = event.nativeVirtualKey();
    if (keysym == 0) keysym = keys::keysymForQtKey(event.key()).value_or(0);
    key.keyCode = keys::keyCodeForKeysym(keysym).value_or(0xFFFF);
    key.modifierFlags = keys::modifierFlags(event.modifiers());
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
    root_ = new SidebarRootView(*model_, model_->sidebarResults(),
                                {.actions = actions_, .appearance = nullptr, .paste = {}}, this);
    layout()->addWidget(root_);
}

void showSidebarAccessibilityAlert(const QString& title, const QString& text) {
    auto* alert = new QMessageBox(QMessageBox::Warning, title, text);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addButton(localized(QStringLiteral("Later")), QMessageBox::AcceptRole);
    alert->open();
}

}  // namespace kavra
