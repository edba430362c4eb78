// The real application's sidebar on a real X server: Ctrl+Alt+V over a text
// field of another client, typed search, Enter pasting the exact clip into
// that field, Escape; and what the paste leaves on the clipboard, read back
// with xclip under every target (text with HTML and RTF, an image, files).
// The application's own writes are never captured again. A Ctrl+Z (SIGTSTP)
// and a quit let the desktop's keyboard go: the hot key and typing then
// reach the window in front.
#include "EndToEndFixture.h"
#include "Platform/Linux/ProcStat.h"
#include "support/SignalChild.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QUrl>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::KavraAppRun;
using test::StoredEvent;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

// The process's state in /proc ('T' while stopped); '?' when unreadable.
char processState(pid_t pid) {
    const std::optional<ProcStat> stat = readProcStat(pid);
    return stat ? stat->state : '?';
}

// A process stopped by the test is continued however the test ends.
struct ContinuedAtTheEnd {
    pid_t pid;
    ~ContinuedAtTheEnd() { test::signalChild(pid, SIGCONT); }
};

QImage decoded(const std::optional<QByteArray>& bytes, const char* format) {
    return bytes ? QImage::fromData(*bytes, format).convertToFormat(QImage::Format_RGB32) : QImage();
}

class EndToEndHotKeyTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        // The Ctrl+Z cases stop it: in a group of its own, the stop takes
        // effect however the test run was started.
        startApp({.name = QStringLiteral("hotkey"), .ownProcessGroup = true});
        target_ = std::make_unique<ChildProcess>();
        fieldFile_ = test::desktop().scratchPath() + QStringLiteral("/field.txt");
        targetWindow_ = test::startHelperWindow(*target_, "kavra_textfieldwindow", {fieldFile_});
        ASSERT_FALSE(targetWindow_.isEmpty());
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        target_.reset();
    }
    void SetUp() override {
        EndToEndFixture::SetUp();
        ASSERT_FALSE(sidebarShown());
        ASSERT_TRUE(emptyTheField());
    }
    // A case that failed with the sidebar up leaves none for the next.
    void TearDown() override {
        EndToEndFixture::TearDown();
        if (sidebarShown()) escapeUntilHidden();
    }

    // Ctrl+Alt+V; true once the sidebar is shown and holds the keyboard
    // (keys typed before would reach the target).
    bool showSidebar() {
        test::KeyboardGrabWatch grab(targetWindow_.toUInt());
        if (xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) != 0) return false;
        return waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }, 10000ms);
    }
    // Types `query` into the shown sidebar and waits until its list settled
    // on something other than what it showed before. An application whose
    // main thread does not take up a key within the keyboard's answer time
    // lets the keys pass on to the window in front (the desktop's keyboard is
    // never held behind it); on a loaded machine that happens now and then.
    // The typing then reached the target: the sidebar is closed, the field
    // emptied, and the query typed again into a sidebar shown anew.
    bool search(const QString& query) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto panel = test::viewableWindow(kTitle, test::WindowRole::tool);
            if (!panel) return false;
            const QImage before = settledScreen(panel->frame);
            if (xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), query}) != 0)
                return false;
            // The target writes its field's file once it took the keys: an
            // empty file right after the typing proves nothing, so either
            // outcome is awaited.
            waitUntil([&] { return !test::fileContents(fieldFile_).isEmpty() || settledScreen(panel->frame) != before; },
                      10000ms);
            if (test::fileContents(fieldFile_).isEmpty()) return settledScreen(panel->frame) != before;
            if (!escapeUntilHidden() || !emptyTheField() || !showSidebar()) return false;
        }
        return false;
    }
    // Escape in the shown sidebar until it hides; whether it did. A key the
    // main thread does not take up within the keyboard's answer time passes
    // on to the window in front, as in search(); Escape is then pressed again.
    static bool escapeUntilHidden() {
        for (int escape = 0; escape < 3 && sidebarShown(); ++escape) {
            if (xdotool({QStringLiteral("key"), QStringLiteral("Escape")}) != 0) return false;
            waitUntil([] { return !sidebarShown(); }, 5000ms);
        }
        return !sidebarShown();
    }
    // Selects all in the target's field and deletes it; whether it is empty.
    static bool emptyTheField() {
        return test::activateWindow(targetWindow_) &&
               xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) == 0 &&
               waitUntil([] { return test::fileContents(fieldFile_).isEmpty(); });
    }
    // Return in the shown sidebar; true once the sidebar is gone. Until the
    // rows shown are those of the latest load or search the sidebar ignores
    // Return, and the test cannot tell that from outside: while the sidebar
    // stays, Return is pressed again. A second Return during a paste is
    // ignored (one paste at a time), so nothing is pasted twice.
    static bool pressReturnUntilTheSidebarHides() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (xdotool({QStringLiteral("key"), QStringLiteral("Return")}) != 0) return false;
            // The clip is prepared before the write: seconds for an image in
            // a sanitized build on a loaded machine.
            if (waitUntil([] { return !sidebarShown(); }, 20000ms)) return true;
        }
        return false;
    }
    // Return in the sidebar; succeeds once the field holds `expected` and
    // the target is in front with the sidebar gone, else says which did not
    // happen and what the field holds (the application's log, printed with
    // a failure, says why a paste gave up).
    static ::testing::AssertionResult pasteAndExpect(const QByteArray& expected) {
        const auto pressed = std::chrono::steady_clock::now();
        if (!pressReturnUntilTheSidebarHides())
            return ::testing::AssertionFailure() << "the sidebar was still shown after three Returns";
        if (!waitUntil([&] { return test::fileContents(fieldFile_) == expected; })) {
            const QByteArray field = test::fileContents(fieldFile_);
            return ::testing::AssertionFailure()
                   << "the field holds " << field.size() << " bytes, not the " << expected.size()
                   << " pasted: \"" << field.left(200).constData() << "\"; in front: "
                   << test::activeWindow().toStdString() << ", the target: " << targetWindow_.toStdString();
        }
        std::fprintf(stderr, "X11 paste Return -> text %lld ms\n",
                     static_cast<long long>(test::since(pressed).count()));
        if (!waitUntil([] { return test::activeWindow() == targetWindow_; }))
            return ::testing::AssertionFailure() << "the field was pasted into but " << test::activeWindow().toStdString()
                                                 << " is in front, not the target " << targetWindow_.toStdString();
        return ::testing::AssertionSuccess();
    }
    // SIGTSTP, as Ctrl+Z in its terminal sends; true once it is stopped.
    static bool stopApp() {
        return test::signalChild(app_->pid(), SIGTSTP) && waitUntil([] { return processState(app_->pid()) == 'T'; });
    }
    static bool continueApp() {
        return test::signalChild(app_->pid(), SIGCONT) && waitUntil([] { return processState(app_->pid()) != 'T'; });
    }
    // Types `text` into the target, in front; true once its field holds `expected`.
    static bool typeIntoTheTarget(const QString& text, const QByteArray& expected) {
        return test::activateWindow(targetWindow_) &&
               xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}) == 0 &&
               waitUntil([&] { return test::fileContents(fieldFile_) == expected; });
    }

    static qsizetype copyEventsOf(qint64 contentId) {
        qsizetype count = 0;
        for (const StoredEvent& event : history_->events().value_or(QList<StoredEvent>()))
            count += event.contentId == contentId && event.type == 0;
        return count;
    }
    // Our own write is never captured: once a later copy by another client is
    // recorded, the clip has exactly the paste's one copy event more.
    void expectOwnWriteNotCaptured(qint64 contentId, qsizetype copiesBefore) {
        static int round = 0;
        const QByteArray later = "a later copy by another client " + QByteArray::number(++round);
        ASSERT_TRUE(copyAndWait(later));
        EXPECT_EQ(copyEventsOf(contentId), copiesBefore + 1);
    }

    static inline std::unique_ptr<ChildProcess> target_;
    static inline QString targetWindow_;
    static inline QString fieldFile_;
};

