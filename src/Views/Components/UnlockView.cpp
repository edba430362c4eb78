/*
 * Shows a card with either a vault setup form or an unlock form, and passes what the user submits
 * to the owner's callbacks. Both forms are built once in buildWidgets, which has to run first
 * because applyTheme and refresh use the widgets it creates. After that, inputs_ decides which
 * parts are visible and enabled: setInputs replaces it and refresh redraws from it. A submit
 * leaves inputs_ untouched, so the form stays as it is until the owner hands in new inputs. The
 * erase confirmation is a separate message box that ends in onReset.
 */
#include "Views/Components/UnlockView.h"

#include "Models/LanguageManager.h"
#include "Views/Components/PasswordFields.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kavra {

namespace {

constexpr int kCardMaxWidth = 500;
constexpr int kFieldMaxWidth = 300;
constexpr int kCirclePoints = 100;
constexpr int kSymbolPoints = 48;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

// The tinted circle with the lock symbol on it.
QPixmap lockBadge(const QString& symbol, const QColor& accent, qreal devicePixelRatio) {
    // The pixmap is sized in device pixels but painted in points: at a ratio of 1.5 it is 150
    // pixels wide, while the painter still draws a circle of 100. This needs the ratio set before
    // the painter opens.
    const int pixels = qRound(kCirclePoints * devicePixelRatio);
    QPixmap badge(pixels, pixels);
    badge.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined, so the corners outside the circle must be cleared
    // first.
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(accent, 0.1));
    painter.drawEllipse(QRectF(0, 0, kCirclePoints, kCirclePoints));
    // (100 - 48) / 2 leaves 26 points on every side, which centres the symbol in the circle.
    const int offset = (kCirclePoints - kSymbolPoints) / 2;
    painter.drawPixmap(offset, offset, symbolPixmap(symbol, accent, kSymbolPoints, devicePixelRatio));
    return badge;
}

}  // namespace

UnlockView::UnlockView(UnlockViewInputs inputs, UnlockViewActions actions, Theme theme, QWidget* parent)
    : UnlockView(std::move(inputs), std::move(actions), std::move(theme), LanguageManager::shared(), parent) {}

UnlockView::UnlockView(UnlockViewInputs inputs, UnlockViewActions actions, Theme theme, LanguageManager& languages,
                       QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), actions_(std::move(actions)), theme_(std::move(theme)) {
    setObjectName(QStringLiteral("UnlockView"));
    buildWidgets();
    // With `this` as the context, Qt drops the connection when the view is destroyed, so the
    // language manager may outlive it.
    connect(&languages, &LanguageManager::refreshTokenChanged, this, [this] { refreshTexts(); });
    applyTheme();
    refresh();
}

