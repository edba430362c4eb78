#include "Views/Onboarding/TutorialDrawing.h"

#include "Views/Onboarding/OnboardingPage.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace kavra {

void applySlide(QWidget* widget, QPointF from, double progress) {
    if (progress == 1.0) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<MotionEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new MotionEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setMotion(progress, from * (1.0 - progress), 1.0);
}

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

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return colour;
}

QColor mixColors(const QColor& from, const QColor& to, qreal amount) {
    const qreal t = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
        from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

}  // namespace kavra
