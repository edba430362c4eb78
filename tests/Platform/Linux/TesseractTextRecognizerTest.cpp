#include "Platform/Linux/OcrImage.h"
#include "Platform/Linux/ProcStat.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/Linux/TextRecognitionProcess.h"
#include "Platform/PasteboardItem.h"
#include "Platform/ProcessPriority.h"
#include "support/ImageBytes.h"
#include "support/SignalChild.h"
#include "support/TempDir.h"
#include "support/TestApplication.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QString>
#include <QtEndian>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

namespace kavra {
namespace {

// Every image the capture takes can be recognized.
static_assert(kMaxRecognizedImageBytes == kMaxCapturedImageBytes);

[[maybe_unused]] const bool guiApplication = test::requestGuiApplication();

QImage textImage(const QStringList& lines, QSize size = {900, 260}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 80;
    for (const QString& line : lines) {
        painter.drawText(40, y, line);
        y += 90;
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format, QImageIOHandler::Transformations transform = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transform);
    EXPECT_TRUE(writer.write(image)) << qPrintable(writer.errorString());
    return bytes;
}

// A PNG whose header declares a size but whose data is one empty block.
QByteArray pngDeclaring(quint32 width, quint32 height) {
    auto chunk = [](const char* type, const QByteArray& body) {
        QByteArray typed = QByteArray(type, 4) + body;
        quint32 crc = 0xffffffffu;
        for (const char c : typed) {
            crc ^= static_cast<quint8>(c);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xffffffffu;
        QByteArray out(4, 0);
        qToBigEndian(static_cast<quint32>(body.size()), out.data());
        QByteArray crcBytes(4, 0);
        qToBigEndian(crc, crcBytes.data());
        return out + typed + crcBytes;
    };
    QByteArray header(13, 0);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

TEST(OcrImageTest, ScalesOnlyPastTheLimitKeepingTheRatio) {
    struct Case {
        QSize source;
        QSize decoded;
    };
    for (const Case& c : {Case{{4000, 3000}, {4000, 3000}}, Case{{4001, 3000}, {4000, 2999}},
                          Case{{3000, 4001}, {2999, 4000}}, Case{{20, 10}, {20, 10}}}) {
        QImage source(c.source, QImage::Format_Grayscale8);
        source.fill(200);
        const std::optional<QImage> image = ocrImage(encoded(source, "jpeg"), 4000);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), c.decoded) << c.source.width() << "x" << c.source.height();
    }
}

TEST(OcrImageTest, RefusesUndecodableBytesAndDecompressionBombs) {
    EXPECT_FALSE(ocrImage(QByteArray(), 4000).has_value());
    EXPECT_FALSE(ocrImage(QByteArray("not an image at all"), 4000).has_value());
    EXPECT_FALSE(ocrImage(pngDeclaring(100'000, 100'000), 4000).has_value());
    // Whole: reduced to 4000 pixels it still read every row, seconds of work.
    EXPECT_FALSE(ocrImage(test::pngBomb(20000, 20000), 4000).has_value());
}

TEST(OcrImageTest, AppliesTheOrientationTagAtFullSize) {
    // Stored sideways with a tag that turns it upright again.
    const QImage upright = textImage({QStringLiteral("line one")}, {600, 200});
    const QImage sideways = upright.transformed(QTransform().rotate(-90));
    const std::optional<QImage> image =
        ocrImage(encoded(sideways, "jpeg", QImageIOHandler::TransformationRotate90), 4000);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), upright.size());
}

// A data folder holding only the English model: quick to load, for the
// tests that do not read other scripts.
const QString& englishOnlyData() {
    static test::TempDir folder;
    static const bool linked =
        QFile::link(QDir(TesseractTextRecognizer().dataPath()).filePath(QStringLiteral("eng.traineddata")),
                    folder.filePath(QStringLiteral("eng.traineddata")));
    EXPECT_TRUE(linked);
    static const QString path = folder.path();
    return path;
}

