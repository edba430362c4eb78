#pragma once

namespace kavra {

// The process-wide owner of the floating preview. The preview window comes
// with its own work; until then there is nothing to dismiss. Main thread.
class PreviewCoordinator {
public:
    static PreviewCoordinator& shared();

    // Closes the floating preview and forgets its item; safe without one.
    void dismiss();
};

}  // namespace kavra