TEST_F(EndToEndHotKeyTest, TypingNarrowsAndEnterPastesTheExactNonAsciiTextWithoutCapturingItAgain) {
    const QByteArray wanted = QStringLiteral("Grüße aus Köln — 東京 ✓ naïve needlealpha").toUtf8();
    const auto stored = copyAndWait(wanted);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(copyAndWait("a newer clip that is not wanted"));
    const qsizetype copies = copyEventsOf(stored->contentId);

    ASSERT_TRUE(showSidebar());
    EXPECT_EQ(test::activeWindow(), targetWindow_);
    ASSERT_TRUE(search(QStringLiteral("needlealpha")));
    EXPECT_TRUE(test::fileContents(fieldFile_).isEmpty());  // the typing went to the sidebar
    EXPECT_TRUE(pasteAndExpect(wanted));
    expectOwnWriteNotCaptured(stored->contentId, copies);
}

TEST_F(EndToEndHotKeyTest, EnterPastesA100KilobyteTextWhole) {
    QByteArray big = "hundredkbblock ";
    for (int i = 0; big.size() < 100 * 1024; ++i) big += QByteArray::number(i) + ' ';
    ASSERT_TRUE(copyAndWait(big));
    ASSERT_TRUE(showSidebar());
    ASSERT_TRUE(search(QStringLiteral("hundredkbblock")));
    EXPECT_TRUE(pasteAndExpect(big));
}

