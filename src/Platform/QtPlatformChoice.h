#pragma once

#include <QByteArray>

#include <optional>

namespace kavra {

// The platform plugin to ask Qt for, from the values of QT_QPA_PLATFORM and
// WAYLAND_DISPLAY (none: unset; empty counts as unset, as Qt takes it):
// "xcb" where Qt could open native Wayland windows, which our X11 code
// cannot see (a Wayland session serves us through XWayland); none where the
// user chose a platform, or where Qt takes X11 anyway.
std::optional<QByteArray> requiredQtPlatform(const std::optional<QByteArray>& qpaPlatform,
                                             const std::optional<QByteArray>& waylandDisplay);

// Before the application object is made: sets QT_QPA_PLATFORM to the
// required platform of this process's environment. True when it set it; the
// caller then unsets it once the object exists, so that the programs we
// start choose their own.
bool requestRequiredQtPlatform();

}  // namespace kavra
