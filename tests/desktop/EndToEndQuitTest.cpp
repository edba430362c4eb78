// The real application's quit as a logout asks for it (SIGTERM, then a kill
// a few seconds later): while another program holds CLIPBOARD_MANAGER and
// never answers, the clipboard's hand-over waits for it only briefly; a long
// import is stopped and rolled back whole; an image bomb holds back neither
// the copies after it nor the quit, which waits for a large picture's write
// only while it works and never past its ceiling.
#include "EndToEndFixture.h"
#include "support/AccessibleTree.h"
#include "support/ImageBytes.h"
#include "support/SignalChild.h"

#include "Platform/Linux/ProcStat.h"
#include "Platform/ProcessPriority.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <sched.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::AccessibleNode;
using test::ChildProcess;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

void printQuit(const char* what, std::chrono::milliseconds took) {
    std::printf("quit %s: %lld ms\n", what, static_cast<long long>(took.count()));
}

// The quit's own time, from its line: what it took to end by itself. The
// time a test sees around it adds the key's way to the window and a
// sanitized process's exit, which take seconds on a loaded machine.
std::optional<int> quitEndedByItselfAfter(const QByteArray& log) {
    static const QRegularExpression line(QStringLiteral("The quit ended by itself, after (\\d+) ms"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(log));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

// --- A clipboard manager that never answers ---

// Holds CLIPBOARD_MANAGER on a connection of its own and never reads its
// events, so the hand-over's request stays unanswered; counts the requests
// that reached it.
class SilentClipboardManager {
public:
    SilentClipboardManager() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        manager_ = atom("CLIPBOARD_MANAGER");
        xcb_set_selection_owner(c_, window_, manager_, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    ~SilentClipboardManager() { xcb_disconnect(c_); }

    bool owns() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, manager_), nullptr);
        const bool owned = reply && reply->owner == window_;
        std::free(reply);
        return owned;
    }
    // The CLIPBOARD's owner now.
    xcb_window_t clipboardOwner() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom("CLIPBOARD")), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return owner;
    }
    // The SAVE_TARGETS requests that came, read now without answering them.
    int saveRequests() {
        const xcb_atom_t saveTargets = atom("SAVE_TARGETS");
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST &&
                reinterpret_cast<xcb_selection_request_event_t*>(event)->target == saveTargets)
                ++saveRequests_;
            std::free(event);
        }
        return saveRequests_;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }

    xcb_connection_t* c_;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    int saveRequests_ = 0;
};

class EndToEndQuitWithSilentClipboardManagerTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("quit-clipboard-manager")}); }
};

TEST_F(EndToEndQuitWithSilentClipboardManagerTest, SigtermEndsPromptlyWhileTheManagerNeverAnswers) {
    SilentClipboardManager manager;
    ASSERT_TRUE(manager.owns());
    ChildProcess target;
    const QString targetWindow = test::startHelperWindow(
        target, "kavra_textfieldwindow", {test::desktop().scratchPath() + QStringLiteral("/manager-field.txt")});
    ASSERT_FALSE(targetWindow.isEmpty());
    ASSERT_TRUE(copyAndWait("held by kavra at its quit"));
    const xcb_window_t xclipOwner = manager.clipboardOwner();

    // The sidebar's Return on the newest clip writes it back: the
    // application owns the CLIPBOARD from then on.
    const QString title = kTitle;
    const auto sidebarShown = [&] { return test::viewableWindow(title, test::WindowRole::tool).has_value(); };
    bool owned = false;
    for (int round = 0; round < 3 && !owned; ++round) {
        ASSERT_TRUE(test::activateWindow(targetWindow));
        test::KeyboardGrabWatch grab(targetWindow.toUInt());
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
        ASSERT_TRUE(waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }));
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        if (!waitUntil([&] { return !sidebarShown(); })) {
            // A main thread that missed a key's answer on a loaded machine
            // lets the keys pass on, to the field: the hot key still hides it.
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            if (!waitUntil([&] { return !sidebarShown(); }, 10000ms))
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
            ASSERT_TRUE(waitUntil([&] { return !sidebarShown(); }));
            continue;
        }
        owned = waitUntil(
            [&] {
                const xcb_window_t owner = manager.clipboardOwner();
                return owner != XCB_NONE && owner != xclipOwner;
            },
            10000ms);
    }
    ASSERT_TRUE(owned);

    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(30000ms, &took), 0);
    printQuit("with a silent clipboard manager", took);
    RecordProperty("quitWithSilentManagerMs", static_cast<int>(took.count()));
    EXPECT_GE(manager.saveRequests(), 1);  // it was asked, and did not answer
    // Qt's own hand-over alone waits 5 s for it.
    EXPECT_LT(took, 4500ms) << app_->log().right(4000).toStdString();
    EXPECT_TRUE(app_->logged("The clipboard manager did not answer")) << app_->log().right(4000).toStdString();
}

