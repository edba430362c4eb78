#pragma once

namespace kavra {

// Whether using the queue's next clip only copies it or also pastes it.
enum class QueuedClipUse { copy, paste };

// Whether adding to the queue opens its panels. A row's own queue button
// keeps them as they are: an expanding panel would push the list down
// under the pointer, and the next click would land on another row.
enum class QueuePanels { expand, keep };

}  // namespace kavra
