// Snapshots taken through the fake pasteboard, and the model's field: the
// count read first, the owner's order, empty owners, and which capture's
// snapshot the model keeps.
#include "ViewModels/ClipboardContentSnapshot.h"

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakePasteboard.h"
#include "support/PumpEvents.h"

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

using Target = FakePasteboard::OwnerTarget;

// Pumps events until the callback has stored its snapshot. If the wait fails, the EXPECT records
// it and an empty optional goes back, so callers ASSERT on the result before they dereference it.
std::optional<ClipboardContentSnapshot> captureFrom(const std::shared_ptr<FakePasteboard>& pasteboard) {
    std::optional<ClipboardContentSnapshot> captured;
    // Declared after `captured` and so destroyed before it: the callback writes to `captured` by
    // reference, and must not run once this function has returned.
    QObject context;
    ClipboardContentSnapshot::capture({.pasteboard = pasteboard,
                                       .imageBox = QSize(100, 100),
                                       .context = &context,
                                       .onCaptured = [&](ClipboardContentSnapshot s) { captured = std::move(s); }});
    EXPECT_TRUE(pumpUntil([&] { return captured.has_value(); }));
    return captured;
}

QStringList names(const ClipboardContentSnapshot& snapshot) {
    QStringList list;
    for (const PasteboardTypeEntry& entry : snapshot.entries) list << entry.typeIdentifier;
    return list;
}

TEST(ClipboardContentSnapshot, ReadsTheOwnerInOrderWithTheCountReadFirst) {
    auto pasteboard = std::make_shared<FakePasteboard>();
    // Two copies bring the change count to 2, which can't be mistaken for the item counts of 0 and
    // 1 checked below.
    pasteboard->simulateCopy({});
    pasteboard->simulateCopy({});

    // No owner at all gives an item count of 0. An owner whose targets all come back without data,
    // as in the next step, still counts as 1 item, though its entry list is just as empty.
    pasteboard->setInspectedOwner(std::nullopt);
    auto none = captureFrom(pasteboard);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->itemCount, 0);
    EXPECT_TRUE(none->entries.isEmpty());
    EXPECT_EQ(none->changeCount, 2);

    pasteboard->setInspectedOwner(QList<Target>{{.name = QStringLiteral("UTF8_STRING"), .data = std::nullopt},
                                                {.name = QStringLiteral("text/html"), .data = std::nullopt}});
    auto silent = captureFrom(pasteboard);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->itemCount, 1);
    EXPECT_TRUE(silent->entries.isEmpty());

    // The second target has no data and is left out; the other three must keep the owner's order,
    // neither sorted nor grouped by kind.
    pasteboard->setInspectedOwner(QList<Target>{
        {.name = QStringLiteral("text/html"), .data = QByteArray("<i>a</i>")},
        {.name = QStringLiteral("image/x-missing"), .data = std::nullopt},
        {.name = QStringLiteral("UTF8_STRING"), .data = QByteArray("a")},
        {.name = QStringLiteral("application/x-custom"), .data = QByteArray("\x01\x02", 2)},
    });
    // A copy made mid-read moves the pasteboard's count, not the snapshot's.
    pasteboard->setBeforeInspectedTarget([&](qsizetype index) {
        // Index 1 is the second target, so the copy lands after the read has begun and takes the
        // count from 2 to 3. A snapshot that read the count after its targets would hold 3 and
        // fail the check for 2.
        if (index == 1) pasteboard->simulateCopy({});
    });
    auto full = captureFrom(pasteboard);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->changeCount, 2);
    EXPECT_EQ(pasteboard->changeCount(), 3);
    EXPECT_EQ(full->itemCount, 1);
    EXPECT_EQ(names(*full), (QStringList{QStringLiteral("text/html"), QStringLiteral("UTF8_STRING"),
                                         QStringLiteral("application/x-custom")}));
    EXPECT_FALSE(full->id.isNull());
    // Each capture gets an id of its own, even when the same pasteboard is read again.
    EXPECT_NE(full->id, silent->id);
    EXPECT_FALSE(full->isConcealed());
}

