/*
 * Checks that the sidebar settings page and a SidebarManager stay in step: clicks and drags on the
 * page reach the manager, and layouts set on the manager show on the page. The two clamp functions
 * are tested first, without a page. Each fixture test then seeds the manager with
 * setPreferredLayout, calls open() to build the model and show the page, and works the controls by
 * object name. A count of layout notifications tells a stored change from one that is only
 * displayed; open() sets it to zero, so seeding has to come first.
 */
#include "Views/SettingsFixture.h"

#include "Platform/NotificationCenter.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModelSidebarPorts.h"
#include "Views/Components/SidebarSettingsView.h"

#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

TEST(SidebarSettingsClamping, WidthRoundsToTensUpTo1024AndPaddingToWholePoints) {
    // Halves round up, so 365 gives 370 while 364.9 gives 360. The upper bound is not a multiple
    // of ten: 1022 goes to 1020 but 1024 stays, so a clamp that rounds first and limits afterwards
    // would wrongly return 1020 for it.
    const std::pair<double, double> widths[] = {{365, 370},   {364.9, 360}, {300, 360},   {515, 520},   {1020, 1020},
                                                {1022, 1020}, {1024, 1024}, {1030, 1024}, {5000, 1024}, {-4, 360}};
    for (const auto& [raw, clamped] : widths) EXPECT_EQ(clampSidebarWidth(raw), clamped) << raw;
    // Padding runs from 0 to 1024 in whole points, with halves rounding up: 0.5 becomes 1 and 0.49
    // becomes 0.
    const std::pair<double, double> paddings[] = {{0.5, 1}, {-3, 0}, {1500, 1024}, {37.6, 38}, {0.49, 0}};
    for (const auto& [raw, clamped] : paddings) EXPECT_EQ(clampSidebarPadding(raw), clamped) << raw;
}

class SidebarSettingsTest : public SettingsTest {
protected:
    // The inherited model and coordinator would otherwise be destroyed after this class's own
    // members, and so after sidebar. That is why they are reset by hand here.
    ~SidebarSettingsTest() override {
        // The callback captures this and writes to posts, so it has to be unregistered while the
        // fixture is still whole.
        NotificationCenter::shared().removeObserver(observer);
        // Page and model go before the sidebar manager they use.
        coordinator.reset();
        model.reset();
    }

