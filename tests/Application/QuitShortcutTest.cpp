// The tray menu's quit key in every window of ours: a press as the platform
// delivers it (to its window first) quits; other chords pass on, and a key
// taken before it (a shortcut being recorded) quits nothing.
#include "Application/QuitShortcut.h"

#include "Views/Components/ShortcutRecorder.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace kavra {
namespace {

TEST(QuitShortcut, TheTrayMenusKeyQuitsFromEveryWindowOfOurs) {
    int quits = 0;
    QuitShortcut shortcut([&] { ++quits; });
    EXPECT_EQ(QuitShortcut::keys(), QKeySequence(QStringLiteral("Ctrl+Q")));

    // The main window's shape (a focused field), a tool window as the preview
    // and the sidebar are, and a dialog as Settings is.
    QWidget main;
    auto* field = new QLineEdit(&main);
    (new QVBoxLayout(&main))->addWidget(field);
    QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QDialog dialog;
    for (QWidget* window : {&main, &tool, static_cast<QWidget*>(&dialog)}) {
        window->resize(240, 120);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    field->setFocus();
    for (QWidget* window : {&main, &tool, static_cast<QWidget*>(&dialog)}) {
        const int before = quits;
        QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(quits, before + 1) << window->metaObject()->className();
    }

    // Other keys and chords go on to the window.
    QTest::keyClick(main.windowHandle(), Qt::Key_Q);
    QTest::keyClick(main.windowHandle(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(main.windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(quits, 3);
    EXPECT_EQ(field->text(), QStringLiteral("q"));

    // While a shortcut is recorded, Ctrl+Q is the shortcut, not a quit.
    ShortcutRecorder recorder(nullptr);
    std::optional<ShortcutRecorder::Outcome> recorded;
    recorder.start([&](const ShortcutRecorder::Outcome& outcome) { recorded = outcome; });
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 3);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->kind, ShortcutRecorder::Outcome::Kind::pressed);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 4);
}

}  // namespace
}  // namespace kavra
