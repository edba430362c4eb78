#pragma once

#include <chrono>

namespace kavra {

// What capture reads of one copy, and for how long, whichever backend reads
// it: the bounds of every transfer from a clipboard owner.
class PasteboardReadRule {
public:
    // Silence allowed before an owner's answer and between its writes.
    static constexpr std::chrono::milliseconds replyTimeout{1000};
    // Time allowed for all the targets read of one owner.
    static constexpr std::chrono::milliseconds ownerTimeout{5000};
    // A read whose owner keeps sending past ownerTimeout goes on up to this
    // long: a loaded machine sends a large image slowly, and a copy cut off
    // while it still comes is lost. Silence or a newer copy still ends it.
    static constexpr std::chrono::milliseconds sendingOwnerLimit{60000};
};

}  // namespace kavra
