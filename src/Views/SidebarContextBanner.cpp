/*
 * Lays out a symbol, a line of text and a button in one row, and passes the button's click to the
 * callback given at construction. Texts are fetched once, in the constructor, while everything
 * that depends on colour is set in restyle(), which runs at the end of construction and again on
 * each theme change event.
 */
#include "Views/SidebarContextBanner.h"

#include "Models/LanguageManager.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kavra {

SidebarContextBanner::SidebarContextBanner(std::function<void()> onClose, QWidget* parent)
    : QFrame(parent), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("SidebarContextBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    symbol_ = new QLabel(this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    text_ = new QLabel(localized(QStringLiteral("Showing history around a clip")), this);
    text_->setFont(systemFont(13, QFont::Medium));
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    back_ = new QPushButton(localized(QStringLiteral("Back")), this);
    back_->setObjectName(QStringLiteral("ExitContextButton"));
    back_->setFont(systemFont(12, QFont::DemiBold));
    // Clicking the button leaves the keyboard focus where it was.
    back_->setFocusPolicy(Qt::NoFocus);
    kavraCursor(back_);
    connect(back_, &QPushButton::clicked, this, [this] {
        // An empty callback is allowed; the click then does nothing.
        if (onClose_) onClose_();
    });
    row->addWidget(back_, 0, Qt::AlignVCenter);
    restyle();
}

bool SidebarContextBanner::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QFrame::event(event);
}

// Needs all three child widgets, so the constructor calls it last. The symbol is a pixmap drawn in
// the accent colour, so it has to be drawn anew for a new theme.
void SidebarContextBanner::restyle() {
    const Theme& theme = themeOf(this);
    // The selector names this frame, so the tint does not apply to the labels and the button
    // inside it.
    setStyleSheet(QStringLiteral("QFrame#SidebarContextBanner { background: %1; }").arg(cssColor(theme.accent, 0.15)));
    symbol_->setPixmap(symbolPixmap(QStringLiteral("clock.arrow.circlepath"), theme.accent, 14, devicePixelRatioF()));
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    back_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; "
                                        "padding: 4px 10px; }")
                             .arg(cssColor(theme.accentText), cssColor(theme.accent)));
}

}  // namespace kavra
