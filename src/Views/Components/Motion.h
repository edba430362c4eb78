#pragma once

#include "Views/Components/Animation.h"

// The app's motion in one place: every view takes its durations and curves
// from here by name, so that the same kind of change moves the same way
// everywhere and a change of feel is one edit.
namespace kavra::motion {

// The default change: ease-in-out over 0.35 s.
inline AnimationCurve standard() { return AnimationCurve::defaultAnimation(); }

}  // namespace kavra::motion