// --- The ordinary quit ---

// Ctrl+Q in the main window or in Settings, and SIGTERM, each on a run of its
// own: the process ends well inside the bound, by itself, and says so.
class EndToEndOrdinaryQuitTest : public test::EndToEndFixture {
protected:
    void SetUp() override {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_NO_FATAL_FAILURE(startApp(
            {.name = QStringLiteral("quit-") + name.left(24),
             .environment = {
                 {QStringLiteral("QT_LOGGING_RULES"),
                  QStringLiteral("app.kavra.ClipboardManager.ClipboardMonitor.info=true;default.info=true")}}}));
        EndToEndFixture::SetUp();
        ASSERT_TRUE(copyAndWait("recorded before the quit"));
    }
    void TearDown() override {
        EndToEndFixture::TearDown();
        TearDownTestSuite();
    }

    // Ctrl+Q in the window, once it has the focus; the time to the end.
    static std::optional<std::chrono::milliseconds> pressCtrlQ(const QString& window) {
        EXPECT_TRUE(test::activateWindow(window));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}), 0);
        std::chrono::milliseconds took{};
        const auto code = app_->waitForEnd(asked, 30000ms, &took);
        EXPECT_EQ(code, 0);
        if (!code) return std::nullopt;
        return took;
    }

    static void expectEndedByItselfWithinTheBound(const char* what, const char* property,
                                                  std::chrono::milliseconds took) {
        printQuit(what, took);
        RecordProperty(property, static_cast<int>(took.count()));
        // Within the bound of a quit with nothing pending.
        const std::optional<int> own = quitEndedByItselfAfter(app_->log());
        EXPECT_TRUE(own && *own < 1800) << app_->log().right(4000).toStdString();
        EXPECT_FALSE(app_->logged("the quit did not end within"));
        EXPECT_TRUE(history_->lastCopyOf("recorded before the quit"));
    }
};

TEST_F(EndToEndOrdinaryQuitTest, CtrlQInTheMainWindowEndsTheApplicationByItself) {
    const QString main = test::KavraAppRun::mainWindowId();
    ASSERT_FALSE(main.isEmpty());
    const auto took = pressCtrlQ(main);
    ASSERT_TRUE(took);
    expectEndedByItselfWithinTheBound("by Ctrl+Q in the main window", "quitCtrlQMainMs", *took);
}

TEST_F(EndToEndOrdinaryQuitTest, CtrlQInSettingsEndsTheApplicationByItself) {
    std::optional<test::ClientWindow> settings;
    for (int attempt = 0; attempt < 3 && !settings; ++attempt) {
        ASSERT_TRUE(test::activateWindow(test::KavraAppRun::mainWindowId()));
        ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}), 0);
        waitUntil([&] {
            return (settings = test::viewableWindow(QStringLiteral("Settings"), test::WindowRole::normal)).has_value();
        });
    }
    ASSERT_TRUE(settings);
    const auto took = pressCtrlQ(QString::number(settings->id));
    ASSERT_TRUE(took);
    expectEndedByItselfWithinTheBound("by Ctrl+Q in Settings", "quitCtrlQSettingsMs", *took);
}

TEST_F(EndToEndOrdinaryQuitTest, SigtermAtRestEndsTheApplicationByItself) {
    std::chrono::milliseconds took{};
    ASSERT_EQ(app_->quit(30000ms, &took), 0);
    expectEndedByItselfWithinTheBound("by SIGTERM at rest", "quitSigtermMs", took);
}

// --- Copies read just before the quit ---

// 20 owners 20 ms apart and SIGTERM the moment the last owns the clipboard,
// a few rounds on one history: every copy whose snapshot the application
// had read when the signal was sent is in the history after it.
class EndToEndQuitAfterABurstTest : public test::EndToEndFixture {
protected:
    // Each round launches the application itself.
    void SetUp() override {}
    static test::KavraAppRun::Options options() {
        return {.name = QStringLiteral("quit-burst"),
                .environment = {{QStringLiteral("QT_LOGGING_RULES"),
                                 QStringLiteral("app.kavra.ClipboardManager.ClipboardMonitor.info=true;"
                                                "app.kavra.ClipboardManager.Pasteboard.info=true;default.info=true")}}};
    }
    // The 20 copies of `tag` and a number, each a new xclip, 20 ms apart;
    // "sent" on its output once the first `announceAfter` are made.
    static bool startBurst(ChildProcess& burst, const QByteArray& tag, int announceAfter = 0) {
        // (Two digits each: printf's "%d" leaves QString::arg's "%2" alone.)
        return burst.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("i=10; while [ $i -lt 30 ]; do printf '%1%d' $i | "
                                                  "xclip -selection clipboard -i; [ $i -eq %2 ] && echo sent; "
                                                  "[ $i -lt 29 ] && sleep 0.02; i=$((i+1)); done")
                                       .arg(QString::fromLatin1(tag))
                                       .arg(9 + announceAfter)},
            ChildProcess::Output::captured);
    }
};

