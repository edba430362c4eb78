// The floating preview window against a real X server, hosted as the entry
// hosts it over the sidebar: shown above the target window without taking
// its keyboard, lowered and raised again, activated for typing, its size
// kept across a close, a video loaded paused, a FIFO named like a video
// leaving the GUI thread free, and typing into the text preview's find field.
// With KAVRA_UPDATE_SCREENSHOTS set it saves its screenshots into
// docs/screenshots/.
#include "DesktopTestSupport.h"
#include "HostedModel.h"
#include "RunQueueWait.h"

#include "Application/PreviewCoordinator.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"
#include "Views/Components/PreviewFileView.h"
#include "Views/SidebarSetup.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::activeWindow;
using test::xdotoolServingEvents;

// Without GL the video window draws its frames itself: Mesa's software
// driver, loaded for it otherwise, is unloaded at exit and leaves blocks that
// LeakSanitizer can attribute to no library. Set before the application starts.
const bool withoutGl = qputenv("QT_XCB_GL_INTEGRATION", "none");

// Generous: these run beside other sanitized desktop processes.
constexpr auto kSlow = 20000ms;

// The _NET_WM_STATE atoms of a client window, as xprop prints them.
QString windowState(WId window) {
    QByteArray output;
    test::runProgram(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")}, std::nullopt,
                     5000ms, &output);
    return QString::fromLatin1(output);
}

bool isAbove(WId window) { return windowState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }

bool isViewable(WId window) {
    QByteArray output;
    test::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, std::nullopt, 5000ms,
                     &output);
    return output.contains("IsViewable");
}

class PreviewWindowDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString name = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        model = test::makeHostedModel(QStringLiteral("support-") + name, test::HostedClipboard::live);
        ASSERT_NE(model, nullptr);
        workspace = test::makeHostedWorkspace();
        // The newest clip is the sidebar's first row.
        qint64 time = 1'700'000'000'000;
        for (const char* text :
             {"an older clip", "SELECT name, total FROM invoices WHERE total > 100 ORDER BY total DESC;",
              "Release notes\n\n- the preview floats above your work\n- the preview keeps its size\n"
              "- the preview finds words as you type"}) {
            const QString clip = QString::fromUtf8(text);
            const qint64 id = test::offMainThread([&] {
                return model->store()
                    ->recordCopy(RecordCopyRequest{.kind = ClipKind::textOnly, .text = clip, .createdAt = ++time})
                    .eventId;
            });
            items.prepend(*test::offMainThread([&] { return model->store()->fetchEvent(id); }));
        }
        // The application's coordinator answers the sidebar's Space.
        coordinator =
            &PreviewCoordinator::makeShared(test::hostedDesktop().workspace, PreviewActivation::returnToPrevious);
        ASSERT_TRUE(target.open(name, test::XdotoolWait::servingEvents, workspace.get()));
        setUpSidebar(*model, SidebarHotkeyManager::shared(), test::hostedSidebarDesktop(workspace));
    }

    void TearDown() override {
        coordinator->dismiss();
        SidebarManager::shared().hideSidebar(SidebarManager::HideAnimation::immediately);
        SidebarHotkeyManager::shared().shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each step names itself when it fails.
    bool showSidebar() {
        if (xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}) != 0) {
            ADD_FAILURE() << "xdotool did not press the hot key";
            return false;
        }
        if (!test::waitUntil([] { return SidebarManager::shared().isVisible(); }, kSlow)) {
            ADD_FAILURE() << "the sidebar did not show; active window " << activeWindow().toStdString();
            return false;
        }
        if (!test::waitUntil([&] { return model->sidebarResults().searchResults().size() == items.size(); },
                             kSlow)) {
            ADD_FAILURE() << "the sidebar shows " << model->sidebarResults().searchResults().size() << " rows";
            return false;
        }
        const bool keys = test::waitUntil(
            [] {
                const SidebarManager& sidebar = SidebarManager::shared();
                return sidebar.keyboardActive() && sidebar.keyCaptureState() != SidebarKeyCaptureState::none;
            },
            kSlow);
        if (!keys) ADD_FAILURE() << "the sidebar did not take the keyboard";
        return keys;
    }
    // The sidebar's Space on its first row; the preview's window once mapped.
    WId presentFromSidebar() {
        if (!showSidebar()) return 0;
        if (xdotoolServingEvents({QStringLiteral("key"), QStringLiteral("space")}) != 0) {
            ADD_FAILURE() << "xdotool did not press Space";
            return 0;
        }
        return waitForMappedPreview();
    }
    WId waitForMappedPreview() {
        if (!test::waitUntil([&] { return coordinator->isVisible(); }, kSlow)) {
            ADD_FAILURE() << "the preview was not shown";
            return 0;
        }
        const WId window = coordinator->window()->winId();
        if (test::waitUntil([&] { return isViewable(window); }, kSlow)) return window;
        ADD_FAILURE() << "the preview's window was not mapped";
        return 0;
    }
    static ClipListItem fileClip(qint64 id, const QString& path) {
        ClipListItem item;
        item.id = item.contentId = id;
        item.isFile = true;
        item.textContent = path;
        item.fileURL = QUrl::fromLocalFile(path);
        item.displayTitle = QFileInfo(path).fileName();
        item.isFullyHydrated = true;
        return item;
    }
    PreviewFileView* fileView() const {
        return coordinator->window() ? coordinator->window()->findChild<PreviewFileView*>() : nullptr;
    }
    // Saved only when KAVRA_UPDATE_SCREENSHOTS is set: the whole screen, or
    // the preview window's frame on it.
    enum class Shot { screen, previewWindow };
    void screenshot(const QString& name, Shot area) {
        if (!qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) return;
        // A few frames for the last paint to reach the server.
        test::waitUntil([] { return false; }, 500ms);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap picture =
            area == Shot::screen ? screen->grabWindow(0)
                                 : screen->grabWindow(0, coordinator->window()->x(), coordinator->window()->y(),
                                                      coordinator->window()->width(), coordinator->window()->height());
        EXPECT_TRUE(
            picture.save(QStringLiteral(KAVRA_SOURCE_DIR "/docs/screenshots/") + name + QStringLiteral(".png")));
    }

    std::unique_ptr<AppModel> model;
    std::shared_ptr<X11Workspace> workspace;
    QList<ClipListItem> items;  // newest first, as the sidebar lists them
    PreviewCoordinator* coordinator = nullptr;
    test::TargetField target;
};