class TesseractTest : public ::testing::Test {
protected:
    static TesseractTextRecognizer& recognizer() {
        static TesseractTextRecognizer shared({.dataPath = englishOnlyData()});
        return shared;
    }
    std::atomic<std::uint64_t> epoch{1};
    RecognitionCancellation current() const { return {.epoch = &epoch, .expected = 1}; }
};

TEST(TesseractLanguagesTest, ReadsChineseJapaneseAndEnglishWithEveryInstalledLanguage) {
    QFile fixture(QStringLiteral(KAVRA_FIXTURES_DIR "/ocr/four-languages.png"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray png = fixture.readAll();

    TesseractTextRecognizer all;
    EXPECT_EQ(all.languages(), (QStringList{"chi_sim", "chi_tra", "jpn", "eng"}));
    const std::optional<QString> text = all.recognizeText(png, {});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(
        text->split(QLatin1Char('\n')).mid(1),
        (QStringList{QStringLiteral("這是繁體字"), QStringLiteral("こんにちは世界"), QStringLiteral("Hello world")}));

    TesseractTextRecognizer english({.dataPath = englishOnlyData()});
    const std::optional<QString> englishText = english.recognizeText(png, {});
    ASSERT_TRUE(englishText.has_value());
    EXPECT_FALSE(englishText->contains(QStringLiteral("こんにちは世界")));
    EXPECT_TRUE(englishText->endsWith(QStringLiteral("Hello world")));
}

// What the process writes to its standard error while `work` runs.
QByteArray standardErrorOf(const std::function<void()>& work) {
    test::TempDir folder;
    const QByteArray path = folder.filePath(QStringLiteral("stderr")).toLocal8Bit();
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QFile written(QString::fromLocal8Bit(path));
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("(unreadable)");
}

TEST_F(TesseractTest, ReadsTwoLinesJoinedByOneLineFeedAndPrintsNothing) {
    // An image without a resolution: the engine estimates one, and would say so.
    const QByteArray png = encoded(textImage({QStringLiteral("line one"), QStringLiteral("line two")}), "png");
    std::optional<QString> text;
    EXPECT_EQ(standardErrorOf([&] { text = recognizer().recognizeText(png, current()); }), QByteArray());
    EXPECT_EQ(text, QStringLiteral("line one\nline two"));
}

TEST_F(TesseractTest, ReadsARotatedPhotoUpright) {
    const QImage upright = textImage({QStringLiteral("line one"), QStringLiteral("line two")});
    const QImage sideways = upright.transformed(QTransform().rotate(-90));
    const QByteArray jpeg = encoded(sideways, "jpeg", QImageIOHandler::TransformationRotate90);
    EXPECT_EQ(recognizer().recognizeText(jpeg, current()), QStringLiteral("line one\nline two"));
}

TEST_F(TesseractTest, GivesNothingForBlankUndecodableOrCancelledWork) {
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(recognizer().recognizeText(encoded(blank, "png"), current()), std::nullopt);
    EXPECT_EQ(recognizer().recognizeText(QByteArray("garbage"), current()), std::nullopt);
    EXPECT_EQ(recognizer().recognizeText(pngDeclaring(100'000, 100'000), current()), std::nullopt);
    epoch = 2;
    const QByteArray png = encoded(textImage({QStringLiteral("line one")}), "png");
    EXPECT_EQ(recognizer().recognizeText(png, current()), std::nullopt);
}

TEST(TesseractLanguagesTest, NoInstalledLanguageRecognizesNothing) {
    test::TempDir empty;
    TesseractTextRecognizer recognizer({.dataPath = empty.path()});
    EXPECT_TRUE(recognizer.languages().isEmpty());
    const QByteArray png = encoded(textImage({QStringLiteral("line one")}), "png");
    EXPECT_EQ(recognizer.recognizeText(png, {}), std::nullopt);
    EXPECT_FALSE(recognizer.isEngineLoaded());
}

TEST(TesseractLifetimeTest, ReleasesTheEngineAfterIdleTime) {
    TesseractTextRecognizer recognizer({.dataPath = englishOnlyData(), .idleRelease = std::chrono::milliseconds(200)});
    const QByteArray png = encoded(textImage({QStringLiteral("line one")}), "png");
    EXPECT_EQ(recognizer.recognizeText(png, {}), QStringLiteral("line one"));
    EXPECT_TRUE(recognizer.isEngineLoaded());
    for (int i = 0; i < 100 && recognizer.isEngineLoaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(recognizer.isEngineLoaded());
    EXPECT_EQ(recognizer.recognizeText(png, {}), QStringLiteral("line one"));
}

// --- The recognition worker process ---

// Whether the process is gone or only waits to be reaped: every one of its
// threads, not only the first, whose end shows before the others' (which
// still hold its files, the worker's channel among them).
bool hasEnded(pid_t pid) {
    const QString folder = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& thread : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::optional<ProcStat> stat = readProcStat(pid, thread.toInt());
        if (stat && stat->state != 'Z') return false;
    }
    return true;
}

// Gone and collected by its parent: no zombie left (asked without reaping it).
bool isReaped(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class TextRecognitionProcessTest : public ::testing::Test {
protected:
    // The worker reads only English (it takes the folder from the environment).
    void SetUp() override {
        saved_ = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", englishOnlyData().toLocal8Bit());
    }
    void TearDown() override {
        if (saved_.isEmpty())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", saved_);
    }
    static TextRecognitionProcess::Command worker(std::chrono::milliseconds idleRelease = std::chrono::seconds(60)) {
        return {.program = QStringLiteral(KAVRA_TEXT_RECOGNITION_WORKER),
                .arguments = {QString::fromLatin1(kTextRecognitionWorkerSwitch)},
                .idleRelease = idleRelease};
    }
    const QByteArray twoLines = encoded(textImage({QStringLiteral("line one"), QStringLiteral("line two")}), "png");

    // Steps of a shell standing in for the worker, whose channel is its
    // standard input: reading `twoLines` (its length and bytes), saying it
    // took it, and answering "done".
    QString readImage() const {
        return QStringLiteral("dd of=/dev/null bs=%1 count=1 iflag=fullblock 2>/dev/null").arg(8 + twoLines.size());
    }
    QString takeImage() const { return readImage() + QStringLiteral("; printf '\\002' >&0"); }
    static inline const QString answerDone =
        QStringLiteral("printf '\\001\\004\\000\\000\\000\\000\\000\\000\\000done' >&0");
    // Such a shell worker running `script`; it counts its starts first, which
    // the script may read as $starts.
    TextRecognitionProcess::Command shellWorker(const QString& script) const {
        return {.program = QStringLiteral("/bin/sh"),
                .arguments = {QStringLiteral("-c"),
                              QStringLiteral("echo >> '%1'; starts=$(wc -l < '%1'); %2").arg(startsPath(), script),
                              QStringLiteral("worker")}};
    }
    int startCount() const {
        QFile starts(startsPath());
        return starts.open(QIODevice::ReadOnly) ? static_cast<int>(starts.readAll().count('\n')) : 0;
    }
    void forgetStarts() const { QFile::remove(startsPath()); }

private:
    QString startsPath() const { return scratch_.filePath(QStringLiteral("starts")); }
    QByteArray saved_;
    test::TempDir scratch_;
};

// The recognition runs in a worker at the background nice value, never in
// the idle class (which a busy processor never serves), while the calling
// thread keeps its own; the worker keeps its engine between images and goes
// with the recognizer.
TEST_F(TextRecognitionProcessTest, ReadsInABackgroundWorkerThatStaysBetweenImagesAndGoesWithTheRecognizer) {
    const int ownNice = ::getpriority(PRIO_PROCESS, 0);
    auto recognizer = std::make_unique<TextRecognitionProcess>(worker());
    EXPECT_EQ(recognizer->workerId(), 0);
    ASSERT_EQ(recognizer->recognizeText(twoLines, {}), QStringLiteral("line one\nline two"));
    const pid_t pid = recognizer->workerId();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::sched_getscheduler(pid), SCHED_OTHER);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(pid)), kBackgroundNiceValue);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), ownNice);
    EXPECT_EQ(recognizer->recognizeText(QByteArray("garbage"), {}), std::nullopt);
    EXPECT_EQ(recognizer->recognizeText(encoded(textImage({QStringLiteral("line one")}), "png"), {}),
              QStringLiteral("line one"));
    EXPECT_EQ(recognizer->workerId(), pid);
    recognizer.reset();
    EXPECT_TRUE(waitUntil([&] { return hasEnded(pid); }));
}

