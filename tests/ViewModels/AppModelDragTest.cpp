// The drag payload of a row, in plain and in encrypted mode, on the real
// store behind a gate that counts its reads.
#include "ViewModels/ClipDragMimeData.h"
#include "ViewModels/CopyBackFixture.h"
#include "support/ImageBytes.h"

#include <QImage>
#include <QMimeData>

#include <memory>

namespace kavra::test {
namespace {

// Checks what a dragged row hands to the drop target, running each test once per security mode.
// The fixture builds a model whose store sits behind a GatedStore, then a test seeds a clip,
// reshapes the returned row and reads the QMimeData made for it. Rows marked as not hydrated test
// what must be resolved from the store, while hydrated ones test what the row itself holds.
// makeDragModel has to run first, since the model and the gate exist only after it. The password
// must equal the one createVault uses, or the unlock fails.
const QString password = QStringLiteral("correct horse");

// Every pixel differs, so a flipped, cropped or shifted result can't compare equal. The largest
// values are 30 * 6 = 180 and 40 * 4 = 160, so no channel leaves 0 to 255.
QImage pattern() {
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(30 * x, 40 * y, 200));
    return image;
}

// QImage equality also compares the pixel format, so the decoded image is brought to the RGB32 of
// the expected ones. Unreadable bytes give a null image, which equals none of them.
QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32); }

class AppModelDragTest : public CopyBackTest, public ::testing::WithParamInterface<SecurityMode> {
protected:
    // The vault and the mode are set up before the model is built, because its store is expected
    // to be open right after construction. The result stays in `model`, as ASSERT macros need a
    // function returning void.
    void makeDragModel() {
        std::shared_ptr<EncryptionManaging> vaultInterface = vault;
        if (GetParam() == SecurityMode::encrypted) createVault();
        SecurityModeManager::set(GetParam());
        AppModelOptions given = options();
        given.pasteboard = pasteboard;
        given.dependencies->imageTranscoder = makeQtImageTranscoder();
        // Replaces the fixture's factory, so `storesOpened` doesn't count this store. Both modes
        // share the one vault.
        given.dependencies->clipStoreFactory = [this, vaultInterface](const QString& db, const QString& blobs) {
            gated = std::make_shared<GatedStore>(std::make_shared<ClipStore>(db, blobs, vaultInterface));
            return std::shared_ptr<ClipStoring>(gated);
        };
        AppModel& made = makeModel(std::move(given));
        ASSERT_NE(made.store(), nullptr) << made.errorMessageText().toStdString();
        if (GetParam() == SecurityMode::encrypted) {
            made.unlockWithPassword(password);
            // The wait ends whether the unlock succeeded or not; the check of isUnlocked below
            // tells which.
            ASSERT_TRUE(runUntil([&] { return !made.isUnlockInProgress(); }));
        }
        ASSERT_TRUE(made.isUnlocked()) << made.errorMessageText().toStdString();
    }

    std::unique_ptr<QMimeData> drag(const ClipListItem& item) {
        return std::unique_ptr<QMimeData>(model->itemProviderForDrag(item));
    }

    // Null until the model calls the store factory; shared with the model so that a test can read
    // the call counts.
    std::shared_ptr<GatedStore> gated;
};

