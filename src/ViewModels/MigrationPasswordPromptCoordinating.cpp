/*
 * Holds the one process-wide coordinator pointer and a windowless implementation that only sets or
 * clears the mark on a model. install and installed share that pointer without owning it, so a
 * coordinator must be replaced before it is destroyed.
 */
#include "ViewModels/MigrationPasswordPromptCoordinating.h"

#include "ViewModels/AppModel.h"

#include <QPointer>

namespace kavra {
namespace {

MigrationPasswordPromptCoordinating*& installedCoordinator() {
    static MigrationPasswordPromptCoordinating* coordinator = nullptr;
    return coordinator;
}

}  // namespace

MigrationPasswordPromptCoordinating* MigrationPasswordPromptCoordinating::installed() { return installedCoordinator(); }

MigrationPasswordPromptCoordinating* MigrationPasswordPromptCoordinating::install(
    MigrationPasswordPromptCoordinating* coordinator) {
    MigrationPasswordPromptCoordinating* previous = installedCoordinator();
    installedCoordinator() = coordinator;
    return previous;
}

class WindowlessMigrationPrompt::Target {
public:
    QPointer<AppModel> model;
};

WindowlessMigrationPrompt::~WindowlessMigrationPrompt() { delete target_; }

void WindowlessMigrationPrompt::present(AppModel& model) {
    if (!target_) target_ = new Target;
    target_->model = &model;
    model.setPasswordPromptPresented(true);
}

void WindowlessMigrationPrompt::dismiss() {
    // A second dismiss, or one after the model was destroyed, ends here because the QPointer is
    // then null.
    if (!target_ || !target_->model) return;
    target_->model->setPasswordPromptPresented(false);
    target_->model = nullptr;
}

}  // namespace kavra
