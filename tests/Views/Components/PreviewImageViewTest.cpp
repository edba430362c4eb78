// The image preview's loads on a pool the test holds, over files in a scratch folder.
#include "Views/Components/PreviewImageView.h"

#include "ViewModels/BlobFileReader.h"
#include "fakes/FakeVault.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <sys/stat.h>

#include <stdexcept>

namespace kavra::test {
namespace {

// Every opening fails, as with a locked vault.
class FailingVault final : public FakeVault {
public:
    // Throwing on every call lets one vault serve both halves of the failed opening test: a plain
    // PNG and bytes that are no picture meet the same failure.
    QByteArray decryptData(const QByteArray&) const override { throw std::runtime_error("locked"); }
};

// A test builds a view with make(), attaches its signal spies, and then shows the view, because
// showing is what starts a load. Tests that need a load to stay pending call hold() before show()
// and release() once the view has been changed.
class PreviewImageViewTest : public ::testing::Test {
protected:
    // With a single thread, one blocked task is enough to keep later loads waiting in the queue.
    PreviewImageViewTest() { pool.setMaxThreadCount(1); }
    ~PreviewImageViewTest() override {
        // A test that stops early may leave the blocking task on the gate, and waitForDone() would
        // then never return. The wait also has to come before the members go: the gate is
        // destroyed before the pool, and the blocking task uses it through `this`.
        release();
        pool.waitForDone();
    }

    // Writes a plain PNG of the given size and returns its file URL. The format is passed
    // explicitly, so it does not depend on the name's suffix. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QUrl writeImage(const QString& name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return QUrl::fromLocalFile(path);
    }

    // Builds a view that is not yet shown. A null vault is replaced by the plain manager, and the
    // text defaults to none.
    std::unique_ptr<PreviewImageView> make(const QUrl& url, std::shared_ptr<EncryptionManaging> vault = nullptr,
                                           std::optional<QString> text = std::nullopt) {
        if (!vault) vault = std::make_shared<PlainEncryptionManager>();
        auto view = std::make_unique<PreviewImageView>(
            PreviewImageView::Inputs{
                .url = url, .placeholder = {}, .extractedText = text, .maxDisplaySize = {800, 600}},
            std::make_shared<BlobFileReader>(vault), [] {});
        // Must come before the first show(), or the load would not queue behind the task that
        // hold() puts on this pool.
        view->setLoadPool(&pool);
        view->resize(400, 300);
        return view;
    }

    // Holds the pool's only thread until release().
    void hold() {
        // Remembers that a permit is owed, so release() gives exactly one and the destructor's
        // second call does nothing.
        held = true;
        pool.start([this] { gate.acquire(); });
    }
    void release() {
        if (held) gate.release();
        held = false;
    }
    // Waits until the spy has counted `count` signals since it was attached, not that many new
    // ones. Waiting on the spy runs the event loop, which lets results reach the view. If no
    // signal comes for five seconds it returns without failing, so the checks after it decide the
    // test.
    static void waitLoads(PreviewImageView& view, QSignalSpy& spy, int count) {
        while (spy.count() < count && spy.wait(5000)) {
        }
        (void)view;
    }

