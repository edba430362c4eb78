/*
 * Switches one area between two faces, a password form and a progress card, both built up front
 * and then only shown or hidden. Signals from the model's storage state and vault lock lead to
 * refresh(), which picks the face and fills it from the model's current values; edits and error
 * messages refresh the form alone. Submitting hands the typed password to the vault lock, whose
 * progress comes back through the same signals. Colours take a separate path: updateTheme()
 * applies the theme, and the theme change event restyles the form.
 */
#include "Views/MigrationPasswordPrompt.h"

#include "Models/LanguageManager.h"
#include "Platform/SystemAppearance.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/VaultLock.h"
#include "ViewModels/AppMessages.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/PasswordFields.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextStyle.h"
#include "Views/MigrationProgressCard.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kavra {

namespace {

// The outer layout's margins of 24 on each side come off this, so the form and the card are at
// most 420 - 48 = 372 wide.
constexpr int kContentMaxWidth = 420;
constexpr int kFieldsMaxWidth = 320;

}  // namespace

MigrationPasswordPrompt::MigrationPasswordPrompt(AppModel& model, MigrationPasswordPromptOptions options,
                                                 QWidget* parent)
    : QWidget(parent), model_(&model), options_(std::move(options)) {
    setObjectName(QStringLiteral("MigrationPasswordPrompt"));
    setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(24);
    buildForm();
    // The card starts with empty inputs; refresh() at the end of the constructor gives it the
    // model's values if it is the face shown.
    card_ = new MigrationProgressCard(
        {}, [this] { closeCard(); }, this);
    card_->setMaximumWidth(kContentMaxWidth - 48);
    outer->addStretch(1);
    outer->addWidget(form_, 0, Qt::AlignHCenter);
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // The braced list needs every entry to have the same member pointer type, so a signal with
    // another signature needs its own connect call.
    for (auto signal : {&StorageState::isMigratingChanged, &StorageState::migrationFinishedChanged,
                        &StorageState::migrationTitleChanged, &StorageState::migrationDetailChanged,
                        &StorageState::migrationProgressChanged, &StorageState::migrationTotalChanged,
                        &StorageState::migrationLogsChanged})
        connect(&model.storageState(), signal, this, &MigrationPasswordPrompt::refresh);
    // The first of these can swap the faces, the second turns the form's busy state on and off;
    // refresh() handles both.
    for (auto signal : {&VaultLock::needsSetupChanged, &VaultLock::isUnlockInProgressChanged})
        connect(&model.vaultLock(), signal, this, &MigrationPasswordPrompt::refresh);
    // The newest model message replaces the form's own one. When the model clears its message,
    // localError_ becomes empty too, so an old "Passwords must match." goes with it.
    connect(&model.messages(), &AppMessages::errorMessageChanged, this, [this] {
        if (!model_) return;
        localError_ = model_->messages().errorMessage();
        refreshForm();
    });
    connect(&model.preferences(), &AppPreferences::themeModeChanged, this, &MigrationPasswordPrompt::updateTheme);
    if (options_.appearance)
        connect(options_.appearance.get(), &SystemAppearance::colorSchemeChanged, this,
                &MigrationPasswordPrompt::updateTheme);
    updateTheme();
    refresh();
}

// The fields still exist here, because child widgets are deleted later, by the QWidget destructor.
// Clearing a filled field still runs refreshForm(), which returns early if the model is already
// gone.
MigrationPasswordPrompt::~MigrationPasswordPrompt() { clearPasswords(); }