TEST_F(EndToEndQuitAfterABurstTest, EveryCopyReadBeforeSigtermIsKept) {
    constexpr int kRounds = 4;
    qsizetype readInAll = 0;
    qsizetype keptInAll = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The runs of one name share their log file.
        const qsizetype launchedAt =
            test::fileContents(test::desktop().scratchPath() + QStringLiteral("/run-quit-burst.log")).size();
        ASSERT_NO_FATAL_FAILURE(startApp(options()));
        const QByteArray tag = "burst " + QByteArray::number(round) + " copy ";
        ChildProcess burst;
        ASSERT_TRUE(startBurst(burst, tag));
        ASSERT_TRUE(burst.wait(60000ms));
        // What the application had read when the quit was asked for.
        const QByteArray before = app_->log().mid(launchedAt);
        std::chrono::milliseconds took{};
        EXPECT_EQ(app_->quit(30000ms, &took), 0);
        // (Within the quit's ceiling: it waits for the writes still running.)
        EXPECT_TRUE(took >= 0ms && took < 12000ms) << took.count();
        EXPECT_TRUE(app_->logged("The quit ended by itself")) << app_->log().right(3000).toStdString();
        qsizetype read = 0;
        for (const QByteArray& line : before.split('\n'))
            read += line.contains("Clipboard snapshot changeCount=") && line.contains(" items= 1 ");
        const qsizetype kept = std::ranges::count_if(history_->copiedTexts(),
                                                     [&](const QByteArray& text) { return text.startsWith(tag); });
        std::printf("round %d: %lld copies read before the quit, %lld kept, quit in %lld ms\n", round,
                    static_cast<long long>(read), static_cast<long long>(kept), static_cast<long long>(took.count()));
        EXPECT_GE(kept, read) << app_->log().right(6000).toStdString();
        readInAll += read;
        keptInAll += kept;
    }
    RecordProperty("copiesReadBeforeQuit", static_cast<int>(readInAll));
    RecordProperty("copiesKept", static_cast<int>(keptInAll));
}

// 20 owners 20 ms apart and SIGTERM after the 13th, the other seven copying
// while the application quits: every change its clipboard counted unread
// before the quit's line (after the capture stopped) is in the line's "not
// recorded after the stop".
TEST_F(EndToEndQuitAfterABurstTest, CopiesMadeDuringTheQuitAreCountedAsNotRecordedInItsLine) {
    for (int round = 0; round < 3; ++round) {
        const qsizetype launchedAt =
            test::fileContents(test::desktop().scratchPath() + QStringLiteral("/run-quit-burst.log")).size();
        ASSERT_NO_FATAL_FAILURE(startApp(options()));
        const QByteArray tag = "quit burst " + QByteArray::number(round) + " copy ";
        ChildProcess burst;
        ASSERT_TRUE(startBurst(burst, tag, 13));
        ASSERT_EQ(burst.readLine(60000ms), QByteArray("sent"));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(test::signalChild(app_->pid(), SIGTERM));
        ASSERT_TRUE(burst.wait(60000ms));
        EXPECT_EQ(app_->waitForEnd(asked, 30000ms), 0);
        const QByteArray log = app_->log().mid(launchedAt);
        const qsizetype line = log.indexOf("The quit ended by itself");
        ASSERT_GE(line, 0) << log.right(4000).toStdString();
        const qsizetype countedUnread = log.left(line).count("Clipboard change counted unread changeCount=");
        const QRegularExpressionMatch said =
            QRegularExpression(QStringLiteral("not recorded after the stop (\\d+)"))
                .match(QString::fromUtf8(log.mid(line, log.indexOf('\n', line) - line)));
        const qsizetype notRecorded = said.hasMatch() ? said.captured(1).toLongLong() : 0;
        std::printf("round %d: %lld changes counted unread before the quit's line, which says not recorded %lld\n",
                    round, static_cast<long long>(countedUnread), static_cast<long long>(notRecorded));
        EXPECT_GE(notRecorded, countedUnread) << log.right(4000).toStdString();
    }
}

// --- Large texts still being written ---

