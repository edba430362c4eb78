/*
 * Exercises the life of an encryption vault: creating it under a password, locking, unlocking by
 * password or biometrics, replacing and clearing it. Most tests run on a fixture whose in-memory
 * secret store can be told to fail for a chosen account; one uses real files, to cover links,
 * folders and malformed contents. Errors are caught and sorted into vault errors and crypto
 * errors, because a damaged vault and a wrong password must stay distinguishable. The recurring
 * checks are whether a master key is held afterwards and what is left in the store. Loops that
 * need a fresh vault per row replace the fixture's store before making one.
 */
#include "Platform/Linux/FileSecretStore.h"
#include "Platform/UserDefaults.h"
#include "Services/Security/VaultFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace kavra;
using namespace kavra::test;

namespace {

const QString kPassword = QStringLiteral("correct horse");
const QString kNotFoundMessage =
    QStringLiteral("Secret store error (-25300): The specified item could not be found in the secret store.");
const QString kDamagedMessage = QStringLiteral("Vault is damaged; its stored key cannot be used.");

// QFile does not create missing folders, so the parent path is made first. A failed ASSERT returns
// from this helper only; the calling test carries on and fails later at its own checks.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

// In plain mode a vault is reported as existing although the store is empty, and both ways of
// unlocking succeed without doing anything. Only creation is refused, with an error.
TEST_F(VaultTest, PlainModeNeedsNoVaultAndTouchesNoItem) {
    auto vault = makeVault();
    EXPECT_FALSE(vault->isEncryptedMode());
    EXPECT_TRUE(vault->hasExistingVault());
    EXPECT_EQ(vaultMessage([&] { vault->initializeVault(kPassword); }), "Not in encrypted mode.");
    EXPECT_TRUE(thrownBy([&] { vault->unlockWithPassword(kPassword); }).nothing);
    EXPECT_EQ(biometricUnlock(*vault), nullptr);
    vault->lockVault();
    EXPECT_FALSE(vault->masterKey().has_value());
    EXPECT_TRUE(store->items().isEmpty());
}

TEST_F(VaultTest, TheModeFollowsTheStoredPreference) {
    SecurityModeManager::set(SecurityMode::encrypted);
    auto vault = makeVault();
    EXPECT_TRUE(vault->isEncryptedMode());
    EXPECT_FALSE(vault->hasExistingVault());
    // The stored value is matched exactly: "Encrypted" with a capital is not recognised, and the
    // vault falls back to plain mode once it reads the preference again.
    UserDefaults::standard().setString(SecurityModeManager::kPreferenceKey, "Encrypted");
    vault->configureForCurrentMode();
    EXPECT_FALSE(vault->isEncryptedMode());
}

// Setting encrypted mode again is harmless to a held key, but passing through plain mode discards
// it. The stored items survive, so after switching back the vault exists and is locked until the
// next unlock.
TEST_F(VaultTest, PlainModeDropsTheKeyAndEncryptedKeepsIt) {
    auto vault = createdVault();
    vault->setMode(SecurityMode::encrypted);
    EXPECT_TRUE(vault->masterKey().has_value());
    vault->setMode(SecurityMode::plain);
    EXPECT_FALSE(vault->masterKey().has_value());
    vault->setMode(SecurityMode::encrypted);
    EXPECT_FALSE(vault->masterKey().has_value());
    EXPECT_TRUE(vault->hasExistingVault());
}

TEST_F(VaultTest, CreationStoresTheWrappedKeyButNeverTheRawKey) {
    auto vault = makeVault();
    vault->setMode(SecurityMode::encrypted);
    ::testing::internal::CaptureStdout();
    vault->initializeVault(kPassword);
    // No biometric item on this platform, and nothing said about it.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    const auto key = vault->masterKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 32u);
    QStringList accounts;
    // Items are keyed by a pair of service and account. The account names are compared as an exact
    // list, so an additional item, such as one holding the raw key, would fail the test.
    for (const auto& name : store->items().keys()) {
        EXPECT_EQ(name.first, "app.kavra.ClipboardManager.tests");
        accounts << name.second;
    }
    EXPECT_EQ(accounts, QStringList({"master-key-password-encrypted", "password-iterations", "password-salt"}));
    EXPECT_EQ(item("password-iterations"), "1000");
    const QByteArray salt = item("password-salt");
    ASSERT_EQ(salt.size(), 16);

    // The wrapped key is the combined box of the key under PBKDF2(password, salt, count).
    const QByteArray wrapped = item("master-key-password-encrypted");
    // 60 bytes are a 12-byte nonce, the 32-byte encrypted key and a 16-byte GCM tag.
    EXPECT_EQ(wrapped.size(), 60);
    // Derives the wrapping key again from the stored salt, independently of the vault, to pin the
    // stored format: the password as UTF-8, and 32 bytes of output.
    const auto wrappingKey =
        Crypto::pbkdf2HmacSha256(SecureBytes::fromByteArray(kPassword.toUtf8()), salt, kIterations, 32);
    EXPECT_EQ(Crypto::openAesGcmSecure(*wrappingKey, wrapped), *key);

    vault->lockVault();
    EXPECT_TRUE(vault->hasExistingVault());
    // The password is not compared with anything stored. A wrong one derives a different wrapping
    // key, and the GCM tag then fails to verify, which is why this surfaces as a crypto error.
    EXPECT_EQ(thrownBy([&] { vault->unlockWithPassword("correct horsE"); }).crypto,
              CryptoError::Code::authenticationFailure);
    EXPECT_FALSE(vault->masterKey().has_value());
    vault->unlockWithPassword(kPassword);
    EXPECT_EQ(vault->masterKey(), key);
    EXPECT_FALSE(vault->isBiometricsAvailable());
    vault->lockVault();
    // The helper hands back the error as an exception pointer instead of throwing it, so it is
    // rethrown inside `thrownBy` to be classified like the others. A null pointer means success.
    const auto biometric = biometricUnlock(*vault);
    EXPECT_EQ(thrownBy([&] { std::rethrow_exception(biometric); }).vault, EncryptionError::biometricsUnavailable());
}

TEST_F(VaultTest, AFailedCreationLeavesNoItemsAndALockedVault) {
    struct Case {
        QString failingAccount;
        std::int32_t status;
        std::uint32_t iterations;
        QString message;
    };
    // The three accounts fail in turn, so the clean-up is tried at different points of the
    // writing. A known status adds its description to the message, and an unknown one such as
    // -12345 shows the bare number. In the last row it is the iteration count of 0 that makes
    // creation fail.
    const Case cases[] = {
        {"master-key-password-encrypted", -36, kIterations,
         "Secret store error (-36): An input/output error occurred."},
        {"password-salt", -34, kIterations, "Secret store error (-34): The disk is full."},
        {"password-iterations", -61, kIterations, "Secret store error (-61): Write permissions error."},
        {"password-iterations", -12345, kIterations, "Secret store error (-12345)."},
        {"", 0, 0, "Internal crypto error."},  // a derivation that fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        store = std::make_shared<InMemorySecretStore>();
        auto vault = createdVault();  // an older vault, replaced by the attempt
        vault->lockVault();
        store->failWrites(c.failingAccount, c.status);
        auto attempt = makeVault(c.iterations);
        attempt->setMode(SecurityMode::encrypted);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(vaultMessage([&] { attempt->initializeVault(kPassword); }), c.message);
        ::testing::internal::GetCapturedStdout();
        // The older vault's items must be gone too: a mix of old and new salt, count and wrapped
        // key could not be opened by either password.
        EXPECT_TRUE(store->items().isEmpty());
        EXPECT_FALSE(attempt->masterKey().has_value());
        EXPECT_FALSE(attempt->hasExistingVault());
    }
}

TEST_F(VaultTest, UnlockFailuresLeaveTheVaultAsItWas) {
    // Each row expects either a vault message or a crypto code and leaves the other unset; only
    // the one that is set gets checked.
    struct Case {
        const char* name;
        QString password;
        std::function<void()> damage;
        std::optional<QString> message;
        std::optional<CryptoError::Code> crypto;
    };
    // With all three items gone the secret is reported as not found, while a partial set counts as
    // damage. 27 bytes is one short of the 28 that nonce and tag alone take up. A replaced salt of
    // the right length cannot be told from a wrong password, so it ends in an authentication
    // failure.
    const Case cases[] = {
        {"wrong password", "Correct horse", [] {}, {}, CryptoError::Code::authenticationFailure},
        {"no items",
         kPassword,
         [&] {
             for (const char* account : {"master-key-password-encrypted", "password-salt", "password-iterations"})
                 removeItem(account);
         },
         kNotFoundMessage,
         {}},
        {"no wrapped key", kPassword, [&] { removeItem("master-key-password-encrypted"); }, kDamagedMessage, {}},
        {"no salt", kPassword, [&] { removeItem("password-salt"); }, kDamagedMessage, {}},
        {"unreadable wrapped key",
         kPassword,
         [&] { store->failReads("master-key-password-encrypted", SecretStoreStatus::ioError); },
         kDamagedMessage,
         {}},
        {"unreadable round count",
         kPassword,
         [&] { store->failReads("password-iterations", SecretStoreStatus::writePermission); },
         kDamagedMessage,
         {}},
        {"truncated wrapped key",
         kPassword,
         [&] { setItem("master-key-password-encrypted", QByteArray(27, 'w')); },
         kDamagedMessage,
         {}},
        {"other salt",
         kPassword,
         [&] { setItem("password-salt", QByteArray(16, 's')); },
         {},
         CryptoError::Code::authenticationFailure},
        {"zero rounds", kPassword, [&] { setItem("password-iterations", "-0"); }, kDamagedMessage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_shared<InMemorySecretStore>();
        auto vault = createdVault();
        const auto key = vault->masterKey();
        // The damage has to come after creation, which writes the items it removes or overwrites.
        // The lambdas reach the store through the fixture, so they act on the one made for this
        // row.
        c.damage();
        // Tried first with the key still held, then locked. A failed unlock may neither drop a key
        // that is already there nor install one.
        for (const bool unlocked : {true, false}) {
            if (!unlocked) vault->lockVault();
            const Thrown thrown = thrownBy([&] { vault->unlockWithPassword(c.password); });
            if (c.message) {
                EXPECT_EQ(thrown.vault ? thrown.vault->errorDescription() : QString(), *c.message);
            }
            if (c.crypto) {
                EXPECT_EQ(thrown.crypto, c.crypto);
            }
            EXPECT_EQ(vault->masterKey(), unlocked ? key : std::nullopt);
        }
    }
}

TEST_F(VaultTest, AMissingRoundCountMeans100000) {
    // Created with the fallback count on purpose, so that removing the stored count changes
    // nothing and the same key comes back.
    auto vault = createdVault(kPassword, EncryptionManager::kFallbackIterations);
    const auto key = vault->masterKey();
    removeItem("password-iterations");
    vault->lockVault();
    vault->unlockWithPassword(kPassword);
    EXPECT_EQ(vault->masterKey(), key);

    // This vault was wrapped with the fixture's lower count. Without the item, the fallback count
    // derives another wrapping key, so the right password is rejected as if it were wrong.
    auto cheap = createdVault(kPassword, kIterations);
    removeItem("password-iterations");
    cheap->lockVault();
    EXPECT_EQ(thrownBy([&] { cheap->unlockWithPassword(kPassword); }).crypto, CryptoError::Code::authenticationFailure);
}

TEST_F(VaultTest, AKeyOfAnyOtherLengthIsNeverInstalled) {
    auto vault = createdVault();
    const QByteArray salt = item("password-salt");
    // The boxes below are sealed with the vault's real wrapping key, so they would decrypt
    // correctly; the length is all that is wrong with them.
    const auto wrappingKey =
        Crypto::pbkdf2HmacSha256(SecureBytes::fromByteArray(kPassword.toUtf8()), salt, kIterations, 32);
    // A box is 28 bytes longer than its content, so 31 and 33 give 59 and 61 bytes, one to either
    // side of the accepted 60.
    for (const int size : {0, 16, 31, 33, 64}) {
        vault->lockVault();
        setItem("master-key-password-encrypted", Crypto::sealAesGcm(*wrappingKey, QByteArray(size, 'k')));
        // A box of any other size than a 32-byte key's never reaches the cipher.
        EXPECT_EQ(vaultMessage([&] { vault->unlockWithPassword(kPassword); }), kDamagedMessage) << size;
        EXPECT_FALSE(vault->masterKey().has_value());
    }

    auto authenticator = std::make_shared<ScriptedAuthenticator>();
    auto biometricVault = makeVault(kIterations, authenticator);
    biometricVault->setMode(SecurityMode::encrypted);
    // The biometric item holds the key itself, with no box around it. A length of 31 is caught
    // when the item is read and reported as an internal error, not as vault damage.
    setItem("master-key-biometric", QByteArray(31, 'k'));
    const auto error = biometricUnlock(*biometricVault);
    EXPECT_EQ(thrownBy([&] { std::rethrow_exception(error); }).vault, EncryptionError::internalError());
    EXPECT_FALSE(biometricVault->masterKey().has_value());
}

TEST_F(VaultTest, BiometricUnlockReportsEachOutcome) {
    struct Case {
        const char* name;
        bool available;
        bool success;
        bool cancelled;
        bool itemStored;
        std::optional<EncryptionError> expected;
    };
    // The rows also fix the order of the checks. The unavailable one has a willing authenticator
    // and a stored item and still reports unavailability, and a missing item is reported only
    // after the user was recognised.
    const Case cases[] = {
        {"unavailable", false, true, false, true, EncryptionError::biometricsUnavailable()},
        {"refused", true, false, false, true, EncryptionError::biometricsFailed()},
        {"cancelled", true, false, true, true, std::nullopt},
        {"no item", true, true, false, false, EncryptionError::biometricsNotConfigured()},
        {"recognised", true, true, false, true, std::nullopt},
    };
    const QByteArray storedKey(32, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_shared<InMemorySecretStore>();
        auto authenticator = std::make_shared<ScriptedAuthenticator>();
        authenticator->available = c.available;
        authenticator->success = c.success;
        if (c.cancelled) authenticator->error = std::make_exception_ptr(std::runtime_error("cancelled"));
        auto vault = makeVault(kIterations, authenticator);
        vault->setMode(SecurityMode::encrypted);
        if (c.itemStored) setItem("master-key-biometric", storedKey);
        const auto error = biometricUnlock(*vault);
        // Has to be tested first, because a cancelled row has no expected vault error either and
        // would otherwise be taken for a success. Comparing the pointers shows that the
        // authenticator's own exception is passed on and not wrapped in another.
        if (c.cancelled) {
            EXPECT_EQ(error, authenticator->error);
        } else if (c.expected) {
            EXPECT_EQ(thrownBy([&] { std::rethrow_exception(error); }).vault, c.expected);
        } else {
            EXPECT_EQ(error, nullptr);
            EXPECT_EQ(vault->masterKey(), SecureBytes::fromByteArray(storedKey));
            EXPECT_EQ(biometricUnlock(*vault), nullptr);  // already unlocked: no second prompt
            // Still one evaluation after two unlocks, since the second found the key already in
            // place.
            EXPECT_EQ(authenticator->evaluations, 1);
            continue;
        }
        EXPECT_FALSE(vault->masterKey().has_value());
    }
}

TEST_F(VaultTest, ASecondCreationReplacesTheKey) {
    auto vault = createdVault("first");
    const auto firstKey = vault->masterKey();
    // Sealed under the first key. A second creation makes a new random key and does not
    // re-encrypt, so this data can no longer be opened afterwards, not even with the first
    // password.
    const QByteArray sealed = vault->encryptData("history");
    vault->initializeVault("second");
    const auto secondKey = vault->masterKey();
    EXPECT_NE(secondKey, firstKey);
    EXPECT_EQ(thrownBy([&] { vault->decryptData(sealed); }).crypto, CryptoError::Code::authenticationFailure);
    vault->lockVault();
    EXPECT_EQ(thrownBy([&] { vault->unlockWithPassword("first"); }).crypto, CryptoError::Code::authenticationFailure);
    vault->unlockWithPassword("second");
    EXPECT_EQ(vault->masterKey(), secondKey);
}

TEST_F(VaultTest, ClearRemovesItemsAndLegacyKeyFilesOnly) {
    auto vault = createdVault();
    const QStringList legacyFiles = {
        "KavraClipboardManagerPlain/master_key.enc", "KavraClipboardManagerPlain/master_key.salt",
        "KavraClipboardManagerEncrypted/master_key.enc", "KavraClipboardManagerEncrypted/master_key.salt"};
    for (const QString& file : legacyFiles) touch(legacy.filePath(file));
    // A database lying beside the old key files has to survive, so clearing must remove those
    // files by name and not the folder that holds them.
    touch(legacy.filePath("KavraClipboardManagerEncrypted/kavra.db"));

    vault->clearVault();
    EXPECT_TRUE(store->items().isEmpty());
    for (const QString& file : legacyFiles) EXPECT_FALSE(QFile::exists(legacy.filePath(file))) << file.toStdString();
    EXPECT_TRUE(QFile::exists(legacy.filePath("KavraClipboardManagerEncrypted/kavra.db")));
    // Clearing does not change the mode: the vault stays encrypted but has no key and no items, as
    // before its first creation.
    EXPECT_TRUE(vault->isEncryptedMode());
    EXPECT_FALSE(vault->masterKey().has_value());
    EXPECT_FALSE(vault->hasExistingVault());
    vault->clearVault();  // nothing left: still silent
}

// The password items as they may be found on disk. Each stored form opens the
// vault, fails as a wrong password does, or is "vault damaged" before any key
// derivation; no item is ever written, and a vault missing some items still
// exists (so no one offers to create a new one over it).
TEST_F(VaultTest, StoredItemsOutOfShapeAreDamageAndNeverRewritten) {
    const QString folder = legacy.filePath(QStringLiteral("secrets"));
    EncryptionManager::Options options;
    // This count sets the accepted range as well. The rows below take stored counts from 1000 up
    // to 20000, ten times this value, and treat 999 and 20001 as damage.
    options.creationIterations = 2000;
    options.fallbackBaseDir = legacy.path();
    EncryptionManager vault(std::make_shared<FileSecretStore>(folder), std::make_shared<LinuxBiometricAuthenticator>(),
                            options);
    vault.setMode(SecurityMode::encrypted);
    vault.initializeVault(kPassword);
    const auto key = vault.masterKey();
    const QString items = folder + QLatin1Char('/') + EncryptionManager::serviceName() + QLatin1Char('/');
    const QStringList accounts = {EncryptionManager::keyAccountPassword, EncryptionManager::saltAccount,
                                  EncryptionManager::iterationsAccount};
    // A file that cannot be opened reads as empty, so this alone cannot tell a missing item from
    // an empty one; the snapshot below asks for existence first.
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    QMap<QString, QByteArray> original;
    for (const QString& account : accounts) original[account] = read(items + account);
    // What is at each item's place, links and folders included.
    const auto state = [&] {
        QStringList result;
        for (const QString& account : accounts) {
            const QFileInfo info(items + account);
            // Links are tested first, because isDir() and exists() follow a link and would
            // describe its target instead.
            if (info.isSymLink()) {
                result << account + QStringLiteral(" link ") + info.symLinkTarget();
            } else if (info.isDir()) {
                result << account + QStringLiteral(" folder");
            } else if (info.exists()) {
                result << account + QLatin1Char(' ') + QString::fromLatin1(read(info.filePath()).toHex());
            }
        }
        return result;
    };
    // Holds the genuine wrapped key, so a store that followed the link would unlock the vault.
    // Damage in that row therefore shows that the link itself is refused.
    const QString elsewhere = legacy.filePath(QStringLiteral("elsewhere"));
    write(elsewhere, original[EncryptionManager::keyAccountPassword]);

    enum class Outcome { damaged, wrongPassword, unlocked };
    // `stored` without a value leaves the item removed, whereas an empty byte array writes an
    // empty file. `change` then puts something other than a plain file at the path.
    struct Case {
        const char* name;
        QString account;
        std::optional<QByteArray> stored;  // the item's new bytes; none removes it
        Outcome outcome;
        std::function<void(const QString&)> change = {};
    };
    const QString rounds = EncryptionManager::iterationsAccount;
    const QString salt = EncryptionManager::saltAccount;
    const QString wrappedKey = EncryptionManager::keyAccountPassword;
    // A count within range that is not the one used at creation derives a different wrapping key
    // and looks like a wrong password, and so does another salt of 16 bytes. Anything out of range
    // or not purely a number is damage, even a single trailing newline after the correct 2000.
    const Case cases[] = {
        {"its own round count", rounds, "2000", Outcome::unlocked},
        {"0 rounds", rounds, "0", Outcome::damaged},
        {"1 round", rounds, "1", Outcome::damaged},
        {"999 rounds", rounds, "999", Outcome::damaged},
        {"another count in range", rounds, "1000", Outcome::wrongPassword},
        {"ten times the creation count", rounds, "20000", Outcome::wrongPassword},
        {"ten times and one", rounds, "20001", Outcome::damaged},
        {"2^31 - 1 rounds", rounds, "2147483647", Outcome::damaged},
        {"garbage", rounds, "2k00", Outcome::damaged},
        {"trailing newline", rounds, "2000\n", Outcome::damaged},
        {"empty salt", salt, QByteArray(""), Outcome::damaged},
        {"15-byte salt", salt, QByteArray(15, 's'), Outcome::damaged},
        {"another 16-byte salt", salt, QByteArray(16, 's'), Outcome::wrongPassword},
        {"17-byte salt", salt, QByteArray(17, 's'), Outcome::damaged},
        {"1 MiB salt", salt, QByteArray(1 << 20, 's'), Outcome::damaged},
        {"wrapped key missing", wrappedKey, std::nullopt, Outcome::damaged},
        {"wrapped key a folder", wrappedKey, std::nullopt, Outcome::damaged,
         [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"wrapped key a link", wrappedKey, std::nullopt, Outcome::damaged,
         [&](const QString& path) {
             ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous row. An item may be a file, a link or an empty folder, so both
        // removals are tried and the one that does not apply simply fails. The link must go before
        // writing, or the write would pass through it into the other file.
        for (const QString& account : accounts) {
            QFile::remove(items + account);
            QDir().rmdir(items + account);
            write(items + account, original[account]);
        }
        const QString path = items + c.account;
        QFile::remove(path);
        if (c.stored) write(path, *c.stored);
        // Runs after the removal because neither mkdir nor symlink can create something at a name
        // already taken.
        if (c.change) c.change(path);
        // Taken after the damage and before the unlock, so the later comparison covers only what
        // unlocking does.
        const QStringList before = state();
        // The first row leaves the vault unlocked. Without locking, the key held from there would
        // hide whether a later row installed one.
        vault.lockVault();
        const Thrown thrown = thrownBy([&] { vault.unlockWithPassword(kPassword); });
        switch (c.outcome) {
            case Outcome::damaged: EXPECT_EQ(thrown.vault, EncryptionError::vaultDamaged()); break;
            case Outcome::wrongPassword: EXPECT_EQ(thrown.crypto, CryptoError::Code::authenticationFailure); break;
            case Outcome::unlocked: EXPECT_TRUE(thrown.nothing); break;
        }
        EXPECT_EQ(vault.masterKey(), c.outcome == Outcome::unlocked ? key : std::nullopt);
        // Holds in the rows with no usable wrapped key too, since the salt and the count are still
        // there.
        EXPECT_TRUE(vault.hasExistingVault());
        EXPECT_EQ(state(), before);
    }
    // The link's target is unchanged as well, so nothing was written through it.
    EXPECT_EQ(read(elsewhere), original[wrappedKey]);
    // A wrong password on the intact items, for comparison.
    for (const QString& account : accounts) {
        QFile::remove(items + account);
        QDir().rmdir(items + account);
        write(items + account, original[account]);
    }
    EXPECT_EQ(thrownBy([&] { vault.unlockWithPassword(QStringLiteral("wrong")); }).crypto,
              CryptoError::Code::authenticationFailure);
}

// Test runs are recognised at run time and given a service name of their own, which keeps their
// items apart from those of the real application in a shared secret store.
TEST(EncryptionManager, ItemsOfTestRunsLiveUnderTheirOwnService) {
    EXPECT_TRUE(EncryptionManager::isTestContext());
    EXPECT_EQ(EncryptionManager::serviceName(), "app.kavra.ClipboardManager.tests");
}

TEST(EncryptionManager, ParsesTheStoredRoundCount) {
    // A sign may precede ASCII digits, and the result must fit 32 bits: 4294967295 is the largest,
    // one more is refused, as is a number beyond 64 bits. "-0" passes as 0 but "-5" does not. The
    // parser applies no range of its own, so 0 and 42 are valid here; the vault rejects 0 rounds
    // later.
    const std::pair<QByteArray, std::optional<std::uint32_t>> cases[] = {
        {"600000", 600000u},
        {"+42", 42u},
        {"-0", 0u},
        {"0", 0u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-5", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"\xff\xfe", std::nullopt},
        {"\xd9\xa4\xd9\xa2", std::nullopt},  // Arabic-Indic digits
    };
    for (const auto& [text, expected] : cases) {
        // Failures print the input as hex, because some rows hold bytes that are not valid UTF-8
        // or would not be visible.
        EXPECT_EQ(EncryptionManager::parseIterationCount(text), expected) << text.toHex().constData();
    }
}