// One image recognized on a thread of its own, which the test may cancel;
// cancelled and joined at the end.
class RecognitionThread {
public:
    RecognitionThread(TextRecognitionProcess& recognizer, const QByteArray& image)
        : thread_([this, &recognizer, image] {
              text_ = recognizer.recognizeText(image, {.epoch = &epoch_, .expected = 1});
              returned_ = true;
          }) {}
    ~RecognitionThread() { join(); }
    bool returned() const { return returned_; }
    void cancel() { epoch_ = 2; }
    // Cancels it unless it has returned, and gives its text.
    std::optional<QString> join() {
        cancel();
        if (thread_.joinable()) thread_.join();
        return text_;
    }

private:
    std::atomic<std::uint64_t> epoch_{1};
    std::atomic<bool> returned_{false};
    std::optional<QString> text_ = QStringLiteral("not yet");
    std::thread thread_;
};

// A cancellation returns within moments, even while the worker is still
// loading its engine, and kills the worker; the next image starts another.
TEST_F(TextRecognitionProcessTest, ACancellationReturnsAtOnceAndKillsTheWorker) {
    TextRecognitionProcess recognizer(worker());
    RecognitionThread recognition(recognizer, twoLines);
    ASSERT_TRUE(waitUntil([&] { return recognizer.workerId() > 0; }));
    const pid_t pid = recognizer.workerId();
    const auto cancelled = std::chrono::steady_clock::now();
    recognition.cancel();
    EXPECT_TRUE(waitUntil([&] { return recognition.returned(); }, std::chrono::seconds(2)));
    std::printf("returned %lld ms after the cancellation\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelled)
                        .count()));
    EXPECT_EQ(recognition.join(), std::nullopt);
    EXPECT_EQ(recognizer.workerId(), 0);
    EXPECT_TRUE(waitUntil([&] { return hasEnded(pid); }));
    EXPECT_EQ(recognizer.recognizeText(twoLines, {}), QStringLiteral("line one\nline two"));
    EXPECT_NE(recognizer.workerId(), pid);
}

