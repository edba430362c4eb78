// The application on a GNOME session: a headless mutter with its own
// XWayland (the application runs there, as it does on GNOME), the real
// portals on the session's private bus, and native GTK windows as the other
// applications, typed into through mutter's RemoteDesktop session. Copies
// recorded with the right application (none for a native window), one event
// for a copy the compositor keeps after its owner quits, copy-back, the
// sidebar by the command, and a paste into a native window through the
// RemoteDesktop portal, its consent window accepted with the keyboard. And
// copies at a steady pace beside the shown main window, against the same
// with no application (EndToEndGnomeCopyPaceTest, a mutter of its own).
#include "EndToEndFixture.h"
#include "MutterSession.h"

#include "Platform/Linux/ProcStat.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::waitUntil;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");
constexpr unsigned kControl = 0xffe3;
constexpr unsigned kAlt = 0xffe9;
constexpr unsigned kTab = 0xff09;
constexpr unsigned kReturn = 0xff0d;

// A native GTK window (kavra_gtk_text_entry) of the session: its entry's text
// in a file, its focus and the clipboard reads on its output, commands on
// its input.
class GtkEntry {
public:
    bool start(test::MutterSession& session, const QString& file, const QString& title) {
        file_ = file;
        if (!session.startClient(process_, test::helperPath("kavra_gtk_text_entry"), {file, title},
                                 ChildProcess::Output::captured,
                                 {QStringLiteral("GDK_BACKEND=wayland"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
                                  QStringLiteral("NO_AT_BRIDGE=1")},
                                 true))
            return false;
        return lineStarting("ready").has_value();
    }
    // The next line of its output that starts with `prefix`.
    std::optional<QByteArray> lineStarting(const QByteArray& prefix, std::chrono::milliseconds timeout = 20000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto line = process_.readLine(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
            if (!line) return std::nullopt;
            focused_ = *line == "focus in" ? true : *line == "focus out" ? false : focused_;
            if (line->startsWith(prefix)) return line->trimmed();
        }
        return std::nullopt;
    }
    // Waits until the window has the keyboard (the lines it printed
    // meanwhile read first).
    bool waitForFocus(std::chrono::milliseconds timeout = 20000ms) {
        drain();
        return focused_ || lineStarting("focus in", timeout).has_value();
    }
    bool hasFocus() {
        drain();
        return focused_;
    }
    void drain() {
        while (const auto line = process_.readLine(50ms))
            focused_ = *line == "focus in" ? true : *line == "focus out" ? false : focused_;
    }
    bool copy(const QByteArray& text) {
        QByteArray escaped = text;
        escaped.replace('\\', "\\\\").replace('\n', "\\n");
        return process_.writeInput("copy " + escaped + '\n') && lineStarting("copied").has_value();
    }
    // What it reads from the clipboard.
    std::optional<QByteArray> paste() {
        if (!process_.writeInput("paste\n")) return std::nullopt;
        const auto line = lineStarting("pasted");
        if (!line) return std::nullopt;
        return QByteArray::fromHex(line->mid(7));
    }
    QByteArray text() const { return test::fileContents(file_); }
    void quit() {
        process_.writeInput("quit\n");
        process_.wait(10000ms);
    }
    ChildProcess& process() { return process_; }

private:
    ChildProcess process_;
    QString file_;
    bool focused_ = false;
};

// The p-th percentile of `values` (sorted in place), in ms.
long long percentile(std::vector<long long>& values, int p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, values.size() * static_cast<size_t>(p) / 100);
    return values[index];
}

class EndToEndGnomeTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        mutter_ = test::MutterSession::start(&error);
        ASSERT_TRUE(mutter_) << error.toStdString();
        ASSERT_TRUE(mutter_->startPortals(&error)) << error.toStdString() << mutter_->log().toStdString();
        // The probes, xdotool and the X11 helper windows see XWayland, where
        // the application runs.
        mutter_->exportEnvironment();
        // The X11 test application's desktop entry, there before the start.
        const QString folder = test::desktop().dataHome() + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile desktopEntry(folder + QStringLiteral("/org.example.Notes.desktop"));
        ASSERT_TRUE(desktopEntry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        desktopEntry.write("[Desktop Entry]\nType=Application\nExec=/bin/false\nName=Notes\nStartupWMClass=Notes\n");
        desktopEntry.close();
        QHash<QString, QString> environment = mutter_->applicationEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("app.kavra.ClipboardManager.ClipboardMonitor.info=true;"
                                          "app.kavra.ClipboardManager.Workspace.info=true;"
                                          "app.kavra.ClipboardManager.Paste.info=true"));
        startApp({.name = QStringLiteral("gnome"), .environment = environment});
        // Out of the way: mutter would give the keyboard to it, not to the
        // entry, when the sidebar closes.
        ASSERT_EQ(test::xdotool({QStringLiteral("windowminimize"), app_->mainWindowId()}), 0);
        entry_ = std::make_unique<GtkEntry>();
        ASSERT_TRUE(entry_->start(*mutter_, scratch(QStringLiteral("entry.txt")), QStringLiteral("GTK entry")));
        ASSERT_TRUE(entry_->waitForFocus());
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        entry_.reset();
        mutter_.reset();
    }
    void TearDown() override {
        EndToEndFixture::TearDown();
        if (HasFailure()) std::fprintf(stderr, "--- mutter log ---\n%s\n", mutter_->log().right(3000).constData());
    }

    static QString scratch(const QString& name) {
        const QString folder = mutter_->homeDir();
        return folder + u'/' + name;
    }
    static bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }
    // The keys xdotool types reach the sidebar only once it has the keyboard.
    static bool sidebarHasKeyboard() {
        const auto sidebar = test::viewableWindow(kTitle, test::WindowRole::tool);
        return sidebar && test::activeWindow() == QString::number(sidebar->id);
    }
    // Brings the native entry back in front (clicking is not possible: the
    // seat has no pointer; the entry is activated by closing what covers it).
    static bool entryInFront() {
        // A permission dialog that took the keyboard is closed first.
        if (const auto dialog =
                test::viewableWindow(QStringLiteral("Accessibility Permission Required"), test::WindowRole::normal))
            test::xdotool({QStringLiteral("windowclose"), QString::number(dialog->id)});
        for (int escape = 0; escape < 3 && sidebarShown(); ++escape) {
            mutter_->typeChord({0xff1b});
            waitUntil([] { return !sidebarShown(); }, 5000ms);
        }
        // A sidebar left shown would be hidden by the next toggle.
        return !sidebarShown() && entry_->waitForFocus();
    }

    static inline std::unique_ptr<test::MutterSession> mutter_;
    static inline std::unique_ptr<GtkEntry> entry_;
};

TEST_F(EndToEndGnomeTest, CopiesInANativeWindowAreRecordedWithNoApplicationNeverKavraItself) {
    ASSERT_TRUE(entryInFront());
    std::vector<long long> delays;
    const int copies = 12;
    for (int i = 0; i < copies; ++i) {
        const QByteArray text = "native copy " + QByteArray::number(i) + " ✓";
        const auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(entry_->copy(text));
        const auto copy = waitForCopy(text);
        ASSERT_TRUE(copy) << i;
        delays.push_back(test::since(before).count());
        EXPECT_TRUE(copy->appBundle.isEmpty()) << copy->appBundle.toStdString();
        EXPECT_TRUE(copy->appName.isEmpty()) << copy->appName.toStdString();
    }
    std::fprintf(stderr, "GNOME copies recorded: %d/%d, copy -> recorded p50 %lld ms, p95 %lld ms\n",
                 static_cast<int>(delays.size()), copies, percentile(delays, 50), percentile(delays, 95));
}

