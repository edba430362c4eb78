#pragma once

namespace kavra {

// The allocator's handling of large buffers, set once, first thing in main,
// before any thread starts.
//
// By default glibc raises its threshold for giving a buffer memory of its own
// each time such a buffer is freed: after one large clip is closed, the next
// one's text grows on the shared heap, and each growth copies it whole into
// memory never touched before (tens of milliseconds on the GUI thread at
// 8 MiB). With a fixed threshold a large buffer always has its own mapping and
// grows by remapping it, without a copy. Elsewhere than glibc, nothing.
void configureLargeAllocations();

}  // namespace kavra
