#pragma once

namespace kavra {

// The nice value of background work: it gives way to the user's work, yet
// still gets a share of a processor that is busy all the time (the idle
// class gets none there, and never finishes). Beside two busy tasks on each
// core, 5 gets a seventh of a core: a screenshot's text takes about 20 s
// where 10 would take about a minute; the user's tasks lose that seventh
// only for the seconds one recognition lasts.
inline constexpr int kBackgroundNiceValue = 5;

// Moves the calling thread to kBackgroundNiceValue; the threads it starts
// afterwards inherit it, so called before any other thread exists it holds
// for the whole process. False when the system refused (the thread keeps its
// priority). The calling thread.
bool lowerToBackgroundPriority();

}  // namespace kavra
