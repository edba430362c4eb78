// The application on KDE Plasma: a headless KWin with its own XWayland, on
// which the application runs as on a real Plasma desktop, the desktop portal
// with KDE's own backend on the session's bus, and native GTK windows as the
// other applications. Copies of native and X11 windows recorded with the
// right application (or none), the sidebar opened by the command, and a clip
// pasted at the cursor into a native GTK window through the RemoteDesktop
// portal, with no known destination and no dialog popping up.
#include "EndToEndFixture.h"
#include "KWinSession.h"

#include <QFile>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::since;
using test::waitUntil;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

// "p50/p95 (n)" of the timings, for the log of the run.
QString figures(std::vector<std::chrono::milliseconds> times) {
    if (times.empty()) return QStringLiteral("none");
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(share * static_cast<double>(times.size())))];
    };
    return QStringLiteral("p50 %1 ms, p95 %2 ms (n=%3)").arg(at(0.5).count()).arg(at(0.95).count()).arg(times.size());
}

// The pixels of an X11 window as the server holds them; empty when it cannot be read.
QByteArray windowPixels(std::uint32_t window) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return {};
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), window), nullptr), &std::free);
    if (!geometry) return {};
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(
            c.get(),
            xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0U),
            nullptr),
        &std::free);
    if (!image) return {};
    return QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                      xcb_get_image_data_length(image.get()));
}

// Waits until the shown sidebar stopped changing (two reads 250 ms apart
// alike): its list, stale from the last showing, is refreshed as it shows,
// and a Return before that would act on the rows the user never saw.
bool sidebarSettled() {
    QByteArray last;
    return waitUntil(
        [&] {
            const auto panel = test::viewableWindow(kTitle, test::WindowRole::tool);
            if (!panel) return false;
            waitUntil([] { return false; }, std::chrono::milliseconds(250));
            QByteArray next = windowPixels(panel->id);
            const bool same = !next.isEmpty() && next == last;
            last = std::move(next);
            return same;
        },
        std::chrono::milliseconds(10000));
}

// A native GTK window with a text field, on the session's compositor.
class GtkField {
public:
    bool start(const test::KWinSession& session, const QString& pipeName) {
        pipe_ = session.makePipe(pipeName);
        if (pipe_.isEmpty()) return false;
        if (!session.startClient(process_, test::helperPath("kavra_gtk_text_field"),
                                 {QStringLiteral("kavra-gtk-text-field"), pipe_}, ChildProcess::Output::captured,
                                 std::nullopt, {QStringLiteral("GDK_BACKEND=wayland")}))
            return false;
        commands_.setFileName(pipe_);
        return commands_.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Asks it for a command ("copy <hex>", "clear").
    bool ask(const QByteArray& command) { return commands_.write(command + '\n') == command.size() + 1; }
    // The next line starting with `prefix`; none at the time-out.
    std::optional<QByteArray> lineStarting(const QByteArray& prefix,
                                           std::chrono::milliseconds timeout = std::chrono::milliseconds(20000)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            const auto line = process_.readLine(left);
            if (!line) return std::nullopt;
            if (line->startsWith(prefix)) return line->trimmed();
        }
    }
    // Its text once it is `expected`; the last text seen otherwise.
    QByteArray waitForText(const QByteArray& expected, std::chrono::milliseconds timeout) {
        QByteArray last;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto line = lineStarting("text", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       deadline - std::chrono::steady_clock::now()));
            if (!line) break;
            last = QByteArray::fromHex(line->mid(5));
            if (last == expected) break;
        }
        return last;
    }

private:
    ChildProcess process_;
    QString pipe_;
    QFile commands_;
};

class EndToEndKdeTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        kwin_ = test::KWinSession::start(&error, {});
        ASSERT_TRUE(kwin_) << error.toStdString();
        // The test's own X tools (the window list, xdotool, xclip) look at
        // KWin's XWayland, where the application's windows are.
        testDisplay_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", kwin_->xDisplay().toLocal8Bit());
        startApp({.name = QStringLiteral("kde"),
                  .environment = {{QStringLiteral("WAYLAND_DISPLAY"), kwin_->waylandDisplay()},
                                  {QStringLiteral("DISPLAY"), kwin_->xDisplay()},
                                  {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), kwin_->busAddress()},
                                  {QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE")},
                                  {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
                                  {QStringLiteral("QT_LOGGING_RULES"),
                                   QStringLiteral("app.kavra.ClipboardManager.ClipboardMonitor.info=true;"
                                                  "app.kavra.ClipboardManager.Workspace.Wayland.info=true")}}});
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        if (!testDisplay_.isNull()) qputenv("DISPLAY", testDisplay_);
        kwin_.reset();
    }
    void TearDown() override {
        if (HasFailure() && kwin_) std::fprintf(stderr, "--- session logs ---\n%s\n", kwin_->logs().constData());
        EndToEndFixture::TearDown();
    }

    static bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }
    static bool permissionDialogShown() {
        const QList<test::ClientWindow> windows = test::clientWindows();
        return std::any_of(windows.begin(), windows.end(), [](const test::ClientWindow& window) {
            return window.viewable && window.name.contains(QLatin1String("Permission"));
        });
    }

    static inline std::unique_ptr<test::KWinSession> kwin_;
    static inline QByteArray testDisplay_;
};

