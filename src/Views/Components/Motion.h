#pragma once

#include "Views/Components/Animation.h"

// The app's motion in one place: every view takes its durations and curves
// from here by name, so that the same kind of change moves the same way
// everywhere and a change of feel is one edit.
namespace kavra::motion {

// --- Sidebar: the panel's fades and its list ---

// A window's show and hide fade over `seconds` (the sidebar's 0.18 s in and
// 0.14 s out are the sidebar manager's own constants).
inline AnimationCurve windowFade(double seconds) { return AnimationCurve::easeInOut(seconds); }
// The sidebar's list scrolling its chosen row to the middle: the default change.
inline AnimationCurve sidebarScrollToSelection() { return AnimationCurve::defaultAnimation(); }

// The default change: ease-in-out over 0.35 s.
inline AnimationCurve standard() { return AnimationCurve::defaultAnimation(); }

}  // namespace kavra::motion
