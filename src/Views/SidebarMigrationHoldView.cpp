#include "Views/SidebarMigrationHoldView.h"

#include "Models/LanguageManager.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavra {

SidebarMigrationHoldView::SidebarMigrationHoldView(std::function<void()> bringToFront, QWidget* parent)
    : QWidget(parent), bringToFront_(std::move(bringToFront)) {
    setObjectName(QStringLiteral("SidebarMigrationHoldView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addStretch(1);
    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol_);
    title_ = new QLabel(localized(QStringLiteral("Migration in Progress")), this);
    QFont titleFont = textFont(TextStyle::title2, QFont::Bold);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 0.9);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    text_ = new QLabel(localized(QStringLiteral(
                           "Clipboard history is temporarily unavailable while migration runs in the popup window.")),
                       this);
    text_->setFont(textFont(TextStyle::callout));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    column->addWidget(text_);
    button_ = new QPushButton(localized(QStringLiteral("Bring Popup to Front")), this);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (bringToFront_) bringToFront_();
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    restyle();
}

bool SidebarMigrationHoldView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

void SidebarMigrationHoldView::restyle() {
    const Theme& theme = themeOf(this);
    symbol_->setPixmap(
        symbolPixmap(QStringLiteral("arrow.triangle.2.circlepath"), theme.textTertiary, 42, devicePixelRatioF()));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 6px; padding: 5px 14px; }")
                               .arg(cssColor(theme.panel), cssColor(theme.textPrimary), cssColor(theme.border)));
}

}  // namespace kavra
