#pragma once

namespace kavra {

// Stores `value` in `field` when it differs; true when it did, so that the
// caller announces only a real change.
template <typename T>
bool assignIfChanged(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace kavra