TEST_F(EndToEndGnomeTest, ACopyWhileAnX11WindowHasTheKeyboardNamesItsApplication) {
    ChildProcess notes;
    const QString window =
        test::startHelperWindow(notes, "kavra_testwindow",
                                {QStringLiteral("--class"), QStringLiteral("notes,Notes"), QStringLiteral("--title"),
                                 QStringLiteral("Notes"), QStringLiteral("--own-pid")});
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(test::activateWindow(window));
    ASSERT_TRUE(entry_->lineStarting("focus out"));
    ASSERT_TRUE(test::xclipCopy("copied in an X11 window"));
    const auto copy = waitForCopy("copied in an X11 window");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->appBundle, QStringLiteral("org.example.Notes"));
    notes.stop(2000ms);
    ASSERT_TRUE(entry_->waitForFocus());
}

TEST_F(EndToEndGnomeTest, ACopyTheCompositorKeepsAfterItsOwnerQuitsIsOneEvent) {
    GtkEntry owner;
    ASSERT_TRUE(owner.start(*mutter_, scratch(QStringLiteral("owner.txt")), QStringLiteral("Owner")));
    ASSERT_TRUE(owner.waitForFocus());
    const QByteArray text = "kept by the compositor";
    ASSERT_TRUE(owner.copy(text));
    ASSERT_TRUE(waitForCopy(text));
    const QByteArray logBefore = app_->log();
    owner.quit();
    // The compositor's keeper offers the text under a new owner; a copy
    // made after it is recorded once the application saw the change.
    ASSERT_TRUE(waitUntil([&] { return mutter_->paste() == text; }, 10000ms));
    ASSERT_TRUE(entry_->waitForFocus());
    ASSERT_TRUE(entry_->copy("after the keeper"));
    ASSERT_TRUE(waitForCopy("after the keeper"));
    int count = 0;
    const auto events = history_->events();
    ASSERT_TRUE(events);
    for (const test::StoredEvent& event : *events) count += event.type == 0 && event.text == text ? 1 : 0;
    EXPECT_EQ(count, 1) << app_->log().mid(logBefore.size()).toStdString();
}

TEST_F(EndToEndGnomeTest, AClipCopiedBackIsReadByWlPasteAndANativeWindow) {
    ASSERT_TRUE(entryInFront());
    const QByteArray text = QStringLiteral("copied back — ✓\nsecond line").toUtf8();
    ASSERT_TRUE(entry_->copy(text));
    const auto copy = waitForCopy(text);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(entry_->copy("something else"));
    ASSERT_TRUE(waitForCopy("something else"));
    const test::KavraAppRun::CommandRun run =
        app_->command({QStringLiteral("--copy"), QString::number(copy->contentId)});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_TRUE(waitUntil([&] { return mutter_->paste() == text; }, 20000ms));
    EXPECT_EQ(entry_->paste(), text);
}

// Typed into the native window just before: mutter refuses an activation
// that carries an X time older than the user's latest input, and the
// application has seen no X event since.
TEST_F(EndToEndGnomeTest, TheCommandOpensTheSidebarWithTheKeyboard) {
    ASSERT_TRUE(entryInFront());
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(mutter_->typeChord({0xffe1}));
        const test::KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        ASSERT_TRUE(waitUntil(sidebarShown, 10000ms));
        EXPECT_TRUE(waitUntil(sidebarHasKeyboard, 10000ms)) << round;
        ASSERT_TRUE(entryInFront());
    }
    // No dialog of its own pops up over it.
    EXPECT_FALSE(test::viewableWindow(QStringLiteral("Accessibility Permission Required"), test::WindowRole::normal));
    ASSERT_TRUE(entryInFront());
}

