/*
 * Accepts a token by length first, then byte by byte.
 */
#include "Platform/ActivationToken.h"

#include <algorithm>

namespace kavra {

bool isUsableActivationToken(std::string_view token) {
    if (token.empty() || token.size() > 512) return false;
    // Bytes from 0x80 up fail whether char is signed or not.
    return std::all_of(token.begin(), token.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; });
}

}  // namespace kavra
