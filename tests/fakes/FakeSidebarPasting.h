#pragma once

#include "Services/Hotkeys/SidebarPasting.h"

#include <QList>

#include <optional>

namespace kavra::test {

// A sidebar paste whose outcome the test chooses: every call is recorded;
// `pasted` posts nothing but reports success, `failed` reports failure (as a
// destination that cannot be focused), `held` keeps the request until the
// test calls finish(). Like the real one, an abort check that is true at the
// call or at the finish ends in onFailure. Main thread.
class FakeSidebarPasting final : public SidebarPasting {
public:
    enum class Outcome { pasted, failed, held };

    std::optional<RunningApplication> capturePasteDestination() const override {
        ++destinationQueries;
        return destination;
    }

    void pasteAndHide(SidebarPasteRequest request) override {
        requests.append(request.destination);
        if (outcome == Outcome::held) {
            held = std::move(request);
            return;
        }
        conclude(request, outcome);
    }

    // Ends the held request with `pasted` or `failed`.
    void finish(Outcome result) {
        if (!held) return;
        SidebarPasteRequest request = std::move(*held);
        held.reset();
        conclude(request, result);
    }

    Outcome outcome = Outcome::pasted;
    std::optional<RunningApplication> destination;
    // The destination handed to each paste.
    QList<std::optional<RunningApplication>> requests;
    mutable int destinationQueries = 0;
    int completions = 0;
    int failures = 0;
    std::optional<SidebarPasteRequest> held;

private:
    void conclude(const SidebarPasteRequest& request, Outcome result) {
        if (result == Outcome::pasted && !(request.shouldAbort && request.shouldAbort())) {
            ++completions;
            if (request.completion) request.completion();
            return;
        }
        ++failures;
        if (request.onFailure) request.onFailure();
    }
};

}  // namespace kavra::test
