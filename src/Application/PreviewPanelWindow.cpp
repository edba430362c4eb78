/*
 * Hosts one root widget in a borderless-margin column, switches the stay-on-top state and turns
 * native move, resize and close events into signals. The geometry events pass through the placing_
 * flag, which a PreviewPanelPlacement holds for its lifetime, so only changes outside such a scope
 * are reported.
 */
#include "Application/PreviewPanelWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace kavra {

PreviewPanelWindow::PreviewPanelWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PreviewPanelWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void PreviewPanelWindow::setRootView(QWidget* root) {
    // Setting the hosted root again has to stop here, or it would be hidden and queued for
    // deletion and then put back.
    if (root_ == root) return;
    if (root_) {
        layout()->removeWidget(root_);
        root_->hide();
        // Deletion waits for the event loop, so a root whose own handler led to this call outlives
        // that handler.
        root_->deleteLater();
    }
    root_ = root;
    if (!root_) return;
    root_->setParent(this);
    layout()->addWidget(root_);
    root_->show();
}

void PreviewPanelWindow::setFloating(bool floating) {
    if (isFloating() == floating) return;
    // QWidget::setWindowFlags would unmap a shown window; the window handle
    // changes the state of a mapped one in place (_NET_WM_STATE_ABOVE).
    QWindow* handle = windowHandle();
    const Qt::WindowFlags flags =
        floating ? windowFlags() | Qt::WindowStaysOnTopHint : windowFlags() & ~Qt::WindowStaysOnTopHint;
    // A handle exists once the native window has been made; before that there is nothing mapped to
    // disturb, and setWindowFlags will do.
    if (handle) {
        handle->setFlags(flags);
        // Keep the widget's idea of its flags in step without recreating it.
        overrideWindowFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

bool PreviewPanelWindow::isFloating() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void PreviewPanelWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A close that was ignored leaves the window open and is not announced.
    if (event->isAccepted()) emit closing();
}

void PreviewPanelWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves of a hidden window are left out as well, since the user cannot have made them.
    if (!placing_ && isVisible()) emit frameChangedByUser();
}

void PreviewPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!placing_ && isVisible()) emit frameChangedByUser();
}

}  // namespace kavra
