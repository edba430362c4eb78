/*
 * Builds the multi-select tutorial page, a header above a card of key hints, and brings the two in
 * one after the other. The constructor creates both groups and hides them with prepareEntrance;
 * pageAppeared then plays the entrances. Texts and the header's picture are fixed while the page
 * is built, whereas the card and the divider look up their colours at each paint.
 */
#include "Views/Onboarding/OnboardingMultiSelectStep.h"

#include "Models/LanguageManager.h"
#include "Views/Onboarding/MultiSelectFeatureRow.h"
#include "Views/Onboarding/TutorialDrawing.h"
#include "Views/Theming.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kavra {

namespace {

constexpr int kCircle = 100;
constexpr int kSymbol = 50;

// The card behind the rows: the theme's panel, a 16 px rounded outline.
class MultiSelectCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The 1 px pen is centred on the path, so the half-pixel inset keeps the whole stroke
        // inside the widget. On a card 200 px wide the outline runs from 0.5 to 199.5 and fills
        // pixel columns 0 and 199; without the inset its outer half would be cut off.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.fillPath(shape, theme.panel);
        painter.setPen(QPen(theme.border, 1.0));
        painter.drawPath(shape);
    }
};

// A one-pixel line in the palette's separator colour, with 4 px of room
// above and below.
class Divider final : public QWidget {
public:
    static constexpr int padding = 4;

    explicit Divider(QWidget* parent) : QWidget(parent) {
        // 1 + 2 * 4 = 9 px in all; paintEvent fills the row at y = 4, which leaves four rows on
        // either side.
        setFixedHeight(1 + 2 * padding);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(0, padding, width(), 1), palette().color(QPalette::Mid));
    }
};

// The header's symbol on its tinted circle.
QPixmap circledSymbol(const Theme& theme, qreal devicePixelRatio) {
    // The pixmap is sized in device pixels, 200 by 200 at a ratio of 2, while the drawing below
    // stays in logical units of 0 to 100.
    QPixmap picture(QSize(kCircle, kCircle) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, so the corners outside the circle must be cleared
    // first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = theme.accent;
    tint.setAlphaF(tint.alphaF() * 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QRectF(0, 0, kCircle, kCircle));
    QColor faded = theme.accent;
    faded.setAlphaF(faded.alphaF() * 0.6);
    const QPixmap symbol =
        gradientSymbolPixmap(QStringLiteral("checklist"), theme.accent, faded, kSymbol, devicePixelRatio);
    // (100 - 50) / 2 = 25 logical pixels of tinted circle remain on each side of the symbol.
    painter.drawPixmap(QPointF((kCircle - kSymbol) / 2.0, (kCircle - kSymbol) / 2.0), symbol);
    return picture;
}

}  // namespace

OnboardingMultiSelectStep::OnboardingMultiSelectStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingMultiSelectStep"), parent) {
    QVBoxLayout* column = makeTutorialColumn(this);
    const TutorialHeader header = addTutorialHeader(
        column, theme(), QStringLiteral("checklist"), kSymbol, localized(QStringLiteral("Multi-Select")),
        localized(QStringLiteral("Select and paste multiple items at once")));
    // Replaces the picture addTutorialHeader was asked for with the circled one, which takes up
    // 100 px instead of 50.
    header.parts.symbol->setPixmap(circledSymbol(theme(), devicePixelRatioF()));
    header_ = header.group;
    prepareEntrance(header_, {.rise = 0.0, .fromScale = 0.9});

    card_ = new MultiSelectCard(this);
    auto* rows = new QVBoxLayout(card_);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->setSpacing(16);
    // Adds a row to the layout and to rows_ in the same order. The divider goes only into the
    // layout, so the fifth row is rows_[4] but layout item 5.
    const auto addRow = [&](const char* icon, const QString& title, const QString& description) {
        auto* row = new MultiSelectFeatureRow(QString::fromLatin1(icon), title, description, card_);
        rows->addWidget(row);
        rows_.push_back(row);
    };
    addRow("arrow.up.arrow.down", localized(QStringLiteral("Shift + Arrow")),
           localized(QStringLiteral("Extend selection range up or down")));
    addRow("command", localized(QStringLiteral("Ctrl + Arrow")),
           localized(QStringLiteral("Move cursor without changing selection")));
    addRow("cursorarrow.click.2", localized(QStringLiteral("Shift + Click")),
           localized(QStringLiteral("Select a range of items")));
    addRow("plus.circle", localized(QStringLiteral("Ctrl + Click")),
           localized(QStringLiteral("Toggle individual item selection")));
    divider_ = new Divider(card_);
    rows->addWidget(divider_);
    addRow("doc.on.doc", localized(QStringLiteral("Enter to Paste")),
           localized(QStringLiteral("Selected items are combined with newlines")));
    column->addWidget(card_, 0, Qt::AlignHCenter);
    prepareEntrance(card_, {.rise = 20.0, .fromScale = 1.0});
}

// Runs on every return to the screen, but playEntrance skips a group that has already entered, so
// the entrances play once in the page's life.
void OnboardingMultiSelectStep::pageAppeared() {
    // Both start now; their delays alone stagger them.
    playEntrance(header_, AnimationCurve::spring(0.6, 0.7, 0.1));
    playEntrance(card_, AnimationCurve::spring(0.5, 0.8, 0.3));
}

}  // namespace kavra