// A worker that ended between two images, by its idle time or killed, is
// started again for the next one, even when the image comes just after the
// kill.
TEST_F(TextRecognitionProcessTest, AWorkerThatEndedBetweenImagesIsStartedAgain) {
    TextRecognitionProcess recognizer(worker(std::chrono::milliseconds(300)));
    // Each worker id is used only after its recognition succeeded.
    ASSERT_EQ(recognizer.recognizeText(twoLines, {}), QStringLiteral("line one\nline two"));
    const pid_t idle = recognizer.workerId();
    ASSERT_GT(idle, 0);
    EXPECT_TRUE(waitUntil([&] { return isReaped(idle); }));
    ASSERT_EQ(recognizer.recognizeText(twoLines, {}), QStringLiteral("line one\nline two"));
    const pid_t killed = recognizer.workerId();
    EXPECT_NE(killed, idle);
    ASSERT_GT(killed, 0);
    // The image at once, while the killed worker may still hold its channel.
    ASSERT_TRUE(test::signalChild(killed, SIGKILL));
    EXPECT_EQ(recognizer.recognizeText(twoLines, {}), QStringLiteral("line one\nline two"));
    EXPECT_NE(recognizer.workerId(), killed);
}

// The process's warnings while one lives.
class Warnings {
public:
    Warnings() : previous_(qInstallMessageHandler(&Warnings::keep)) { kept().clear(); }
    ~Warnings() { qInstallMessageHandler(previous_); }
    static std::vector<QString> lines() {
        const std::lock_guard lock(mutex());
        return kept();
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtWarningMsg) return;
        const std::lock_guard lock(mutex());
        kept().push_back(message);
    }
    static std::vector<QString>& kept() {
        static std::vector<QString> lines;
        return lines;
    }
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
    QtMessageHandler previous_;
};

