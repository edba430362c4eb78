#pragma once

namespace kavra {

// Which text a sidebar paste writes.
enum class SidebarPasteFormat { original, plainText };

}  // namespace kavra
