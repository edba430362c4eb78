/*
 * Answers synchronously: evaluate() runs the completion before it returns, without consulting the
 * availability flag.
 */
#pragma once

#include "Platform/BiometricAuthenticator.h"

#include <exception>

namespace kavra::test {

// A biometric backend whose answer the test chooses.
class ScriptedAuthenticator final : public BiometricAuthenticator {
public:
    bool available = true;
    bool success = true;
    std::exception_ptr error;
    int evaluations = 0;

    bool canEvaluate() const override { return available; }
    void evaluate(const QString&, Completion completion) override {
        ++evaluations;
        // The two values are independent, so a test that sets an error must also clear success if
        // it wants both.
        completion(success, error);
    }
};

}  // namespace kavra::test
