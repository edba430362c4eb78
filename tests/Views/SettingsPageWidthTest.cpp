// Settings has one width: what a section shows wraps within it, however long
// (sway's config line with the command's full path), instead of widening
// the page past the window and cutting off its right edge.
#include "Views/SettingsFixture.h"

#include "fakes/FakeHotkeyManager.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace kavra::test {
namespace {

class SettingsPageWidthTest : public SettingsTest {};

TEST_F(SettingsPageWidthTest, ALongCommandLineWrapsWithinThePage) {
    auto fake = std::make_shared<FakeHotkeyManager>();
    fake->desktop = QStringLiteral("Sway");
    fake->command =
        QStringLiteral("'/home/someone/.local/share/kavra/build/release/src/kavra' --toggle-sidebar --an-option");
    fake->route = HotKeyRoute::desktopCommand;
    AppModelOptions given = options();
    given.dependencies->hotkeyManager = fake;
    SecurityModeManager::set(SecurityMode::plain);
    makeModel(std::move(given));
    shownPage(SettingsTab::keyboard);
    settle();

    auto* area = coordinator->window()->findChild<QScrollArea*>(QStringLiteral("SettingsScrollArea"));
    ASSERT_NE(area, nullptr);
    auto* copy = coordinator->window()->findChild<QPushButton*>(QStringLiteral("DesktopShortcutCopyButton"));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isVisibleTo(coordinator->window()));
    EXPECT_LE(area->widget()->width(), area->viewport()->width());
    const QPoint copyEnd = copy->mapTo(area->viewport(), QPoint(copy->width(), copy->height()));
    EXPECT_LE(copyEnd.x(), area->viewport()->width());
    // The whole line, wrapped.
    auto* line = coordinator->window()->findChild<QLabel*>(QStringLiteral("DesktopShortcutCommandText"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("bindsym Ctrl+Alt+v exec ") + fake->command);
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
}

}  // namespace
}  // namespace kavra::test
