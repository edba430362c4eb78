/*
 * Turns mouse events on a small labelled frame into begin, update and end callbacks for a sideways
 * drag. The press only records its global position; the first move far enough from it sets
 * dragging_, and the release clears both. Each translation is measured from the press, not from
 * the previous move, so a receiver should not add them up. restyle() picks the colours from the
 * theme and dragging_.
 */
#include "Views/SidebarDragHandle.h"

#include "Models/LanguageManager.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>

namespace kavra {
namespace {

constexpr double kMinimumDragDistance = 1.0;

}  // namespace

SidebarDragHandle::SidebarDragHandle(Callbacks callbacks, QWidget* parent)
    : QFrame(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("SidebarDragHandle"));
    setToolTip(localized(QStringLiteral("Drag to reposition sidebar")));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    symbol_ = new QLabel(this);
    // The labels let the mouse through, so a press on the symbol or the text lands on the handle
    // itself.
    symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    text_ = new QLabel(localized(QStringLiteral("Drag")), this);
    QFont font = textFont(TextStyle::caption, QFont::DemiBold);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    text_->setFont(font);
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    restyle();
}

bool SidebarDragHandle::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QFrame::event(event);
}

void SidebarDragHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    pressPosition_ = event->globalPosition();
    event->accept();
}

void SidebarDragHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressPosition_) return QFrame::mouseMoveEvent(event);
    const QPointF now = event->globalPosition();
    // The distance counts both axes: a move of 0.6 by 0.6 is about 0.85 long and waits, while 2
    // straight down starts a drag with translation 0. Once dragging, coming back closer than this
    // does not stop the updates.
    if (!dragging_ && QLineF(*pressPosition_, now).length() < kMinimumDragDistance) return;
    if (!dragging_) {
        // Set before the callback, so isDragging() is already true inside begin. The same move
        // then goes on to send the first update.
        setDragging(true);
        if (callbacks_.begin) callbacks_.begin();
    }
    if (callbacks_.update) callbacks_.update(now.x() - pressPosition_->x());
    event->accept();
}

void SidebarDragHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressPosition_) return QFrame::mouseReleaseEvent(event);
    const double translation = event->globalPosition().x() - pressPosition_->x();
    // Taken after the translation is computed, and for a plain click too, so that later moves
    // without a press are ignored.
    pressPosition_.reset();
    // A press that never became a drag ends without any callback, so end is not sent without a
    // drag having begun.
    if (dragging_) {
        if (callbacks_.end) callbacks_.end(translation);
        setDragging(false);
    }
    event->accept();
}

void SidebarDragHandle::setDragging(bool dragging) {
    // Skips the restyle when nothing changes.
    if (dragging_ == dragging) return;
    dragging_ = dragging;
    restyle();
}

void SidebarDragHandle::restyle() {
    const Theme& theme = themeOf(this);
    const QColor foreground = dragging_ ? theme.accentText : theme.textSecondary;
    const QColor background = dragging_ ? theme.accent : theme.panel;
    setStyleSheet(QStringLiteral("QFrame#SidebarDragHandle { background: %1; border: 1px solid %2; "
                                 "border-radius: 7px; } QLabel { color: %3; background: transparent; border: none; }")
                      .arg(cssColor(background), cssColor(theme.border), cssColor(foreground)));
    // The symbol is a pixmap and takes no colour from the style sheet, so it is drawn again in the
    // foreground colour at every restyle.
    symbol_->setPixmap(symbolPixmap(QStringLiteral("line.3.horizontal"), foreground, 11, devicePixelRatioF()));
}

}  // namespace kavra
