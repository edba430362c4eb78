/*
 * Provides the shared pieces of the tutorial pages: their column and header, the sideways entrance
 * and the test that saves repaints. A page makes its column first, then adds the header to it.
 */
#include "Views/Onboarding/TutorialDrawing.h"

#include "Views/Onboarding/OnboardingPage.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace kavra {

// With `from` at (-40, 0) and a progress of 0.25 the widget is drawn 30 px to the left; the final
// 1.0 leaves its scale alone.
void applySlide(QWidget* widget, QPointF from, double progress) {
    applyMotion(widget, progress, from * (1.0 - progress), 1.0);
}

// qobject_cast gives null both for no effect and for an effect of another kind, so either counts
// as fully opaque.
double entranceOpacity(const QWidget* widget) {
    const auto* effect = qobject_cast<const MotionEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

QVBoxLayout* makeTutorialColumn(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(36);
    column->setAlignment(Qt::AlignCenter);
    return column;
}

// The column must already be set on a widget, as makeTutorialColumn() does, because the group
// takes its parent from it.
TutorialHeader addTutorialHeader(QVBoxLayout* column, const Theme& theme, const QString& symbolName, int symbolSize,
                                 const QString& title, const QString& subtitle) {
    TutorialHeader header;
    header.group = new QWidget(column->parentWidget());
    auto* stack = new QVBoxLayout(header.group);
    stack->setContentsMargins(0, 0, 0, 0);
    header.parts = addOnboardingHeader(stack, theme, symbolName, symbolSize, title, subtitle);
    column->addWidget(header.group, 0, Qt::AlignHCenter);
    return header;
}

// From 0.5, a step to 0.505 is skipped and one to 0.51 is drawn. `drawn` must stay at the last
// painted value, not the last computed one, or a slow run of small steps would never add up to a
// repaint.
bool isVisibleStep(qreal drawn, qreal next) {
    if (next == drawn) return false;
    return next == 0.0 || next == 1.0 || std::abs(next - drawn) >= 1.0 / 128.0;
}

}  // namespace kavra