void UnlockView::buildWidgets() {
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("UnlockCard"));
    card_->setMaximumWidth(kCardMaxWidth);
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 10);
    // The card takes ownership of the effect. applyTheme casts it back to a drop shadow to colour
    // it, so any replacement must be of that type.
    card_->setGraphicsEffect(shadow);

    symbol_ = new QLabel(card_);
    symbol_->setAlignment(Qt::AlignCenter);
    symbol_->setFixedSize(kCirclePoints, kCirclePoints);
    title_ = new QLabel(card_);
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPointSize(24);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    subtitle_ = new QLabel(card_);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    subtitle_->setContentsMargins(16, 0, 16, 0);

    auto* header = new QVBoxLayout;
    header->setSpacing(16);
    header->addWidget(symbol_, 0, Qt::AlignHCenter);
    header->addWidget(title_);
    header->addWidget(subtitle_);

    password_ = makeSecureField(kFieldMaxWidth, card_);
    confirm_ = makeSecureField(kFieldMaxWidth, card_);
    createButton_ = new QPushButton(card_);
    createButton_->setMaximumWidth(200 + 32);
    createButton_->setMinimumHeight(36);

    // The two unlock buttons share one parent widget, so refresh can hide the row as a whole and
    // the form layout keeps no gap for it.
    unlockRow_ = new QWidget(card_);
    unlockButton_ = new QPushButton(unlockRow_);
    unlockButton_->setMinimumWidth(120);
    unlockButton_->setMinimumHeight(36);
    biometricButton_ = new QPushButton(unlockRow_);
    biometricButton_->setMinimumHeight(36);
    auto* row = new QHBoxLayout(unlockRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // The stretches on both sides keep the buttons centred, also when the biometric button is
    // hidden and the unlock button stands alone.
    row->addStretch();
    row->addWidget(unlockButton_);
    row->addWidget(biometricButton_);
    row->addStretch();

    forgotButton_ = new QPushButton(card_);
    forgotButton_->setObjectName(QStringLiteral("ForgotPasswordButton"));
    forgotButton_->setFlat(true);
    forgotButton_->setCursor(Qt::PointingHandCursor);

    progress_ = new QProgressBar(card_);
    // Minimum and maximum both 0 make Qt show a moving busy bar with no percentage, so nothing has
    // to report progress.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(kFieldMaxWidth);
    progress_->setMaximumHeight(6);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(12);
    fields->addWidget(password_, 0, Qt::AlignHCenter);
    fields->addWidget(confirm_, 0, Qt::AlignHCenter);
    auto* form = new QVBoxLayout;
    form->setSpacing(20);
    form->addLayout(fields);
    form->addWidget(createButton_, 0, Qt::AlignHCenter);
    form->addWidget(unlockRow_);
    form->addWidget(progress_, 0, Qt::AlignHCenter);
    form->addWidget(forgotButton_, 0, Qt::AlignHCenter);

    errorBox_ = new QLabel(card_);
    // The model's text, never markup.
    errorBox_->setTextFormat(Qt::PlainText);
    errorBox_->setWordWrap(true);
    errorBox_->setAlignment(Qt::AlignCenter);
    errorBox_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(60, 60, 60, 60);
    cardLayout->setSpacing(32);
    cardLayout->addLayout(header);
    cardLayout->addLayout(form);
    cardLayout->addWidget(errorBox_);

    // Centred both ways, so the card is as tall as its wrapped texts need at
    // its own width: between stretches it got the height they need at the
    // page's width, fewer lines, and the badge was squeezed onto the title.
    auto* page = new QVBoxLayout(this);
    page->addWidget(card_, 0, Qt::AlignCenter);

    // Either field can make or break the match, so both recheck the create button on each edit.
    connect(password_, &QLineEdit::textChanged, this, [this] { updateSetupButton(); });
    connect(confirm_, &QLineEdit::textChanged, this, [this] { updateSetupButton(); });
    // Return submits the unlock form only. During setup it does nothing here, and the confirmation
    // field has no handler for it, so a vault is created through the button.
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (!inputs_.needsSetup) submitUnlock();
    });
    connect(createButton_, &QPushButton::clicked, this, [this] { submitSetup(); });
    connect(unlockButton_, &QPushButton::clicked, this, [this] { submitUnlock(); });
    // The owner may leave any action empty. Calling an empty std::function throws, hence the test
    // before each call.
    connect(biometricButton_, &QPushButton::clicked, this, [this] {
        if (!isBusy() && actions_.onBiometric) actions_.onBiometric();
    });
    connect(forgotButton_, &QPushButton::clicked, this, [this] { openResetConfirmation(); });
}