TEST_F(PreviewWindowDesktopTest, ShownAboveTheTargetWithoutTakingItsKeyboardAndLoweredInPlace) {
    const WId window = presentFromSidebar();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(coordinator->currentItem()->id, items.first().id);
    EXPECT_TRUE(test::waitUntil([&] { return isAbove(window); }, kSlow)) << windowState(window).toStdString();
    EXPECT_EQ(activeWindow(), target.window);
    if (qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) {
        // The target where the preview leaves it in sight.
        xdotoolServingEvents({QStringLiteral("windowmove"), target.window, QStringLiteral("40"), QStringLiteral("40"),
                              QStringLiteral("windowsize"), target.window, QStringLiteral("560"),
                              QStringLiteral("200")});
        screenshot(QStringLiteral("preview-window-over-sidebar"), Shot::screen);
    }

    coordinator->lowerPanel();
    EXPECT_TRUE(test::waitUntil([&] { return !isAbove(window); }, kSlow)) << windowState(window).toStdString();
    EXPECT_TRUE(isViewable(window));
    EXPECT_EQ(coordinator->window()->winId(), window);

    // Another clip raises the same window again.
    coordinator->present(items[1], *model, PreviewPresentationOrigin::sidebar);
    EXPECT_EQ(coordinator->window()->winId(), window);
    EXPECT_TRUE(test::waitUntil([&] { return isAbove(window); }, kSlow)) << windowState(window).toStdString();
    EXPECT_EQ(activeWindow(), target.window);
}

