#pragma once

namespace kavra {

class AppModel;

// The migration window as the application model sees it. The window itself
// is a widget (Application/MigrationPasswordPromptCoordinator), which installs
// itself here. Main thread.
class MigrationPasswordPromptCoordinating {
public:
    virtual ~MigrationPasswordPromptCoordinating() = default;
    // Shows the migration window for the model (or brings it to the front)
    // and marks the model's password prompt as presented.
    virtual void present(AppModel& model) = 0;
    // Withdraws the window and clears the model's presented mark.
    virtual void dismiss() = 0;

    // The installed coordinator, else null.
    static MigrationPasswordPromptCoordinating* installed();
    // Makes `coordinator` the installed one (null: none) and returns the one
    // it replaces. The caller keeps ownership.
    static MigrationPasswordPromptCoordinating* install(MigrationPasswordPromptCoordinating* coordinator);
};

// A model without windows (the core's tests, benchmarks): presenting only
// marks the prompt presented, dismissing clears the mark of the model last
// presented to, while it exists. Main thread.
class WindowlessMigrationPrompt final : public MigrationPasswordPromptCoordinating {
public:
    ~WindowlessMigrationPrompt() override;
    void present(AppModel& model) override;
    void dismiss() override;

private:
    class Target;
    Target* target_ = nullptr;
};

}  // namespace kavra
