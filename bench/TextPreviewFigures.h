#pragma once

// The figures both text preview benches print: one line per figure
// ("name value unit"), times in milliseconds, p95 over runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace kavra::bench {

inline void report(const char* name, double value, const char* unit) { std::printf("%s %.3f %s\n", name, value, unit); }

inline double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double p95(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(0.95 * static_cast<double>(samples.size() - 1) + 0.5)];
}

}  // namespace kavra::bench
