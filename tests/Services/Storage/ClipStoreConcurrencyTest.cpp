/*
 * Eight threads share one store and mix counter transactions, application-index writes, cache
 * calls and vault locks. After the joins, the counter and both index tables must hold exactly what
 * a serial run would leave: 320 increments and one row for each thread's application.
 */
#include "Services/Storage/ClipStore.h"

#include "Services/Storage/StoreTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace kavra;
using namespace kavra::test;

// Each operation reads a counter and writes it back increased, in two
// statements of one transaction: interleaved work would lose increments or
// fail to BEGIN. Application-index writes and cache calls run beside them.
TEST(ClipStoreConcurrency, ManyThreadsGetSerializedConsistentResults) {
    TempDir dir;
    ClipStore store(dir.filePath(QStringLiteral("kavra.db")), dir.filePath(QStringLiteral("blobs")), plainVault());
    ClipStoreTestAccess access(store);
    access.execute("CREATE TABLE counter (n INTEGER NOT NULL); INSERT INTO counter VALUES (0);");

    constexpr int threads = 8;
    constexpr int rounds = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // An exception that leaves a std::thread function ends the whole process, so each
                // round turns it into a test failure here.
                try {
                    access.runTransaction([&] {
                        const qint64 n = access.int64OnQueue("SELECT n FROM counter;");
                        access.executeOnQueue(("UPDATE counter SET n = " + std::to_string(n + 1) + ";").c_str());
                    });
                    access.upsertAppSuggestion(QStringLiteral("com.example.app%1").arg(t), QStringLiteral("App"),
                                               t * 1000 + i);
                    // Ids are t * 1000 + i, so the lookup of id i below can only meet entries of
                    // thread 0, and only until a vault lock runs beside it.
                    store.cacheNormalizedText(QStringLiteral("text %1").arg(i), t * 1000 + i);
                    store.cachedNormalizedText(i);
                    if (i % 10 == 0) store.handleVaultLock();
                } catch (const std::exception& error) {
                    ADD_FAILURE() << error.what();
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();

    EXPECT_EQ(access.query("SELECT n FROM counter;"), QStringList{QString::number(threads * rounds)});
    const QStringList lastUsed = access.query("SELECT last_used FROM apps ORDER BY app_key;");
    ASSERT_EQ(lastUsed.size(), threads);
    // Text order equals thread order only while t has one digit: "app10" would sort before "app2".
    // Thread 3 must end at 3039.
    for (int t = 0; t < threads; ++t) EXPECT_EQ(lastUsed[t], QString::number(t * 1000 + rounds - 1));
    EXPECT_EQ(access.query("SELECT COUNT(*) FROM app_fts;"), QStringList{QString::number(threads)});
}
