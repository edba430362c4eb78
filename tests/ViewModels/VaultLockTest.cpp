/*
 * Checks VaultLock first alone, then as part of the model. Alone, its operations are lambdas that
 * record each request, which shows that the lock passes requests on and does no unlocking itself.
 * In the model, control runs both ways: the model's setters change the lock's state and raise its
 * signals, and a request on the lock runs the model's operation, whose result shows on the lock
 * once events are pumped.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/VaultLock.h"
#include "fakes/FakeVault.h"

#include <QStringList>

#include <memory>

using namespace kavra;
using namespace kavra::test;

namespace {

// Overrides the one answer that differs from FakeVault, which reports no biometrics, so a true
// result must have come from the vault.
class BiometricFakeVault final : public FakeVault {
public:
    bool isBiometricsAvailable() const override { return true; }
};

TEST(VaultLockTest, StartsLockedAndHandsItsRequestsToTheModelsOperations) {
    QStringList calls;
    VaultLock lock(std::make_shared<BiometricFakeVault>(),
                   VaultLock::Operations{
                       .initializeVault = [&](const QString& password) { calls << "initialize " + password; },
                       .unlockWithPassword = [&](const QString& password) { calls << "unlock " + password; },
                       .reauthenticateWithPassword = [&](const QString& password) { calls << "reauth " + password; },
                       .reauthenticateWithBiometrics = [&] { calls << QStringLiteral("biometrics"); },
                   });
    EXPECT_FALSE(lock.isUnlocked());
    EXPECT_FALSE(lock.needsSetup());
    EXPECT_FALSE(lock.needsReauthentication());
    EXPECT_FALSE(lock.isUnlockInProgress());
    EXPECT_TRUE(lock.isBiometricsAvailable());

    lock.initializeVault(QStringLiteral("a"));
    lock.unlockWithPassword(QStringLiteral("b"));
    lock.reauthenticateWithPassword(QStringLiteral("c"));
    lock.reauthenticateWithBiometrics();
    // The order and the passwords are compared too, so a request wired to the wrong operation
    // would show.
    EXPECT_EQ(calls, QStringList({"initialize a", "unlock b", "reauth c", "biometrics"}));

    // Without a vault or operations: no biometrics, and a request does nothing.
    VaultLock bare(nullptr, {});
    EXPECT_FALSE(bare.isBiometricsAvailable());
    bare.unlockWithPassword(QStringLiteral("ignored"));
    EXPECT_FALSE(FakeVault().isBiometricsAvailable());
}

class VaultLockModelTest : public AppModelTest {};

TEST_F(VaultLockModelTest, TheModelsLockStepsShowOnItsLockWithOneSignalPerChange) {
    AppModel& model = makeOpenPlainModel();
    VaultLock& lock = model.vaultLock();
    ASSERT_TRUE(lock.isUnlocked());
    int unlockedChanges = 0;
    int setupChanges = 0;
    QObject::connect(&lock, &VaultLock::isUnlockedChanged, [&] { ++unlockedChanges; });
    QObject::connect(&lock, &VaultLock::needsSetupChanged, [&] { ++setupChanges; });

    // Read before locking so that the step can be checked as exactly one, although
    // setUnlocked(false) is called twice.
    const std::uint64_t generation = model.clipboardStoreGeneration();
    model.setUnlocked(false);
    model.setUnlocked(false);  // no change, no signal, no step
    EXPECT_FALSE(lock.isUnlocked());
    EXPECT_EQ(unlockedChanges, 1);
    EXPECT_EQ(model.clipboardStoreGeneration(), generation + 1);

    model.setNeedsSetup(true);
    EXPECT_TRUE(lock.needsSetup());
    EXPECT_EQ(setupChanges, 1);
    model.setNeedsSetup(false);

    // The lock's request is the model's operation: in plain mode, setting up
    // the vault only completes the unlock.
    lock.initializeVault(QStringLiteral("unused"));
    // The operation finishes through the event loop, so both flags are polled while events are
    // pumped.
    ASSERT_TRUE(pumpUntil([&] { return lock.isUnlocked() && !lock.isUnlockInProgress(); }));
    EXPECT_TRUE(model.isUnlocked());
    // One change from the lock above and one from this unlock.
    EXPECT_EQ(unlockedChanges, 2);
}

}  // namespace
