#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace kavra {

// The case of a closed enumeration whose raw value (found by the overloaded
// rawValue of its namespace) equals `raw` exactly, or std::nullopt.
template <typename Enum, std::size_t N, typename Raw>
std::optional<Enum> enumFromRaw(const std::array<Enum, N>& allCases, const Raw& raw) {
    for (Enum value : allCases)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}

}  // namespace kavra