void UnlockView::setInputs(UnlockViewInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// The style sheets alone are not enough: the lock badge and the biometric icon are pixmaps with
// the theme's colours painted in, so refreshTexts has to draw them again.
void UnlockView::setTheme(const Theme& theme) {
    theme_ = theme;
    applyTheme();
    refreshTexts();
}

// Migration takes precedence over setup, and setup over the plain greeting. subtitleText tests in
// the same order, so change both together or the two lines will describe different states.
QString UnlockView::titleText() const {
    if (inputs_.isMigrating) return localized(QStringLiteral("Migrating..."));
    if (inputs_.needsSetup) return localized(QStringLiteral("Setup Secure Vault"));
    return localized(QStringLiteral("Welcome Back"));
}

QString UnlockView::subtitleText() const {
    if (inputs_.isMigrating)
        return localizedCount(QStringLiteral("Encrypting %n clips..."), inputs_.migrationCount);
    if (inputs_.needsSetup) return localized(QStringLiteral("Create a password to encrypt your clipboard history."));
    return localized(QStringLiteral("Enter your password to access your clipboard history."));
}

// Unlike the headings, the symbol ignores the migration: a migrating view that needs no setup
// keeps the closed lock.
QString UnlockView::lockSymbolName() const {
    return inputs_.needsSetup ? QStringLiteral("lock.open.trianglebadge.exclamationmark") : QStringLiteral("lock.fill");
}

bool UnlockView::showResetConfirmation() const { return resetConfirmation_ && resetConfirmation_->isVisible(); }

// Clearing the fields also fires textChanged, which brings the create button up to date. The box
// deletes itself on close, and the extra deleteLater does no harm because Qt deletes an object
// once however often it is asked.
void UnlockView::resetState() {
    password_->clear();
    confirm_->clear();
    if (resetConfirmation_) {
        resetConfirmation_->reject();
        resetConfirmation_->deleteLater();
    }
}

void UnlockView::applyTheme() {
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, theme_.background);
    setPalette(page);
    const QColor panel = theme_.panel;
    // The rule names the card's object because QLabel derives from QFrame: a plain QFrame selector
    // would also give the labels inside the card its background and round corners.
    setStyleSheetIfChanged(card_, QStringLiteral("QFrame#%1 { background: %2; border-radius: 24px; }")
                                      .arg(QStringLiteral("UnlockCard"), cssColor(panel)));
    static_cast<QGraphicsDropShadowEffect*>(card_->graphicsEffect())->setColor(withAlpha(theme_.shadow, 0.2));
    setStyleSheetIfChanged(title_, QStringLiteral("color: %1;").arg(cssColor(theme_.textPrimary)));
    setStyleSheetIfChanged(subtitle_, QStringLiteral("color: %1;").arg(cssColor(theme_.textSecondary)));
    // Enabled buttons use the full accent colours. Disabled ones keep the same hues, with the
    // background at 0.35 and the text at 0.8 opacity.
    const QString prominent =
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 6px 18px; }"
            "QPushButton:disabled { background: %3; color: %4; }")
            .arg(cssColor(theme_.accent), cssColor(theme_.accentText), cssColor(theme_.accent, 0.35),
                 cssColor(theme_.accentText, 0.8));
    setStyleSheetIfChanged(createButton_, prominent);
    setStyleSheetIfChanged(unlockButton_, prominent);
    setStyleSheetIfChanged(
        biometricButton_,
        QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px; "
                       "padding: 6px 12px; }")
            .arg(cssColor(theme_.border)));
    setStyleSheetIfChanged(forgotButton_,
                           QStringLiteral("QPushButton { background: transparent; border: none; color: %1; }")
                               .arg(cssColor(theme_.textSecondary)));
    // The tint keeps the destructive colour; the text takes a shade of it that reads on the tint.
    const QColor errorInk = readableInk(theme_.destructive, blended(theme_.destructive, 0.1, theme_.panel));
    setStyleSheetIfChanged(errorBox_,
                           QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 8px; }")
                               .arg(cssColor(errorInk), cssColor(theme_.destructive, 0.1)));
    const QString fieldStyle = passwordFieldStyleSheet(theme_.background, theme_);
    setStyleSheetIfChanged(password_, fieldStyle);
    setStyleSheetIfChanged(confirm_, fieldStyle);
}

// Applies inputs_ to the widgets without touching the text typed in the fields, so new inputs such
// as an error message do not cost the user the password. It ends in refreshTexts because the
// headings and placeholders depend on the same inputs.
void UnlockView::refresh() {
    const bool setup = inputs_.needsSetup;
    confirm_->setVisible(setup);
    createButton_->setVisible(setup);
    unlockRow_->setVisible(!setup);
    forgotButton_->setVisible(!setup);
    // The button sits inside unlockRow_, but it needs its own flag because the row is also shown
    // when no biometric unlock is offered.
    biometricButton_->setVisible(!setup && inputs_.biometricButton == BiometricButton::shown);
    // A setup form never offers the erase, so its confirmation cannot stay open.
    if (setup && resetConfirmation_) resetConfirmation_->reject();

    // Busy disables the buttons but leaves the fields editable. The create button is left to
    // updateSetupButton, since its state also depends on the two passwords.
    const bool busy = isBusy();
    unlockButton_->setEnabled(!busy);
    biometricButton_->setEnabled(!busy);
    forgotButton_->setEnabled(!busy);
    progress_->setVisible(busy);
    updateSetupButton();

    // Whether a message exists decides the box, not its length: an empty string still shows it,
    // while nullopt hides it and clears the old text.
    errorBox_->setVisible(inputs_.errorMessage.has_value());
    errorBox_->setText(inputs_.errorMessage.value_or(QString()));
    refreshTexts();
}

