// The migration window under openbox: kept above the main window, fixed in
// size, a window-manager close refused while the
// migration runs, and moved by a drag on its background. The model is hosted
// here; the migration's state is set on it directly.
#include "HostedModel.h"
#include "X11Probe.h"

#include "Application/MigrationPasswordPromptCoordinator.h"
#include "Views/MigrationPasswordPrompt.h"
#include "Views/MigrationProgressCard.h"

#include <gtest/gtest.h>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QThreadPool>
#include <QWidget>

namespace kavra {
namespace {

using namespace std::chrono_literals;

// The tests put a hosted model into a running migration, let the coordinator open its window on
// that state and then act on it from outside with X tools, so they see what the window manager did
// and not only what Qt believes. SetUp maps the main window first, sets the migration state and
// only then presents. The model's flags decide whether a close is accepted, and the tests read the
// outcome from both the window and the model. The title below is how wmctrl finds the window.
const QString kTitle = QStringLiteral("Set an Encryption Password");

// The exit status is dropped and callers judge by the text alone: empty output contains none of
// the strings they look for.
QByteArray output(const QString& program, const QStringList& arguments) {
    QByteArray out;
    test::runProgram(program, arguments, std::nullopt, 5000ms, &out);
    return out;
}

QString windowId(const QWidget* window) { return QString::number(window->winId()); }

// Asks the X server, because QWidget::isVisible can already be true after show() while the window
// is not yet on screen.
bool isMapped(const QWidget* window) {
    return output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId(window)}).contains("IsViewable");
}

class MigrationWindowDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::standIn);
        ASSERT_NE(model, nullptr);
        main = std::make_unique<QWidget>();
        main->setWindowTitle(QStringLiteral("Main"));
        main->resize(900, 700);
        main->show();
        ASSERT_TRUE(test::waitUntil([&] { return isMapped(main.get()); }, 10000ms));
        coordinator = std::make_unique<MigrationPasswordPromptCoordinator>();
        // A running migration: the window opens on its card.
        model->setMigrationTitle(QStringLiteral("Migrating to Encrypted Mode"));
        model->setMigrationTotal(40);
        model->setMigrating(true);
        model->setMigrationFinished(false);
        coordinator->present(*model);
        window = coordinator->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return isMapped(window); }, 10000ms));
        // Settled by the window manager.
        test::waitUntil([] { return false; }, 500ms);
    }

    void TearDown() override {
        // The coordinator goes before the model it was presented with, and the pool is drained
        // last so that no task started by this test runs on into the next one.
        coordinator.reset();
        main.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> main;
    std::unique_ptr<MigrationPasswordPromptCoordinator> coordinator;
    // The window comes from the coordinator and is not owned here; the guarded pointer turns null
    // if it is deleted, which the Done test accepts as closed.
    QPointer<QWidget> window;
};