TEST_F(PreviewWindowDesktopTest, FocusForUserInteractionMakesThePreviewActive) {
    const WId window = presentFromSidebar();
    ASSERT_NE(window, 0u);
    ASSERT_EQ(activeWindow(), target.window);
    coordinator->focusForUserInteraction();
    EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == QString::number(window); }, kSlow))
        << "active " << activeWindow().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return coordinator->isKeyWindow(); }, kSlow));

    // The text preview over the sidebar, searching.
    if (!qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) return;
    auto* field = coordinator->window()->findChild<QLineEdit*>(QStringLiteral("PreviewTextFindField"));
    auto* label = coordinator->window()->findChild<QLabel*>(QStringLiteral("PreviewTextSearchIndexLabel"));
    ASSERT_TRUE(field && label);
    field->setFocus();
    field->setText(QStringLiteral("preview"));
    ASSERT_TRUE(test::waitUntil([&] { return label->text() == QStringLiteral("1/3"); }, kSlow));
    screenshot(QStringLiteral("preview-window-text-over-sidebar"), Shot::screen);
}

TEST_F(PreviewWindowDesktopTest, ASizeTheUserGaveIsKeptAfterAClose) {
    const WId window = presentFromSidebar();
    ASSERT_NE(window, 0u);
    const QSize given(900, 600);
    ASSERT_NE(coordinator->window()->size(), given);
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("windowsize"), QString::number(window),
                                    QString::number(given.width()), QString::number(given.height())}),
              0);
    ASSERT_TRUE(test::waitUntil([&] { return coordinator->window()->size() == given; }, kSlow))
        << coordinator->window()->width() << "x" << coordinator->window()->height();
    // Closed through the window manager, as its title bar's close button does.
    ASSERT_EQ(test::runProgram(QStringLiteral("wmctrl"),
                               {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(window)}),
              0);
    ASSERT_TRUE(test::waitUntil([&] { return !coordinator->isVisible(); }, kSlow));
    EXPECT_EQ(coordinator->window(), nullptr);

    coordinator->present(items[1], *model, PreviewPresentationOrigin::sidebar);
    ASSERT_NE(waitForMappedPreview(), 0u);
    EXPECT_EQ(coordinator->window()->size(), given);
}

TEST_F(PreviewWindowDesktopTest, AVideoLoadsPausedWithItsDurationAndPlaysOnlyWhenAsked) {
    const QString video = test::desktop().scratchPath() + QStringLiteral("/two-seconds.mp4");
    ASSERT_EQ(test::runProgram(
                  QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=60"),
                   QStringLiteral("!"), QStringLiteral("video/x-raw,width=640,height=360,framerate=30/1"),
                   QStringLiteral("!"), QStringLiteral("avenc_mpeg4"), QStringLiteral("!"), QStringLiteral("mp4mux"),
                   QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + video},
                  std::nullopt, 60000ms),
              0);
    const std::pair<ThemeMode, const char*> themes[] = {{ThemeMode::light, "light"}, {ThemeMode::dark, "dark"}};
    for (const auto& [theme, scheme] : themes) {
        model->setThemeMode(theme);
        coordinator->present(fileClip(900001, video), *model, PreviewPresentationOrigin::sidebar);
        ASSERT_NE(waitForMappedPreview(), 0u);
        const auto player = [&]() -> QMediaPlayer* {
            PreviewFileView* view = fileView();
            return view && view->player() ? view->player()->mediaPlayer() : nullptr;
        };
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return player() && player()->mediaStatus() == QMediaPlayer::LoadedMedia && player()->duration() > 0;
            },
            kSlow))
            << "status " << (player() ? int(player()->mediaStatus()) : -1) << " duration "
            << (player() ? player()->duration() : -1);
        EXPECT_GE(fileView()->player()->height(), PreviewVideoPlayer::minimumVideoHeight);
        // Left alone, it does not start.
        EXPECT_FALSE(test::waitUntil(
            [&] { return player()->playbackState() == QMediaPlayer::PlayingState || player()->position() > 0; },
            1000ms));
        if (qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) {
            // Room for the whole picture under the path and buttons.
            coordinator->window()->resize(900, 720);
            test::waitUntil([&] { return coordinator->window()->height() == 720; }, kSlow);
            screenshot(QStringLiteral("preview-window-video-") + QLatin1String(scheme), Shot::previewWindow);
        }

        auto* play = fileView()->player()->findChild<QToolButton*>(QStringLiteral("PreviewVideoPlayPause"));
        ASSERT_NE(play, nullptr);
        // Playing starts; whether the position then moves depends on a sound
        // server, which the test desktop lacks.
        QList<QMediaPlayer::PlaybackState> states;
        QObject scope;
        QObject::connect(player(), &QMediaPlayer::playbackStateChanged, &scope,
                         [&](QMediaPlayer::PlaybackState state) { states.append(state); });
        play->click();
        EXPECT_TRUE(test::waitUntil([&] { return states.contains(QMediaPlayer::PlayingState); }, kSlow))
            << "error " << player()->errorString().toStdString();
        coordinator->dismiss();
    }
}

