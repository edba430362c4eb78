/*
 * Checks how the stored security mode is read, written and cleared. The raw text must match
 * exactly, and a stored value that cannot be understood gives plain mode. Whether this is a first
 * launch depends on a value being present, not on its being valid, so the two answers are tested
 * side by side. The tests construct scratch defaults before they touch the standard store.
 */
#include "Models/SecurityMode.h"
#include "Platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QVariant>

using namespace kavra;

TEST(SecurityMode, RawValuesAreExact) {
    EXPECT_EQ(securityModeFromRaw("plain"), SecurityMode::plain);
    EXPECT_EQ(securityModeFromRaw("encrypted"), SecurityMode::encrypted);
    EXPECT_EQ(securityModeFromRaw("Encrypted"), std::nullopt);
    EXPECT_EQ(securityModeFromRaw("encrypted "), std::nullopt);
    EXPECT_EQ(securityModeFromRaw(""), std::nullopt);
}

TEST(SecurityModeManager, StoredValueDecidesModeAndFirstLaunch) {
    struct Case {
        const char* name;
        // Empty means that nothing is written before reading, which differs from storing a value
        // that does not parse.
        std::optional<QVariant> stored;
        SecurityMode mode;
        bool firstLaunch;
    };
    // The last two rows matter most: an unknown word and an integer both fall back to plain, yet
    // neither is a first launch.
    const Case cases[] = {
        {"nothing stored", std::nullopt, SecurityMode::plain, true},
        {"encrypted", QVariant(QStringLiteral("encrypted")), SecurityMode::encrypted, false},
        {"plain", QVariant(QStringLiteral("plain")), SecurityMode::plain, false},
        {"capitalised raw value", QVariant(QStringLiteral("Encrypted")), SecurityMode::plain, false},
        {"wrong type", QVariant(qint64(1)), SecurityMode::plain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed inside the loop so that the first-launch case and the stored cases do not
        // share one scratch object.
        test::ScratchDefaults defaults;
        if (c.stored && c.stored->typeId() == QMetaType::QString)
            UserDefaults::standard().setString("SecurityMode", c.stored->toString());
        else if (c.stored)
            UserDefaults::standard().setInteger("SecurityMode", c.stored->toLongLong());
        // current() first: reading must not store anything, so a first launch stays one.
        EXPECT_EQ(SecurityModeManager::current(), c.mode);
        EXPECT_EQ(SecurityModeManager::isFirstLaunch(), c.firstLaunch);
    }
}

TEST(SecurityModeManager, SetThenClearIsAFirstLaunchAgain) {
    test::ScratchDefaults defaults;
    UserDefaultsSecurityModeManager manager;
    manager.set(SecurityMode::encrypted);
    // Read through the store rather than the manager, to pin the key and the text that are kept
    // between runs.
    EXPECT_EQ(UserDefaults::standard().stringValue("SecurityMode"), QString("encrypted"));
    EXPECT_EQ(SecurityModeManager::current(), SecurityMode::encrypted);
    manager.set(SecurityMode::plain);
    // Plain is also the fallback mode, so only the first-launch answer tells a stored plain from
    // an empty store.
    EXPECT_FALSE(manager.isFirstLaunch());
    manager.clear();
    EXPECT_TRUE(manager.isFirstLaunch());
    EXPECT_EQ(manager.current(), SecurityMode::plain);
}