// A worker that crashes on an image (here one that dies by SIGSEGV once it
// has read it), or is killed by someone else than us (SIGKILL, as the
// out-of-memory killer's), is a failure said in a warning, and is not given
// the image again, which would only end it again.
TEST_F(TextRecognitionProcessTest, AWorkerThatCrashesOrIsKilledOnAnImageIsAWarningAndNotTriedAgain) {
    // Without a core file for the crash.
    rlimit noCore{.rlim_cur = 0, .rlim_max = 0};
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
    noCore.rlim_max = saved.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    for (const char* signal : {"SEGV", "KILL"}) {
        SCOPED_TRACE(signal);
        forgetStarts();
        // The shell signals only itself.
        TextRecognitionProcess recognizer(
            shellWorker(QStringLiteral("%1; kill -%2 $$").arg(takeImage(), QString::fromLatin1(signal))));
        const Warnings warnings;
        EXPECT_EQ(recognizer.recognizeText(twoLines, {}), std::nullopt);
        EXPECT_EQ(recognizer.workerId(), 0);
        EXPECT_EQ(startCount(), 1);
        const std::vector<QString> lines = Warnings::lines();
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Text recognition failed for an image: its worker ended by signal %1")
                                            .arg(QString::fromLatin1(signal) == QLatin1String("KILL") ? SIGKILL : SIGSEGV)))
            << lines[0].toStdString();
    }
    ::setrlimit(RLIMIT_CORE, &saved);
}

// A worker gone before it took an image (killed while idle, as by the
// out-of-memory killer, just before the image came) did not fail on it: a
// new worker gets the image, once.
TEST_F(TextRecognitionProcessTest, AnImageItsWorkerNeverTookGoesToANewWorkerOnce) {
    // The shell is killed before it reads anything, while a child of its
    // holds the channel open and drains the image: as a dying worker's
    // channel stays open, and takes the image's bytes, for a moment.
    const QString killedBeforeTaking = QStringLiteral("exec 3<&0; %1 <&3 & kill -KILL $$").arg(readImage());
    struct Case {
        int killedStarts;
        std::optional<QString> text;
        std::vector<QString> warnings;
    };
    for (const Case& c :
         {Case{1, QStringLiteral("done"), {}},
          Case{2,
               std::nullopt,
               {QStringLiteral("Text recognition failed for an image: its worker ended twice while reading it")}}}) {
        SCOPED_TRACE(c.killedStarts);
        forgetStarts();
        TextRecognitionProcess recognizer(shellWorker(QStringLiteral("if [ $starts -le %1 ]; then %2; fi; %3; %4")
                                                          .arg(c.killedStarts)
                                                          .arg(killedBeforeTaking, takeImage(), answerDone)));
        const Warnings warnings;
        EXPECT_EQ(recognizer.recognizeText(twoLines, {}), c.text);
        EXPECT_EQ(startCount(), 2);
        EXPECT_EQ(Warnings::lines(), c.warnings);
    }
}

