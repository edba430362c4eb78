#pragma once

namespace kavra {

class AppModel;

// The migration window as the application model sees it. Main thread.
class MigrationPasswordPromptCoordinating {
public:
    virtual ~MigrationPasswordPromptCoordinating() = default;
    // Shows the migration window for the model (or brings it to the front)
    // and marks the model's password prompt as presented.
    virtual void present(AppModel& model) = 0;
};

// The process-wide owner of the migration window. The window comes with the
// migration work; until then presenting only marks the prompt as presented.
class MigrationPasswordPromptCoordinator final : public MigrationPasswordPromptCoordinating {
public:
    static MigrationPasswordPromptCoordinator& shared();
    void present(AppModel& model) override;
};

}  // namespace kavra