    TempDir dir;
    QThreadPool pool;
    QSemaphore gate;
    bool held = false;
};

TEST_F(PreviewImageViewTest, AUrlChangeMidLoadShowsOnlyTheNewImage) {
    // The two images differ in size, so the size alone tells which one the view ended up with.
    const QUrl first = writeImage(QStringLiteral("a.png"), {40, 20});
    const QUrl second = writeImage(QStringLiteral("b.png"), {30, 60});
    auto view = make(first);
    QSignalSpy loads(view.get(), &PreviewImageView::imageLoaded);
    QSignalSpy scales(view.get(), &PreviewImageView::scaleChanged);
    hold();
    view->show();
    EXPECT_EQ(view->showing(), PreviewImageView::Showing::loading);
    // Set while the first image is still pending; the change of URL has to bring it back to 1.0.
    view->setScale(3.0);
    PreviewImageView::Inputs next = view->inputs();
    next.url = second;
    view->setInputs(next);
    release();
    // Allows for a signal from each URL, so a late result for the first one would be in before the
    // checks.
    waitLoads(*view, loads, 2);
    ASSERT_FALSE(view->image().isNull());
    EXPECT_EQ(view->image().size(), QSize(30, 60));
    EXPECT_EQ(view->loadedURL(), second);
    EXPECT_DOUBLE_EQ(view->scale(), 1.0);
    EXPECT_EQ(view->offset(), QPointF());
    EXPECT_EQ(view->showing(), PreviewImageView::Showing::image);
}

TEST_F(PreviewImageViewTest, AHiddenViewDropsItsLoadAndLoadsAgainWhenShown) {
    auto view = make(writeImage(QStringLiteral("a.png"), {40, 20}));
    QSignalSpy loads(view.get(), &PreviewImageView::imageLoaded);
    hold();
    view->show();
    // The load is still queued behind the gate here, so the view is hidden before any byte is
    // read.
    view->hide();
    release();
    waitLoads(*view, loads, 1);
    EXPECT_TRUE(view->image().isNull());
    view->show();
    waitLoads(*view, loads, 2);
    EXPECT_FALSE(view->image().isNull());

    // Shown again with the image there: nothing is read.
    view->hide();
    view->show();
    // wait() returns false when no signal arrives in the given time, so a passing run spends the
    // full 200 ms here.
    EXPECT_FALSE(loads.wait(200));
}

TEST_F(PreviewImageViewTest, AnUnreadableFileIsReadAgainAtTheNextShow) {
    const QString path = dir.filePath(QStringLiteral("later.png"));
    // Nothing exists at this path yet, so the first load fails and leaves no loaded URL. The file
    // is written afterwards under the same name, and hiding and showing the view is enough to have
    // it read.
    auto view = make(QUrl::fromLocalFile(path));
    QSignalSpy loads(view.get(), &PreviewImageView::imageLoaded);
    view->show();
    waitLoads(*view, loads, 1);
    EXPECT_TRUE(view->image().isNull());
    EXPECT_FALSE(view->loadedURL());
    writeImage(QStringLiteral("later.png"), {10, 10});
    view->hide();
    view->show();
    waitLoads(*view, loads, 2);
    EXPECT_FALSE(view->image().isNull());
}

// Opening a FIFO for reading would wait for a writer on the pool's thread.
TEST_F(PreviewImageViewTest, AFifoIsNotReadAndLoadsNothing) {
    const QString path = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    auto view = make(QUrl::fromLocalFile(path));
    QSignalSpy loads(view.get(), &PreviewImageView::imageLoaded);
    view->show();
    waitLoads(*view, loads, 1);
    // After five seconds without a signal the load is taken to be blocked opening the pipe.
    // Opening the other end lets that call return, and closing it gives end of file. Without this
    // the fixture's waitForDone() would hang, so it has to happen before the assertion that ends
    // the test.
    if (loads.count() == 0) {
        // A reader stuck on the pipe: a writer that closes at once lets the test end.
        QFile writer(path);
        (void)writer.open(QIODevice::WriteOnly);
    }
    ASSERT_EQ(loads.count(), 1);
    EXPECT_TRUE(view->image().isNull());
    EXPECT_FALSE(view->loadedURL());
}

TEST_F(PreviewImageViewTest, AFailedOpeningDecodesTheBytesAsRead) {
    auto vault = std::make_shared<FailingVault>();
    auto plain = make(writeImage(QStringLiteral("plain.png"), {12, 12}), vault);
    QSignalSpy plainLoads(plain.get(), &PreviewImageView::imageLoaded);
    plain->show();
    waitLoads(*plain, plainLoads, 1);
    EXPECT_FALSE(plain->image().isNull());

    const QString sealedPath = dir.filePath(QStringLiteral("sealed.bin"));
    QFile sealed(sealedPath);
    ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
    sealed.write(QByteArray(200, '\x5a'));
    // Closing flushes the bytes to disk before the load can read them.
    sealed.close();
    auto locked = make(QUrl::fromLocalFile(sealedPath), vault);
    QSignalSpy lockedLoads(locked.get(), &PreviewImageView::imageLoaded);
    locked->show();
    waitLoads(*locked, lockedLoads, 1);
    // The 200 equal bytes are no picture, so decoding them as read gives nothing and the view
    // stays in its loading state. The PNG above went through the same failed opening and did
    // decode.
    EXPECT_TRUE(locked->image().isNull());
    EXPECT_EQ(locked->showing(), PreviewImageView::Showing::loading);
}

TEST_F(PreviewImageViewTest, TheRecognizedTextSectionShowsOnlyRealText) {
    auto blank = make(QUrl(), nullptr, QStringLiteral("  \n\t \n"));
    // isVisible() is false for any child of a hidden window, so the view has to be shown for the
    // next check to mean anything.
    blank->show();
    EXPECT_FALSE(blank->findChild<QWidget*>(QStringLiteral("PreviewImageOCRSection"))->isVisible());

    auto view = make(QUrl(), nullptr, QStringLiteral("\n\n  Total: 42 \n\n"));
    view->show();
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("PreviewImageOCRSection"))->isVisible());
    EXPECT_NE(view->findChild<QLabel*>(QStringLiteral("PreviewImageOCRTitle")), nullptr);
    auto* text = view->findChild<QLabel*>(QStringLiteral("PreviewImageOCRText"));
    ASSERT_NE(text, nullptr);
    // The blank lines and outer spaces are trimmed, while the space inside the text stays.
    EXPECT_EQ(text->text(), QStringLiteral("Total: 42"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    PreviewImageView::Inputs next = view->inputs();
    next.extractedText.reset();
    view->setInputs(next);
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("PreviewImageOCRSection"))->isVisible());
}