// A worker that uses no processor time at all for the stall limit (here one
// stopped by SIGSTOP; a deadlocked one is the same) is replaced, with a
// warning: before it took the image a new worker gets the image, after it
// the image gets no text. One slowed down but progressing, for longer than
// the limit, is never replaced.
TEST_F(TextRecognitionProcessTest, AWorkerWithoutProcessorProgressIsReplacedAfterTheStallLimit) {
    const QString stop = QStringLiteral("kill -STOP $$");
    const QString busyForFourSeconds =
        QStringLiteral("end=$(($(date +%s) + 4)); while [ $(date +%s) -lt $end ]; do :; done");
    struct Case {
        const char* name;
        QString firstWorker;
        std::optional<QString> text;
        int starts;
        std::vector<QString> warnings;
    };
    for (const Case& c :
         {Case{"stopped before taking the image",
               stop,
               QStringLiteral("done"),
               2,
               {QStringLiteral("Text recognition replaced its worker, which used no processor time for 2 s before "
                               "taking an image")}},
          Case{"stopped after taking the image",
               takeImage() + QStringLiteral("; ") + stop,
               std::nullopt,
               1,
               {QStringLiteral("Text recognition gave up on an image: its worker used no processor time for 2 s, and "
                               "is replaced")}},
          Case{"slow but progressing",
               QStringLiteral("%1; %2; %3").arg(takeImage(), busyForFourSeconds, answerDone),
               QStringLiteral("done"),
               1,
               {}}}) {
        SCOPED_TRACE(c.name);
        forgetStarts();
        TextRecognitionProcess::Command command =
            shellWorker(QStringLiteral("if [ $starts -le 1 ]; then %1; else %2; %3; fi")
                            .arg(c.firstWorker, takeImage(), answerDone));
        command.stallLimit = std::chrono::seconds(2);
        TextRecognitionProcess recognizer(command);
        const Warnings warnings;
        RecognitionThread recognition(recognizer, twoLines);
        ASSERT_TRUE(waitUntil([&] { return recognizer.workerId() > 0; }));
        const pid_t first = recognizer.workerId();
        EXPECT_TRUE(waitUntil([&] { return recognition.returned(); }, std::chrono::seconds(60)))
            << "the worker held the recognition";
        EXPECT_EQ(recognition.join(), c.text);
        EXPECT_EQ(startCount(), c.starts);
        EXPECT_EQ(Warnings::lines(), c.warnings);
        // Reaped as it ends, though no other image comes.
        EXPECT_TRUE(waitUntil([&] { return isReaped(first); }));
    }
}

// The worker's bound is its own processor time: one kept from the processor
// (here a worker that sleeps, as a busy machine would keep it waiting) for
// longer than its deadline still answers; with a deadline it does use up, it
// gives up with a warning.
TEST_F(TextRecognitionProcessTest, AWorkerIsBoundByItsProcessorTimeNotByWallTime) {
    // Reads the image, sleeps past the deadline without using the processor,
    // then answers "done" on its channel (its standard input).
    TextRecognitionProcess::Command sleeping =
        shellWorker(QStringLiteral("%1; sleep 2; %2").arg(takeImage(), answerDone));
    sleeping.deadline = std::chrono::milliseconds(500);
    TextRecognitionProcess sleeper(sleeping);
    EXPECT_EQ(sleeper.recognizeText(twoLines, {}), QStringLiteral("done"));

    TextRecognitionProcess::Command command = worker();
    command.deadline = std::chrono::milliseconds(1);
    TextRecognitionProcess hurried(command);
    const Warnings warnings;
    EXPECT_EQ(hurried.recognizeText(twoLines, {}), std::nullopt);
    EXPECT_EQ(Warnings::lines(),
              std::vector<QString>{QStringLiteral("Text recognition gave up on an image after 0 s of its worker's processor time")});
}

// The worker as the application starts it, on a channel of our own; -1 when it could not be started.
struct DirectWorker {
    pid_t pid = -1;
    int channel = -1;
};

DirectWorker startWorkerDirectly() {
    DirectWorker worker;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return worker;
    QList<QByteArray> arguments{QByteArray(KAVRA_TEXT_RECOGNITION_WORKER), QByteArray(kTextRecognitionWorkerSwitch),
                                QByteArray::number(static_cast<qint64>(::getpid())), QByteArray("60000"),
                                QByteArray::number(kDefaultWorkerMemoryBudget)};
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        return worker;
    }
    worker.pid = pid;
    worker.channel = ends[0];
    return worker;
}

// The child's wait status once it has ended; none after `limit`.
std::optional<int> waitForEnd(pid_t pid, std::chrono::milliseconds limit) {
    std::optional<int> ended;
    waitUntil(
        [&] {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) ended = status;
            return ended.has_value();
        },
        limit);
    return ended;
}

