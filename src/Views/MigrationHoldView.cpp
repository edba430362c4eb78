/*
 * Shows a full-area notice on the theme's background: a symbol, a title and a wrapped note,
 * centred as one column. Texts and fonts are set once, in the constructor, while the colours go
 * through restyle(), called at the end of construction and again for each theme change event. The
 * background is no style sheet: paintEvent fills it from the theme in force at that moment.
 */
#include "Views/MigrationHoldView.h"

#include "Models/LanguageManager.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kavra {

MigrationHoldView::MigrationHoldView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MigrationHoldView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch(1);
    symbol_ = new QLabel(this);
    symbol_->setObjectName(QStringLiteral("MigrationHoldSymbol"));
    symbol_->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol_);
    title_ = new QLabel(localized(QStringLiteral("Migration in Progress")), this);
    title_->setObjectName(QStringLiteral("MigrationHoldTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(textFont(TextStyle::title2, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    text_ = new QLabel(localized(QStringLiteral(
                           "Clipboard data is temporarily hidden while migration completes in the popup window.")),
                       this);
    text_->setObjectName(QStringLiteral("MigrationHoldText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(textFont(TextStyle::body));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    // A fixed width lets the wrapped text take the height its lines need.
    text_->setFixedWidth(400);
    // Measured only after the text, font and word wrap are set, since each of them changes the
    // height that a width of 400 calls for.
    text_->setMinimumHeight(text_->heightForWidth(400));
    column->addWidget(text_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    restyle();
}

bool MigrationHoldView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

void MigrationHoldView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeOf(this).background);
}

void MigrationHoldView::restyle() {
    const Theme& theme = themeOf(this);
    // The pixmap has its colour and pixel density drawn in, so a new theme needs a new pixmap; a
    // style sheet colour would not reach it.
    symbol_->setPixmap(
        symbolPixmap(QStringLiteral("arrow.triangle.2.circlepath"), theme.textTertiary, 48, devicePixelRatioF()));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    update();
}

}  // namespace kavra