TEST_F(PreviewWindowDesktopTest, AFifoNamedLikeAVideoLeavesTheGuiThreadFree) {
    const QString fifo = test::desktop().scratchPath() + QStringLiteral("/clip.mp4");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The longest gap between two ticks of a 1 ms timer, less what the GUI
    // thread spent waiting for a processor on a loaded machine: its own work
    // or blocking.
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    std::chrono::nanoseconds lastWaited{};
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const std::chrono::nanoseconds waited = test::runQueueWait();
        if (last >= 0)
            longest = std::max<qint64>(
                longest, now - last - std::chrono::duration_cast<std::chrono::milliseconds>(waited - lastWaited).count());
        last = now;
        lastWaited = waited;
    });
    coordinator->present(fileClip(900002, fifo), *model, PreviewPresentationOrigin::sidebar);
    ASSERT_NE(waitForMappedPreview(), 0u);
    ASSERT_TRUE(test::waitUntil([&] { return fileView() && fileView()->player(); }, kSlow));
    // From the shown window on: the file check and whatever the player does.
    clock.start();
    tick.start(1);
    // Opening the FIFO on the GUI thread would block until a writer comes,
    // that is for ever: the ticks go on past a second and a half.
    ASSERT_TRUE(test::waitUntil([&] { return last > 1500; }, 20000ms)) << "the GUI thread stopped ticking";
    tick.stop();
    // Page faults and sanitizer work of a loaded machine are not processor
    // waits and stretch a gap by tens of milliseconds (148 ms seen at a load of
    // 40); a check of the file on this thread would stall it far longer.
    EXPECT_LE(longest, 500) << "longest gap of the 1 ms timer, less the waits for a processor";
    EXPECT_TRUE(fileView()->player()->source().isEmpty());
}

TEST_F(PreviewWindowDesktopTest, AClickInTheTextPreviewsFindFieldThenTypingLandsThere) {
    const WId window = presentFromSidebar();
    ASSERT_NE(window, 0u);
    auto* field = coordinator->window()->findChild<QLineEdit*>(QStringLiteral("PreviewTextFindField"));
    auto* label = coordinator->window()->findChild<QLabel*>(QStringLiteral("PreviewTextSearchIndexLabel"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return field->isVisible(); }, kSlow));
    const QPoint inside = field->mapToGlobal(field->rect().center());
    ASSERT_EQ(xdotoolServingEvents({QStringLiteral("mousemove"), QString::number(inside.x()),
                                    QString::number(inside.y()), QStringLiteral("click"), QStringLiteral("1")}),
              0);
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus() && coordinator->isKeyWindow(); }, kSlow));
    // At a typist's pace: each key makes a round through the sidebar's capture.
    ASSERT_EQ(xdotoolServingEvents(
                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("preview")}),
              0);
    EXPECT_TRUE(test::waitUntil([&] { return field->text() == QStringLiteral("preview"); }, kSlow))
        << "field \"" << field->text().toStdString() << "\", target \""
        << test::fileContents(target.fieldFile).toStdString() << "\"";
    EXPECT_TRUE(test::waitUntil([&] { return label->text() == QStringLiteral("1/3"); }, kSlow))
        << label->text().toStdString();
    EXPECT_TRUE(test::fileContents(target.fieldFile).isEmpty());
    // The preview stays the active window once the typing stops.
    EXPECT_FALSE(test::waitUntil([&] { return !coordinator->isKeyWindow(); }, 1500ms));
}

}  // namespace
}  // namespace kavra