// Texts of 1-2 MB copied with xclip, each once the application has read the
// one before, and SIGTERM once a few of them wait for their writes: those
// writes are making progress when the quit comes, and the quit waits for
// them. Each copy read by then is in the history after it, and the quit's
// line counts them. A read still under way at the quit is finished and
// kept too.
class EndToEndQuitWithWritesPendingTest : public test::EndToEndFixture {
protected:
    // Each case launches the application itself.
    void SetUp() override {}
    static test::KavraAppRun::Options options(const QString& name) {
        return {.name = name,
                .environment = {{QStringLiteral("QT_LOGGING_RULES"),
                                 QStringLiteral("app.kavra.ClipboardManager.ClipboardMonitor.info=true;"
                                                "app.kavra.ClipboardManager.Pasteboard.info=true;default.info=true")}}};
    }
    // The copies whose snapshots the log shows read.
    static qsizetype readSoFar() {
        qsizetype read = 0;
        for (const QByteArray& line : app_->log().split('\n'))
            read += line.contains("Clipboard snapshot changeCount=") && line.contains(" items= 1 ");
        return read;
    }
};

TEST_F(EndToEndQuitWithWritesPendingTest, EveryLargeTextReadBeforeSigtermIsKept) {
    // Writes waiting at the quit: more than a quit with nothing pending
    // would wait for, fewer than a sanitized build under load writes
    // within the quit's ceiling.
    constexpr qsizetype kBacklog = 3;
    constexpr int kTexts = 12;
    const QByteArray prefix = "large text ";
    ASSERT_NO_FATAL_FAILURE(startApp(options(QStringLiteral("quit-large-texts"))));
    static const char* const words[] = {"amber", "basil", "cedar", "dune", "ember", "fjord", "grove", "heath"};
    std::uint32_t seed = 11;
    qsizetype read = 0;
    for (int i = 0; i < kTexts; ++i) {
        const qsizetype size = 1024 * 1024 + i * 96 * 1024;
        QByteArray text = prefix + QByteArray::number(i);
        text.reserve(size + 16);
        while (text.size() < size) {
            seed = seed * 1664525u + 1013904223u;
            text += ' ' + QByteArray(words[seed >> 29]) + QByteArray::number(seed % 9973);
        }
        ASSERT_TRUE(test::xclipCopy(text));
        ASSERT_TRUE(waitUntil([&] { return (read = readSoFar()) > i; }, 60000ms)) << i;
        // (The history's copies are its only events here.)
        if (read - history_->lastEventId() >= kBacklog) break;
    }
    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(60000ms, &took), 0);
    const qsizetype kept =
        std::ranges::count_if(history_->copiedTexts(), [&](const QByteArray& text) { return text.startsWith(prefix); });
    std::printf("%lld large texts read before the quit, %lld kept, quit in %lld ms\n", static_cast<long long>(read),
                static_cast<long long>(kept), static_cast<long long>(took.count()));
    RecordProperty("largeTextsRead", static_cast<int>(read));
    RecordProperty("largeTextsKept", static_cast<int>(kept));
    RecordProperty("quitWithLargeTextsMs", static_cast<int>(took.count()));
    EXPECT_TRUE(history_->isIntact());
    // However the quit ended, no copy read before it is lost.
    EXPECT_GE(kept, read) << app_->log().right(6000).toStdString();
    EXPECT_FALSE(app_->logged(", dropped ")) << app_->log().right(3000).toStdString();
    // A machine so busy that the close after the writes outlasts the
    // quit's bound ends at it, the copies stored.
    if (app_->logged("The quit ended at its deadline"))
        std::printf("the quit ended at its deadline: %s\n", app_->log().right(400).constData());
    else
        EXPECT_TRUE(app_->logged("The quit ended by itself")) << app_->log().right(3000).toStdString();
}

// SIGHUP (the terminal that started Kavra closed) quits as SIGTERM does.
TEST_F(EndToEndQuitWithWritesPendingTest, ACopyBeingReadWhenSigtermOrSighupComesIsKept) {
    for (const int signalNumber : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const QByteArray text = "read when the quit came by signal " + QByteArray::number(signalNumber);
        ASSERT_NO_FATAL_FAILURE(startApp(options(QStringLiteral("quit-read-under-way-%1").arg(signalNumber))));
        // An owner slow to answer each request: the read takes about a second.
        ChildProcess owner = test::startClipboardOwner({QStringLiteral("--reply-delay-ms"), QStringLiteral("300"),
                                                        QStringLiteral("UTF8_STRING=text:") + QString::fromUtf8(text)});
        ASSERT_TRUE(owner.isRunning());
        // Its first request (the targets) came: the read is under way.
        const auto line = owner.readLine(30000ms);
        ASSERT_EQ(line, QByteArray("request"));
        std::chrono::milliseconds took{};
        EXPECT_EQ(app_->quit(60000ms, &took, signalNumber), 0);
        std::printf("quit with a read under way (signal %d): %lld ms\n", signalNumber,
                    static_cast<long long>(took.count()));
        EXPECT_TRUE(history_->lastCopyOf(text)) << app_->log().right(6000).toStdString();
        EXPECT_TRUE(app_->logged("The quit ended by itself")) << app_->log().right(3000).toStdString();
    }
}