// A native window's copies have no application: no public way names the
// native window in front on Plasma.
TEST_F(EndToEndKdeTest, CopiesFromANativeGtkWindowAreRecordedWithNoApplication) {
    GtkField field;
    ASSERT_TRUE(field.start(*kwin_, QStringLiteral("copies")));
    ASSERT_TRUE(field.lineStarting("focused"));
    std::vector<std::chrono::milliseconds> recorded;
    constexpr int copies = 20;
    for (int i = 0; i < copies; ++i) {
        const QByteArray text = "native copy " + QByteArray::number(i) + " — ✓";
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(field.ask("copy " + text.toHex()));
        ASSERT_TRUE(field.lineStarting("copied"));
        const auto event = waitForCopy(text);
        ASSERT_TRUE(event) << "copy " << i << " not recorded";
        recorded.push_back(since(asked));
        EXPECT_TRUE(event->appBundle.isEmpty()) << event->appBundle.toStdString();
        EXPECT_NE(event->appName, kTitle);
    }
    std::fprintf(stderr, "KDE lane: native copies recorded %d/%d, copy -> recorded %s\n",
                 static_cast<int>(recorded.size()), copies, qPrintable(figures(recorded)));
    // Read back by a native client.
    EXPECT_EQ(kwin_->paste(), QByteArray("native copy 19 — ✓"));
}

// An X11 window in front names its application, Plasma or not.
TEST_F(EndToEndKdeTest, ACopyWhileAnX11WindowIsInFrontNamesItsApplication) {
    ChildProcess window;
    const QString id = test::startHelperWindow(window, "kavra_testwindow",
                                               {QStringLiteral("--class"), QStringLiteral("kdeprobe,KdeProbe"),
                                                QStringLiteral("--title"), QStringLiteral("An X11 window")});
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(test::activateWindow(id));
    const auto event = copyAndWait("copied in an X11 window on Plasma");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->appBundle, QStringLiteral("KdeProbe")) << event->appName.toStdString();
}

// The sidebar opened by the command (as Plasma's custom shortcut runs it), a
// clip chosen with the keyboard and pasted at the cursor of the native
// window that had the keyboard, byte for byte; the clip is then what
// native clients read from the clipboard.
TEST_F(EndToEndKdeTest, AClipChosenInTheSidebarIsPastedIntoTheNativeGtkWindow) {
    // The main window stays shown, as the launch left it: the keyboard must
    // still come back to the native window, not to the main window.
    GtkField field;
    ASSERT_TRUE(field.start(*kwin_, QStringLiteral("paste")));
    ASSERT_TRUE(field.lineStarting("focused"));
    const QList<QByteArray> clips{
        QStringLiteral("naïve — 粘贴 ✓ Ωμέγα 🙂").toUtf8(),
        QByteArray("first line\n\tsecond line, indented\nthird line "),
    };
    std::vector<std::chrono::milliseconds> pasted;
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray& base : clips) {
            SCOPED_TRACE(base.constData());
            const QByteArray clip = round == 0 ? base : base + " #" + QByteArray::number(round);
            // The newest clip is the first row, chosen as the sidebar opens.
            ASSERT_TRUE(field.ask("copy " + clip.toHex()));
            ASSERT_TRUE(field.lineStarting("copied"));
            ASSERT_TRUE(waitForCopy(clip));
            ASSERT_TRUE(field.ask("clear"));

            const test::KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
            ASSERT_EQ(run.code, 0) << run.err.toStdString();
            ASSERT_TRUE(waitUntil(sidebarShown, 20000ms));
            // The sidebar has the keyboard: the field lost it.
            ASSERT_TRUE(field.lineStarting("unfocused"));
            ASSERT_TRUE(sidebarSettled());
            EXPECT_FALSE(permissionDialogShown());
            const auto returned = std::chrono::steady_clock::now();
            ASSERT_EQ(test::xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
            EXPECT_EQ(field.waitForText(clip, 30000ms), clip) << app_->log().right(3000).toStdString();
            pasted.push_back(since(returned));
            EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
            EXPECT_EQ(kwin_->paste(), clip);
            EXPECT_FALSE(permissionDialogShown());
        }
    }
    EXPECT_FALSE(app_->logged("Paste given up"));
    std::fprintf(stderr, "KDE lane: paste Return -> text in the native field %s\n", qPrintable(figures(pasted)));
}

}  // namespace
}  // namespace kavra
