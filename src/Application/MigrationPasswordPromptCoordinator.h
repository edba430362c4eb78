#pragma once

#include "Platform/NotificationCenter.h"
#include "ViewModels/MigrationPasswordPromptCoordinating.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace kavra {

class AppModel;
class MigrationPasswordPrompt;
class SystemAppearance;

struct MigrationPromptEnvironment {
    // The colour scheme the window follows. None: the main window's, else
    // the desktop's (SystemAppearance::desktop()).
    std::shared_ptr<SystemAppearance> appearance = nullptr;
};

// The owner of the migration window: a floating 420 by 360 window, title and
// close button only, centred on the main window's screen and dragged by its
// background, which asks for the new vault's password and then follows the
// migration to its end. At most one exists; withdrawing it deletes it and the
// next presenting builds a new one. Every close (close button, the window
// manager, Escape) goes through windowShouldClose. A language change retitles
// the window and rebuilds its content (queued; the old content goes later,
// with the typed passwords). Holds the model weakly. Main thread.
class MigrationPasswordPromptCoordinator final : public QObject, public MigrationPasswordPromptCoordinating {
    Q_OBJECT

public:
    // The application's one coordinator; made on first use, it installs itself
    // as the coordinator the model's live services reach.
    static MigrationPasswordPromptCoordinator& shared();
    // Tests make their own; it is not installed.
    explicit MigrationPasswordPromptCoordinator(MigrationPromptEnvironment environment = {}, QObject* parent = nullptr);
    ~MigrationPasswordPromptCoordinator() override;

    // Shows the window for `model`, or raises and activates the visible one;
    // either way the model's isPasswordPromptPresented becomes true.
    void present(AppModel& model) override;
    // Withdraws the window, clearing the model's isPasswordPromptPresented.
    void dismiss() override;

    // Whether a close may go ahead, with its effect on the model:
    //   the model is gone                  -> true, nothing else;
    //   needsSetup                         -> cancels the switch, withdraws, true;
    //   migrating and not yet finished     -> false, nothing changes;
    //   otherwise (finished, failed, none) -> dismisses the overlay, withdraws, true.
    bool windowShouldClose();

    // The window while one exists, else null.
    QWidget* window() const { return window_.data(); }
    // The content the window shows now, else null.
    MigrationPasswordPrompt* prompt() const;
    AppModel* appModel() const;

private:
    QWidget* buildWindow(AppModel& model);
    void cleanup();
    void retitle();
    std::shared_ptr<SystemAppearance> appearance() const;

    MigrationPromptEnvironment environment_;
    QPointer<AppModel> appModel_;
    QPointer<QWidget> window_;
    NotificationCenter::Token languageObserver_{};
};

}  // namespace kavra
