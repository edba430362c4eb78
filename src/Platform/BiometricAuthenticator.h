#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace kavra {

// A biometric check of the user's presence, for the vault's biometric unlock.
class BiometricAuthenticator {
public:
    // success: the user was recognised. error: the backend's own failure (a
    // cancel, a lock-out…), or null for a plain refusal.
    using Completion = std::function<void(bool success, std::exception_ptr error)>;

    virtual ~BiometricAuthenticator() = default;

    // Whether a biometric check can be evaluated now. Any thread.
    virtual bool canEvaluate() const = 0;

    // Asks the user to authenticate, showing reason. Calls completion exactly
    // once, possibly before returning, else on a thread of the backend's.
    virtual void evaluate(const QString& reason, Completion completion) = 0;

    // This platform's backend.
    static std::shared_ptr<BiometricAuthenticator> createDefault();
};

}  // namespace kavra
