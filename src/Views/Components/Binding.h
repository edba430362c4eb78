#pragma once

#include <functional>

namespace kavra {

// A two-way connection to a value the host owns: a view reads it with get()
// and writes it with set(). Main thread.
template <typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;
};

}  // namespace kavra