// The consent window of GNOME's portal backend takes the keyboard from the
// sidebar, which stays until the answer; Tab, Return and Alt+S (Share)
// accept it. An Alt+S typed as it maps may come before it reads keys: typed
// again until the sidebar has handed the keyboard on and hidden.
// GNOME's consent question, placed over the sidebar that asked, with the
// keyboard: the portal makes it a window of XWayland, transient for the
// sidebar's (after a first answer mutter maps it without the keyboard, which
// Kavra then hands it).
bool consentAskedOverTheSidebar() {
    const std::optional<test::ClientWindow> sidebar = test::viewableWindow(kTitle, test::WindowRole::tool);
    const std::optional<test::ClientWindow> question =
        test::viewableWindow(QStringLiteral("Remote desktop"), test::WindowRole::normal);
    return sidebar && question && test::transientFor(question->id) == sidebar->id &&
           test::activeWindow() == QString::number(question->id);
}

bool acceptConsent(test::MutterSession& mutter) {
    if (!waitUntil(consentAskedOverTheSidebar, 20000ms)) return false;
    for (int round = 0; round < 10; ++round) {
        if (round == 0) {
            mutter.typeChord({kTab});
            mutter.typeChord({kReturn});
        }
        mutter.typeChord({kAlt, 's'});
        if (waitUntil([] { return !test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }, 3000ms))
            return true;
    }
    return false;
}

// A notification server on the lane's bus (mutter alone has none): what the
// desktop was told, each message's summary and body.
class NotificationRecorder final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList bodies;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        bodies << body;
        return static_cast<uint>(bodies.size());
    }
};

// Refusing GNOME's consent window (Escape): the sidebar hides, the clip stays
// on the clipboard, and the refusal is said as it comes, on the desktop, in
// words that are true. Before the paste that accepts, which asks again.
TEST_F(EndToEndGnomeTest, ARefusedPasteIsSaidAtTheRefusalAndTheClipWaitsForCtrlV) {
    QDBusConnection bus = QDBusConnection::connectToBus(
        mutter_->applicationEnvironment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
        QStringLiteral("gnome-lane-notifications"));
    ASSERT_TRUE(bus.isConnected());
    NotificationRecorder recorder;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    ASSERT_TRUE(entryInFront());
    mutter_->typeChord({kControl, 'a'});
    mutter_->typeChord({0xffff});
    ASSERT_TRUE(waitUntil([] { return entry_->text().isEmpty(); }));
    const QByteArray clip = "refused, then Ctrl+V";
    ASSERT_TRUE(entry_->copy(clip));
    ASSERT_TRUE(waitForCopy(clip));
    const test::KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_TRUE(waitUntil(sidebarShown, 10000ms));
    ASSERT_TRUE(waitUntil(sidebarHasKeyboard, 20000ms));
    const qsizetype logBefore = app_->log().size();
    ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Return")}) == 0);
    // The consent window has the keyboard: Escape refuses.
    ASSERT_TRUE(waitUntil(consentAskedOverTheSidebar, 20000ms)) << app_->log().right(3000).toStdString();
    EXPECT_TRUE(recorder.bodies.isEmpty());
    for (int round = 0; round < 10 && recorder.bodies.isEmpty(); ++round) {
        mutter_->typeChord({0xff1b});
        waitUntil([&] { return !recorder.bodies.isEmpty(); }, 3000ms);
    }
    ASSERT_EQ(recorder.bodies.size(), 1) << app_->log().right(3000).toStdString();
    EXPECT_EQ(recorder.bodies.first(),
              QStringLiteral("The desktop did not allow the paste. The clip is on the clipboard: press Ctrl+V to paste "
                             "it. The next paste will ask again."));
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
    EXPECT_TRUE(app_->log().mid(logBefore).contains("Paste given up: the desktop did not allow it"));
    // Nothing was typed; the clip waits on the clipboard for the user's Ctrl+V.
    EXPECT_TRUE(entry_->text().isEmpty());
    const std::optional<QByteArray> onClipboard = mutter_->paste();
    ASSERT_TRUE(onClipboard.has_value());
    EXPECT_EQ(*onClipboard, clip);
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("gnome-lane-notifications"));
}

