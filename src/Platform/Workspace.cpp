// The workspace interface (its signal is generated here).
#include "Platform/Workspace.h"
