/*
 * Checks how a ClipStore keeps the rich representations of a content, in plain and in encrypted
 * mode. SetUp builds the vault chosen by the test parameter, opens a store in a temporary
 * directory and inserts two bare contents for the rich rows to belong to. The tests write through
 * the store and read back through fetchRichTypes. Raw SQL is used where stored bytes or row counts
 * matter, because a read leaves out rows that do not open.
 */
#include "Services/Storage/ClipStore.h"

#include "Platform/Crypto.h"
#include "Services/Security/VaultFixture.h"
#include "Services/Storage/StoreTestSupport.h"
#include "Services/Storage/StoreWriteTestAccess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kavra;
using namespace kavra::test;

namespace {

class ClipStoreRichTypesTest : public VaultTest, public ::testing::WithParamInterface<SecurityMode> {
protected:
    void SetUp() override {
        if (GetParam() == SecurityMode::encrypted) {
            vault = createdVault();
        } else {
            vault = plainVault();
        }
        store = std::make_unique<ClipStore>(dir.filePath(QStringLiteral("kavra.db")),
                                            dir.filePath(QStringLiteral("blobs")), vault);
        ClipStoreTestAccess(*store).execute(
            "INSERT INTO contents (content_id, kind, hash, created_at, last_activity_at, has_text, has_image) "
            "VALUES (1, 0, x'01', 1, 1, 1, 0), (2, 0, x'02', 1, 1, 1, 0);");
    }

    QStringList rows(const char* sql) { return ClipStoreTestAccess(*store).query(sql); }

    TempDir dir;
    std::shared_ptr<EncryptionManaging> vault;
    std::unique_ptr<ClipStore> store;
};

RichTypeInput type(int item, const char* id, const QByteArray& data) { return {item, QString::fromLatin1(id), data}; }
RichTypeEntry entry(int item, const char* id, const QByteArray& data) {
    return {item, QString::fromLatin1(id), data, data.size()};
}

}  // namespace

TEST_P(ClipStoreRichTypesTest, StoreReplaceAndReadInItemOrder) {
    const QByteArray html("<b>secret rich marker</b>");
    // Items are given out of order, and item 1 has the same type twice. The read below expects
    // items 0, 1, 2, with "second" kept for item 1: the later of two entries with the same item
    // and type wins.
    store->storeRichTypes(1, {type(2, "public.html", html), type(0, "public.rtf", "{\\rtf1 a}"),
                              type(1, "public.html", "first"), type(1, "public.html", "second")});
    store->storeRichTypes(1, {type(0, "public.utf16", "u")});  // added beside the others
    store->storeRichTypes(1, {});
    EXPECT_EQ(store->fetchRichTypes(1),
              (QList<RichTypeEntry>{entry(0, "public.rtf", "{\\rtf1 a}"), entry(0, "public.utf16", "u"),
                                    entry(1, "public.html", "second"), entry(2, "public.html", html)}));
    EXPECT_TRUE(store->fetchRichTypes(2).isEmpty());

    // At rest: sealed boxes 28 bytes longer in encrypted mode, the sizes of the representations themselves.
    const qint64 overhead = GetParam() == SecurityMode::encrypted ? 28 : 0;
    // Grouping by the difference folds equal values together, so a single result row proves that
    // all the rows have the same overhead. In encrypted mode that is the 12-byte nonce plus the
    // 16-byte tag of AES-GCM.
    EXPECT_EQ(rows("SELECT length(data) - data_size FROM content_rich_types GROUP BY 1;"),
              QStringList{QString::number(overhead)});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM content_rich_types WHERE instr(data, 'secret rich marker') > 0;"),
              QStringList{GetParam() == SecurityMode::encrypted ? "0" : "1"});

    ClipStoreWriteTestAccess access(*store);
    // Unlike storeRichTypes, which added to the rows above, this drops the four existing entries
    // first. It also keeps has_rich in step: 1 after a list with entries, 0 after an empty one.
    access.replaceRichTypes(1, {type(3, "public.png", "p")});
    EXPECT_EQ(store->fetchRichTypes(1), QList<RichTypeEntry>{entry(3, "public.png", "p")});
    EXPECT_EQ(rows("SELECT has_rich FROM contents WHERE content_id = 1;"), QStringList{"1"});
    access.replaceRichTypes(1, {});
    EXPECT_TRUE(store->fetchRichTypes(1).isEmpty());
    EXPECT_EQ(rows("SELECT has_rich FROM contents WHERE content_id = 1;"), QStringList{"0"});
}

TEST_P(ClipStoreRichTypesTest, RowsThatDoNotOpenAreLeftOut) {
    store->storeRichTypes(1, {type(0, "public.rtf", "kept")});
    const auto otherKey = Crypto::randomSecureBytes(Crypto::kKeySize).value();
    // A well-formed box under a key the vault does not hold: authentication fails on opening, and
    // the read must skip that row without losing the good one beside it.
    const QByteArray foreign = Crypto::sealAesGcm(otherKey, QByteArray("other key"));
    ClipStoreTestAccess(*store).query(
        "INSERT INTO content_rich_types (content_id, item_index, type_id, data, data_size) VALUES (1, 1, 'x', ?, 9) "
        "RETURNING id;",
        {foreign});
    const QList<RichTypeEntry> read = store->fetchRichTypes(1);
    if (GetParam() == SecurityMode::encrypted) {
        EXPECT_EQ(read, QList<RichTypeEntry>{entry(0, "public.rtf", "kept")});
    } else {
        EXPECT_EQ(read.size(), 2);  // plain mode stores bytes as they are
    }
}

TEST_P(ClipStoreRichTypesTest, LargeRepresentationsReadBackWhole) {
    // Past the size from which an opened payload is made resident first.
    QByteArray large(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    // The pattern runs 0, 131, 11, 142 and repeats every 251 bytes. As 251 does not divide a power
    // of two, a block of such a size copied to the wrong place would show up in the comparison.
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = char(i * 131 % 251);
    const QByteArray page(1024 * 1024 + 1, 'p');
    store->storeRichTypes(1, {type(0, "public.rtf", large), type(1, "com.example.custom", page)});
    const QList<RichTypeEntry> read = store->fetchRichTypes(1);
    EXPECT_EQ(read, (QList<RichTypeEntry>{entry(0, "public.rtf", large), entry(1, "com.example.custom", page)}));
}

TEST_P(ClipStoreRichTypesTest, ALockedVaultWritesNothing) {
    if (GetParam() == SecurityMode::plain) GTEST_SKIP() << "plain mode has no lock";
    store->storeRichTypes(1, {type(0, "public.rtf", "before")});
    // The cast holds because the plain case has already been skipped, so SetUp took the vault from
    // createdVault().
    std::static_pointer_cast<EncryptionManager>(vault)->lockVault();
    EXPECT_THROW(store->storeRichTypes(1, {type(1, "public.html", "a"), type(2, "public.html", "b")}), EncryptionError);
    // Counted in SQL because fetchRichTypes would hide the rows anyway. The count of 1 shows that
    // neither entry of the refused batch was written.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM content_rich_types;"), QStringList{"1"});
    EXPECT_TRUE(store->fetchRichTypes(1).isEmpty());  // nothing opens without the key
}

INSTANTIATE_TEST_SUITE_P(Modes, ClipStoreRichTypesTest, ::testing::Values(SecurityMode::plain, SecurityMode::encrypted),
                         [](const auto& info) {
                             return std::string(info.param == SecurityMode::plain ? "Plain" : "Encrypted");
                         });
