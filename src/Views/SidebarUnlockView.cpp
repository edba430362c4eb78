/*
 * Builds the locked sidebar's form once, with the widgets of all three faces in one column, and
 * afterwards only shows, hides and recolours them. A change in the lock's state or in the error
 * message runs refresh(), which picks the face and ends in restyle(); a theme change runs
 * restyle() alone. Passwords and biometric requests go straight to the VaultLock, and nothing here
 * reads a result from those calls: the form changes again only through the connected signals.
 */
#include "Views/SidebarUnlockView.h"

#include "Models/LanguageManager.h"
#include "Platform/TimerSource.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/SystemColors.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavra {
namespace {

// Set as both minimum and maximum, so the field stays 240 wide whatever the panel's width.
constexpr int kPasswordFieldMaxWidth = 240;

// Plain text shows markup in a message literally, where QLabel would otherwise detect and render
// it. Wrapping lets long translations and errors grow downwards.
QLabel* makeCentredText(QWidget* parent, TextStyle style) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(textFont(style));
    return label;
}

QString prominentButtonStyle(const Theme& theme) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: 6px; "
               "padding: 5px 14px; } QPushButton:disabled { background: %3; color: %4; }")
        .arg(cssColor(theme.accent), cssColor(theme.accentText), cssColor(theme.accent, 0.35),
             cssColor(theme.accentText, 0.8));
}

}  // namespace

SidebarUnlockView::SidebarUnlockView(VaultLock& lock, AppMessages& messages, TimerSource& timers,
                                     SidebarViewActions actions, QWidget* parent)
    : QWidget(parent), lock_(lock), messages_(messages), timers_(timers), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("SidebarUnlockView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);
    // This stretch and the equal one at the end keep the visible widgets vertically centred;
    // hidden ones take up no room.
    column->addStretch(1);

    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignCenter);
    // The 10 below the symbol adds to the column's spacing of 20, so the title starts 30 below it.
    symbol_->setContentsMargins(0, 0, 0, 10);
    column->addWidget(symbol_);
    title_ = makeCentredText(this, TextStyle::title2);
    title_->setFont(textFont(TextStyle::title2, QFont::DemiBold));
    column->addWidget(title_);

    setupText_ = makeCentredText(this, TextStyle::body);
    setupText_->setText(localized(QStringLiteral("Please setup your vault in the main window.")));
    column->addWidget(setupText_);
    openMainWindow_ = new QPushButton(localized(QStringLiteral("Open Main Window")), this);
    connect(openMainWindow_, &QPushButton::clicked, this, &SidebarUnlockView::openMainWindow);
    column->addWidget(openMainWindow_, 0, Qt::AlignHCenter);

    reauthenticationText_ = makeCentredText(this, TextStyle::callout);
    reauthenticationText_->setText(localized(QStringLiteral("Use biometric unlock or enter password to continue.")));
    column->addWidget(reauthenticationText_);
    biometricButton_ = new QPushButton(localized(QStringLiteral("Use biometric unlock")), this);
    biometricButton_->setObjectName(QStringLiteral("TouchIDButton"));
    // Reports the vault's own message where no biometric check exists.
    connect(biometricButton_, &QPushButton::clicked, this, [this] { lock_.reauthenticateWithBiometrics(); });
    column->addWidget(biometricButton_, 0, Qt::AlignHCenter);

    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(localized(QStringLiteral("Enter Password")));
    password_->setMaximumWidth(kPasswordFieldMaxWidth);
    password_->setMinimumWidth(kPasswordFieldMaxWidth);
    // Return submits, also an empty field: the model reports that failure.
    connect(password_, &QLineEdit::returnPressed, this, &SidebarUnlockView::unlock);
    // unlockButton_ is still null here; the lambda reads the member only when the text changes,
    // and nothing edits the field before the button is created below.
    connect(password_, &QLineEdit::textChanged, this,
            [this](const QString& text) { unlockButton_->setEnabled(!text.isEmpty()); });
    column->addWidget(password_, 0, Qt::AlignHCenter);
    unlockButton_ = new QPushButton(localized(QStringLiteral("Unlock")), this);
    unlockButton_->setEnabled(false);
    connect(unlockButton_, &QPushButton::clicked, this, &SidebarUnlockView::unlock);
    column->addWidget(unlockButton_, 0, Qt::AlignHCenter);

    error_ = makeCentredText(this, TextStyle::caption);
    column->addWidget(error_);
    column->addStretch(1);

    // Both signals need the same signature, since the braced list holds a single pointer type.
    for (auto signal : {&VaultLock::needsSetupChanged, &VaultLock::needsReauthenticationChanged})
        connect(&lock_, signal, this, &SidebarUnlockView::refresh);
    connect(&messages_, &AppMessages::errorMessageChanged, this, &SidebarUnlockView::refresh);
    // The signals report only later changes, so the first face has to be set by hand.
    refresh();
    restyle();
}

