// The real application capturing other clients' copies on a real X server:
// texts with the application in front, images, files, rich text, the
// concealed marker under either preference, sources that misbehave and a
// copy made during another application's transfer. One start of the
// application per suite; the history is read from its file, read-only, while
// it runs.
#include "DesktopTestSupport.h"
#include "EndToEndFixture.h"
#include "support/HighEntropyText.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::EndToEndFixture;
using test::KavraAppRun;
using test::StoredEvent;
using test::StoredHistory;
using test::waitUntil;

const QString kNotesId = QStringLiteral("org.example.Notes");

// A desktop entry and a window of a test application, "Notes".
QString openNotesWindow(ChildProcess& window) {
    const QString folder = test::desktop().dataHome() + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile entry(folder + u'/' + kNotesId + QStringLiteral(".desktop"));
    if (entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
        entry.write("[Desktop Entry]\nType=Application\nExec=/bin/false\nName=Notes\nStartupWMClass=Notes\n");
    entry.close();
    return test::startHelperWindow(window, "kavra_testwindow",
                                   {QStringLiteral("--class"), QStringLiteral("notes,Notes"), QStringLiteral("--title"),
                                    QStringLiteral("Notes"), QStringLiteral("--own-pid")});
}

QByteArray png(QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::black);  // not one colour only
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG of noise of about `size` bytes (noise does not compress).
QByteArray noisePng(qint64 size, quint32 seed) {
    const int side = static_cast<int>(std::sqrt(double(size) / 3));
    QImage noise(side, side, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y) {
        auto* line = noise.scanLine(y);
        for (int x = 0; x < side * 3; ++x) line[x] = static_cast<uchar>(random.bounded(256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG", 0);
    return bytes;
}

// A text of exactly `size` bytes: its name on the first line, then numbered
// lines. No two lines alike, so a part lost, repeated or out of place shows;
// few distinct runs of three characters, so that indexing it for search
// stays cheap: a 5 MB text of words of random letters took the store 20 to
// 40 CPU-seconds in a sanitized build, during which every later copy waited.
QByteArray textOfSize(qint64 size, const QByteArray& name, quint32 seed) {
    QByteArray text = name + '\n';
    text.reserve(size + 64);
    for (qint64 line = 0; text.size() < size; ++line)
        text += "line " + QByteArray::number(line) + " of text " + QByteArray::number(seed) + '\n';
    text.truncate(size);
    return text;
}

// The memory a process has in use; 0 once it is gone.
qint64 residentBytes(pid_t pid) {
    const QList<QByteArray> fields = test::fileContents(QStringLiteral("/proc/%1/statm").arg(pid)).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// What `xclip -o` pastes of `target`. An owner that serves one INCR transfer
// at a time (xclip) drops a request that comes during another client's
// transfer, such as the application's reading of a large copy: an attempt
// that takes nothing in for 10 s is made again, until one gets it whole. One
// that goes on is waited for, however slow a loaded machine makes it (xclip
// gathers the answer before writing it out; what it took in shows in its
// memory).
std::optional<QByteArray> pasteWhole(const QString& target, qint64 size) {
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (std::chrono::steady_clock::now() < deadline) {
        ChildProcess paste;
        if (!paste.start(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                          QStringLiteral("-t"), target},
                         ChildProcess::Output::captured))
            return std::nullopt;
        std::optional<QByteArray> out;
        qint64 taken = 0;
        auto lastTaken = std::chrono::steady_clock::now();
        waitUntil(
            [&] {
                if ((out = paste.readAll(std::chrono::milliseconds(5)))) return true;
                if (const qint64 now = residentBytes(paste.pid()); now > taken) {
                    taken = now;
                    lastTaken = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - lastTaken > 10s;
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (out && out->size() == size) return out;
        paste.stop(std::chrono::milliseconds(0));
    }
    return std::nullopt;
}

// Everything under `folder` holds `needle` anywhere (the database, its log, blobs).
bool anyFileHolds(const QString& folder, const QByteArray& needle) {
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir() ? anyFileHolds(info.filePath(), needle) : test::fileContents(info.filePath()).contains(needle))
            return true;
    }
    return false;
}

// The suite's run with the "Notes" window in front of every case.
class EndToEndCaptureFixture : public test::EndToEndFixture {
protected:
    static void startWithNotes(KavraAppRun::Options options) {
        notes_ = std::make_unique<ChildProcess>();
        notesWindow_ = openNotesWindow(*notes_);
        ASSERT_FALSE(notesWindow_.isEmpty());
        startApp(std::move(options));
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        notes_.reset();
    }
    void SetUp() override {
        EndToEndFixture::SetUp();
        ASSERT_TRUE(test::activateWindow(notesWindow_));
        // The application names a copy's source from the activations it has
        // seen, and a loaded one may see Notes come to the front after
        // xclip's copy: wait until a probe copy is Notes'. (A probe alone
        // can take ten seconds on a loaded machine.)
        ASSERT_TRUE(waitUntil(
            [] {
                const auto probe = copyAndWait("front probe " + QByteArray::number(++probes_));
                return probe && probe->appBundle == kNotesId;
            },
            120s));
    }

    static inline std::unique_ptr<ChildProcess> notes_;
    static inline QString notesWindow_;
    static inline int probes_ = 0;
};

class EndToEndCaptureTest : public EndToEndCaptureFixture {
protected:
    static void SetUpTestSuite() {
        startWithNotes({.name = QStringLiteral("capture"),
                        .preferences = {{QStringLiteral("sensitiveMarkerHandlingMode"), QStringLiteral("keep")}}});
    }

    // Whether `bytes` (a text, or a PNG compared by its pixels) is recorded
    // after event `after` within `timeout`. Each new event is read once: a
    // poll that read every large text of the history would take the cores
    // the application needs to record the copy.
    static bool waitRecordedWhole(const QByteArray& bytes, bool image, qint64 after,
                                  std::chrono::milliseconds timeout) {
        if (!image) {
            return waitUntil(
                [&] {
                    const std::optional<StoredEvent> copy = history_->lastCopyOf(bytes);
                    return copy && copy->eventId > after;
                },
                timeout);
        }
        // An image over 2 MiB is stored re-encoded: the same pixels, not the same bytes.
        const QImage pixels = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
        qint64 examined = after;
        return waitUntil(
            [&] {
                if (history_->lastEventId() <= examined) return false;
                for (const StoredEvent& e : history_->eventsAfter(examined).value_or(QList<StoredEvent>())) {
                    examined = std::max(examined, e.eventId);
                    if (e.kind != 1 || e.imagePath.isEmpty()) continue;
                    const QByteArray kept = test::fileContents(QDir(app_->blobsPath()).filePath(e.imagePath));
                    if (kept == bytes) return true;
                    if (bytes.size() > 2 * 1024 * 1024 &&
                        QImage::fromData(kept).convertToFormat(QImage::Format_ARGB32) == pixels)
                        return true;
                }
                return false;
            },
            timeout);
    }
};

// Writes `bytes` to a scratch file named `name`; empty on failure.
QString scratchFile(const QString& name, const QByteArray& bytes) {
    const QString path = test::desktop().scratchPath() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return path;
}

// `xclip -i` of `path` as `target` in the foreground (-quiet), so that its end can be seen.
bool startXclip(ChildProcess& xclip, const QString& target, const QString& path) {
    return xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                                 QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                                                 QStringLiteral("-i"), path});
}

TEST_F(EndToEndCaptureTest, FiftyTextsCopiedOneByOneAreRecordedInOrderWithTheApplicationInFront) {
    QList<QByteArray> copied;
    for (int i = 0; i < 50; ++i) {
        copied << QByteArray("fifty copies #") + QByteArray::number(i) + " " + QByteArray(i % 7 + 1, 'x');
        ASSERT_TRUE(test::xclipCopy(copied.last()));
        ASSERT_TRUE(waitForCopy(copied.last())) << i;
    }
    QList<StoredEvent> ours;
    for (const StoredEvent& event : history_->events().value_or(QList<StoredEvent>()))
        if (event.type == 0 && event.text.startsWith("fifty copies #")) ours << event;
    QList<QByteArray> texts;
    for (const StoredEvent& event : ours) texts << event.text;
    EXPECT_EQ(texts, copied);
    for (const StoredEvent& event : ours) {
        EXPECT_EQ(event.appBundle, kNotesId) << event.text.constData();
        EXPECT_EQ(event.appName, QStringLiteral("Notes")) << event.text.constData();
        EXPECT_FALSE(event.isSensitive);
    }
}

TEST_F(EndToEndCaptureTest, APngIsStoredAsAnImageWithItsThumbnail) {
    const QByteArray image = png(QColor(20, 160, 90), QSize(300, 200));
    ASSERT_TRUE(test::xclipCopy(image, QStringLiteral("image/png")));
    std::optional<StoredEvent> stored;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<StoredEvent> events = history_->events().value_or(QList<StoredEvent>());
            if (events.isEmpty() || events.last().kind != 1 || events.last().thumbPath.isEmpty()) return false;
            stored = events.last();
            return true;
        },
        10000ms));
    EXPECT_FALSE(stored->imagePath.isEmpty());
    const auto blob = [&](const QString& name) {
        return QImage::fromData(test::fileContents(QDir(app_->blobsPath()).filePath(name)));
    };
    const QImage original = QImage::fromData(image).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(blob(stored->imagePath).convertToFormat(QImage::Format_RGB32), original);
    const QImage thumbnail = blob(stored->thumbPath);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(thumbnail.width(), original.width());
    EXPECT_EQ(stored->appBundle, kNotesId);
}

