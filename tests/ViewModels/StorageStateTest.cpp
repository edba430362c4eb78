/*
 * Checks a StorageState's starting values and how changes made on the model reach the state the
 * model owns. The model test connects lambdas that count signals, drives the model's setters, then
 * reads the state's getters and the counters. The counters are never reset, so each expected
 * number is a running total.
 */
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/StorageState.h"

#include <QVariant>

using namespace kavra;
using namespace kavra::test;

namespace {

TEST(StorageStateTest, StartsWithNoScreenNoMigrationAndNoTransfer) {
    const StorageState state;
    EXPECT_FALSE(state.showModePicker());
    EXPECT_FALSE(state.showOnboarding());
    EXPECT_FALSE(state.isMigrating());
    EXPECT_FALSE(state.migrationFinished());
    EXPECT_EQ(state.migrationTotal(), 0);
    EXPECT_TRUE(state.migrationLogs().isEmpty());
    EXPECT_FALSE(state.isDataTransferInProgress());
    EXPECT_EQ(state.dataTransferMessage(), std::nullopt);
    // Reads through the meta-object property instead of the getter. A null and an empty QString
    // compare equal, so this check accepts either one.
    EXPECT_EQ(state.property("dataTransferMessage").toString(), QString());
}

class StorageStateModelTest : public AppModelTest {};

TEST_F(StorageStateModelTest, TheModelsStepsShowOnItsStorageStateWithOneSignalPerChange) {
    AppModel& model = makeOpenPlainModel();
    StorageState& state = model.storageState();
    int migrating = 0;
    int details = 0;
    int messages = 0;
    QObject::connect(&state, &StorageState::isMigratingChanged, [&] { ++migrating; });
    QObject::connect(&state, &StorageState::migrationDetailChanged, [&] { ++details; });
    QObject::connect(&state, &StorageState::dataTransferMessageChanged, [&] { ++messages; });

    model.setMigrationDetail(QStringLiteral("Imported 1/2 clips"));
    model.setMigrationDetail(QStringLiteral("Imported 1/2 clips"));  // unchanged: no signal
    EXPECT_EQ(state.migrationDetail(), QStringLiteral("Imported 1/2 clips"));
    EXPECT_EQ(details, 1);

    // The model's own step comes with the change: a migration empties the queue.
    const QUuid queueBefore = model.pasteQueue().generation();
    model.setMigrating(true);
    model.setMigrating(true);
    EXPECT_TRUE(state.isMigrating());
    EXPECT_EQ(migrating, 1);
    EXPECT_NE(model.pasteQueue().generation(), queueBefore);
    model.setMigrating(false);
    EXPECT_EQ(migrating, 2);

    model.setDataTransferMessage(QStringLiteral("Exported 3 clips."));
    EXPECT_EQ(state.dataTransferMessageText(), QStringLiteral("Exported 3 clips."));
    model.clearDataTransferMessage();
    model.clearDataTransferMessage();  // already none: no signal
    EXPECT_EQ(state.dataTransferMessage(), std::nullopt);
    // Two changes: the set and the first clear.
    EXPECT_EQ(messages, 2);
}

}  // namespace