// A length past the capture's cap on an image ends the worker with its
// refusal before anything is allocated for it: neither a wait for 64 MB that
// will never come nor an abort for exabytes.
TEST(TextRecognitionWorkerTest, RefusesAnImageLengthPastTheCaptureCap) {
    for (const std::uint64_t length :
         {static_cast<std::uint64_t>(kMaxCapturedImageBytes) + 1, std::uint64_t{1} << 61}) {
        SCOPED_TRACE(length);
        const DirectWorker worker = startWorkerDirectly();
        ASSERT_GT(worker.pid, 0);
        std::array<char, 8> bytes{};
        qToLittleEndian(length, bytes.data());
        EXPECT_EQ(::write(worker.channel, bytes.data(), bytes.size()), 8);
        std::optional<int> status = waitForEnd(worker.pid, std::chrono::seconds(60));
        if (!status) {
            test::signalChild(worker.pid, SIGKILL);
            ::waitpid(worker.pid, nullptr, 0);
        }
        ::close(worker.channel);
        ASSERT_TRUE(status.has_value()) << "the worker waited for the image";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == kRefusedImageExitCode) << *status;
    }
}

QByteArray procFile(pid_t pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The line of /proc/<pid>/limits that starts with `name`, split into its words.
QList<QByteArray> limitLine(pid_t pid, const char* name) {
    for (const QByteArray& line : procFile(pid, "limits").split('\n'))
        if (line.startsWith(name)) return line.mid(qstrlen(name)).simplified().split(' ');
    return {};
}

// In process lists the worker bears the application's name, not "exe", and
// it can leave no core file, which would hold the image in the clear.
TEST_F(TextRecognitionProcessTest, TheWorkerIsNamedLikeTheApplicationAndLeavesNoCore) {
    const test::TempDir dir;
    const QString report = dir.filePath(QStringLiteral("report"));
    qputenv("KAVRA_TEST_WORKER_REPORT", report.toLocal8Bit());
    TextRecognitionProcess::Command command = worker(std::chrono::seconds(3));
    command.name = QStringLiteral("kavra");
    {
        TextRecognitionProcess recognizer(command);
        ASSERT_EQ(recognizer.recognizeText(twoLines, {}), QStringLiteral("line one\nline two"));
        const pid_t pid = recognizer.workerId();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(procFile(pid, "comm"), QByteArray("kavra\n"));
        EXPECT_EQ(procFile(pid, "cmdline").split('\0').value(0), QByteArray("kavra"));
        EXPECT_EQ(limitLine(pid, "Max core file size").mid(0, 2), (QList<QByteArray>{"0", "0"}));
        EXPECT_TRUE(waitUntil([&] { return hasEnded(pid); }));
    }
    qunsetenv("KAVRA_TEST_WORKER_REPORT");
    QFile reported(report);
    ASSERT_TRUE(reported.open(QIODevice::ReadOnly));
    EXPECT_EQ(reported.readAll(), QByteArray("dumpable 0\n"));
}

// The worker's address space is capped; a cap too small for an image (as
// an out-of-memory end would be) is a failure of that image, not a worker
// started again.
TEST_F(TextRecognitionProcessTest, AWorkerOverItsMemoryCapFailsTheImageAndIsNotStartedAgain) {
    if (!kWorkerMemoryIsCapped) GTEST_SKIP() << "a sanitized build's worker has no memory cap";
    {
        TextRecognitionProcess recognizer(worker());
        ASSERT_EQ(recognizer.recognizeText(twoLines, {}), QStringLiteral("line one\nline two"));
        const pid_t pid = recognizer.workerId();
        ASSERT_GT(pid, 0);
        const QList<QByteArray> addressSpace = limitLine(pid, "Max address space");
        ASSERT_FALSE(addressSpace.isEmpty());
        EXPECT_GT(addressSpace[0].toULongLong(), static_cast<qulonglong>(kDefaultWorkerMemoryBudget));
    }
    TextRecognitionProcess::Command command = worker();
    // Enough to start, too little for the engine.
    command.memoryBudget = 16LL * 1024 * 1024;
    TextRecognitionProcess capped(command);
    const Warnings warnings;
    EXPECT_EQ(capped.recognizeText(twoLines, {}), std::nullopt);
    const std::vector<QString> lines = Warnings::lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Text recognition failed for an image: its worker ended by signal")))
        << lines[0].toStdString();
}

}  // namespace
}  // namespace kavra