TEST_F(EndToEndCaptureTest, AUriListOfTwoFilesIsOneFileClipWithBothPaths) {
    const QString folder = test::desktop().scratchPath() + QStringLiteral("/files");
    QDir().mkpath(folder);
    const QStringList paths{folder + QStringLiteral("/first report.txt"), folder + QStringLiteral("/second.txt")};
    QByteArray list;
    for (const QString& path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contents");
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    ASSERT_TRUE(test::xclipCopy(list, QStringLiteral("text/uri-list")));
    std::optional<StoredEvent> stored;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<StoredEvent> events = history_->events().value_or(QList<StoredEvent>());
            return !events.isEmpty() && events.last().hasFiles && (stored = events.last()).has_value();
        },
        10000ms));
    for (const QString& path : paths) EXPECT_TRUE(stored->text.contains(path.toUtf8())) << stored->text.constData();
    EXPECT_EQ(stored->kind, 0);
}

TEST_F(EndToEndCaptureTest, TextWithHtmlAndRtfKeepsBothRichTypesAndNoPlainVariant) {
    ChildProcess owner = test::startClipboardOwner({QStringLiteral("UTF8_STRING=text:rich words"),
                                                    QStringLiteral("text/html=text:<b>rich</b> words"),
                                                    QStringLiteral("text/rtf=text:{\\rtf1 {\\b rich} words}")});
    ASSERT_TRUE(owner.isRunning());
    const std::optional<StoredEvent> stored = waitForCopy("rich words");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->richTypes.contains(QStringLiteral("public.html")))
        << stored->richTypes.join(u',').toStdString();
    EXPECT_TRUE(stored->richTypes.contains(QStringLiteral("public.rtf")));
    EXPECT_FALSE(stored->richTypes.contains(QStringLiteral("public.plain-text")));
    EXPECT_FALSE(stored->richTypes.contains(QStringLiteral("public.utf8-plain-text")));
    EXPECT_EQ(history_->richType(stored->contentId, QStringLiteral("public.html")), QByteArray("<b>rich</b> words"));
    EXPECT_EQ(history_->richType(stored->contentId, QStringLiteral("public.rtf")),
              QByteArray("{\\rtf1 {\\b rich} words}"));
}