// Looks up the texts again and redraws the pixmaps for the current theme and device pixel ratio.
// It runs on a language change, a theme change and every refresh, so it must stay free of side
// effects on the fields' contents.
void UnlockView::refreshTexts() {
    symbol_->setPixmap(lockBadge(lockSymbolName(), theme_.accent, devicePixelRatioF()));
    title_->setText(titleText());
    subtitle_->setText(subtitleText());
    password_->setPlaceholderText(inputs_.needsSetup ? localized(QStringLiteral("Password"))
                                                     : localized(QStringLiteral("Enter Password")));
    confirm_->setPlaceholderText(localized(QStringLiteral("Confirm password")));
    // Qt reads an ampersand in button text as the mark of a keyboard shortcut, so this label,
    // which contains a real one, goes through literalMnemonics first.
    createButton_->setText(literalMnemonics(localized(QStringLiteral("Create Vault & Encrypt"))));
    unlockButton_->setText(localized(QStringLiteral("Unlock")));
    biometricButton_->setIcon(
        QIcon(symbolPixmap(QStringLiteral("touchid"), theme_.textPrimary, 20, devicePixelRatioF())));
    biometricButton_->setIconSize(QSize(20, 20));
    forgotButton_->setText(localized(QStringLiteral("Forgot Password?")));
}

void UnlockView::updateSetupButton() {
    createButton_->setEnabled(passwordsMatch(password_->text(), confirm_->text()) && !isBusy());
}

// Tests the form, the busy state and the match again instead of relying on the button being
// disabled.
void UnlockView::submitSetup() {
    if (!inputs_.needsSetup || isBusy()) return;
    const QString password = password_->text();
    if (!passwordsMatch(password, confirm_->text())) return;
    if (actions_.onSetup) actions_.onSetup(password);
}

// Return in the password field arrives here without passing through the unlock button, so its
// disabled state cannot stop a second attempt while one runs; the isBusy test does. An empty
// password is dropped without calling the owner.
void UnlockView::submitUnlock() {
    if (inputs_.needsSetup || isBusy()) return;
    // A copy of its own: the owner may hide the view from inside onUnlock, which empties the
    // fields through resetState, and the argument must survive that.
    const QString password = password_->text();
    if (password.isEmpty()) return;
    if (actions_.onUnlock) actions_.onUnlock(password);
}

void UnlockView::openResetConfirmation() {
    // The pointer stays set until the box is really deleted, so a second press cannot stack
    // another confirmation on the first.
    if (isBusy() || resetConfirmation_) return;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(localized(QStringLiteral("Reset Everything?")));
    box->setText(localized(QStringLiteral("Reset Everything?")));
    box->setInformativeText(
        localized(QStringLiteral("This will delete all your clipboard history and settings. This cannot be undone.")));
    // As the one button with the reject role, Cancel is also what Escape triggers, so dismissing
    // the box that way erases nothing.
    box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* erase = box->addButton(localized(QStringLiteral("Erase All Data")), QMessageBox::DestructiveRole);
    connect(box, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton* clicked) {
        if (clicked != erase) return;
        // After the alert has closed: the erase makes the owner replace its
        // views (a language reset rebuilds the window), which must not delete
        // the alert inside its own click.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The queued call is bound to the view: if the view is destroyed before the event
                // loop gets here, Qt discards it and onReset does not run.
                if (actions_.onReset) actions_.onReset();
            },
            Qt::QueuedConnection);
    });
    // Stored before the box opens, because open() returns at once and the box lives on while the
    // event loop runs.
    resetConfirmation_ = box;
    box->open();
}

void UnlockView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, such as a minimized window being restored.
    // Focus then stays where the user left it.
    if (!event->spontaneous()) password_->setFocus(Qt::OtherFocusReason);
}

void UnlockView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The owner replaced the view (not a minimized window): the next showing starts afresh.
    if (!event->spontaneous()) resetState();
}

}  // namespace kavra