TEST_F(EndToEndHotKeyTest, EscapeHidesTheSidebarAndTheTargetKeepsTheFocus) {
    ASSERT_TRUE(copyAndWait("escape leaves me"));
    ASSERT_TRUE(showSidebar());
    EXPECT_TRUE(escapeUntilHidden());
    EXPECT_EQ(test::activeWindow(), targetWindow_);
    ASSERT_EQ(xdotool({QStringLiteral("type"), QStringLiteral("typed")}), 0);
    EXPECT_TRUE(waitUntil([] { return test::fileContents(fieldFile_) == "typed"; }));
}

TEST_F(EndToEndHotKeyTest, ACopiedBackTextWithHtmlAndRtfReadsBackByteForByteUnderEveryTarget) {
    const QByteArray html = "<p>copy <i>back</i> richbeta</p>";
    const QByteArray rtf = "{\\rtf1\\ansi copy {\\i back} richbeta}";
    ChildProcess owner = test::startClipboardOwner({QStringLiteral("UTF8_STRING=text:copy back richbeta"),
                                                    QStringLiteral("text/html=text:") + QString::fromUtf8(html),
                                                    QStringLiteral("text/rtf=text:") + QString::fromUtf8(rtf)});
    ASSERT_TRUE(owner.isRunning());
    const auto stored = waitForCopy("copy back richbeta");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(copyAndWait("another clip on the clipboard"));
    owner.stop();

    ASSERT_TRUE(showSidebar());
    ASSERT_TRUE(search(QStringLiteral("richbeta")));
    ASSERT_TRUE(pasteAndExpect("copy back richbeta"));
    EXPECT_EQ(test::xclipPaste(QStringLiteral("text/html")), html);
    EXPECT_EQ(test::xclipPaste(QStringLiteral("text/rtf")), rtf);
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"})
        EXPECT_EQ(test::xclipPaste(QString::fromLatin1(target)), QByteArray("copy back richbeta")) << target;
}

