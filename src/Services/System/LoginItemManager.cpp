#include "Services/System/LoginItemManager.h"

#include <stdexcept>

namespace kavra {

void LoginItemManager::setEnabled(bool) { throw std::runtime_error("Login items are not available on this system."); }

}  // namespace kavra