TEST_F(EndToEndGnomeTest, AClipChosenInTheSidebarIsPastedIntoTheNativeEntryThroughThePortal) {
    // The suite's refusal before gave up its paste: this one's log alone.
    const qsizetype testLogStart = app_->log().size();
    std::vector<long long> delays;
    const std::vector<QByteArray> bases{QStringLiteral("naïve — 粘贴 ✓").toUtf8(), "first line\nsecond line"};
    std::vector<QByteArray> clips;
    for (int round = 0; round < 3; ++round)
        for (const QByteArray& base : bases)
            clips.push_back(round == 0 ? base : base + " #" + QByteArray::number(round));
    for (size_t i = 0; i < clips.size(); ++i) {
        ASSERT_TRUE(entryInFront());
        // The entry emptied: Ctrl+A and Delete.
        mutter_->typeChord({kControl, 'a'});
        mutter_->typeChord({0xffff});
        ASSERT_TRUE(waitUntil([] { return entry_->text().isEmpty(); }));
        ASSERT_TRUE(entry_->copy(clips[i]));
        ASSERT_TRUE(waitForCopy(clips[i]));
        const test::KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        ASSERT_TRUE(waitUntil(sidebarShown, 10000ms));
        ASSERT_TRUE(waitUntil(sidebarHasKeyboard, 20000ms));
        ASSERT_TRUE(entry_->lineStarting("focus out"));
        // The newest clip is the first row, selected: Return pastes it.
        auto pressed = std::chrono::steady_clock::now();
        ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Return")}) == 0);
        // The first paste of a launch asks for consent.
        if (i == 0) {
            ASSERT_TRUE(acceptConsent(*mutter_)) << app_->log().right(3000).toStdString();
        }
        // A Return within a third of a second of the last paste is no paste
        // (a key repeat): pressed again while the sidebar stays.
        for (int again = 0; i > 0 && again < 5 && !waitUntil([] { return !sidebarShown(); }, 2000ms); ++again) {
            pressed = std::chrono::steady_clock::now();
            ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("Return")}) == 0);
        }
        EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 20000ms));
        ASSERT_TRUE(waitUntil([&] { return entry_->text() == clips[i]; }, 30000ms))
            << "clip " << i << ": " << entry_->text().toStdString() << "\n"
            << app_->log().right(3000).toStdString();
        if (i > 0) delays.push_back(test::since(pressed).count());
    }
    EXPECT_FALSE(app_->log().mid(testLogStart).contains("Paste given up"));
    std::fprintf(stderr, "GNOME paste Return -> text p50 %lld ms, p95 %lld ms (n=%zu)\n", percentile(delays, 50),
                 percentile(delays, 95), delays.size());
}

// What an X11 client of XWayland sees of the clipboard: each change its owner
// reports through XFixes, its UTF8_STRING read at once (as a clipboard
// manager reads it); the texts seen and when each change was told, on a
// thread of its own. Without `read` it only notes the changes.
class X11ClipboardWatch {
public:
    explicit X11ClipboardWatch(bool read = true) : connection_(xcb_connect(nullptr, nullptr)), read_(read) {}
    ~X11ClipboardWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        xcb_disconnect(connection_);
    }
    bool start() {
        if (xcb_connection_has_error(connection_)) return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        utf8_ = atom("UTF8_STRING");
        property_ = atom("KAVRA_TEST_WATCH");
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present) return false;
        xfixesEvent_ = xfixes->first_event;
        std::free(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 5, 0), nullptr));
        xcb_xfixes_select_selection_input(connection_, window_, clipboard_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        xcb_flush(connection_);
        thread_ = std::thread([this] { run(); });
        return true;
    }
    // When X11 was first told of a clipboard owner after `since`.
    std::optional<std::chrono::steady_clock::time_point> offerAfter(std::chrono::steady_clock::time_point since) {
        std::lock_guard lock(mutex_);
        for (const auto offer : offers_)
            if (offer >= since) return offer;
        return std::nullopt;
    }
    QSet<QByteArray> seenStartingWith(const QByteArray& prefix) {
        std::lock_guard lock(mutex_);
        QSet<QByteArray> texts;
        for (const QByteArray& text : std::as_const(seen_))
            if (text.startsWith(prefix)) texts.insert(text);
        return texts;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }
    void run() {
        pollfd descriptor{.fd = xcb_get_file_descriptor(connection_), .events = POLLIN, .revents = 0};
        while (!stop_) {
            poll(&descriptor, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
                    {
                        std::lock_guard lock(mutex_);
                        offers_.push_back(std::chrono::steady_clock::now());
                    }
                    const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
                    if (read_)
                        xcb_convert_selection(connection_, window_, clipboard_, utf8_, property_,
                                              notify->selection_timestamp);
                    xcb_flush(connection_);
                } else if (type == XCB_SELECTION_NOTIFY) {
                    const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                    if (notify->property != XCB_ATOM_NONE) read();
                }
                std::free(event);
            }
            if (xcb_connection_has_error(connection_)) return;
        }
    }
    void read() {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 1, window_, property_, XCB_ATOM_ANY, 0, 1 << 16), nullptr);
        if (!reply) return;
        const QByteArray text(static_cast<const char*>(xcb_get_property_value(reply)),
                              xcb_get_property_value_length(reply));
        std::free(reply);
        std::lock_guard lock(mutex_);
        seen_.insert(text);
    }

    xcb_connection_t* connection_;
    bool read_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, utf8_ = 0, property_ = 0;
    uint8_t xfixesEvent_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
    std::mutex mutex_;
    QSet<QByteArray> seen_;
    std::vector<std::chrono::steady_clock::time_point> offers_;
};

