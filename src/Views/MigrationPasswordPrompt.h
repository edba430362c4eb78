#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kavra {

class AppModel;
class BusyIndicator;
class MigrationProgressCard;
class SystemAppearance;

struct MigrationPasswordPromptOptions {
    // The colour scheme the theme follows (the main window's).
    std::shared_ptr<SystemAppearance> appearance = nullptr;
    // Withdraws the window; called after "Cancel Migration"/"Go Back" and
    // "Done" have told the model. It may delete the prompt later, never at once.
    std::function<void()> dismiss = nullptr;
};

// The migration window's content. While the new vault has no password
// (`needsSetup`) it is the form that asks for one and creates the vault; in
// every other state it is the progress card of the migration, which after a
// failure shows the failure and an enabled "Done" (a form there would offer to
// cancel or re-key a history the failure has just reopened). Everything comes
// from the model's published migration state; the typed passwords live only
// in the two masked fields and are emptied when the prompt is hidden for good
// or deleted. Model texts are shown as plain text. Object name
// "MigrationPasswordPrompt". The model outlives it. Main thread.
class MigrationPasswordPrompt final : public QWidget {
    Q_OBJECT

public:
    enum class Face { form, card };

    MigrationPasswordPrompt(AppModel& model, MigrationPasswordPromptOptions options, QWidget* parent = nullptr);
    ~MigrationPasswordPrompt() override;

    Face face() const;
    // "%@ clips" with the total in plain digits, else "your clipboard history".
    QString migrationSummary() const;
    // A password was typed and the confirmation equals it code unit for code unit.
    bool canSubmit() const;
    // The form's own message, else the model's.
    std::optional<QString> errorMessage() const;
    // The key is being derived: both buttons off, Return ignored, an indicator turns.
    bool isBusy() const;

    // Submits the form: "Passwords must match." when it cannot be submitted,
    // else one initializeVault call with the password as typed. Does nothing
    // while busy or when the form is not shown.
    void attemptSetup();
    // Empties both fields.
    void clearPasswords();

    MigrationProgressCard* card() const { return card_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* confirmField() const { return confirm_; }
    QPushButton* createButton() const { return createButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* errorBox() const { return errorBox_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildForm();
    void refresh();
    void refreshForm();
    void refreshCard();
    void updateTheme();
    void restyleForm();
    void cancelMigration();
    void closeCard();

    QPointer<AppModel> model_;
    MigrationPasswordPromptOptions options_;
    std::optional<QString> localError_;
    bool focusedOnce_ = false;

    QWidget* form_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLabel* errorBox_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    MigrationProgressCard* card_ = nullptr;
};

}  // namespace kavra