TEST_P(AppModelDragTest, TextAndFileClipsOfferOneUrlOrTheirTextResolvedFromTheStore) {
    makeDragModel();
    struct Case {
        const char* name;
        RecordCopyRequest request;
        // What the row holds: the list row, or its fields cleared.
        std::function<void(ClipListItem&)> row;
        QList<QUrl> urls;
        // Without a value the text goes unchecked, whereas an empty string is a real expectation.
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"text", {.text = QStringLiteral("hello drag"), .createdAt = 1}, {}, {}, QStringLiteral("hello drag")},
        {"several files give the first",
         {.text = QStringLiteral("/tmp/one.txt\n/tmp/two.txt"), .createdAt = 2, .isFile = true},
         [](ClipListItem& row) {
             row.fileURL.reset();
             row.fileURLs = QList<QUrl>{QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two.txt")};
         },
         {QUrl::fromLocalFile("/tmp/one.txt")},
         {}},
        {"a file without any url is its text",
         {.text = QStringLiteral("a file named by text"), .createdAt = 3, .isFile = true},
         [](ClipListItem& row) {
             // With both URL fields cleared, the isFile flag alone must not produce a URL.
             row.fileURL.reset();
             row.fileURLs.reset();
         },
         {},
         QStringLiteral("a file named by text")},
        {"no text gives the title",
         {.text = QStringLiteral("titled"), .createdAt = 4},
         [](ClipListItem& row) {
             row.textContent.reset();
             row.displayTitle = QStringLiteral("The title");
         },
         {},
         QStringLiteral("The title")},
        {"an empty text stays empty",
         {.text = QStringLiteral("x"), .createdAt = 5},
         [](ClipListItem& row) {
             // An optional holding an empty string, unlike the reset one in the case above, so the
             // title must not step in.
             row.textContent = QString();
             row.displayTitle = QStringLiteral("The title");
         },
         {},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipListItem row = seed(c.request);
        if (c.row) {
            // A row already complete, so that what it holds is what is dragged.
            c.row(row);
            row.isFullyHydrated = true;
        } else {
            // Only the first case has no row function. Its text is removed from the row, so "hello
            // drag" can come only from the store.
            row.isFullyHydrated = false;
            row.textContent.reset();
        }
        const std::unique_ptr<QMimeData> data = drag(row);
        EXPECT_EQ(data->urls(), c.urls);
        // A URL also reads as text: only the cases with a text check it.
        if (c.text) {
            EXPECT_TRUE(data->hasFormat(QStringLiteral("text/plain")));
            EXPECT_EQ(data->text(), *c.text);
        }
        EXPECT_FALSE(data->hasImage());
    }
}

TEST_P(AppModelDragTest, AnImageIsConvertedOffTheMainThreadFromTheStoredFileOrThePreview) {
    makeDragModel();
    const QImage stored = pattern();
    ClipListItem row = seed({.kind = ClipKind::imageOnly, .imageData = encodedImage(stored), .createdAt = 9});
    ASSERT_TRUE(row.imageURL);
    row.isFullyHydrated = false;
    // Taken after seeding, so that only reads made by the drag can change the count.
    const int reads = gated->calls("fetchEvent");

    const std::unique_ptr<QMimeData> data = drag(row);
    EXPECT_EQ(gated->calls("fetchEvent"), reads) << "an image row is never resolved";
    // List equality includes order, so PNG has to be offered before TIFF.
    EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("image/png"), QStringLiteral("image/tiff")}));
    for (const char* type : {"image/png", "image/tiff"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(decoded(data->data(QString::fromLatin1(type))), stored);
    }

    // A preview in memory is what is dragged; the file is not opened.
    QImage preview(3, 3, QImage::Format_RGB32);
    preview.fill(Qt::green);
    ClipListItem previewed = row;
    // The path can't be opened, and the green 3 by 3 preview differs from the stored 7 by 5 image,
    // so a match proves the preview was used.
    previewed.imageURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/kavra/image.png"));
    previewed.imagePreview = preview;
    EXPECT_EQ(decoded(drag(previewed)->data(QStringLiteral("image/png"))), preview);

    // Nothing readable: the drop gets no data, and no error.
    ClipListItem missing = row;
    missing.imageURL = QUrl::fromLocalFile(root.filePath(QStringLiteral("gone.png")));
    for (const char* type : {"image/png", "image/tiff"})
        EXPECT_TRUE(drag(missing)->data(QString::fromLatin1(type)).isEmpty()) << type;
    ClipListItem corrupt = row;
    const QString junk = root.filePath(QStringLiteral("junk.png"));
    {
        // The inner scope closes the file, which flushes the junk bytes to disk before the drag
        // reads them.
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
    }
    corrupt.imageURL = QUrl::fromLocalFile(junk);
    EXPECT_TRUE(drag(corrupt)->data(QStringLiteral("image/png")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, AppModelDragTest, ::testing::Values(SecurityMode::plain, SecurityMode::encrypted),
                         [](const auto& info) {
                             // The suffix becomes part of the test name, where googletest accepts
                             // only letters, digits and underscores, and it must be unique per
                             // value.
                             return std::string(info.param == SecurityMode::plain ? "Plain" : "Encrypted");
                         });

}  // namespace
}  // namespace kavra::test