// mutter's processor time so far.
std::chrono::milliseconds processorTime(pid_t pid) {
    const std::optional<ProcStat> stat = readProcStat(pid);
    return stat ? std::chrono::duration_cast<std::chrono::milliseconds>(stat->processorTime)
                : std::chrono::milliseconds(-1);
}

// How long the main thread of `pid` has waited for a processor while it
// could run, from the scheduler's statistics (-1 when unknown).
std::chrono::milliseconds processorWait(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly)) return std::chrono::milliseconds(-1);
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(fields.value(1).toLongLong()));
}

// mutter's XWayland, a child of it.
pid_t xwaylandOf(pid_t mutter) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(mutter));
    if (!children.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& child : children.readAll().simplified().split(' ')) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child)));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Xwayland") return child.toInt();
    }
    return -1;
}

// Copies made in a native window at a steady pace while the application's
// main window is shown, then minimised, against the same copies with no
// application at all (read by an X11 client): every copy is recorded, and a
// shown window costs mutter's software compositing little (rows easing under
// the resting pointer at every new clip kept mutter's rendering threads busy
// for hundreds of milliseconds at a time, during which mutter offered no
// copy to X11). Each run prints its count, mutter's processor time and how
// long X11 waited for its first copy; so does one copy made after the shown
// window sat idle, the first into its empty history.
class EndToEndGnomeCopyPaceTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        mutter_ = test::MutterSession::start(&error);
        ASSERT_TRUE(mutter_) << error.toStdString();
        mutter_->exportEnvironment();
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        mutter_.reset();
    }
    // The application starts within the case.
    void SetUp() override {}

    struct Run {
        const char* setting;
        std::chrono::milliseconds gap;
        int copies;
        int recorded;
        std::chrono::milliseconds mutterTime;
    };
    // Until mutter has drawn what came before (a start, a minimise).
    static bool waitForQuietCompositor() {
        const pid_t mutter = mutter_->mutterPid();
        return waitUntil(
            [&] {
                const std::chrono::milliseconds start = processorTime(mutter);
                std::this_thread::sleep_for(250ms);
                return processorTime(mutter) - start <= 20ms;
            },
            30000ms);
    }
    // How long after `sent` X11 was told of a new clipboard owner ("never"
    // past five seconds).
    static QByteArray offerDelay(X11ClipboardWatch& offers, std::chrono::steady_clock::time_point sent) {
        std::optional<std::chrono::steady_clock::time_point> offer;
        waitUntil([&] { return (offer = offers.offerAfter(sent)).has_value(); }, 5000ms);
        if (!offer) return "never";
        return QByteArray::number(static_cast<long long>(
                   std::chrono::duration_cast<std::chrono::milliseconds>(*offer - sent).count())) +
               " ms";
    }
    // `copies` copies in `entry`, `gap` apart, tagged `tag`; how many of
    // them `seen` holds once they stop coming, and mutter's processor time
    // over the copying.
    static Run copyAtPace(const char* setting, GtkEntry& entry, std::chrono::milliseconds gap, int copies,
                          const QByteArray& tag, X11ClipboardWatch& offers,
                          const std::function<QSet<QByteArray>()>& seen) {
        const auto recorded = [&] { return static_cast<int>(seen().size()); };
        const pid_t mutter = mutter_->mutterPid();
        EXPECT_TRUE(waitForQuietCompositor()) << setting;
        const std::chrono::milliseconds before = processorTime(mutter);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; ++i) {
            std::this_thread::sleep_until(start + gap * i);
            EXPECT_TRUE(entry.copy(tag + ' ' + QByteArray::number(i))) << setting << ' ' << i;
        }
        std::this_thread::sleep_until(start + gap * copies);
        const std::chrono::milliseconds used = processorTime(mutter) - before;
        // A copy is read within a second; one still missing after ten was lost.
        waitUntil([&] { return recorded() >= copies; }, 10000ms);
        const Run run{setting, gap, copies, recorded(), used};
        QByteArray missing;
        const QSet<QByteArray> texts = seen();
        for (int i = 0; i < copies; ++i)
            if (!texts.contains(tag + ' ' + QByteArray::number(i))) missing += ' ' + QByteArray::number(i + 1);
        std::fprintf(stderr,
                     "GNOME copies %lld ms apart, %s: recorded %d/%d, mutter processor time %lld ms, the first "
                     "offered to X11 after %s%s%s\n",
                     static_cast<long long>(gap.count()), setting, run.recorded, copies,
                     static_cast<long long>(used.count()), offerDelay(offers, start).constData(),
                     missing.isEmpty() ? "" : ", missing the", missing.constData());
        return run;
    }
    // One copy of `text` in `entry` after `idle` with mutter quiet: whether
    // it was recorded. Prints how long X11 waited for it and mutter's
    // processor time over the half second from the copy.
    static bool copyAfterIdle(const char* setting, GtkEntry& entry, X11ClipboardWatch& offers,
                              std::chrono::milliseconds idle, const QByteArray& text, const QByteArray& tag) {
        const pid_t mutter = mutter_->mutterPid();
        const pid_t xwayland = xwaylandOf(mutter);
        EXPECT_TRUE(waitForQuietCompositor()) << setting;
        std::this_thread::sleep_for(idle);
        const std::chrono::milliseconds before = processorTime(mutter);
        const std::chrono::milliseconds mutterWait = processorWait(mutter), xwaylandWait = processorWait(xwayland);
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(entry.copy(text)) << setting;
        const QByteArray delay = offerDelay(offers, sent);
        // Time the machine's other work took from them meanwhile.
        const long long mutterWaited = (processorWait(mutter) - mutterWait).count();
        const long long xwaylandWaited = (processorWait(xwayland) - xwaylandWait).count();
        std::this_thread::sleep_until(sent + 500ms);
        const std::chrono::milliseconds used = processorTime(mutter) - before;
        const bool recorded = waitUntil([&] { return recordedCopies(tag).contains(text); }, 10000ms);
        std::fprintf(stderr,
                     "GNOME copy after %lld s idle, %s: offered to X11 after %s (mutter's main thread waited %lld "
                     "ms for a processor meanwhile, XWayland's %lld ms), mutter processor time %lld ms over the next "
                     "500 ms, %s\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(idle).count()), setting,
                     delay.constData(), mutterWaited, xwaylandWaited, static_cast<long long>(used.count()),
                     recorded ? "recorded" : "not recorded");
        return recorded;
    }
    static QSet<QByteArray> recordedCopies(const QByteArray& tag) {
        QSet<QByteArray> texts;
        const auto events = history_->events();
        if (!events) return texts;
        for (const test::StoredEvent& event : *events)
            if (event.type == 0 && event.text.startsWith(tag + ' ')) texts.insert(event.text);
        return texts;
    }

    static inline std::unique_ptr<test::MutterSession> mutter_;
};

