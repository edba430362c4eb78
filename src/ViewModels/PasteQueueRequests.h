#pragma once

namespace kavra {

// Whether using the queue's next clip only copies it or also pastes it.
enum class QueuedClipUse { copy, paste };

}  // namespace kavra