void MigrationPasswordPrompt::buildForm() {
    form_ = new QWidget(this);
    form_->setObjectName(QStringLiteral("MigrationPasswordForm"));
    form_->setMaximumWidth(kContentMaxWidth - 48);

    heading_ = new QLabel(form_);
    heading_->setObjectName(QStringLiteral("MigrationPasswordHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setFont(textFont(TextStyle::title2, QFont::Bold));
    heading_->setAlignment(Qt::AlignCenter);
    subtitle_ = new QLabel(form_);
    subtitle_->setObjectName(QStringLiteral("MigrationPasswordSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(textFont(TextStyle::callout));
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(heading_);
    heading->addWidget(subtitle_);

    password_ = makeSecureField(kFieldsMaxWidth, form_);
    password_->setObjectName(QStringLiteral("MigrationPasswordField"));
    confirm_ = makeSecureField(kFieldsMaxWidth, form_);
    confirm_->setObjectName(QStringLiteral("MigrationConfirmField"));
    auto* fields = new QVBoxLayout;
    fields->setSpacing(12);
    fields->addWidget(password_, 0, Qt::AlignHCenter);
    fields->addWidget(confirm_, 0, Qt::AlignHCenter);

    errorBox_ = new QLabel(form_);
    errorBox_->setObjectName(QStringLiteral("MigrationPasswordError"));
    // The model's text (paths, error descriptions), never markup.
    errorBox_->setTextFormat(Qt::PlainText);
    errorBox_->setFont(systemFont(11));
    errorBox_->setWordWrap(true);
    errorBox_->setAlignment(Qt::AlignCenter);

    cancelButton_ = new QPushButton(form_);
    cancelButton_->setObjectName(QStringLiteral("CancelEncryptionButton"));
    cancelButton_->setAccessibleName(QStringLiteral("CancelEncryptionButton"));
    createButton_ = new QPushButton(form_);
    createButton_->setObjectName(QStringLiteral("CreateEncryptButton"));
    createButton_->setAccessibleName(QStringLiteral("CreateEncryptButton"));
    // Return belongs to the two fields, connected below. In a dialog an auto-default button would
    // answer the same key press as well.
    createButton_->setDefault(false);
    createButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);
    busy_ = new BusyIndicator(16, form_);
    busy_->setObjectName(QStringLiteral("MigrationPasswordBusy"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(busy_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(createButton_);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addLayout(heading);
    column->addLayout(fields);
    column->addWidget(errorBox_);
    column->addLayout(buttons);

    // Each edit rechecks whether the passwords can be submitted and so switches the create button.
    // It leaves localError_ alone: a message stays until the next valid attempt or the model's
    // next message change.
    connect(password_, &QLineEdit::textChanged, this, &MigrationPasswordPrompt::refreshForm);
    connect(confirm_, &QLineEdit::textChanged, this, &MigrationPasswordPrompt::refreshForm);
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (!isBusy()) confirm_->setFocus(Qt::TabFocusReason);
    });
    // Return calls attemptSetup() even while the create button is disabled, which is how a user
    // with differing passwords gets to see the mismatch message.
    connect(confirm_, &QLineEdit::returnPressed, this, &MigrationPasswordPrompt::attemptSetup);
    connect(createButton_, &QPushButton::clicked, this, &MigrationPasswordPrompt::attemptSetup);
    connect(cancelButton_, &QPushButton::clicked, this, &MigrationPasswordPrompt::cancelMigration);
}

// Without a model the answer is the card, whose refresh then does nothing and leaves the last
// values in place.
MigrationPasswordPrompt::Face MigrationPasswordPrompt::face() const {
    return model_ && model_->vaultLock().needsSetup() ? Face::form : Face::card;
}

// A total of 0 means no count to name, as does a missing model; both give the general wording
// instead of "0 clips".
QString MigrationPasswordPrompt::migrationSummary() const {
    const qint64 total = model_ ? model_->storageState().migrationTotal() : 0;
    if (total != 0) return localizedCount(QStringLiteral("%n clips"), total);
    return localized(QStringLiteral("your clipboard history"));
}

bool MigrationPasswordPrompt::canSubmit() const { return passwordsMatch(password_->text(), confirm_->text()); }

// An attempt that resets localError_ does not blank the box by itself: the model's message, if
// there still is one, shows through.
std::optional<QString> MigrationPasswordPrompt::errorMessage() const {
    if (localError_) return localError_;
    return model_ ? model_->messages().errorMessage() : std::nullopt;
}

bool MigrationPasswordPrompt::isBusy() const { return model_ && model_->vaultLock().isUnlockInProgress(); }

void MigrationPasswordPrompt::attemptSetup() {
    // Return and direct calls do not pass through the button's enabled state, so the conditions
    // are checked again here. The busy check keeps a second Return from starting another vault
    // while the first is being made.
    if (!model_ || face() != Face::form || isBusy()) return;
    if (!canSubmit()) {
        localError_ = localized(QStringLiteral("Passwords must match."));
        refreshForm();
        return;
    }
    // Drops the mismatch message of an earlier attempt before the new one starts, so that it does
    // not stand beside the busy indicator.
    localError_.reset();
    refreshForm();
    // The key is derived off the GUI thread; isUnlockInProgress keeps the
    // form busy until the model has the vault or its failure.
    model_->vaultLock().initializeVault(password_->text());
}

// Clearing emits textChanged when there was text, so the create button is brought up to date
// without a further call.
void MigrationPasswordPrompt::clearPasswords() {
    if (password_) password_->clear();
    if (confirm_) confirm_->clear();
}

// Ignored while the vault is being created, in step with the disabled button. The model is told
// before dismiss runs, and dismiss may be unset.
void MigrationPasswordPrompt::cancelMigration() {
    if (!model_ || isBusy()) return;
    model_->cancelEncryptionMigration();
    if (options_.dismiss) options_.dismiss();
}

// Needs no busy check: the card calls this only once its inputs say the migration has finished.
void MigrationPasswordPrompt::closeCard() {
    if (!model_) return;
    model_->dismissMigrationOverlay();
    if (options_.dismiss) options_.dismiss();
}

// Exactly one face is visible after this. Only that one is refreshed; the hidden one may hold old
// values, which the refresh at the next switch replaces before the user sees them.
void MigrationPasswordPrompt::refresh() {
    const bool showForm = face() == Face::form;
    form_->setVisible(showForm);
    card_->setVisible(!showForm);
    if (showForm)
        refreshForm();
    else
        refreshCard();
}

void MigrationPasswordPrompt::refreshForm() {
    if (!model_) return;
    heading_->setText(localized(QStringLiteral("Set an Encryption Password")));
    subtitle_->setText(localized(QStringLiteral("Create a password to encrypt %@."), {migrationSummary()}));
    password_->setPlaceholderText(localized(QStringLiteral("Password")));
    confirm_->setPlaceholderText(localized(QStringLiteral("Confirm password")));
    // With a total of 12 the button offers to cancel the migration; with 0 there is nothing
    // counted to cancel, so it offers to go back.
    cancelButton_->setText(model_->storageState().migrationTotal() > 0 ? localized(QStringLiteral("Cancel Migration"))
                                                                       : localized(QStringLiteral("Go Back")));
    // Qt reads a single "&" in a button's text as the mark of a shortcut key and would not show
    // it, so the text goes through literalMnemonics first.
    createButton_->setText(literalMnemonics(localized(QStringLiteral("Create & Encrypt"))));
    const bool busy = isBusy();
    createButton_->setEnabled(canSubmit() && !busy);
    cancelButton_->setEnabled(!busy);
    busy_->setVisible(busy);
    const std::optional<QString> message = errorMessage();
    // Hidden when there is no message, as the box has its own background and padding and would
    // otherwise show as an empty coloured strip.
    errorBox_->setVisible(message.has_value());
    errorBox_->setText(message.value_or(QString()));
}

void MigrationPasswordPrompt::refreshCard() {
    if (!model_) return;
    // Hands over the whole state at each signal. That stays cheap for the log, since the card
    // compares the lines with those it already shows.
    card_->setInputs({.title = model_->storageState().migrationTitle(),
                      .detail = model_->storageState().migrationDetail(),
                      .progress = model_->storageState().migrationProgress(),
                      .total = model_->storageState().migrationTotal(),
                      .finished = model_->storageState().migrationFinished(),
                      .logs = model_->storageState().migrationLogs()});
}

void MigrationPasswordPrompt::updateTheme() {
    if (!model_) return;
    // Without an appearance object there is no scheme to follow, and the light one is used.
    const ColorScheme scheme = options_.appearance ? options_.appearance->colorScheme() : ColorScheme::light;
    applyTheme(this, model_->preferences().activeTheme(scheme));
}

bool MigrationPasswordPrompt::event(QEvent* event) {
    // The only place that restyles the form, so its colours depend on this event arriving after a
    // theme is applied. The card handles the event itself.
    if (event->type() == ThemeChangeEvent::eventType()) {
        restyleForm();
        update();
    }
    return QWidget::event(event);
}

void MigrationPasswordPrompt::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeOf(this).background);
}

void MigrationPasswordPrompt::restyleForm() {
    const Theme& theme = themeOf(this);
    heading_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    errorBox_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 10px; }")
                                 .arg(cssColor(readableInk(theme.destructive, theme.destructiveSubtle)),
                                      cssColor(theme.destructiveSubtle)));
    const QString field = passwordFieldStyleSheet(theme.surface, theme);
    password_->setStyleSheet(field);
    confirm_->setStyleSheet(field);
    cancelButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                       "padding: 5px 14px; } QPushButton:disabled { color: %4; }")
            .arg(cssColor(theme.surface), cssColor(theme.textPrimary), cssColor(theme.border),
                 cssColor(theme.textTertiary)));
    createButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; padding: 6px 14px; }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(cssColor(theme.accent), cssColor(theme.accentText), cssColor(theme.accent, 0.35),
                 cssColor(theme.accentText, 0.8)));
}

void MigrationPasswordPrompt::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimized, and must
    // not move the focus. Later shows are left alone too, so the user's place is kept. The flag is
    // spent on the first ordinary show even if the card is the face then.
    if (focusedOnce_ || event->spontaneous()) return;
    focusedOnce_ = true;
    if (face() == Face::form) password_->setFocus(Qt::OtherFocusReason);
}

}  // namespace kavra
