/*
 * Builds a simple onboarding page, a centred column with one button that reports completion. The
 * helpers set up the page and its column first, then attach the button to that column.
 */
#include "Views/ScreenStandIns.h"

#include "Application/LanguageManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavra {
namespace {

// Returns the page and hands its column back through `column`, which must not be null. The page
// owns the column.
QWidget* makePage(const QString& objectName, QWidget* parent, QVBoxLayout** column) {
    auto* page = new QWidget(parent);
    page->setObjectName(objectName);
    *column = new QVBoxLayout(page);
    (*column)->setAlignment(Qt::AlignCenter);
    (*column)->setSpacing(12);
    return page;
}

// The column must already belong to a page, which becomes the button's parent.
QPushButton* addButton(QVBoxLayout* column, const QString& objectName, const QString& title,
                       std::function<void()> action) {
    auto* button = new QPushButton(title, column->parentWidget());
    button->setObjectName(objectName);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        // An empty std::function would throw when called, so without an action a click does
        // nothing.
        if (action) action();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

}  // namespace

// `onComplete` runs on every click, not just the first, and the page does not close itself; the
// caller has to replace it.
QWidget* makeOnboardingStandIn(std::function<void()> onComplete, QWidget* parent) {
    QVBoxLayout* column = nullptr;
    QWidget* page = makePage(QStringLiteral("OnboardingView"), parent, &column);
    addButton(column, QStringLiteral("OnboardingCompleteButton"), localized(QStringLiteral("Get Started")),
              std::move(onComplete));
    return page;
}

}  // namespace kavra
