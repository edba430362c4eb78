#pragma once

#include "DesktopTestSupport.h"
#include "KavraAppRun.h"
#include "StoredHistory.h"
#include "X11Probe.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kavra::test {

// One start of the real application shared by a suite's cases (the suite's
// SetUpTestSuite calls startApp), its history read from the file. The
// application log is printed when a case fails. Main thread.
class EndToEndFixture : public ::testing::Test {
protected:
    static void startApp(KavraAppRun::Options options, KavraAppRun::Wait wait = KavraAppRun::Wait::forCapture) {
        app_ = std::make_unique<KavraAppRun>(std::move(options));
        QString error;
        ASSERT_TRUE(app_->start(wait, &error)) << error.toStdString();
        history_ = std::make_unique<StoredHistory>(app_->databasePath());
    }
    static void TearDownTestSuite() {
        // Ended however it goes; a run that did not quit cleanly is reported,
        // not failed (the lifecycle suite checks the quit itself).
        if (app_ && app_->isRunning() && app_->quit() != 0)
            std::fprintf(stderr, "kavra did not quit cleanly on SIGTERM\n--- application log ---\n%s\n",
                         app_->log().right(4000).constData());
        app_.reset();
        history_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(app_ && app_->isRunning()) << (app_ ? app_->log().toStdString() : std::string());
    }
    void TearDown() override {
        if (HasFailure() && app_) std::fprintf(stderr, "--- application log ---\n%s\n", app_->log().constData());
    }

    // Waits until a copy of `text` is recorded; the newest one.
    // (A sanitized application beside a loaded machine's other work takes
    // tens of seconds for the first copy after its start.)
    static std::optional<StoredEvent> waitForCopy(
        const QByteArray& text, std::chrono::milliseconds timeout = std::chrono::milliseconds(60000)) {
        std::optional<StoredEvent> event;
        waitUntil([&] { return (event = history_->lastCopyOf(text)).has_value(); }, timeout);
        return event;
    }
    // Copies `text` with xclip (under `target` when given) and waits until it is recorded.
    static std::optional<StoredEvent> copyAndWait(const QByteArray& text, const QString& target = QString()) {
        if (!xclipCopy(text, target)) return std::nullopt;
        return waitForCopy(text);
    }

    // How long the main window takes to show a key typed into it (the GUI
    // thread handles and paints it), the slowest over `duration`: "x" and
    // BackSpace by turns into its search field, each timed until its pixels
    // change (a missing change counts as two seconds). Leaves the field as
    // it was when the turns are even.
    static std::chrono::milliseconds slowestKeyEcho(std::chrono::milliseconds duration) {
        const auto window = viewableWindow(QStringLiteral("Kavra Clipboard Manager"), WindowRole::normal);
        if (!window || !activateWindow(QString::number(window->id))) return std::chrono::milliseconds(5000);
        const auto grab = [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, window->frame.x(), window->frame.y(), window->frame.width(), window->frame.height())
                .toImage();
        };
        std::chrono::milliseconds slowest{0};
        const auto end = std::chrono::steady_clock::now() + duration;
        for (int turn = 0; turn % 2 == 1 || std::chrono::steady_clock::now() < end; ++turn) {
            const QImage before = grab();
            xdotool({QStringLiteral("key"), turn % 2 == 0 ? QStringLiteral("x") : QStringLiteral("BackSpace")});
            // From the key sent (xdotool's own start-up is not the window's time).
            const auto sent = std::chrono::steady_clock::now();
            const bool shown = waitUntil([&] { return grab() != before; }, std::chrono::milliseconds(5000));
            slowest = std::max(slowest, shown ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - sent)
                                              : std::chrono::milliseconds(5000));
        }
        return slowest;
    }

    // Whether a pixel of the shown sidebar has the colour (within rounding).
    static bool sidebarShows(QColor colour) {
        const auto panel = test::viewableWindow(QStringLiteral("Kavra Clipboard Manager"), test::WindowRole::tool);
        if (!panel) return false;
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, panel->frame.x(), panel->frame.y(), panel->frame.width(),
                                             panel->frame.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = 0; x < shot.width(); ++x)
                if (std::abs(qRed(line[x]) - colour.red()) <= 2 && std::abs(qGreen(line[x]) - colour.green()) <= 2 &&
                    std::abs(qBlue(line[x]) - colour.blue()) <= 2)
                    return true;
        }
        return false;
    }

    // What the screen shows in `area` once it stopped changing (two grabs
    // 250 ms apart alike); the last grab at the time-out.
    static QImage settledScreen(const QRect& area,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        const auto grab = [&] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .toImage();
        };
        QImage last = grab();
        waitUntil(
            [&] {
                waitUntil([] { return false; }, std::chrono::milliseconds(250));
                QImage next = grab();
                const bool same = next == last;
                last = std::move(next);
                return same;
            },
            timeout);
        return last;
    }

    static inline std::unique_ptr<KavraAppRun> app_;
    static inline std::unique_ptr<StoredHistory> history_;
};

}  // namespace kavra::test
