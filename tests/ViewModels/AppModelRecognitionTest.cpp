/*
 * Follows the text of a captured image from the recognizer to the stored clip. A scripted
 * recognizer returns text by image bytes, the model runs it through its recognition queue, and the
 * result is attached to the clip according to the handling given with the request. The other tests
 * interrupt that path, by locking the vault or quitting while a recognition is held, and check
 * that no text arrives and that the store can close.
 */
#include "ViewModels/CopyBackFixture.h"

#include "Platform/SerialQueue.h"

#include <QBuffer>
#include <QImage>
#include <QThreadPool>

#include <chrono>
#include <memory>

using namespace kavra;
using namespace kavra::test;

namespace {

// Each color gives different PNG bytes. The recognizer looks its text up by those bytes, so a test
// that needs separate images has to use separate colors.
QByteArray pngOf(QColor color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

}  // namespace

class RecognitionTest : public CopyBackTest {
protected:
    ClipListItem seedImage(const QByteArray& png) {
        return seed({.kind = ClipKind::imageOnly, .imageData = png, .createdAt = ++clock_});
    }
    // The store and its generation are taken from the model at the moment of the call, as for a
    // fresh capture. The handling is passed in, so that a test can vary it without touching the
    // model's preference.
    void recognize(const ClipListItem& image, const QByteArray& png, SensitiveContentHandling handling) {
        model->recognizeCapturedImage({.data = png,
                                       .contentId = image.contentId,
                                       .store = model->store(),
                                       .sensitiveHandling = handling,
                                       .storeGeneration = model->clipboardStoreGeneration()});
    }
    // The clip has to exist. An empty result means that it has no text attached.
    std::optional<QString> recognizedText(const ClipListItem& image) {
        return onStore([&](ClipStoring& store) { return store.fetchEvent(image.id); })->ocrText;
    }
    // Waits for the queue to pass the image, then for the attach to land.
    void drain(int recognitions) {
        // The order follows the path of a result: the recognizer finishes, an empty task shows
        // that the queue has moved past the image, and settle() lets the attach complete. The
        // count is a running total for the whole test, so a second image waits for 2, not 1.
        ASSERT_TRUE(recognizer->waitFinished(recognitions));
        model->ocrQueue().sync([] {});
        settle();
    }
};

TEST_F(RecognitionTest, AttachesTheTextUnderTheCapturesHandling) {
    makeCopyBackModel();
    const QString card = QStringLiteral("Card 4111 1111 1111 1111");
    struct Case {
        SensitiveContentHandling handling;
        QColor color;
        std::function<void(const std::optional<QString>&)> check;
    };
    // All three cases get the same card text, so only the handling can explain the outcome: mask
    // attaches text without the full number, skip attaches nothing, and record attaches the text
    // unchanged.
    const Case cases[] = {
        {SensitiveContentHandling::mask, Qt::red,
         [&](const std::optional<QString>& text) {
             ASSERT_TRUE(text.has_value());
             EXPECT_FALSE(text->contains(QStringLiteral("4111 1111 1111 1111")));
         }},
        {SensitiveContentHandling::skip, Qt::green, [](const std::optional<QString>& text) { EXPECT_FALSE(text); }},
        {SensitiveContentHandling::record, Qt::blue,
         [&](const std::optional<QString>& text) { EXPECT_EQ(text, card); }},
    };
    int recognitions = 0;
    for (const Case& c : cases) {
        const QByteArray png = pngOf(c.color);
        recognizer->setText(png, card);
        const ClipListItem image = seedImage(png);
        recognize(image, png, c.handling);
        drain(++recognitions);
        c.check(recognizedText(image));
        // The image stays either way.
        EXPECT_TRUE(onStore([&](ClipStoring& store) { return store.fetchEvent(image.id); })->hasImage);
    }
}

// The recognizer has no text for these bytes in the first round. That empty outcome must not mark
// the image as done, or the second round could never fill it in.
TEST_F(RecognitionTest, AnImageWithoutTextIsRecognizedAgainWhenCopiedAgain) {
    makeCopyBackModel();
    const QByteArray png = pngOf(Qt::gray);
    const ClipListItem image = seedImage(png);
    recognize(image, png, SensitiveContentHandling::record);
    drain(1);
    EXPECT_FALSE(recognizedText(image));
    // Copied again: the store reports it has no text yet, so it is asked for again.
    const RecordCopyResult again = onStore([&](ClipStoring& store) {
        return store.recordCopy({.kind = ClipKind::imageOnly, .imageData = png, .createdAt = ++clock_});
    });
    EXPECT_FALSE(again.hasExtractedText);
    recognizer->setText(png, QStringLiteral("now readable"));
    recognize(image, png, SensitiveContentHandling::record);
    drain(2);
    EXPECT_EQ(recognizedText(image), QStringLiteral("now readable"));
}

TEST_F(RecognitionTest, LockingTheVaultStopsTheRecognitionAndAttachesNothing) {
    makeCopyBackModel();
    const QByteArray png = pngOf(Qt::yellow);
    recognizer->setText(png, QStringLiteral("too late"));
    const ClipListItem image = seedImage(png);
    // Held before the request, so that the lock below surely arrives while the recognition is
    // running and not before or after it.
    recognizer->hold();
    recognize(image, png, SensitiveContentHandling::record);
    ASSERT_TRUE(recognizer->waitStarted(1));
    model->setUnlocked(false);
    // The hold is never released here, so the recognition can finish only because locking
    // cancelled it.
    EXPECT_TRUE(recognizer->waitFinished(1, std::chrono::seconds(1)));
    EXPECT_EQ(recognizer->cancelled(), 1);
    // Gives a late attach every chance to land before the check. Without this the test could pass
    // merely by looking too early.
    model->ocrQueue().sync([] {});
    settle();
    // The clip is read through the store, which needs the vault open again.
    model->setUnlocked(true);
    EXPECT_FALSE(recognizedText(image));
}

// A quit while the engine is still loading: the process does not wait for a
// recognition whose text could no longer be attached, and the recognition
// left running does not keep the history open.
TEST_F(RecognitionTest, AQuitLeavesARecognitionStillLoadingAndTheStoreCloses) {
    makeCopyBackModel();
    const QByteArray png = pngOf(Qt::yellow);
    recognizer->setText(png, QStringLiteral("never attached"));
    const ClipListItem image = seedImage(png);
    // This hold ignores cancellation, unlike the one in the lock test, so the recognition stays
    // stuck until release().
    recognizer->holdDeaf();
    recognize(image, png, SensitiveContentHandling::record);
    ASSERT_TRUE(recognizer->waitStarted(1));
    // A weak reference, so that the test itself does not keep the store alive and expired()
    // reports on the other owners only.
    const std::weak_ptr<ClipStoring> store = model->store();
    model->prepareForQuit({.stallAfter = std::chrono::seconds(5)});
    model.reset();
    // Pool tasks may still hold the store for a moment after the model is gone, so they have to
    // end before the check below.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(SerialQueue::leftRunningItems());
    EXPECT_TRUE(store.expired());
    // Lets the stuck recognition end, so that it does not run on into the next test.
    recognizer->release();
    EXPECT_TRUE(recognizer->waitFinished(1));
}
