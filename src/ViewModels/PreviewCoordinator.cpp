#include "ViewModels/PreviewCoordinator.h"

namespace kavra {

PreviewCoordinator& PreviewCoordinator::shared() {
    static PreviewCoordinator coordinator;
    return coordinator;
}

void PreviewCoordinator::dismiss() { ++dismissCount_; }

}  // namespace kavra