TEST_F(EndToEndGnomeCopyPaceTest, CopiesAreAllRecordedAndAShownMainWindowCostsMutterLittle) {
    const int copies = 40;
    const std::vector<std::chrono::milliseconds> gaps{300ms, 150ms};
    std::vector<Run> runs;
    {
        X11ClipboardWatch watch;
        ASSERT_TRUE(watch.start());
        GtkEntry entry;
        ASSERT_TRUE(entry.start(*mutter_, mutter_->homeDir() + QStringLiteral("/alone.txt"), QStringLiteral("Alone")));
        ASSERT_TRUE(entry.waitForFocus());
        for (const auto gap : gaps) {
            const QByteArray tag = "alone " + QByteArray::number(gap.count());
            runs.push_back(copyAtPace("without Kavra", entry, gap, copies, tag, watch,
                                      [&] { return watch.seenStartingWith(tag + ' '); }));
        }
        entry.quit();
    }

    // Told of each new owner, reading nothing (the application reads).
    X11ClipboardWatch offers(false);
    ASSERT_TRUE(offers.start());
    QHash<QString, QString> environment = mutter_->applicationEnvironment();
    startApp({.name = QStringLiteral("gnome-pace"), .environment = environment});
    ASSERT_TRUE(test::viewableWindow(kTitle, test::WindowRole::normal));
    // A new window takes the keyboard; the main window stays shown behind it.
    GtkEntry entry;
    ASSERT_TRUE(entry.start(*mutter_, mutter_->homeDir() + QStringLiteral("/beside.txt"), QStringLiteral("Beside")));
    ASSERT_TRUE(entry.waitForFocus());
    // The first copy after the shown window sat idle, as long as a start on
    // a loaded machine keeps it: its empty state gave way to the row in a
    // frame of its own, and mutter offered that copy to X11 late.
    EXPECT_TRUE(copyAfterIdle("main window shown", entry, offers, 25s, "after-idle 1", "after-idle"));
    for (const char* setting : {"main window shown", "main window minimised"}) {
        if (std::strcmp(setting, "main window minimised") == 0) {
            // (XWayland keeps a minimised window mapped.)
            ASSERT_EQ(test::xdotool({QStringLiteral("windowminimize"), app_->mainWindowId()}), 0);
        } else {
            ASSERT_TRUE(test::viewableWindow(kTitle, test::WindowRole::normal));
        }
        ASSERT_TRUE(entry.waitForFocus());
        for (const auto gap : gaps) {
            const QByteArray tag = QByteArray(setting).replace(' ', '-') + ' ' + QByteArray::number(gap.count());
            runs.push_back(copyAtPace(setting, entry, gap, copies, tag, offers, [&] { return recordedCopies(tag); }));
        }
    }
    entry.quit();

    std::chrono::milliseconds alone{0}, shown{0};
    for (const Run& run : runs) {
        if (std::strcmp(run.setting, "without Kavra") == 0) {
            alone += run.mutterTime;
            continue;
        }
        EXPECT_EQ(run.recorded, run.copies) << run.setting << ", " << run.gap.count() << " ms apart";
        if (std::strcmp(run.setting, "main window shown") == 0) shown += run.mutterTime;
    }
    // Each copy paints the list once (about twice what the copies alone
    // cost); a window easing rows at every copy cost mutter ten times as much.
    EXPECT_LE(shown, alone * 3 + 3000ms) << "without Kavra " << alone.count() << " ms";
}

}  // namespace
}  // namespace kavra

#include "EndToEndGnomeTest.moc"