TEST_F(PreviewImageViewTest, TheRecognizedTextTakesItsOwnHeightAndTheImageTheRest) {
    // Trimming drops the last line break, which leaves exactly 40 lines.
    const QString longText = QStringLiteral("line\n").repeated(40).trimmed();
    for (const QString& text : {QStringLiteral("Meet at 10:30 Room 4B"), longText}) {
        auto view = make(QUrl(), nullptr, text);
        view->resize(860, 420);
        view->show();
        // Lets the layout settle, since the heights below depend on the label's final width.
        QCoreApplication::processEvents();
        auto* label = view->findChild<QLabel*>(QStringLiteral("PreviewImageOCRText"));
        auto* box = view->findChild<QScrollArea*>(QStringLiteral("PreviewImageOCRScroll"));
        ASSERT_NE(box, nullptr);
        // The box wants the wrapped text's height plus 20, capped at 150. A single 17 pixel line
        // would give 37; 40 such lines would give 700 and are cut to 150, leaving the rest to
        // scrolling.
        const int wanted = std::min(label->heightForWidth(label->width()) + 20, 150);
        EXPECT_NEAR(box->height(), wanted, 2) << text.size();
        // The image's area has everything else.
        auto* section = view->findChild<QWidget*>(QStringLiteral("PreviewImageOCRSection"));
        auto* area = view->findChild<QWidget*>(QStringLiteral("PreviewImageLoading"))->parentWidget();
        // The image area, one pixel and the text section fill the view exactly. In this 420 pixel
        // view a section of 100 leaves 319 for the image.
        EXPECT_EQ(area->height() + 1 + section->height(), view->height()) << text.size();
        // Besides the text box, the section may take at most two text lines and 36 pixels of
        // spacing, so it cannot keep height it does not need.
        EXPECT_LE(section->height(), label->fontMetrics().height() * 2 + 12 * 2 + 6 * 2 + wanted) << text.size();
    }
}

}  // namespace
}  // namespace kavra::test