TEST_F(EndToEndCaptureTest, UnderKeepAConcealedCopyIsStoredAndMarkedSensitive) {
    ChildProcess owner = test::startClipboardOwner(
        {QStringLiteral("UTF8_STRING=text:kept-secret-4411"), QStringLiteral("x-kde-passwordManagerHint=text:secret")});
    ASSERT_TRUE(owner.isRunning());
    const std::optional<StoredEvent> stored = waitForCopy("kept-secret-4411");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isSensitive);
}

TEST_F(EndToEndCaptureTest, MisbehavingSourcesNeitherFreezeTheWindowNorStopLaterCaptures) {
    struct Case {
        const char* name;
        QStringList owner;
    };
    const QList<Case> cases{
        {"a 200 MB offer", {QStringLiteral("UTF8_STRING=fill:209715200")}},
        {"a source that never answers", {QStringLiteral("--silent"), QStringLiteral("UTF8_STRING=text:never")}},
        {"a source that dies mid-transfer",
         {QStringLiteral("--die-after-chunks"), QStringLiteral("3"), QStringLiteral("UTF8_STRING=fill:4194304")}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess owner = test::startClipboardOwner(c.owner);
        ASSERT_TRUE(owner.isRunning());
        // Reading on the GUI thread would freeze it for 5 s (the silent
        // source's time-out) or for the whole 200 MB; a loaded machine whose
        // Xvfb shuffles those 200 MB delays a healthy window's echo by up to
        // a second or two on its own.
        EXPECT_LT(slowestKeyEcho(1500ms), 3000ms);
        const QByteArray after = "captured after a bad source " + QByteArray::number(++round);
        ASSERT_TRUE(test::xclipCopy(after));
        EXPECT_TRUE(waitForCopy(after));
    }
    EXPECT_FALSE(history_->lastCopyOf("never"));
    for (const StoredEvent& event : history_->events().value_or(QList<StoredEvent>()))
        EXPECT_LT(event.text.size(), 4194304);
}

TEST_F(EndToEndCaptureTest, LargeXclipCopiesAreRecordedWholeStayPastableAndXclipEndsOnceReplaced) {
    struct Case {
        const char* name;
        qint64 size;
        bool image;
        bool recorded;
    };
    constexpr qint64 mb = 1024 * 1024;
    // xclip answers every target it is asked for with its data, by INCR from
    // 1 MB on, and serves one INCR transfer at a time. The 20 MB text is
    // over the text cap: not recorded, but still pasted whole by others.
    const QList<Case> cases{
        {"1 MB text", mb, false, true}, {"5 MB text", 5 * mb, false, true}, {"20 MB text", 20 * mb, false, false},
        {"1 MB PNG", mb, true, true},   {"5 MB PNG", 5 * mb, true, true},   {"20 MB PNG", 20 * mb, true, true},
    };
    quint32 round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const QByteArray bytes = c.image ? noisePng(c.size, round) : textOfSize(c.size, c.name, round);
        const QString path = scratchFile(QStringLiteral("large-copy-%1").arg(round), bytes);
        ASSERT_FALSE(path.isEmpty());
        const QString target = c.image ? QStringLiteral("image/png") : QStringLiteral("UTF8_STRING");
        const qint64 before = history_->lastEventId();
        const std::uint32_t previousOwner = test::clipboardOwner();
        ChildProcess xclip;
        ASSERT_TRUE(startXclip(xclip, target, path));
        ASSERT_TRUE(waitUntil([&] { return test::clipboardOwner() != previousOwner; }, 30s));
        if (c.recorded) {
            EXPECT_TRUE(waitRecordedWhole(bytes, c.image, before, 180s)) << "the copy was not recorded whole";
        }
        const std::optional<QByteArray> pasted = pasteWhole(target, bytes.size());
        ASSERT_TRUE(pasted) << "another client could not paste it";
        EXPECT_TRUE(*pasted == bytes);
        // Replaced, xclip ends. The large copy may still be being stored.
        const QByteArray after = "after a large xclip copy " + QByteArray::number(round);
        ASSERT_TRUE(test::xclipCopy(after));
        ASSERT_TRUE(waitForCopy(after, 60000ms));
        EXPECT_TRUE(xclip.wait(10000ms).has_value()) << "xclip still runs after it was replaced";
        if (c.size > 8 * mb && !c.image) {
            for (const StoredEvent& e : history_->events().value_or(QList<StoredEvent>()))
                EXPECT_FALSE(e.eventId > before && e.text.startsWith(c.name));
        }
        QFile::remove(path);
    }
}