TEST_F(MigrationWindowDesktopTest, StaysAboveTheMainWindowCannotBeResizedAndAsksForOnlyAClose) {
    EXPECT_TRUE(
        output(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(window), QStringLiteral("_NET_WM_STATE")})
            .contains("_NET_WM_STATE_ABOVE"));
    // A click in the main window would normally raise it, so the stacking read afterwards shows
    // more than the order in which the windows were opened.
    const QPoint inMain = main->geometry().topLeft() + QPoint(40, 40);
    test::xdotoolServingEvents({QStringLiteral("mousemove"), QString::number(inMain.x()), QString::number(inMain.y()),
                                QStringLiteral("click"), QStringLiteral("1")});
    test::waitUntil([] { return false; }, 500ms);
    // Bottom to top.
    QList<qulonglong> stacking;
    const QByteArray list =
        output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    // The ids are captured without their 0x prefix and parsed as base 16, so 0x1a becomes 26 and
    // can be compared with winId().
    QRegularExpressionMatchIterator ids =
        QRegularExpression(QStringLiteral("0x([0-9a-f]+)")).globalMatch(QString::fromLatin1(list));
    while (ids.hasNext()) stacking << ids.next().captured(1).toULongLong(nullptr, 16);
    auto position = [&](const QWidget* widget) { return stacking.indexOf(static_cast<qulonglong>(widget->winId())); };
    // indexOf gives -1 for a window that is not listed. Without this check a missing main window
    // would let the next comparison pass for a migration window at any position.
    ASSERT_GE(position(main.get()), 0);
    EXPECT_GT(position(window), position(main.get()));

    // Asks for 700 by 600; with the minimum and maximum both at 420 by 360, the window has to keep
    // that size.
    test::xdotoolServingEvents(
        {QStringLiteral("windowsize"), windowId(window), QStringLiteral("700"), QStringLiteral("600")});
    test::waitUntil([] { return false; }, 500ms);
    const QByteArray geometry = output(
        QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId(window)});
    EXPECT_TRUE(geometry.contains("WIDTH=420")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("HEIGHT=360")) << geometry.toStdString();
    // A dialog of one size, as a tiling compositor floats it.
    const auto id = static_cast<std::uint32_t>(window->winId());
    EXPECT_EQ(test::windowTypes(id).value(0), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
    const test::NormalSizeHints sizes = test::normalSizeHints(id);
    EXPECT_EQ(sizes.minimum, QSize(420, 360));
    EXPECT_EQ(sizes.maximum, QSize(420, 360));

    // The window asks for a close button and nothing to minimise or maximise
    // (the Motif hints: flags, functions, decorations). Some window managers,
    // openbox among them, keep their own minimise button whatever it asks.
    const QByteArray hints =
        output(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId(window), QStringLiteral("_MOTIF_WM_HINTS")});
    const QRegularExpressionMatch fields =
        QRegularExpression(QStringLiteral("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"))
            .match(QString::fromLatin1(hints));
    ASSERT_TRUE(fields.hasMatch()) << hints.toStdString();
    // In the Motif hints the "all" bit reverses the meaning of the others, which then name what is
    // left out. It therefore has to be clear before the single bits can be read as requests.
    constexpr unsigned all = 0x1, minimise = 0x8, maximise = 0x10, close = 0x20;
    constexpr unsigned minimiseButton = 0x20, maximiseButton = 0x40;
    const unsigned functions = fields.captured(2).toUInt(nullptr, 16);
    const unsigned decorations = fields.captured(3).toUInt(nullptr, 16);
    // Functions of 0x20 masked with 0x39 leave 0x20, close alone, and pass; 0x28 would leave the
    // minimise bit as well and fail. Bits outside the mask, such as move, are not judged.
    EXPECT_EQ(functions & (all | minimise | maximise | close), close) << hints.toStdString();
    EXPECT_EQ(decorations & (all | minimiseButton | maximiseButton), 0u) << hints.toStdString();
}

TEST_F(MigrationWindowDesktopTest, AWindowManagerCloseWaitsForTheEndAndDoneUnmapsIt) {
    test::runProgram(QStringLiteral("wmctrl"), {QStringLiteral("-c"), kTitle});
    // A refused close produces nothing to wait for, so the test allows a full second before
    // checking that the window is still there.
    test::waitUntil([] { return false; }, 1000ms);
    EXPECT_TRUE(isMapped(window));
    EXPECT_TRUE(model->isPasswordPromptPresented());

    // Ending the migration is what enables the Done button, which the test then clicks at its
    // centre on screen.
    model->setMigrationFinished(true);
    QPushButton* done = coordinator->prompt()->card()->closeButton();
    ASSERT_TRUE(done->isEnabled());
    const QPoint centre = done->mapToGlobal(done->rect().center());
    test::xdotoolServingEvents({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                                QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }, 10000ms));
    EXPECT_FALSE(model->isPasswordPromptPresented());
    EXPECT_FALSE(model->isMigrating());
}

TEST_F(MigrationWindowDesktopTest, ADragOnTheBackgroundMovesIt) {
    const QPoint before = window->geometry().topLeft();
    // Six pixels in from the corner, so the press lands on the background and not on a control.
    const QPoint grip = window->mapToGlobal(QPoint(6, 6));
    test::xdotoolServingEvents(
        {QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()), QStringLiteral("mousedown"),
         QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("mousemove"),
         QString::number(grip.x() + 60), QString::number(grip.y() + 40), QStringLiteral("sleep"), QStringLiteral("0.3"),
         QStringLiteral("mousemove"), QString::number(grip.x() + 120), QString::number(grip.y() + 80),
         QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("mouseup"), QStringLiteral("1")});
    // Up to 12 pixels of difference, both axes added, are accepted: a window moved by (115, 77) is
    // off by 5 + 3 = 8 and passes, while one that stopped at the halfway point (60, 40) is off by
    // 100 and fails.
    EXPECT_TRUE(test::waitUntil(
        [&] { return (window->geometry().topLeft() - before - QPoint(120, 80)).manhattanLength() <= 12; }, 5000ms))
        << window->geometry().x() << "," << window->geometry().y() << " from " << before.x() << "," << before.y();
}

}  // namespace
}  // namespace kavra
