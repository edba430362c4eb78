#pragma once

#include "Services/Hotkeys/SidebarModelPorts.h"

namespace kavra {

class AppModel;

// The sidebar manager's view of `model`: each piece a small adapter over the
// model, its sidebar results controller and the shared preview presenter.
// They hold the model by reference; the manager stops using them once it is
// gone (the bundle's owner). Main thread.
SidebarModelPorts makeSidebarModelPorts(AppModel& model);

}  // namespace kavra
