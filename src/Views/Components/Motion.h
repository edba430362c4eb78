#pragma once

#include "Views/Components/Animation.h"

#include <QEasingCurve>

// The app's motion in one place: every view takes its durations and curves
// from here by name, so that the same kind of change moves the same way
// everywhere and a change of feel is one edit.
namespace kavra::motion {

// --- Sidebar: the panel's fades ---

// A window's show and hide fade over `seconds` (the sidebar's 0.18 s in and
// 0.14 s out are the sidebar manager's own constants).
inline AnimationCurve windowFade(double seconds) { return AnimationCurve::easeInOut(seconds); }

// The default change: ease-in-out over 0.35 s.
inline AnimationCurve standard() { return AnimationCurve::defaultAnimation(); }

// --- History rows, main window chrome and screens, settings, the walkthrough ---

// The app's ease-in-out for Qt's own animations.
inline QEasingCurve easeInOutCurve() {
    QEasingCurve curve;
    curve.setCustomType([](qreal fraction) { return static_cast<qreal>(easeInOut(fraction)); });
    return curve;
}
// A hovered history row grows about its centre to this scale, and its shadow
// deepens, with this spring.
inline constexpr double rowHoverScale = 1.01;
inline AnimationCurve rowHover() { return AnimationCurve::spring(0.3, 0.7); }
// Each rise and fall of a row's blink overlay.
inline AnimationCurve rowBlink() { return AnimationCurve::easeInOut(0.25); }
// The error toast moving in from the bottom while it fades.
inline AnimationCurve toast() { return AnimationCurve::easeInOut(0.18); }
// A filter pill taking or losing the selection.
inline AnimationCurve filterPill() { return AnimationCurve::spring(0.3, 0.7); }
// An inspector row or a stored type's row opening or closing its preview.
inline AnimationCurve rowExpansion() { return AnimationCurve::easeInOut(0.2); }
// The border of a hovered storage-mode card, and the settings page's scroll to a section.
inline constexpr int cardHoverMilliseconds = 200;
inline constexpr int settingsScrollMilliseconds = 200;
// A walkthrough choice (a copy-sound option) taking or losing its mark.
inline AnimationCurve choiceSpring() { return AnimationCurve::spring(0.3, 0.7); }
// Key caps and the recording prompt swapping places.
inline AnimationCurve keyCapsSwap() { return AnimationCurve::spring(0.3, 0.7); }
// A walkthrough page's header and content coming in.
inline AnimationCurve pageHeaderEntrance() { return AnimationCurve::spring(0.6, 0.7, 0.1); }
inline AnimationCurve pageContentEntrance() { return AnimationCurve::spring(0.5, 0.8, 0.3); }

}  // namespace kavra::motion
