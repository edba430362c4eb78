#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kavra {

// How a check of the device owner ended.
enum class DeviceOwnerAuthenticationOutcome { authenticated, failed };

struct DeviceOwnerAuthenticationReply {
    DeviceOwnerAuthenticationOutcome outcome = DeviceOwnerAuthenticationOutcome::failed;
    // Finished text for a failure (a cancel included); none for a failure
    // without a reason.
    std::optional<QString> errorDescription{};
};

// Asks the person at the machine to prove they own the account the process
// runs as (their login password), before sensitive items are shown.
class DeviceOwnerAuthenticator {
public:
    using Completion = std::function<void(DeviceOwnerAuthenticationReply reply)>;

    virtual ~DeviceOwnerAuthenticator() = default;

    // Whether a check can be made now. None when it can: otherwise the
    // finished reason it cannot, or an empty text when there is none. Main thread.
    virtual std::optional<QString> unavailableReason() const = 0;

    // Asks, showing reason, and calls completion exactly once on the main
    // thread, possibly before returning. Never succeeds without a check.
    // Main thread.
    virtual void evaluate(const QString& reason, Completion completion) = 0;
};

}  // namespace kavra