// A target marked unavailable differs from one whose data is nullopt: the nullopt target vanishes
// from the list, while the unavailable one keeps its place and says that it wasn't read.
TEST(ClipboardContentSnapshot, ATypeNotReadInTimeIsListedWithItsMarkAndNothingElse) {
    auto pasteboard = std::make_shared<FakePasteboard>();
    pasteboard->setInspectedOwner(QList<Target>{
        {.name = QStringLiteral("UTF8_STRING"), .data = QByteArray("read")},
        {.name = QStringLiteral("image/png"), .data = QByteArray(), .status = RepresentationStatus::unavailable},
        {.name = QStringLiteral("text/html"), .data = QByteArray(), .status = RepresentationStatus::unavailable},
    });
    const auto snapshot = captureFrom(pasteboard);
    ASSERT_TRUE(snapshot);
    // An ASSERT, because the checks below index entries 0 to 2 and would run past the end of a
    // shorter list.
    ASSERT_EQ(names(*snapshot), (QStringList{QStringLiteral("UTF8_STRING"), QStringLiteral("image/png"),
                                             QStringLiteral("text/html")}));
    EXPECT_EQ(snapshot->entries[0].extent, PasteboardTypeEntry::Extent::whole);
    EXPECT_EQ(snapshot->entries[0].textContent, QStringLiteral("read"));
    for (const qsizetype i : {1, 2}) {
        const PasteboardTypeEntry& late = snapshot->entries[i];
        EXPECT_EQ(late.extent, PasteboardTypeEntry::Extent::notReadInTime);
        EXPECT_EQ(late.dataSize, 0);
        EXPECT_TRUE(late.formattedSize().isEmpty());
        EXPECT_FALSE(late.textContent || late.imageContent || late.rawDataPreview);
    }
    // No bytes arrived for these two, so the category can come only from the type's name.
    EXPECT_EQ(snapshot->entries[1].category, PasteboardTypeEntry::Category::image);
    EXPECT_EQ(snapshot->entries[2].category, PasteboardTypeEntry::Category::html);
}

// The hint's data decides, not its presence: "secret" conceals the whole snapshot, the marker's
// own entry included, while "no" leaves it open.
TEST(ClipboardContentSnapshot, AConcealedMarkerMasksEveryEntry) {
    auto pasteboard = std::make_shared<FakePasteboard>();
    pasteboard->setInspectedOwner(QList<Target>{
        {.name = QStringLiteral("UTF8_STRING"), .data = QByteArray("hunter2")},
        {.name = QStringLiteral("x-kde-passwordManagerHint"), .data = QByteArray("secret")},
    });
    auto concealed = captureFrom(pasteboard);
    ASSERT_TRUE(concealed);
    EXPECT_TRUE(concealed->isConcealed());
    for (const PasteboardTypeEntry& entry : concealed->entries) EXPECT_TRUE(concealed->isMasked(entry));

    // With concealment off, masking is decided entry by entry: the third is masked although the
    // snapshot isn't concealed, and the first two stay readable.
    pasteboard->setInspectedOwner(QList<Target>{
        {.name = QStringLiteral("UTF8_STRING"), .data = QByteArray("hunter2")},
        {.name = QStringLiteral("x-kde-passwordManagerHint"), .data = QByteArray("no")},
        {.name = QStringLiteral("text/plain"), .data = QByteArray("4111 1111 1111 1111")},
    });
    auto open = captureFrom(pasteboard);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->isConcealed());
    EXPECT_FALSE(open->isMasked(open->entries[0]));
    EXPECT_FALSE(open->isMasked(open->entries[1]));
    EXPECT_TRUE(open->isMasked(open->entries[2]));
}

class ClipboardContentModelTest : public AppModelTest {
protected:
    // Hands the model the fixture's own pasteboard, so that what a test scripts on it is what the
    // model inspects.
    AppModel& makeInspectingModel() {
        SecurityModeManager::set(SecurityMode::plain);
        AppModelOptions given = options();
        given.pasteboard = pasteboard;
        return makeModel(std::move(given));
    }
};

TEST_F(ClipboardContentModelTest, KeepsOnlyTheNewestCaptureAndDropsOneALockOvertook) {
    AppModel& model = makeInspectingModel();
    pasteboard->setInspectedOwner(QList<Target>{{.name = QStringLiteral("UTF8_STRING"), .data = QByteArray("a")}});
    model.captureClipboardContent(QSize(100, 100));
    // Waiting here lets the first read finish before the second is asked for, so its snapshot is
    // dropped for being overtaken and not because it was never read.
    pasteboard->waitForInspections();
    model.captureClipboardContent(QSize(100, 100));
    pasteboard->waitForInspections();
    int changes = 0;
    // Connected only after both reads are done. The count relies on their results reaching the
    // model when events are pumped below, not during the waits above.
    QObject::connect(&model, &AppModel::clipboardContentSnapshotChanged, [&] { ++changes; });
    ASSERT_TRUE(pumpUntil([&] { return model.clipboardContentSnapshot().has_value(); }));
    // One more pass over the events, so that a second change arriving late would still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);  // the first capture's snapshot was dropped

    // Closing (or a lock, which clears the field) drops a capture under way.
    model.captureClipboardContent(QSize(100, 100));
    // Clearing the field while the read is outstanding must also disown its result, or the
    // snapshot would reappear after the lock.
    model.setClipboardContentSnapshot(std::nullopt);
    pasteboard->waitForInspections();
    // The absence of a change can't be waited for, so a few passes give a wrongly kept result the
    // chance to land.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(model.clipboardContentSnapshot().has_value());
    // Two captures from the first half and the dropped one: its read did take place, and only the
    // result was discarded.
    EXPECT_EQ(pasteboard->inspectionCount(), 3);
}

}  // namespace
}  // namespace kavra::test
