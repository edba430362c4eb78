#include "Platform/SystemAppearance.h"

// The interface's meta-object is built with this file; the default backend
// lives in Platform/Linux/Portals/PortalSystemAppearance.cpp.