    // The order matters: the options carry the pointer to sidebar into the model, the ports need
    // the finished model, and the page is shown only once the manager is configured. Notifications
    // from seeding and setup are discarded at the end.
    SidebarSettingsView& open() {
        SecurityModeManager::set(SecurityMode::plain);
        AppModelOptions given = options();
        given.sidebarManager = &sidebar;
        makeModel(std::move(given));
        SidebarEnvironment environment;
        // The list is read at each call, so a test can change screens after open() and the manager
        // sees the change.
        environment.screens = [this] { return screens; };
        sidebar.configure(makeSidebarModelPorts(*model), std::move(environment));
        shownPage(SettingsTab::sidebar);
        posts = 0;
        return view();
    }
    SidebarSettingsView& view() { return *find<SidebarSettingsView>(QStringLiteral("SidebarSettingsView")); }
    QString text(const QString& name) { return find<QLabel>(name)->text(); }
    void click(const QString& name) { find<QAbstractButton>(name)->click(); }
    bool selected(const QString& name) { return find<SettingsChip>(name)->isSelected(); }
    // Gives an empty array when the file can't be opened, so a file that does not exist yet can
    // still be compared before and after a commit.
    QByteArray preferencesFile() {
        QFile file(defaults().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SidebarManager sidebar;
    // The captions follow from this screen's width of 1440: a sidebar 520 wide leaves 1440 - 520 =
    // 920.
    QList<SidebarScreen> screens{{.frame = QRect(0, 0, 1440, 900), .visibleFrame = QRect(0, 0, 1440, 870)}};
    int posts = 0;
    NotificationCenter::Token observer =
        NotificationCenter::shared().addObserver(sidebarCommand::sidebarPreferredLayoutDidChange, [this] { ++posts; });
};

TEST_F(SidebarSettingsTest, NudgesPresetsAndSidesCommitRoundedValues) {
    // The seed sits on the lower width bound, with no padding and the right edge chosen, so the
    // next three clicks ask for nothing new and must not post.
    sidebar.setPreferredLayout(360, SidebarPlacementEdge::right, 0);
    open();
    EXPECT_EQ(text(QStringLiteral("SidebarWidthValue")), QStringLiteral("360 px"));
    click(QStringLiteral("SidebarWidthDecreaseButton"));
    click(QStringLiteral("SidebarEdgePaddingDecreaseButton"));
    click(QStringLiteral("SidebarEdgeRightButton"));
    EXPECT_EQ(posts, 0) << "nothing moved";

    click(QStringLiteral("SidebarWidthPreset_1024"));
    EXPECT_EQ(sidebar.preferredWidthValue(), 1024);
    EXPECT_TRUE(selected(QStringLiteral("SidebarWidthPreset_1024")));
    // A nudge moves by ten and is then clamped: 1024 - 10 = 1014 rounds to 1010. Two steps up give
    // 1020, then 1030, which is cut to 1024.
    click(QStringLiteral("SidebarWidthDecreaseButton"));
    EXPECT_EQ(sidebar.preferredWidthValue(), 1010);
    click(QStringLiteral("SidebarWidthIncreaseButton"));
    click(QStringLiteral("SidebarWidthIncreaseButton"));
    EXPECT_EQ(sidebar.preferredWidthValue(), 1024) << "plus at 1020 reaches the bound";

    click(QStringLiteral("SidebarWidthPreset_520"));
    // The preset is stored in full although only 920 is visible at this width; the screen limits
    // the caption, not the stored padding.
    click(QStringLiteral("SidebarPaddingPreset_1024"));
    EXPECT_EQ(sidebar.preferredEdgePaddingValue(), 1024);
    EXPECT_TRUE(selected(QStringLiteral("SidebarPaddingPreset_1024")));
    EXPECT_EQ(text(QStringLiteral("SidebarVisibleMaxCaption")),
              QStringLiteral("Visible max on this screen at current width: 920 px"));

    // Values stored elsewhere show as they are; the next commit rounds them.
    sidebar.setPreferredLayout(515, SidebarPlacementEdge::right, 37.6);
    EXPECT_EQ(text(QStringLiteral("SidebarWidthValue")), QStringLiteral("515 px"));
    // The label drops the fraction, whereas a commit would round 37.6 to 38.
    EXPECT_EQ(text(QStringLiteral("SidebarEdgePaddingValue")), QStringLiteral("37 px"));
    // 515 would round to 520, so this holds only if chips are compared with the stored value and
    // not with the clamped one.
    for (double preset : SidebarSettingsView::widthPresets)
        EXPECT_FALSE(selected(QStringLiteral("SidebarWidthPreset_%1").arg(int(preset))));
    for (double preset : SidebarSettingsView::paddingPresets)
        EXPECT_FALSE(selected(QStringLiteral("SidebarPaddingPreset_%1").arg(int(preset))));
    // Changing the edge commits the whole layout. Width moves by 5, from 515 to 520, and is
    // stored; padding would move by only 0.4, from 37.6 to 38, and keeps its value.
    click(QStringLiteral("SidebarEdgeLeftButton"));
    EXPECT_EQ(sidebar.preferredEdgeValue(), SidebarPlacementEdge::left);
    EXPECT_EQ(sidebar.preferredWidthValue(), 520);
    EXPECT_EQ(sidebar.preferredEdgePaddingValue(), 37.6) << "a move under half a point is not stored";
    EXPECT_TRUE(selected(QStringLiteral("SidebarEdgeLeftButton")));
    EXPECT_FALSE(selected(QStringLiteral("SidebarEdgeRightButton")));
}

TEST_F(SidebarSettingsTest, ADragWritesOnceAtTheReleaseAndAKeyCommitsAtOnce) {
    sidebar.setPreferredLayout(520, SidebarPlacementEdge::right, 0);
    open();
    auto* slider = find<QSlider>(QStringLiteral("SidebarWidthSlider"));
    const QByteArray before = preferencesFile();
    // Marks the slider as held, so the value changes that follow count as a drag and not as
    // separate commits.
    slider->setSliderDown(true);
    // Fifty steps of 4 end at 520 + 200 = 720. Label, chip and caption follow the drag while file,
    // manager and post count stay as they were.
    for (int i = 1; i <= 50; ++i) slider->setValue(520 + i * 4);
    EXPECT_EQ(text(QStringLiteral("SidebarWidthValue")), QStringLiteral("720 px"));
    EXPECT_TRUE(selected(QStringLiteral("SidebarWidthPreset_720")));
    EXPECT_EQ(text(QStringLiteral("SidebarVisibleMaxCaption")),
              QStringLiteral("Visible max on this screen at current width: 720 px"));
    EXPECT_EQ(preferencesFile(), before);
    EXPECT_EQ(sidebar.preferredWidthValue(), 520);
    EXPECT_EQ(posts, 0);
    // Letting go emits sliderReleased, and this is where the single commit happens.
    slider->setSliderDown(false);
    EXPECT_EQ(sidebar.preferredWidthValue(), 720);
    EXPECT_EQ(posts, 1);
    EXPECT_NE(preferencesFile(), before);

    slider->setFocus();
    // A key press moves the value without holding the slider down, so no release follows and the
    // change has to be stored directly, one step of ten further.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(sidebar.preferredWidthValue(), 730);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(slider->value(), 730);
}

TEST_F(SidebarSettingsTest, TheSidebarsOwnMovesShowAndAutoHideWritesOnlyItsKey) {
    sidebar.setPreferredLayout(520, SidebarPlacementEdge::right, 10);
    open();
    // As the sidebar's drag to the other edge does.
    sidebar.setPreferredLayout(520, SidebarPlacementEdge::left, 64);
    EXPECT_TRUE(selected(QStringLiteral("SidebarEdgeLeftButton")));
    EXPECT_EQ(text(QStringLiteral("SidebarEdgePaddingValue")), QStringLiteral("64 px"));
    EXPECT_TRUE(selected(QStringLiteral("SidebarPaddingPreset_64")));

    const double width = sidebar.preferredWidthValue();
    const int postsBefore = posts;
    auto* toggle = find<SettingsToggle>(QStringLiteral("SidebarAutoHideToggle"));
    // The test starts from whatever value the model holds, so it does not depend on the default.
    const bool autoHide = model->sidebarAutoHide();
    EXPECT_EQ(toggle->isChecked(), autoHide);
    toggle->click();
    EXPECT_EQ(model->sidebarAutoHide(), !autoHide);
    EXPECT_EQ(defaults().boolValue(AppModel::sidebarAutoHideKey), !autoHide);
    toggle->click();
    EXPECT_EQ(defaults().boolValue(AppModel::sidebarAutoHideKey), autoHide);
    // Had the toggle gone through the layout commit, the post count or the width could have
    // changed here.
    EXPECT_EQ(posts, postsBefore);
    EXPECT_EQ(sidebar.preferredWidthValue(), width);

    // With no screen there is no width to subtract from, so the caption falls to 0 instead of
    // going negative.
    screens.clear();
    click(QStringLiteral("SidebarWidthPreset_720"));
    EXPECT_EQ(text(QStringLiteral("SidebarVisibleMaxCaption")),
              QStringLiteral("Visible max on this screen at current width: 0 px"));
}

}  // namespace
}  // namespace kavra::test