TEST_F(EndToEndCaptureTest, ALargeXclipCopyMadeRightAfterAnotherIsRecordedWholeAndBothXclipsEnd) {
    struct Copy {
        qint64 size;
        bool image;
    };
    struct Case {
        const char* name;
        Copy first, second;
    };
    constexpr qint64 mb = 1024 * 1024;
    // The first copy's transfers are still running when the second one
    // replaces it; xclip sends its next INCR chunk at the deletion of any
    // property of the window it sends to.
    const QList<Case> cases{
        {"20 MB PNG then 5 MB text", {20 * mb, true}, {5 * mb, false}},
        {"5 MB text then 5 MB text", {5 * mb, false}, {5 * mb, false}},
        {"5 MB text then 20 MB PNG", {5 * mb, false}, {20 * mb, true}},
    };
    quint32 round = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [&](const Copy& copy, const char* which) {
            ++round;
            return copy.image ? noisePng(copy.size, round)
                              : textOfSize(copy.size, QByteArray(c.name) + ", " + which, round);
        };
        const auto targetOf = [](const Copy& copy) {
            return copy.image ? QStringLiteral("image/png") : QStringLiteral("UTF8_STRING");
        };
        const QByteArray firstBytes = make(c.first, "first");
        const QByteArray secondBytes = make(c.second, "second");
        const QString firstPath = scratchFile(QStringLiteral("back-to-back-1"), firstBytes);
        const QString secondPath = scratchFile(QStringLiteral("back-to-back-2"), secondBytes);
        ASSERT_FALSE(firstPath.isEmpty() || secondPath.isEmpty());
        const qint64 before = history_->lastEventId();
        const std::uint32_t previousOwner = test::clipboardOwner();
        ChildProcess first;
        ASSERT_TRUE(startXclip(first, targetOf(c.first), firstPath));
        std::uint32_t firstOwner = 0;
        ASSERT_TRUE(waitUntil([&] { return (firstOwner = test::clipboardOwner()) != previousOwner; }, 30s));
        std::this_thread::sleep_for(300ms);
        ChildProcess second;
        ASSERT_TRUE(startXclip(second, targetOf(c.second), secondPath));
        ASSERT_TRUE(waitUntil([&] { return test::clipboardOwner() != firstOwner; }, 30s));
        EXPECT_TRUE(waitRecordedWhole(secondBytes, c.second.image, before, 180s))
            << "the second copy was not recorded whole";
        const std::optional<QByteArray> pasted = pasteWhole(targetOf(c.second), secondBytes.size());
        ASSERT_TRUE(pasted) << "another client could not paste the second copy";
        EXPECT_TRUE(*pasted == secondBytes);
        const QByteArray after = QByteArray("after back-to-back copies, ") + c.name;
        ASSERT_TRUE(test::xclipCopy(after));
        ASSERT_TRUE(waitForCopy(after, 60000ms));
        EXPECT_TRUE(second.wait(10000ms).has_value()) << "the second xclip still runs after it was replaced";
        // The first one ends once the transfers it had begun were read out.
        EXPECT_TRUE(first.wait(60000ms).has_value()) << "the first xclip still runs after it was replaced";
        QFile::remove(firstPath);
        QFile::remove(secondPath);
    }
}