TEST_F(EndToEndHotKeyTest, ACopiedBackImageReadsBackAsPngWithItsPixelsAndAsTiff) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    image.setPixelColor(3, 5, QColor(10, 220, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const qsizetype before = history_->events().value_or(QList<StoredEvent>()).size();
    ASSERT_TRUE(test::xclipCopy(png, QStringLiteral("image/png")));
    ASSERT_TRUE(waitUntil([&] {
        const QList<StoredEvent> events = history_->events().value_or(QList<StoredEvent>());
        return events.size() > before && events.last().kind == 1;
    }));

    // The newest clip is the first row: Enter pastes it. Until the list has
    // reloaded after the capture its rows are stale and Return is ignored, so
    // the image's thumbnail is awaited first.
    ASSERT_TRUE(showSidebar());
    ASSERT_TRUE(waitUntil([] { return sidebarShows(QColor(200, 40, 90)); }));
    ASSERT_TRUE(pressReturnUntilTheSidebarHides());
    ASSERT_TRUE(waitUntil([&] { return decoded(test::xclipPaste(QStringLiteral("image/png")), "PNG") == image; }));
    EXPECT_EQ(decoded(test::xclipPaste(QStringLiteral("image/tiff")), "TIFF"), image);
}

TEST_F(EndToEndHotKeyTest, ACopiedBackFileClipGivesItsUrisUnderBothFileTargetsAlsoWithKeptHtml) {
    const QString folder = test::desktop().scratchPath() + QStringLiteral("/copyback files");
    QDir().mkpath(folder);
    const QStringList paths{folder + QStringLiteral("/gamma one.txt"), folder + QStringLiteral("/gamma two.txt")};
    QByteArray list;
    for (const QString& path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    struct Case {
        const char* name;
        QStringList offer;
    };
    const QList<Case> cases{
        {"files alone", {QStringLiteral("text/uri-list=text:") + QString::fromUtf8(list)}},
        {"files with HTML",
         {QStringLiteral("text/uri-list=text:") + QString::fromUtf8(list),
          QStringLiteral("text/html=text:<a href=\"x\">gamma</a>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = history_->events().value_or(QList<StoredEvent>()).size();
        ChildProcess owner = test::startClipboardOwner(c.offer);
        ASSERT_TRUE(owner.isRunning());
        ASSERT_TRUE(waitUntil([&] {
            const QList<StoredEvent> events = history_->events().value_or(QList<StoredEvent>());
            return events.size() > before && events.last().hasFiles;
        }));
        ASSERT_TRUE(copyAndWait(QByteArray("between the file copies ") + c.name));
        owner.stop();

        ASSERT_TRUE(showSidebar());
        ASSERT_TRUE(search(QStringLiteral("gamma")));
        ASSERT_TRUE(pressReturnUntilTheSidebarHides());
        std::optional<QByteArray> uris;
        ASSERT_TRUE(waitUntil([&] {
            uris = test::xclipPaste(QStringLiteral("text/uri-list"));
            return uris && uris->contains("gamma%20one.txt");
        }));
        const std::optional<QByteArray> gnome = test::xclipPaste(QStringLiteral("x-special/gnome-copied-files"));
        ASSERT_TRUE(gnome);
        EXPECT_TRUE(gnome->startsWith("copy\n")) << gnome->constData();
        for (const QString& path : paths) {
            const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
            EXPECT_TRUE(uris->contains(uri)) << uris->constData();
            EXPECT_TRUE(gnome->contains(uri)) << gnome->constData();
        }
    }
}

TEST_F(EndToEndHotKeyTest, WhileStoppedByCtrlZTheHotKeyAndTypingReachTheWindowInFrontAndAfterwardsItOpensAgain) {
    ContinuedAtTheEnd continued{app_->pid()};
    ASSERT_TRUE(stopApp());
    ASSERT_TRUE(test::activateWindow(targetWindow_));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
    EXPECT_TRUE(typeIntoTheTarget(QStringLiteral("typed while stopped"), "typed while stopped"))
        << "the field holds \"" << test::fileContents(fieldFile_).constData() << "\"";
    EXPECT_FALSE(sidebarShown());
    std::printf("stopped: the hot key and typing gave the other window \"%s\"\n",
                test::fileContents(fieldFile_).constData());

    ASSERT_TRUE(continueApp());
    ASSERT_TRUE(emptyTheField());
    const bool opened = showSidebar();
    EXPECT_TRUE(opened);
    std::printf("continued: the hot key %s the sidebar\n", opened ? "opened" : "did not open");
    EXPECT_TRUE(escapeUntilHidden());
}

TEST_F(EndToEndHotKeyTest, ASidebarOpenAtCtrlZLetsTheKeyboardGoAndTheHotKeyGivesItBackAfterwards) {
    ASSERT_TRUE(copyAndWait("open at the stop"));
    ASSERT_TRUE(showSidebar());
    ContinuedAtTheEnd continued{app_->pid()};
    ASSERT_TRUE(stopApp());
    EXPECT_TRUE(typeIntoTheTarget(QStringLiteral("past the sidebar"), "past the sidebar"))
        << "the field holds \"" << test::fileContents(fieldFile_).constData() << "\"";

    // Continued, the sidebar stays without the keyboard, which typing in the
    // terminal that continued it would otherwise reach.
    ASSERT_TRUE(continueApp());
    EXPECT_TRUE(typeIntoTheTarget(QStringLiteral(" and on"), "past the sidebar and on"))
        << "the field holds \"" << test::fileContents(fieldFile_).constData() << "\"";
    // The hot key gives it the keyboard again.
    ASSERT_TRUE(showSidebar());
    EXPECT_TRUE(escapeUntilHidden());
}

// --- The hot key during a quit ---

// A fresh application each case, in a process group of its own (a case
// stops it), quitting while an owner sends its text a byte at a time: the
// quit waits for the read while it goes on.
class EndToEndHotKeyDuringQuitTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        target_ = std::make_unique<ChildProcess>();
        fieldFile_ = test::desktop().scratchPath() + QStringLiteral("/quit-field.txt");
        targetWindow_ = test::startHelperWindow(*target_, "kavra_textfieldwindow", {fieldFile_});
        ASSERT_FALSE(targetWindow_.isEmpty());
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        target_.reset();
    }
    void SetUp() override {
        startApp({.name = QStringLiteral("hotkey-quit"), .ownProcessGroup = true});
        EndToEndFixture::SetUp();
    }

    // Not reaped here, so the quit's exit code is read at the end.
    static bool running() {
        const char state = processState(app_->pid());
        return state != 'Z' && state != '?';
    }
    // The owner reading, the target in front and emptied, then SIGTERM;
    // true once the quit has let the hot key go (or is over).
    static bool quitWhileAnOwnerTrickles(ChildProcess& owner, std::chrono::steady_clock::time_point& asked) {
        owner = test::startClipboardOwner(
            {QStringLiteral("--chunk"), QStringLiteral("1"), QStringLiteral("--chunk-delay-ms"), QStringLiteral("20"),
             QStringLiteral("--report-chunks"), QStringLiteral("UTF8_STRING=fill:200000")});
        if (!owner.isRunning() || owner.readLine(60000ms) != QByteArray("request") ||
            !waitUntil([&] { return owner.readLine(1000ms) == QByteArray("chunk"); }, 60000ms) ||
            !test::activateWindow(targetWindow_) ||
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) != 0 ||
            !waitUntil([] { return test::fileContents(fieldFile_).isEmpty(); }))
            return false;
        asked = std::chrono::steady_clock::now();
        return test::signalChild(app_->pid(), SIGTERM) &&
               waitUntil([] { return !hotKeyGrabbed() || !running(); }, 30000ms);
    }
    static bool hotKeyGrabbed() { return test::keyGrabbedByAnotherClient('v', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1); }
    // The hot key, then `text` typed at once.
    static bool pressTheHotKeyAndType(const QString& text) {
        return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) == 0 &&
               xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}) == 0;
    }

    static inline std::unique_ptr<ChildProcess> target_;
    static inline QString targetWindow_;
    static inline QString fieldFile_;
};

