#pragma once

namespace kavra {

// The nice value of background work: it gives way to the user's work, yet
// still gets a share of a processor that is busy all the time (the idle
// class would get none there, and never finish).
inline constexpr int kBackgroundNiceValue = 10;

// Moves the calling thread to kBackgroundNiceValue; the threads it starts
// afterwards inherit it, so called before any other thread exists it holds
// for the whole process. False when the system refused (the thread keeps its
// priority). The calling thread.
bool lowerToBackgroundPriority();

}  // namespace kavra