// An owner that sends a large text in 1-byte chunks as fast as it can, read
// when SIGTERM comes: the read gets its owner's 5 s from the signal, not the
// minute a transfer still being sent may take, and the quit ends by itself
// soon after, without the copy.
TEST_F(EndToEndQuitWithWritesPendingTest, AnOwnerTricklingATextHoldsTheQuitOnlyForItsOwnersTime) {
    ASSERT_NO_FATAL_FAILURE(startApp(options(QStringLiteral("quit-trickling-owner"))));
    ChildProcess owner = test::startClipboardOwner(
        {QStringLiteral("--chunk"), QStringLiteral("1"), QStringLiteral("UTF8_STRING=fill:4000000")});
    ASSERT_TRUE(owner.isRunning());
    // The text's request came (after the targets'): its transfer is under way.
    for (int request = 0; request < 2; ++request) ASSERT_EQ(owner.readLine(30000ms), QByteArray("request"));
    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(60000ms, &took), 0);
    const std::optional<int> own = quitEndedByItselfAfter(app_->log());
    std::printf("quit with an owner trickling a text: %lld ms (its own line: %d ms)\n",
                static_cast<long long>(took.count()), own.value_or(-1));
    RecordProperty("quitWithTricklingOwnerMs", own.value_or(-1));
    // The owner's 5 s and the quit's own steps, which take seconds on a
    // loaded machine; before, the read held the quit to its 30 s ceiling.
    EXPECT_TRUE(own && *own < 15000) << app_->log().right(4000).toStdString();
    EXPECT_TRUE(std::ranges::none_of(history_->copiedTexts(), [](const QByteArray& text) { return text.size() > 1000; }));
}

// --- A long import ---

const QByteArray kImportedPrefix = "imported clip ";

// A plain history export of many clips of a kilobyte or so of varied words
// each, written line by line.
struct ImportFile {
    const char* name;
    int clips;
};
// Its import runs for many seconds.
constexpr ImportFile kManyClips{"many-clips.kavra", 40000};
// Its import commits a log past the 64 MiB the store copies in the
// background, at a fraction of the work.
constexpr ImportFile kFewerClips{"fewer-clips.kavra", 12000};

bool writeExport(const QString& path, const ImportFile& shape) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(R"({"appVersion":"1.4.0","exportedAt":1767225600000,"magic":"kavra.clipboard.stream",)"
               R"("mode":"plain","recordType":"header","version":3})"
               "\n");
    static const char* const words[] = {"alpha", "bravo",  "charlie", "delta", "echo", "foxtrot",  "golf",  "hotel",
                                        "india", "juliet", "kilo",    "lima",  "mike", "november", "oscar", "papa"};
    std::uint32_t seed = 7;
    for (int i = 0; i < shape.clips; ++i) {
        QByteArray text = kImportedPrefix + QByteArray::number(i);
        while (text.size() < 1200) {
            seed = seed * 1664525u + 1013904223u;
            text += ' ' + QByteArray(words[seed >> 28]) + QByteArray::number(seed % 997);
        }
        const QByteArray id = QByteArray("4F1C2A3B-0000-4000-8000-") + QByteArray::number(i).rightJustified(12, '0');
        QByteArray line = R"({"clip":{"events":[{"id":")" + id + R"(","time":)" +
                          QByteArray::number(1767225600000LL + i) +
                          R"(,"type":0}],"isFile":false,"isSensitive":false,"kind":0,"richTypes":[],"text":")" + text +
                          R"("},"index":)" + QByteArray::number(i) + R"(,"recordType":"clip"})" + "\n";
        if (file.write(line) != line.size()) return false;
    }
    file.write(R"({"count":)" + QByteArray::number(shape.clips) + R"(,"recordType":"trailer"})" + "\n");
    return file.flush();
}

QString importFolder() { return test::desktop().scratchPath() + QStringLiteral("/quit-import-files"); }

class EndToEndQuitDuringImportTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        ASSERT_TRUE(QDir().mkpath(importFolder()));
        for (const ImportFile& shape : {kManyClips, kFewerClips})
            ASSERT_TRUE(writeExport(importFolder() + QLatin1Char('/') + QLatin1String(shape.name), shape));
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        bus_.reset();
    }
    // A run of its own for each case, with two copies recorded.
    void SetUp() override {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_NO_FATAL_FAILURE(
            startApp({.name = QStringLiteral("quit-import-") + name.left(24), .environment = bus_->environment()}));
        EndToEndFixture::SetUp();
        ASSERT_TRUE(copyAndWait("recorded before the import"));
        ASSERT_TRUE(copyAndWait("also recorded before the import"));
    }

    // What the window titled `title` shows now; empty while it is not shown.
    // (The main window may lie under it: a window is found by its title.)
    static QList<AccessibleNode> shown(const QString& title) {
        if (!test::viewableWindow(title, test::WindowRole::normal)) return {};
        QList<AccessibleNode> window;
        bool inside = false;
        for (const AccessibleNode& node : bus_->showingNodes(app_->pid())) {
            if (node.depth == 0) inside = node.name == title;
            if (inside) window.append(node);
        }
        return window;
    }
    static std::optional<AccessibleNode> button(const QList<AccessibleNode>& nodes, const QString& name,
                                                bool lowest = false) {
        std::optional<AccessibleNode> found;
        for (const AccessibleNode& node : nodes)
            if (node.role == QLatin1String("push button") && node.name == name &&
                (!found || (lowest && node.extents.top() > found->extents.top())))
                found = node;
        return found;
    }
    // Clicks the button once it shows and stays where it is (the settings'
    // page scrolls to a section with an animation).
    static bool clickSettled(const QString& window, const QString& name, bool lowest = false) {
        std::optional<AccessibleNode> last;
        QList<AccessibleNode> nodes;
        if (waitUntil(
                [&] {
                    nodes = shown(window);
                    const auto now = button(nodes, name, lowest);
                    const bool settled = now && last && now->extents == last->extents && !now->extents.isEmpty();
                    last = now;
                    return settled;
                },
                30000ms))
            return test::click(*last);
        std::fprintf(stderr, "no button \"%s\" in \"%s\"; it shows:\n", qPrintable(name), qPrintable(window));
        for (const AccessibleNode& node : nodes)
            std::fprintf(stderr, "  %s \"%s\"\n", qPrintable(node.role), qPrintable(node.name));
        return false;
    }

    // Starts the import of `shape`'s export as a user does: Settings (Ctrl+,
    // in the main window), its Data section, Import History, the
    // confirmation, the file dialog; returns once the Data section shows the
    // import running.
    static void startImport(const ImportFile& shape) {
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            ASSERT_TRUE(test::activateWindow(test::KavraAppRun::mainWindowId()));
            ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}), 0);
            opened = waitUntil([] { return test::viewableWindow(kSettings, test::WindowRole::normal).has_value(); });
        }
        ASSERT_TRUE(opened);
        ASSERT_TRUE(clickSettled(kSettings, QStringLiteral("Data")));
        // Import Settings' button comes first; Import History's is under it.
        ASSERT_TRUE(clickSettled(kSettings, QStringLiteral("Import"), true));
        ASSERT_TRUE(clickSettled(QStringLiteral("Import Clipboard History?"), QStringLiteral("Import")));
        // Qt's file dialog: its name field has the focus.
        const auto dialogShown = [] {
            return test::viewableWindow(QStringLiteral("Open"), test::WindowRole::normal).has_value();
        };
        ASSERT_TRUE(waitUntil(dialogShown));
        ASSERT_EQ(xdotool({QStringLiteral("type"), importFolder() + QLatin1Char('/') + QLatin1String(shape.name)}), 0);
        bool chosen = false;
        for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
            // A first Return may only take the completer's choice.
            ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
            chosen = waitUntil([&] { return !dialogShown(); }, 5000ms);
        }
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(waitUntil([] { return test::showsText(shown(kSettings), QStringLiteral("Importing History")); }));
    }

    // SIGTERM: ended within 10 s, the history sound with the copies recorded
    // before; the number of imported clips it keeps, and whether the quit's
    // bound had to end the process.
    static qsizetype quitAndCheck(const char* what, const char* property, bool* cutAtTheBound = nullptr) {
        std::chrono::milliseconds took{};
        EXPECT_EQ(app_->quit(30000ms, &took), 0);
        const bool cut = app_->logged("the quit did not end within");
        if (cutAtTheBound) *cutAtTheBound = cut;
        printQuit(cut ? (what + std::string(" (cut at the bound)")).c_str() : what, took);
        RecordProperty(property, static_cast<int>(took.count()));
        // (Negative when it did not end at all.) The quit goes on while the
        // process's threads work, which on a busy machine of two cores is
        // seconds of its own teardown; it does not wait for the import or
        // the log's background copy, which it stops.
        EXPECT_TRUE(took >= 0ms && took < 10000ms) << app_->log().right(4000).toStdString();
        EXPECT_TRUE(history_->isIntact());
        const QList<QByteArray> texts = history_->copiedTexts();
        EXPECT_TRUE(texts.contains("recorded before the import"));
        EXPECT_TRUE(texts.contains("also recorded before the import"));
        return std::ranges::count_if(texts, [](const QByteArray& t) { return t.startsWith(kImportedPrefix); });
    }

    static inline const QString kSettings = QStringLiteral("Settings");
    static inline std::unique_ptr<test::AccessibilityBus> bus_;
};