TEST_F(EndToEndHotKeyDuringQuitTest, AHotKeyPressedWhileTheQuitWaitsForAReadPassesToTheWindowInFront) {
    ChildProcess owner;
    std::chrono::steady_clock::time_point asked;
    ASSERT_TRUE(quitWhileAnOwnerTrickles(owner, asked));
    ASSERT_TRUE(pressTheHotKeyAndType(QStringLiteral("typed at the quit")));
    // The field has the typing while the quit still waits for the read (its
    // end stops the capture), not once the wait is over or the application
    // gone (keys it held are lost then).
    bool typedDuringTheWait = false;
    const bool typed = waitUntil([&] {
        if (test::fileContents(fieldFile_) != "typed at the quit") return !running();
        typedDuringTheWait = !app_->logged("Clipboard monitor stop requested");
        return true;
    });
    EXPECT_TRUE(typed && typedDuringTheWait) << "the field holds \"" << test::fileContents(fieldFile_).constData()
                                             << "\"" << (typed ? ", typed only after the quit's wait" : "")
                                             << "; the application " << (running() ? "still runs" : "had ended");
    EXPECT_EQ(app_->waitForEnd(asked, 90000ms), 0);
}

// A Ctrl+Z during the quit's wait and the continue after it leave the
// keyboard let go: a press of the hot key then still opens nothing and the
// keys after it reach the window in front.
TEST_F(EndToEndHotKeyDuringQuitTest, ACtrlZDuringTheQuitsWaitDoesNotTakeTheKeyboardBack) {
    ChildProcess owner;
    std::chrono::steady_clock::time_point asked;
    ASSERT_TRUE(quitWhileAnOwnerTrickles(owner, asked));
    {
        // Continued before it is reaped, however the case ends.
        ContinuedAtTheEnd continued{app_->pid()};
        ASSERT_TRUE(test::signalChild(app_->pid(), SIGTSTP));
        ASSERT_TRUE(waitUntil([] { return processState(app_->pid()) == 'T' || !running(); }));
        ASSERT_TRUE(test::signalChild(app_->pid(), SIGCONT));
        ASSERT_TRUE(waitUntil([] { return processState(app_->pid()) != 'T'; }));
    }
    const bool stillQuitting = running();
    ASSERT_TRUE(pressTheHotKeyAndType(QStringLiteral("typed after the continue")));
    const bool typed = waitUntil([] { return test::fileContents(fieldFile_) == "typed after the continue"; }, 30000ms);
    std::printf("continued during the quit (%s): the field holds \"%s\"\n",
                stillQuitting ? "still quitting" : "already ended", test::fileContents(fieldFile_).constData());
    EXPECT_TRUE(typed) << "the field holds \"" << test::fileContents(fieldFile_).constData() << "\"";
    EXPECT_EQ(app_->waitForEnd(asked, 90000ms), 0);
}

}  // namespace
}  // namespace kavra
