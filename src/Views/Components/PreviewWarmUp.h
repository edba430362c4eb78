#pragma once

#include <functional>

namespace kavra {

struct Theme;

// Pays the preview's one-time costs while the application is idle, so that
// the first preview opened builds and draws as quickly as later ones: the
// font engines and glyphs it draws with, its symbols in the theme's colours,
// and a header, an activity list and a text preview built and drawn once off
// screen, then dropped. Each step runs in a turn of its own, so no turn holds
// the GUI thread long; `done` runs after the last. Nothing is read from the
// store or the disk. Main thread.
void warmUpPreview(const Theme& theme, std::function<void()> done = {});

}  // namespace kavra
