#pragma once

namespace kavra {

// The process-wide owner of the floating preview. The preview window comes
// with its own work; until then there is nothing to dismiss. Main thread.
class PreviewCoordinator {
public:
    static PreviewCoordinator& shared();

    // Closes the floating preview and forgets its item; safe without one.
    void dismiss();
    // How many times dismiss() ran: what callers can observe until the window exists.
    int dismissCount() const { return dismissCount_; }

private:
    int dismissCount_ = 0;
};

}  // namespace kavra
