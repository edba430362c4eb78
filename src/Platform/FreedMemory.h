#pragma once

namespace kavra {

// Gives back to the system what the allocator keeps of the memory freed.
// glibc keeps freed memory in the heap of the thread that used it (one per
// thread, up to eight per core) for that heap's next use, and maps a large
// buffer of its own only above a threshold it raises to the size of each
// large buffer freed: a large copy's read, indexing and storing left tens of
// MB resident, idle, for good. Trims every heap, taking each one's lock in
// turn: call it off the GUI thread, once the large work is over. Returns how
// long it took. Process-wide, any thread; nothing where there is no glibc.
double releaseFreedMemory();

}  // namespace kavra
