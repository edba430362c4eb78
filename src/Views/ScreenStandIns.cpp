#include "Views/ScreenStandIns.h"

#include "Application/LanguageManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavra {
namespace {

QWidget* makePage(const QString& objectName, QWidget* parent, QVBoxLayout** column) {
    auto* page = new QWidget(parent);
    page->setObjectName(objectName);
    *column = new QVBoxLayout(page);
    (*column)->setAlignment(Qt::AlignCenter);
    (*column)->setSpacing(12);
    return page;
}

QPushButton* addButton(QVBoxLayout* column, const QString& objectName, const QString& title,
                       std::function<void()> action) {
    auto* button = new QPushButton(title, column->parentWidget());
    button->setObjectName(objectName);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) action();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

}  // namespace

QWidget* makeOnboardingStandIn(std::function<void()> onComplete, QWidget* parent) {
    QVBoxLayout* column = nullptr;
    QWidget* page = makePage(QStringLiteral("OnboardingView"), parent, &column);
    addButton(column, QStringLiteral("OnboardingCompleteButton"), localized(QStringLiteral("Get Started")),
              std::move(onComplete));
    return page;
}

QWidget* makeModePickerStandIn(std::function<void()> selectEncrypted, std::function<void()> selectPlain,
                               QWidget* parent) {
    QVBoxLayout* column = nullptr;
    QWidget* page = makePage(QStringLiteral("ModePickerView"), parent, &column);
    addButton(column, QStringLiteral("ModePickerEncryptedButton"), localized(QStringLiteral("Encrypted")),
              std::move(selectEncrypted));
    addButton(column, QStringLiteral("ModePickerPlainButton"), localized(QStringLiteral("Plain")),
              std::move(selectPlain));
    return page;
}

QWidget* makeMigrationHoldStandIn(QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("MigrationHoldView"));
    return page;
}

QWidget* makeUnlockStandIn(const UnlockScreenInputs& inputs, QWidget* parent) {
    QVBoxLayout* column = nullptr;
    QWidget* page = makePage(QStringLiteral("UnlockView"), parent, &column);
    page->setProperty("needsSetup", inputs.needsSetup);
    page->setProperty("isMigrating", inputs.isMigrating);
    page->setProperty("migrationCount", inputs.migrationCount);
    auto* password = new QLineEdit(page);
    password->setObjectName(QStringLiteral("UnlockPasswordField"));
    password->setEchoMode(QLineEdit::Password);
    password->setMinimumWidth(280);
    column->addWidget(password, 0, Qt::AlignHCenter);
    const auto submit = inputs.needsSetup ? inputs.onSetup : inputs.onUnlock;
    addButton(column, QStringLiteral("UnlockSubmitButton"), localized(QStringLiteral("Unlock")), [submit, password] {
        if (submit) submit(password->text());
    });
    if (!inputs.errorMessage.isEmpty()) {
        auto* error = new QLabel(inputs.errorMessage, page);
        error->setObjectName(QStringLiteral("UnlockErrorMessage"));
        error->setTextFormat(Qt::PlainText);
        column->addWidget(error, 0, Qt::AlignHCenter);
    }
    return page;
}

}  // namespace kavra
