/*
 * Checks the value and lifetime rules around the storage interface: a search cursor's JSON form,
 * equality and hash, a cancellation flag shared between threads, and a weak pointer to a store.
 * Only the last case opens a store, in a scratch folder.
 */
#include "Services/Storage/ClipStoring.h"

#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QSet>

#include <thread>

using namespace kavra;
using namespace kavra::test;

TEST(ClipStoring, CursorJsonRoundTripsAndRefusesOtherShapes) {
    const SearchEventCursor cursor(1700000000123, 42);
    EXPECT_EQ(cursor.toJson(), QByteArray(R"({"eventTime":1700000000123,"eventId":42})"));
    const SearchEventCursor decoded = SearchEventCursor::fromJson(cursor.toJson());
    EXPECT_EQ(decoded, cursor);
    EXPECT_EQ(qHash(decoded), qHash(cursor));
    EXPECT_NE(SearchEventCursor(1, 2), SearchEventCursor(1, 3));
    // The repeated {1, 2} collapses only if equality and qHash agree, so three entries leave two.
    EXPECT_EQ(QSet<SearchEventCursor>({{1, 2}, {1, 3}, {1, 2}}).size(), 2);

    ClipListItem item;
    item.id = 7;
    item.eventTime = 99;
    EXPECT_EQ(SearchEventCursor(item), SearchEventCursor(99, 7));

    // Neither field has a default, and neither a string nor a fraction is converted to an integer.
    for (const char* json : {R"({"eventTime":1})", R"({"eventId":1})", R"({"eventTime":1,"eventId":"2"})",
                             R"({"eventTime":1.5,"eventId":2})", R"([1,2])"})
        EXPECT_THROW(SearchEventCursor::fromJson(QByteArray(json)), RecordDecodeError) << json;
}

TEST(ClipStoring, ExecutionContextIsCancelledFromAnyThreadAndStaysCancelled) {
    auto context = std::make_shared<SearchExecutionContext>();
    EXPECT_FALSE(context->isCancelled());
    std::thread([context] { context->cancel(); }).join();
    context->cancel();
    EXPECT_TRUE(context->isCancelled());
    EXPECT_FALSE(SearchExecutionContext().isCancelled());
}

TEST(ClipStoring, AWeakHolderSeesTheStoreGo) {
    TempDir dir;
    std::shared_ptr<ClipStoring> store = std::make_shared<ClipStore>(
        dir.filePath(QStringLiteral("kavra.db")), dir.filePath(QStringLiteral("blobs")), plainVault());
    const std::weak_ptr<ClipStoring> held = store;
    EXPECT_FALSE(held.expired());
    // This drops the test's own strong reference, so the weak pointer expires only if nothing
    // else, such as the store itself, still owns it.
    store.reset();
    EXPECT_TRUE(held.expired());
}
