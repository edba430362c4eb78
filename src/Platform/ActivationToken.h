#pragma once

#include <string_view>

namespace kavra {

// Whether a launching desktop's activation token may be passed on (to a
// window, in a startup message, over the channel): printable ASCII, at most
// 512 bytes. Any thread; no Qt.
bool isUsableActivationToken(std::string_view token);

}  // namespace kavra