// Setup outranks the idle lock: with both flags true the face is setupNeeded. With neither set it
// is vaultLocked, so that face is the fallback and not proof that the vault is locked.
SidebarUnlockView::Face SidebarUnlockView::face() const {
    if (lock_.needsSetup()) return Face::setupNeeded;
    return lock_.needsReauthentication() ? Face::idleLocked : Face::vaultLocked;
}

// The text is copied before the field is emptied. Clearing a filled field emits textChanged, which
// disables the button again until something new is typed.
void SidebarUnlockView::unlock() {
    const QString password = password_->text();
    if (lock_.needsReauthentication())
        lock_.reauthenticateWithPassword(password);
    else
        lock_.unlockWithPassword(password);
    password_->clear();
}

// The main window is requested before the sidebar hides. Either action may be empty and is then
// skipped.
void SidebarUnlockView::openMainWindow() {
    if (actions_.openMainWindow) actions_.openMainWindow();
    if (actions_.hideSidebar) actions_.hideSidebar();
}

// The type is registered at run time, so it is compared here and could not be a case label. The
// event still goes on to QWidget.
bool SidebarUnlockView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

void SidebarUnlockView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // isVisibleTo(this) asks whether the field itself is hidden, whatever the state of the windows
    // above it; in the setup face it is, and takes no focus.
    if (password_->isVisibleTo(this)) password_->setFocus(Qt::OtherFocusReason);
    // The same order as face(): only idleLocked gets past this line, even when setup and
    // reauthentication are both pending.
    if (!lock_.needsReauthentication() || lock_.needsSetup()) return;
    if (!lock_.isBiometricsAvailable()) return;
    // Queued on the lock, so that it outlives this form; the model's
    // operation does nothing once the session is unlocked.
    QPointer<VaultLock> lock(&lock_);
    timers_.singleShot(automaticBiometricDelay, &lock_, [lock] {
        if (lock) lock->reauthenticateWithBiometrics();
    });
}

// The face is read once, so all the widgets are switched from the same answer. The error stays
// hidden during setup even if a message exists. The closing restyle() is needed because the symbol
// and its colour depend on the face too.
void SidebarUnlockView::refresh() {
    const Face current = face();
    const bool setup = current == Face::setupNeeded;
    const bool idle = current == Face::idleLocked;
    title_->setText(idle ? localized(QStringLiteral("Session Locked")) : localized(QStringLiteral("Kavra Locked")));
    setupText_->setVisible(setup);
    openMainWindow_->setVisible(setup);
    reauthenticationText_->setVisible(!setup && idle);
    biometricButton_->setVisible(!setup && idle);
    password_->setVisible(!setup);
    unlockButton_->setVisible(!setup);
    const std::optional<QString>& message = messages_.errorMessage();
    error_->setVisible(!setup && message.has_value());
    error_->setText(message.value_or(QString()));
    restyle();
}

// Colours are read afresh from the nearest themed ancestor on each call, with the light theme as
// the fallback, so nothing here caches a theme.
void SidebarUnlockView::restyle() {
    const Theme& theme = themeOf(this);
    const bool idle = face() == Face::idleLocked;
    // The pixmap is made for the current device pixel ratio, so it is only renewed when restyle()
    // runs again.
    symbol_->setPixmap(symbolPixmap(idle ? QStringLiteral("touchid") : QStringLiteral("lock.fill"),
                                    idle ? theme.accent : theme.textTertiary, 48, devicePixelRatioF()));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    for (QLabel* text : {setupText_, reauthenticationText_})
        text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    // The red as text: a shade that reads on the sidebar's ground.
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(readableInk(kSystemRed, theme.background))));
    for (QPushButton* button : {openMainWindow_, biometricButton_, unlockButton_})
        button->setStyleSheet(prominentButtonStyle(theme));
    biometricButton_->setIcon(symbolIcon(QStringLiteral("touchid"), theme.accentText, 14));
    password_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                            "border-radius: 6px; padding: 4px 8px; }")
                                 .arg(cssColor(theme.background), cssColor(theme.textPrimary), cssColor(theme.border)));
}

}  // namespace kavra
