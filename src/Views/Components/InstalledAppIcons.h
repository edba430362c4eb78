#pragma once

#include <memory>

namespace kavra {

class AppIconProviding;

// Hands the desktop's application icons to the process-wide objects that
// show them: the rows' icons (ClipRowIcons::shared()), the rows' installed
// look-ups (InstalledAppLookup::shared()) and the preview's header. The
// entry calls it once, before the first window. Main thread.
void installAppIconProvider(std::shared_ptr<const AppIconProviding> icons);

}  // namespace kavra
