#include "Services/Security/VaultFixture.h"

#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace kavra;
using namespace kavra::test;

namespace {

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = static_cast<char>(QRandomGenerator::global()->generate());
    return bytes;
}

}  // namespace

TEST_F(VaultTest, PlainModePassesBytesThroughUnchanged) {
    auto vault = makeVault();
    const QByteArray sealedElsewhere = Crypto::sealAesGcm(SecureBytes::fromByteArray(QByteArray(32, 'k')), "x");
    for (const QByteArray& data : {QByteArray(), QByteArray("\x00\xff", 2), randomBytes(70000), sealedElsewhere}) {
        EXPECT_EQ(vault->encryptData(data), data);
        EXPECT_EQ(vault->decryptData(data), data);
    }
}

TEST_F(VaultTest, ALockedVaultNeitherSealsNorOpens) {
    auto vault = createdVault();
    const QByteArray sealed = vault->encryptData("text");
    vault->lockVault();
    const QString locked = "Vault is locked; unlock with password or biometric unlock.";
    EXPECT_EQ(vaultMessage([&] { vault->encryptData("text"); }), locked);
    EXPECT_EQ(vaultMessage([&] { vault->decryptData(sealed); }), locked);
    EXPECT_EQ(vaultMessage([&] { vault->decryptData(QByteArray(3, 'x')); }), locked);
}

TEST_F(VaultTest, SealedPayloadsAreNonceCiphertextTag) {
    auto vault = createdVault();
    const auto key = vault->masterKey();

    const QByteArray empty = vault->encryptData(QByteArray());
    EXPECT_EQ(empty.size(), 28);
    EXPECT_EQ(vault->decryptData(empty), QByteArray());

    for (const QByteArray& data : {QByteArray("same text"), randomBytes(1 << 20)}) {
        const QByteArray first = vault->encryptData(data);
        const QByteArray second = vault->encryptData(data);
        EXPECT_EQ(first.size(), data.size() + 28);
        EXPECT_NE(first, second);
        EXPECT_EQ(vault->decryptData(first), data);
        EXPECT_EQ(vault->decryptData(second), data);
        EXPECT_EQ(Crypto::openAesGcm(*key, first), data);  // the standard combined layout
    }

    EXPECT_EQ(thrownBy([&] { vault->decryptData(QByteArray(27, 'x')); }).crypto,
              CryptoError::Code::incorrectParameterSize);
    EXPECT_EQ(thrownBy([&] { vault->decryptData(randomBytes(28)); }).crypto, CryptoError::Code::authenticationFailure);
    const QByteArray sealed = vault->encryptData("0123456789");
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray damaged = sealed;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x80);
        EXPECT_EQ(thrownBy([&] { vault->decryptData(damaged); }).crypto, CryptoError::Code::authenticationFailure)
            << "byte " << i;
    }
}

// Seals and opens race a thread that keeps locking and unlocking: every
// result opens to its input or fails with locked.
TEST_F(VaultTest, SealingRacesLockAndUnlockSafely) {
    auto vault = createdVault();
    std::atomic<bool> done{false};
    std::atomic<int> opened{0}, locked{0}, wrong{0};

    std::thread toggler([&] {
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            vault->lockVault();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            vault->unlockWithPassword("correct horse");
        }
    });
    std::vector<std::thread> sealers;
    for (int t = 0; t < 6; ++t) {
        sealers.emplace_back([&, t] {
            for (int i = 0; i < 1500; ++i) {
                const QByteArray data = QByteArray::number(t) + QByteArray(i % 300, 'p');
                try {
                    const QByteArray sealed = vault->encryptData(data);
                    (vault->decryptData(sealed) == data ? opened : wrong)++;
                } catch (const EncryptionError& error) {
                    (error.code() == EncryptionError::Code::locked ? locked : wrong)++;
                } catch (...) {
                    wrong++;
                }
            }
        });
    }
    for (auto& sealer : sealers) sealer.join();
    done = true;
    toggler.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(opened.load(), 0);
    EXPECT_GT(locked.load(), 0);
    EXPECT_EQ(opened + locked, 6 * 1500);
}