TEST_F(EndToEndCaptureTest, ASmallCopyAfterALargeBase64TextIsRecordedInOrderWhileTheTextIsStillBeingIndexed) {
    // Its words took the store seconds (tens under the sanitizers), and the
    // copies after it waited for them. Writing them takes a sanitized build
    // minutes on a loaded machine: the store's tests check that search
    // finds such a text once they are written.
    const QByteArray large = test::highEntropyText("large base64 text", 5 * 1024 * 1024, 94);
    const QString path = scratchFile(QStringLiteral("large-base64"), large);
    ASSERT_FALSE(path.isEmpty());
    const qint64 before = history_->lastEventId();
    const std::uint32_t previousOwner = test::clipboardOwner();
    ChildProcess xclip;
    ASSERT_TRUE(startXclip(xclip, QStringLiteral("UTF8_STRING"), path));
    ASSERT_TRUE(waitUntil([&] { return test::clipboardOwner() != previousOwner; }, 30s));
    ASSERT_TRUE(waitRecordedWhole(large, false, before, 180s)) << "the large text was not recorded whole";
    const std::optional<StoredEvent> largeCopy = history_->lastCopyOf(large);
    ASSERT_TRUE(largeCopy);

    const QByteArray small = "small copy after a large base64 text";
    ASSERT_TRUE(test::xclipCopy(small));
    const std::optional<StoredEvent> smallCopy = waitForCopy(small, 180000ms);
    ASSERT_TRUE(smallCopy);
    EXPECT_GT(smallCopy->eventId, largeCopy->eventId);
    // Its words are written from its start: those of its end come last.
    const QByteArray end = large.right(16).toLower();
    EXPECT_FALSE(history_->contentsIndexedWith(end).contains(largeCopy->contentId))
        << "the small copy waited for the large text's words";
    EXPECT_TRUE(xclip.wait(10000ms).has_value()) << "xclip still runs after it was replaced";
    QFile::remove(path);
}

