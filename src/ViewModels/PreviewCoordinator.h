#pragma once

// The floating preview's coordinator is a widget-side class; the model and
// the sidebar manager reach it through PreviewPresenting::shared().
#include "Application/PreviewCoordinator.h"
