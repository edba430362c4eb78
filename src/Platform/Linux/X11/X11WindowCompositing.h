#pragma once

#include "Platform/WindowCompositing.h"

#include <cstdint>

namespace kavra {

// A compositing manager of screen n owns the selection _NET_WM_CM_S<n>
// (a convention window managers and compositors follow). Asks on Qt's own X connection, the
// screen being the one $DISPLAY names; unknown when Qt does not run on X11.
class X11WindowCompositing final : public WindowCompositing {
public:
    State state() override;

private:
    std::uint32_t selection_ = 0;  // the atom, once known to exist
};

}  // namespace kavra
