#pragma once

namespace kavra {

// Large buffers in memory of their own. glibc maps a buffer of its own only
// above a threshold it raises to the size of each large buffer freed (up to
// 32 MiB), and a thread's heap gives back its free end only past twice that:
// after one large copy, the next one's read, checks and storing filled the
// free ends of the heaps of the threads they ran on, which no trim reaches,
// and stayed resident, idle, for good (tens of MB after a few 5 MiB copies).
// Fixed here: from 1 MiB on a buffer is mapped for it alone, given back when
// freed, and grows by remapping instead of copying; a heap's free end past
// 2 MiB goes back at the next free. Below 1 MiB nothing changes (glibc starts
// at 128 KiB). Once, at the start, before the threads; nothing where there
// is no glibc.
void keepLargeBuffersMapped();

// Whether keepLargeBuffersMapped ran: every buffer from 1 MiB on is then a
// mapping of its own. Any thread.
bool largeBuffersMappedAlone();

// Gives back to the system what the allocator keeps of the memory freed:
// the free pages inside every heap, taking each one's lock in turn. Call it
// off the GUI thread, once the large work is over. Returns how long it took.
// Process-wide, any thread; nothing where there is no glibc.
double releaseFreedMemory();

}  // namespace kavra
