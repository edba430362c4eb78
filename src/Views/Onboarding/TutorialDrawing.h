#pragma once

#include "Views/Onboarding/OnboardingPage.h"

#include <QColor>
#include <QPointF>

class QVBoxLayout;
class QWidget;

namespace kavra {

// The tutorials' sideways entrances, which the page's own entrances (a rise
// and a scale) do not cover: draws `widget` moved by (1 − progress) × `from`
// and faded in by `progress` through a MotionEffect, and drops the effect at
// rest (progress exactly 1), so a settled page carries none. Main thread.
void applySlide(QWidget* widget, QPointF from, double progress);

// The opacity `widget` is drawn with by its entrance: 1 without an effect.
double entranceOpacity(const QWidget* widget);

// A tutorial page's column: no margins, centred, 36 px between its parts.
QVBoxLayout* makeTutorialColumn(QWidget* page);

// The page header in a group of its own, added centred to `column`, so that
// the whole header scales about its centre as it enters.
struct TutorialHeader {
    QWidget* group = nullptr;
    OnboardingHeader parts;
};
TutorialHeader addTutorialHeader(QVBoxLayout* column, const Theme& theme, const QString& symbolName, int symbolSize,
                                 const QString& title, const QString& subtitle);

// Whether a look moved by a spring from `drawn` (where it was last repainted)
// to `next` is worth a repaint: a step of at least 1/128, or arriving at
// either end (0 or 1), so a spring's invisible tail costs no paints.
bool isVisibleStep(qreal drawn, qreal next);

}  // namespace kavra
