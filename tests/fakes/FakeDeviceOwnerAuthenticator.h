#pragma once

#include "Platform/DeviceOwnerAuthenticator.h"

#include <QStringList>

namespace kavra::test {

// A device-owner check whose availability and answer the test chooses; it
// answers at once.
class FakeDeviceOwnerAuthenticator final : public DeviceOwnerAuthenticator {
public:
    std::optional<QString> unavailable;
    DeviceOwnerAuthenticationReply reply{.outcome = DeviceOwnerAuthenticationOutcome::authenticated};
    QStringList reasons;

    std::optional<QString> unavailableReason() const override { return unavailable; }
    void evaluate(const QString& reason, Completion completion) override {
        reasons << reason;
        completion(reply);
    }
};

}  // namespace kavra::test