TEST_F(EndToEndQuitDuringImportTest, SigtermEndsPromptlyAndTheImportIsRolledBackWholeOrCommittedWhole) {
    ASSERT_NO_FATAL_FAILURE(startImport(kManyClips));
    const bool runningAtQuit = !test::showsText(shown(kSettings), QStringLiteral("Imported"));
    const qsizetype imported = quitAndCheck("during an import", "quitDuringImportMs");
    std::printf("import at the quit: %s; %lld of %d clips kept\n", runningAtQuit ? "running" : "over",
                static_cast<long long>(imported), kManyClips.clips);
    EXPECT_TRUE(imported == 0 || imported == kManyClips.clips) << imported;
}

TEST_F(EndToEndQuitDuringImportTest, SigtermRightAfterALongImportEndsPromptlyAndKeepsItAll) {
    ASSERT_NO_FATAL_FAILURE(startImport(kFewerClips));
    ASSERT_TRUE(waitUntil([] { return test::showsText(shown(kSettings), QStringLiteral("Imported")); }, 600000ms));
    // Its commit left a log of about 120 MB, which the store copies in the
    // background meanwhile (on a slow machine it may be copied and cut
    // already: printed, not checked).
    const qint64 logBytes = QFileInfo(app_->databasePath() + QStringLiteral("-wal")).size();
    std::printf("log after the import: %lld bytes\n", static_cast<long long>(logBytes));
    // (Whether the bound had to end it is printed: on a quiet machine it
    // ends by itself, under load the end of the import's work may still
    // be running.)
    EXPECT_EQ(quitAndCheck("right after an import", "quitAfterImportMs"), kFewerClips.clips);
}

// --- Text recognition at the quit ---

// An image's text is recognized in a worker process at a lower priority,
// never in a thread of the application's own, and never in the idle class:
// a thread of that class must be given the processor once more before the
// process can end, which on a busy machine took up to most of a second after
// the quit's line. SIGTERM while the worker recognizes ends the application
// by itself, and the worker goes too.
class EndToEndQuitDuringRecognitionTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        startApp({.name = QStringLiteral("quit-recognition"),
                  .environment = {{QStringLiteral("QT_LOGGING_RULES"),
                                   QStringLiteral("app.kavra.ClipboardManager.ClipboardMonitor.info=true;"
                                                  "default.info=true")}}});
    }
    // The process ids of `parent`'s children.
    static QList<pid_t> childrenOf(pid_t parent) {
        QList<pid_t> children;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number) continue;
            const std::optional<ProcStat> stat = readProcStat(pid);
            if (stat && stat->parent == parent) children.append(pid);
        }
        return children;
    }
    static bool hasEnded(pid_t pid) {
        const std::optional<ProcStat> stat = readProcStat(pid);
        return !stat || stat->state == 'Z';
    }
};

TEST_F(EndToEndQuitDuringRecognitionTest, SigtermWhileAnImageIsRecognizedLeavesNothingRunning) {
    const QByteArray png =
        test::fileContents(QStringLiteral(KAVRA_SOURCE_DIR "/tests/fixtures/ocr/four-languages.png"));
    ASSERT_FALSE(png.isEmpty());
    ASSERT_TRUE(test::xclipCopy(png, QStringLiteral("image/png")));
    QList<pid_t> workers;
    ASSERT_TRUE(waitUntil([&] { return !(workers = childrenOf(app_->pid())).isEmpty(); }, 60000ms))
        << app_->log().right(3000).toStdString();
    ASSERT_EQ(workers.size(), 1);
    // (It lowers its priority first thing, and never enters the idle class.)
    EXPECT_TRUE(waitUntil([&] { return ::getpriority(PRIO_PROCESS, id_t(workers[0])) == kBackgroundNiceValue; }));
    EXPECT_NE(::sched_getscheduler(workers[0]), SCHED_IDLE);
    for (const QString& thread : QDir(QStringLiteral("/proc/%1/task").arg(app_->pid())).entryList(QDir::Dirs))
        if (const pid_t tid = thread.toInt(); tid > 0) {
            EXPECT_NE(::sched_getscheduler(tid), SCHED_IDLE) << tid;
        }
    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(30000ms, &took), 0);
    printQuit("while an image is recognized", took);
    RecordProperty("quitDuringRecognitionMs", static_cast<int>(took.count()));
    const std::optional<int> own = quitEndedByItselfAfter(app_->log());
    EXPECT_TRUE(own && *own < 1800) << app_->log().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return hasEnded(workers[0]); }, 60000ms));
}