TEST_F(EndToEndCaptureTest, CopiesMadeQuicklyAfterAnOwnerThatNeverAnswersAreAllRecorded) {
    constexpr int copies = 12;
    // Under UTF8_STRING alone, as xclip offers a text, and under both UTF-8
    // names, as toolkits do.
    const QList<QStringList> offers{{QStringLiteral("UTF8_STRING")},
                                    {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING")}};
    for (const QStringList& targets : offers) {
        SCOPED_TRACE(targets.join(u' ').toStdString());
        // Each copy is an owner of its own, started ahead and let go at its
        // turn, 80 ms after the one before. It answers the requests that
        // reached it before it lost the clipboard, and ends then.
        std::vector<ChildProcess> owners(copies);
        QList<QByteArray> copied;
        for (int i = 0; i < copies; ++i) {
            copied << "copied after a hung owner #" + QByteArray::number(i) + " " + targets.join(u' ').toUtf8();
            QStringList arguments{QStringLiteral("--await-input")};
            for (const QString& target : targets)
                arguments << target + QStringLiteral("=text:") + QString::fromUtf8(copied.last());
            ASSERT_TRUE(owners[i].startWithOpenInput(test::helperPath("kavra_clipboard_owner"), arguments,
                                                     ChildProcess::Output::captured));
            ASSERT_EQ(owners[i].readLine(30000ms), QByteArray("ready"));
        }
        // It takes the clipboard and answers nothing, before or after it lost it.
        ChildProcess hung = test::startClipboardOwner({QStringLiteral("--silent"), QStringLiteral("--serve-after-loss"),
                                                       QStringLiteral("UTF8_STRING=text:never")});
        ASSERT_TRUE(hung.isRunning());
        // 80 ms from the moment the one before said it owns the clipboard: a
        // starved test thread must not bring two copies closer than that.
        auto due = std::chrono::steady_clock::now();
        for (ChildProcess& owner : owners) {
            due += 80ms;
            std::this_thread::sleep_until(due);
            ASSERT_TRUE(owner.finishInput({}));
            ASSERT_EQ(owner.readLine(5000ms), QByteArray("owned"));
            due = std::max(due, std::chrono::steady_clock::now());
        }
        qsizetype recorded = 0;
        waitUntil(
            [&] {
                recorded = std::ranges::count_if(copied, [](const QByteArray& text) {
                    return history_->lastCopyOf(text).has_value();
                });
                return recorded == copied.size();
            },
            15000ms);
        EXPECT_EQ(recorded, copied.size());
    }
    EXPECT_FALSE(history_->lastCopyOf("never"));
}

TEST_F(EndToEndCaptureTest, ATextCopiedWhileAnotherAppSendsAnImageInChunksIsRecorded) {
    // A 2 MB PNG of noise, sent in 256 KiB chunks 100 ms apart by an owner
    // that goes on serving after it lost the clipboard, as toolkits do.
    QImage noise(800, 800, QImage::Format_RGB32);
    QRandomGenerator random(59);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate() | 0xff000000);
    const QString path = test::desktop().scratchPath() + QStringLiteral("/noise.png");
    ASSERT_TRUE(noise.save(path, "PNG"));
    const qsizetype imagesBefore = std::ranges::count_if(history_->events().value_or(QList<StoredEvent>()),
                                                         [](const StoredEvent& e) { return e.kind == 1; });
    ChildProcess owner = test::startClipboardOwner(
        {QStringLiteral("--serve-after-loss"), QStringLiteral("--report-chunks"), QStringLiteral("--chunk-delay-ms"),
         QStringLiteral("100"), QStringLiteral("image/png=file:") + path});
    ASSERT_TRUE(owner.isRunning());
    std::optional<QByteArray> line;
    while ((line = owner.readLine(10000ms)) && *line != "chunk") {
    }
    ASSERT_EQ(line, QByteArray("chunk"));
    ASSERT_TRUE(test::xclipCopy("copied during an image transfer"));
    const std::optional<StoredEvent> text = waitForCopy("copied during an image transfer");
    ASSERT_TRUE(text);
    // The image is recorded only when its transfer ended before the text
    // replaced it, and then before the text.
    for (const StoredEvent& event : history_->events().value_or(QList<StoredEvent>()))
        if (event.kind == 1 && event.eventId > text->eventId) ADD_FAILURE() << "an image recorded after the text";
    const qsizetype imagesAfter = std::ranges::count_if(history_->events().value_or(QList<StoredEvent>()),
                                                        [](const StoredEvent& e) { return e.kind == 1; });
    EXPECT_LE(imagesAfter - imagesBefore, 1);
}

// The concealed marker under "ignore": nothing of the copy reaches the history.
class EndToEndIgnoredMarkerTest : public EndToEndCaptureFixture {
protected:
    static void SetUpTestSuite() {
        startWithNotes({.name = QStringLiteral("ignore"),
                        .preferences = {{QStringLiteral("sensitiveMarkerHandlingMode"), QStringLiteral("ignore")}}});
    }
};

TEST_F(EndToEndIgnoredMarkerTest, AConcealedCopyIsSkippedAndNeverWrittenWhileTheNextCopyIsRecorded) {
    {
        ChildProcess owner = test::startClipboardOwner({QStringLiteral("UTF8_STRING=text:skipped-secret-9073"),
                                                        QStringLiteral("x-kde-passwordManagerHint=text:secret")});
        ASSERT_TRUE(owner.isRunning());
        // Served once the app asked for it: the monitor has seen the change.
        EXPECT_TRUE(owner.readLine(5000ms));
        ASSERT_TRUE(test::xclipCopy("an ordinary copy after the secret"));
    }
    ASSERT_TRUE(waitForCopy("an ordinary copy after the secret"));
    EXPECT_FALSE(history_->lastCopyOf("skipped-secret-9073"));
    EXPECT_FALSE(anyFileHolds(app_->folder(), "skipped-secret-9073"));
}

}  // namespace
}  // namespace kavra
