#pragma once

#include "ViewModels/Theme.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace kavra {

class LanguageManager;

// Whether an unlock or vault creation runs in the background.
enum class UnlockActivity { idle, inProgress };

// Whether the unlock form offers the biometric button (only after an idle lock).
enum class BiometricButton { hidden, shown };

// What the owner shows; handed in again on every change.
struct UnlockViewInputs {
    // No vault yet: the setup form; else the unlock form.
    bool needsSetup = false;
    // A storage-mode migration waits or runs: the migration heading.
    bool isMigrating = false;
    // Clips the migration moves, shown in the migration subtitle.
    qint64 migrationCount = 0;
    // Shown verbatim under the form; none hides the box.
    std::optional<QString> errorMessage = std::nullopt;
    // In progress: buttons disabled, a progress indicator, Return ignored.
    UnlockActivity activity = UnlockActivity::idle;
    BiometricButton biometricButton = BiometricButton::hidden;
};

// Where the view's actions go. Each is called on the main thread at most once
// per press or Return, with the password exactly as typed; onReset just after
// the erase confirmation has closed. The owner may hide
// the view from inside an action but must not delete it there (deleteLater is
// fine).
struct UnlockViewActions {
    std::function<void(const QString& password)> onSetup;
    std::function<void(const QString& password)> onUnlock;
    std::function<void()> onBiometric;
    std::function<void()> onReset;
};

// The locked main window's screen: the vault setup form (password and
// confirmation) or the unlock form (password, biometric button, "Forgot
// Password?"), under a heading that also tells of a waiting migration, above
// the owner's error text. A plain view: it keeps only the fields' text, the
// erase confirmation and the focus, calls no service and learns the outcome of
// an action only through new inputs. Object name "UnlockView". Main thread.
class UnlockView : public QWidget {
    Q_OBJECT

public:
    // The fields start empty and the confirmation closed. Texts are looked up
    // again whenever `languages` changes the display language.
    UnlockView(UnlockViewInputs inputs, UnlockViewActions actions, Theme theme, LanguageManager& languages,
               QWidget* parent = nullptr);
    UnlockView(UnlockViewInputs inputs, UnlockViewActions actions, Theme theme, QWidget* parent = nullptr);

    const UnlockViewInputs& inputs() const { return inputs_; }
    // Chooses the form and redraws the heading, the box and the busy state;
    // the fields keep their text.
    void setInputs(UnlockViewInputs inputs);
    void setTheme(const Theme& theme);

    // The heading as drawn now (already localized) and the lock symbol's name.
    QString titleText() const;
    QString subtitleText() const;
    QString lockSymbolName() const;

    // True while the erase confirmation is open.
    bool showResetConfirmation() const;

    // Empties both fields and closes the confirmation: the state of a view
    // shown anew. Also done when an owner's page switch hides the view.
    void resetState();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildWidgets();
    void applyTheme();
    void refresh();
    void refreshTexts();
    void updateSetupButton();
    bool isBusy() const { return inputs_.activity == UnlockActivity::inProgress; }
    void submitSetup();
    void submitUnlock();
    void openResetConfirmation();

    UnlockViewInputs inputs_;
    UnlockViewActions actions_;
    Theme theme_;

    QFrame* card_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QWidget* unlockRow_ = nullptr;
    QPushButton* unlockButton_ = nullptr;
    QPushButton* biometricButton_ = nullptr;
    QPushButton* forgotButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* errorBox_ = nullptr;
    QPointer<QMessageBox> resetConfirmation_;
};

}  // namespace kavra
