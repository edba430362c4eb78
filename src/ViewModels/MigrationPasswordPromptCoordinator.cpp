/*
 * Marks a model's password prompt as presented through one shared coordinator, created on the
 * first call to shared.
 */
#include "ViewModels/MigrationPasswordPromptCoordinator.h"

#include "ViewModels/AppModel.h"

namespace kavra {

MigrationPasswordPromptCoordinator& MigrationPasswordPromptCoordinator::shared() {
    static MigrationPasswordPromptCoordinator coordinator;
    return coordinator;
}

void MigrationPasswordPromptCoordinator::present(AppModel& model) { model.setPasswordPromptPresented(true); }

}  // namespace kavra