// --- An image bomb ---

class EndToEndQuitAfterImageBombTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("quit-bomb")}); }

    // A PNG declaring width x height pixels in the scratch folder; its path,
    // empty when it could not be written.
    static QString writePngBomb(const QString& name, std::uint32_t width, std::uint32_t height) {
        const QString path = test::desktop().scratchPath() + QLatin1Char('/') + name;
        const QByteArray bomb = test::pngBomb(width, height);
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bomb) == bomb.size() ? path
                                                                                                        : QString();
    }

    // Offers the file as image/png until killed, and waits until the
    // application has taken all of it: every chunk, and the empty one that
    // ends the transfer.
    static bool offerUntilTaken(ChildProcess& owner, const QString& file) {
        owner = test::startClipboardOwner({QStringLiteral("--serve-after-loss"), QStringLiteral("--report-chunks"),
                                           QStringLiteral("image/png=file:") + file});
        if (!owner.isRunning()) return false;
        const qint64 chunks = (QFileInfo(file).size() + kChunk - 1) / kChunk + 1;
        for (qint64 sent = 0; sent < chunks;) {
            const auto line = owner.readLine(60000ms);
            if (!line) return false;
            if (*line == "chunk") ++sent;
        }
        return true;
    }
    // The owner's INCR chunk.
    static constexpr qint64 kChunk = 256 * 1024;
};

TEST_F(EndToEndQuitAfterImageBombTest, ACopyAfterABombIsRecordedPromptlyAndSigtermEndsPromptly) {
    // 60000 x 60000 pixels in 15.7 MB.
    const QString bombFile = writePngBomb(QStringLiteral("bomb.png"), 60000, 60000);
    ASSERT_FALSE(bombFile.isEmpty());
    ChildProcess owner;
    ASSERT_TRUE(offerUntilTaken(owner, bombFile));
    const auto copied = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::xclipCopy("copied right after the bomb"));
    const auto text = waitForCopy("copied right after the bomb", 90000ms);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - copied);
    ASSERT_TRUE(text);
    std::printf("text after a bomb recorded after %lld ms\n", static_cast<long long>(waited.count()));
    RecordProperty("textAfterBombRecordedMs", static_cast<int>(waited.count()));
    // It waited on nothing of the bomb's (its decoding alone took over 40 s).
    EXPECT_LT(waited, 10000ms);

    // The bomb is kept, without a thumbnail.
    std::optional<test::StoredEvent> bomb;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto events = history_->events();
            if (!events) return false;
            for (const test::StoredEvent& event : *events)
                if (!event.imagePath.isEmpty()) bomb = event;
            return bomb.has_value();
        },
        30000ms));
    EXPECT_TRUE(bomb->thumbPath.isEmpty());
    EXPECT_TRUE(QFileInfo(app_->blobsPath() + QLatin1Char('/') + QFileInfo(bomb->imagePath).fileName()).isFile() ||
                QFileInfo(bomb->imagePath).isFile());

    // SIGTERM while the largest picture the decoder takes is decoded: a
    // 0.6 MB file of 16384 x 8192 pixels, seconds of decoding. The quit
    // waits for that write while it works, up to its ceiling.
    owner.stop(0ms);
    const QString largestFile = writePngBomb(QStringLiteral("largest.png"), 16384, 8192);
    ASSERT_FALSE(largestFile.isEmpty());
    ChildProcess second;
    ASSERT_TRUE(offerUntilTaken(second, largestFile));
    std::chrono::milliseconds took{};
    EXPECT_EQ(app_->quit(30000ms, &took), 0);
    const bool cut = app_->logged("the quit did not end within");
    printQuit(cut ? "during a decode (cut at the ceiling)" : "during a decode", took);
    RecordProperty("quitDuringDecodeMs", static_cast<int>(took.count()));
    // (Negative when it did not end at all.)
    EXPECT_TRUE(took >= 0ms && took < 12000ms) << app_->log().right(4000).toStdString();
    // Cut short or not, what was recorded stays; a quit that ended by
    // itself wrote the picture too.
    EXPECT_TRUE(history_->isIntact());
    EXPECT_TRUE(history_->lastCopyOf("copied right after the bomb"));
    const auto events = history_->events();
    ASSERT_TRUE(events);
    const auto pictures =
        std::ranges::count_if(*events, [](const test::StoredEvent& event) { return event.kind == 1; });
    if (!cut) {
        EXPECT_EQ(pictures, 2);
    }
}

}  // namespace
}  // namespace kavra
