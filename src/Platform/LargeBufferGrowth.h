#pragma once

namespace kavra {

// While one lives, a heap buffer that grows past 4 MiB, and cannot grow where
// it is, moves to memory mapped for it alone; from then on it grows by
// remapping, without a copy. For one large buffer filled step by step on the
// GUI thread: a long text's document.
//
// glibc raises its threshold for mapping a buffer of its own to the size of
// each large buffer freed (up to 32 MiB). Once one long text was closed, the
// next one's document grows on the shared heap, and its last doubling copies
// 16 MiB into memory never touched before, in one event-loop turn (some
// 50 ms on a virtual machine). A threshold kept low for good would cost every
// other large buffer fresh memory each time (the Details tab's
// representations, decoded images), so it is low only while one lives. The
// first one fixes the thresholds where glibc's own rule ends up after a
// 32 MiB buffer is freed: 32 MiB to map, twice that to trim.
//
// Process-wide, any thread; nothing outside glibc.
class LargeBufferGrowth {
public:
    LargeBufferGrowth();
    ~LargeBufferGrowth();
    LargeBufferGrowth(const LargeBufferGrowth&) = delete;
    LargeBufferGrowth& operator=(const LargeBufferGrowth&) = delete;
};

}  // namespace kavra
