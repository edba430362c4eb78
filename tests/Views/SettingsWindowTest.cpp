#include "Views/SettingsFixture.h"

#include "Application/AppWindows.h"
#include "Models/LanguageManager.h"
#include "ViewModels/AppPreferences.h"
#include "Views/ScreenCheck.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <tuple>

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

int selectedButtons(SettingsRootView& page) {
    int count = 0;
    for (SettingsTab tab : allSettingsTabs)
        if (page.tabButton(tab)->accessibleDescription() == QStringLiteral("selected")) ++count;
    return count;
}

// The scroll value that puts `tab`'s section top `top` pixels under the top of the visible page.
int scrollPuttingTop(SettingsRootView& page, SettingsTab tab, int top) {
    return page.section(tab)->geometry().top() - top;
}

TEST_F(SettingsTest, CoordinatorBuildsOneWindowAndDropsItOnClose) {
    // Without a model nothing is built.
    AppSettingsCoordinator& lonely = makeCoordinator(false);
    lonely.prewarmSettingsWindowIfNeeded();
    lonely.showSettings(SettingsTab::general, true);
    EXPECT_EQ(lonely.window(), nullptr);

    AppSettingsCoordinator& settings = makeCoordinator();
    settings.prewarmSettingsWindowIfNeeded();
    QPointer<QWidget> prewarmed = settings.window();
    ASSERT_NE(prewarmed, nullptr);
    EXPECT_FALSE(prewarmed->isVisible());
    EXPECT_EQ(prewarmed->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(prewarmed->size(), QSize(800, 600));

    settings.showSettings(SettingsTab::general, false);
    settle();
    EXPECT_EQ(settings.window(), prewarmed) << "the first showing reuses the prewarmed window";
    EXPECT_TRUE(prewarmed->isVisible());
    // A prewarm while it is on screen leaves it there.
    settings.prewarmSettingsWindowIfNeeded();
    EXPECT_TRUE(prewarmed->isVisible());

    // Showing again with another tab moves only the highlight.
    SettingsRootView* page = settings.page();
    scrollBar(*page)->setValue(120);
    settings.showSettings(SettingsTab::keyboard, false);
    settle();
    EXPECT_EQ(settings.window(), prewarmed);
    EXPECT_EQ(settings.selectedTab(), SettingsTab::keyboard);
    EXPECT_TRUE(page->tabButton(SettingsTab::keyboard)->isSelected());
    EXPECT_EQ(scrollBar(*page)->value(), 120);

    // Minimised, then shown: the same window.
    prewarmed->showMinimized();
    settings.showSettings(SettingsTab::keyboard, false);
    settle();
    EXPECT_EQ(settings.window(), prewarmed);
    EXPECT_FALSE(prewarmed->isMinimized());

    // Closed: window and page go once the loop turns; the next showing builds
    // a new window at its top, on General.
    QPointer<SettingsRootView> oldPage = page;
    prewarmed->move(10, 10);
    prewarmed->close();
    EXPECT_EQ(settings.window(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(prewarmed.isNull());
    EXPECT_TRUE(oldPage.isNull());
    settings.showSettings(SettingsTab::keyboard, false);
    settle();
    ASSERT_NE(settings.window(), nullptr);
    EXPECT_EQ(scrollBar(*settings.page())->value(), 0);
    EXPECT_EQ(settings.selectedTab(), SettingsTab::general);
    EXPECT_TRUE(settings.page()->tabButton(SettingsTab::general)->isSelected());
    EXPECT_EQ(settings.window()->size(), QSize(800, 600));
}

// A work area smaller than the page (a 640 by 480 output; 1920 by 1080 at
// twice the scale) gets a window that fits with its frame, whose page
// scrolls to each edge, a window only too low widened by its scroll bar so
// that it scrolls one way; where the page fits, nothing changes.
TEST_F(SettingsTest, OnASmallWorkAreaTheWindowFitsAndThePageScrolls) {
    makeOpenPlainModel();
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const struct {
        const char* name;
        QRect area;
        QSize window;
    } cases[] = {
        {"640 by 480", QRect(0, 0, 640, 480), QSize(632, 440)},
        {"960 by 540 with a panel", QRect(0, 32, 960, 508), QSize(800 + bar, 468)},
        {"1280 by 800", QRect(0, 0, 1280, 800), QSize(800, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator.reset();
        SettingsWindowEnvironment given = environment();
        given.workArea = [area = c.area] { return area; };
        coordinator = std::make_unique<AppSettingsCoordinator>(given);
        coordinator->setAppModel(model.get());
        SettingsRootView& page = shownPage();
        QWidget* window = coordinator->window();
        EXPECT_EQ(window->size(), c.window);
        EXPECT_EQ(window->minimumSize(), c.window);
        EXPECT_EQ(window->maximumSize(), c.window);
        EXPECT_TRUE(c.area.contains(window->geometry())) << "centred on the work area";
        // The page keeps its own size.
        EXPECT_EQ(page.size(), QSize(800, 600));
        auto* scroll = find<QScrollArea>(QStringLiteral("SettingsContentScroll"));
        ASSERT_NE(scroll, nullptr);
        const bool narrower = c.window.width() < 800;
        const bool lower = c.window.height() < 600;
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), narrower);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), lower);
        // Its right and bottom edges can be reached.
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
        const QPoint bottomRight = page.mapTo(scroll->viewport(), QPoint(page.width() - 1, page.height() - 1));
        EXPECT_TRUE(scroll->viewport()->rect().contains(bottomRight))
            << bottomRight.x() << "," << bottomRight.y() << " outside " << scroll->viewport()->width() << "x"
            << scroll->viewport()->height();
    }
}

TEST_F(SettingsTest, EscapeLeavesTheWindowOpen) {
    AppSettingsCoordinator& settings = makeCoordinator();
    settings.showSettings(SettingsTab::privacy, false);
    settle();
    ASSERT_NE(settings.window(), nullptr);
    // From inside the page, as a key the focused control leaves alone.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(settings.page(), &press);
    settle();
    EXPECT_NE(settings.window(), nullptr);
    EXPECT_TRUE(settings.window()->isVisible());
}

// The tab list of an open window after each live switch of the theme, both
// ways: its pane and its labels in the theme shown, as a window built in it.
TEST_F(SettingsTest, ALiveThemeSwitchRepaintsTheTabList) {
    makeOpenPlainModel();
    model->setThemeMode(ThemeMode::light);
    shownPage();
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light, ThemeMode::dark, ThemeMode::light}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        model->setThemeMode(mode);
        settle();
        const Theme theme = model->preferences().activeTheme(appearance->colorScheme());
        QWidget* window = coordinator->window();
        const QImage shot = window->grab().toImage();
        auto* list = find(QStringLiteral("SettingsTabList"));
        ASSERT_NE(list, nullptr);
        // Under the last tab the pane alone: `panel` at half over `background`.
        const QColor pane = theme.panel;
        const QColor behind = theme.background;
        const QRgb expected = qRgb((pane.red() + behind.red()) / 2, (pane.green() + behind.green()) / 2,
                                   (pane.blue() + behind.blue()) / 2);
        const QRgb drawn = shot.pixel(list->mapTo(window, QPoint(list->width() / 2, list->height() - 8)));
        EXPECT_TRUE(near(drawn, expected, 3)) << std::hex << drawn << " for " << expected;
        // An unselected tab's label in `textPrimary`, readable on it.
        auto* tab = find<SettingsSidebarButton>(QStringLiteral("SettingsTab_Data"));
        ASSERT_NE(tab, nullptr);
        ASSERT_FALSE(tab->isSelected());
        const PaintedText label =
            paintedText(shot, QRect(tab->mapTo(window, QPoint(0, 0)), tab->size()), {theme.textPrimary});
        EXPECT_TRUE(near(label.behind, expected, 3)) << std::hex << label.behind;
        EXPECT_TRUE(near(label.text, theme.textPrimary.rgb(), 28)) << std::hex << label.text;
        EXPECT_GE(label.contrast, 4.5);
    }
}

TEST_F(SettingsTest, TaskbarEntryWhileOpenWhenTheTaskbarIconIsHidden) {
    struct Case {
        bool hideDockIcon;
        enum { visible, minimised, closed } mainWindow;
        ActivationPolicy::Policy whileOpen;
        ActivationPolicy::Policy afterClose;
        bool automatedRun;  // the entry's choice: the policy is left alone
    };
    using P = ActivationPolicy::Policy;
    const Case cases[] = {
        {true, Case::visible, P::regular, P::regular, false},
        {true, Case::minimised, P::regular, P::regular, false},
        {true, Case::closed, P::regular, P::accessory, false},
        {false, Case::visible, P::accessory, P::accessory, false},
        {false, Case::closed, P::accessory, P::accessory, false},
        {true, Case::closed, P::accessory, P::accessory, true},
    };
    makeOpenPlainModel();
    model->setShowMenuBarIcon(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hideDockIcon << " " << int(c.mainWindow) << " " << c.automatedRun);
        model->setHideDockIcon(c.hideDockIcon);
        // Untouched with the taskbar icon shown: start from the other policy.
        ActivationPolicy::shared().set(P::accessory);
        QWidget main;
        main.resize(200, 100);
        if (c.mainWindow == Case::visible) main.show();
        if (c.mainWindow == Case::minimised) main.showMinimized();
        SettingsWindowEnvironment given = environment();
        given.automatedRun = c.automatedRun;
        coordinator = std::make_unique<AppSettingsCoordinator>(given);
        coordinator->setAppModel(model.get());
        AppSettingsCoordinator& settings = *coordinator;
        settings.showSettings(SettingsTab::general, true);
        settle();
        EXPECT_EQ(ActivationPolicy::shared().current(), c.whileOpen);
        settings.window()->close();
        settle();
        EXPECT_EQ(ActivationPolicy::shared().current(), c.afterClose);
        coordinator.reset();
    }
    ActivationPolicy::shared().set(P::regular);
}

TEST_F(SettingsTest, LanguageChangeRebuildsThePageInTheNewLanguage) {
    SettingsRootView& first = shownPage(SettingsTab::privacy);
    QPointer<SettingsRootView> old = &first;
    scrollBar(first)->setValue(200);
    int posted = 0;
    const auto token = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [&] { ++posted; });

    model->setAppLanguage(AppLanguage::japanese);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    SettingsRootView* page = coordinator->page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(coordinator->window()->windowTitle(), localized(QStringLiteral("Settings")));
    EXPECT_NE(coordinator->window()->windowTitle(), QStringLiteral("Settings"));
    auto* header = page->findChild<QLabel*>(QStringLiteral("SettingsSectionHeader_General"));
    ASSERT_NE(header, nullptr) << "object names stay English";
    EXPECT_EQ(header->text(), localized(QStringLiteral("General")));
    EXPECT_NE(header->text(), QStringLiteral("General"));
    EXPECT_EQ(page->tabButton(SettingsTab::keyboard)->text(), localized(QStringLiteral("Keyboard")));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("SettingsRow_Sound on Copy")), nullptr);
    EXPECT_EQ(scrollBar(*page)->value(), 0) << "a new page starts at its top";
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::general);

    // Choosing in the page's own picker, over and over: each choice posts once.
    posted = 0;
    for (int i = 0; i < 20; ++i) {
        auto* picker = find<QComboBox>(QStringLiteral("AppLanguagePicker"));
        ASSERT_NE(picker, nullptr);
        const int index = i % 2 == 0 ? 1 : 4;  // English, Japanese
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        settle();
    }
    EXPECT_EQ(posted, 20);
    NotificationCenter::shared().removeObserver(token);
    model->setAppLanguage(AppLanguage::english);
    settle();
}

TEST_F(SettingsTest, TrackingRulePicksTheTopNearestTheReadingLine) {
    using T = SettingsTab;
    using Tops = std::vector<std::pair<SettingsTab, double>>;
    const struct {
        Tops tops;
        std::optional<SettingsTab> expected;
    } cases[] = {
        {{}, std::nullopt},
        // At rest at the top: the first section's top at 32.
        {{{T::general, 32}, {T::privacy, 700}}, T::general},
        // A long section scrolled above stays while its top is still nearer
        // the line than the next one's, and gives way once it is not.
        {{{T::general, -40}, {T::privacy, 240}}, T::general},
        {{{T::general, -100}, {T::privacy, 200}}, T::privacy},
        {{{T::general, -900}, {T::privacy, -500}, {T::keyboard, 420}, {T::sidebar, 900}, {T::data, 1300}}, T::keyboard},
        // At the page's end Data only when its top is nearer than the one before it.
        {{{T::keyboard, -700}, {T::sidebar, -200}, {T::data, 380}}, T::sidebar},
        {{{T::keyboard, -660}, {T::sidebar, -160}, {T::data, 320}}, T::data},
        // A tie keeps the first met.
        {{{T::sidebar, 78}, {T::data, 98}}, T::sidebar},
    };
    for (const auto& c : cases) EXPECT_EQ(trackedSettingsTab(c.tops), c.expected);
}

TEST_F(SettingsTest, ScrollingMovesTheHighlight) {
    SettingsRootView& page = shownPage();
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::general) << "at rest, at the top";
    EXPECT_EQ(selectedButtons(page), 1);

    scrollBar(page)->setValue(scrollPuttingTop(page, SettingsTab::privacy, 80));
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::privacy);
    EXPECT_EQ(selectedButtons(page), 1);
    EXPECT_TRUE(page.tabButton(SettingsTab::privacy)->isSelected());

    // At the bottom the section whose top is nearest the line wins, the last one only when it is nearest.
    scrollBar(page)->setValue(scrollBar(page)->maximum());
    SettingsTab nearest = SettingsTab::general;
    double distance = 1e9;
    for (const auto& [tab, top] : page.sectionTops())
        if (std::abs(top - settingsReadingLine) < distance)
            std::tie(nearest, distance) = std::tuple(tab, std::abs(top - settingsReadingLine));
    EXPECT_EQ(coordinator->selectedTab(), nearest);
}

// Ctrl+, opens on the tab last selected. Whichever way the window opens, the
// highlight is the section the page shows: a new page (a new window, or one
// rebuilt in a new language) starts at its top on General, whatever tab an
// earlier page left selected; a kept page keeps its place and its tab.
TEST_F(SettingsTest, EveryOpeningHighlightsTheSectionThePageShows) {
    enum class Opening { prewarmedWindow, afterClose, afterMinimize, languageRebuild };
    const struct {
        const char* name;
        Opening opening;
        SettingsTab highlighted;
    } cases[] = {
        {"prewarmed window", Opening::prewarmedWindow, SettingsTab::general},
        {"after a close", Opening::afterClose, SettingsTab::general},
        {"after a minimize", Opening::afterMinimize, SettingsTab::data},
        {"language rebuild", Opening::languageRebuild, SettingsTab::general},
    };
    makeOpenPlainModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettingsCoordinator& settings = makeCoordinator();
        auto ctrlComma = [&] {
            settings.showSettings(settings.selectedTab(), false);
            settle();
        };
        settings.prewarmSettingsWindowIfNeeded();
        ctrlComma();
        int value = 0;
        if (c.opening != Opening::prewarmedWindow) {
            settings.page()->selectTabByClick(SettingsTab::data);
            QTRY_COMPARE(scrollBar(*settings.page())->value(), scrollBar(*settings.page())->maximum());
            clock->advance(350ms);
            ASSERT_EQ(settings.selectedTab(), SettingsTab::data);
            value = scrollBar(*settings.page())->value();
        }
        switch (c.opening) {
            case Opening::prewarmedWindow: break;
            case Opening::afterClose:
                settings.window()->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ctrlComma();
                value = 0;
                break;
            case Opening::afterMinimize:
                settings.window()->showMinimized();
                settle();
                ctrlComma();
                break;
            case Opening::languageRebuild:
                model->setAppLanguage(AppLanguage::japanese);
                settle();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ctrlComma();
                value = 0;
                break;
        }
        SettingsRootView* page = settings.page();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(scrollBar(*page)->value(), value);
        EXPECT_EQ(settings.selectedTab(), c.highlighted);
        for (SettingsTab tab : allSettingsTabs)
            EXPECT_EQ(page->tabButton(tab)->isSelected(), tab == c.highlighted) << rawValue(tab).toStdString();
        model->setAppLanguage(AppLanguage::english);
        settle();
        coordinator.reset();
    }
}

TEST_F(SettingsTest, TabClickScrollsItsSectionToTheTopAndHoldsTheHighlight) {
    SettingsRootView& page = shownPage();
    page.selectTabByClick(SettingsTab::keyboard);
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::keyboard) << "selected at once";
    EXPECT_TRUE(page.isProgrammaticScroll());
    // Reports during the hold are ignored, the animation's own included.
    scrollBar(page)->setValue(0);
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::keyboard);
    const int target = std::min(page.section(SettingsTab::keyboard)->geometry().top(), scrollBar(page)->maximum());
    QTRY_COMPARE(scrollBar(page)->value(), target);
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::keyboard);

    // Two clicks 0.2 s apart: tracking resumes 0.35 s after the first.
    clock->advance(350ms);
    EXPECT_FALSE(page.isProgrammaticScroll());
    page.selectTabByClick(SettingsTab::privacy);
    clock->advance(200ms);
    page.selectTabByClick(SettingsTab::general);
    clock->advance(149ms);
    EXPECT_TRUE(page.isProgrammaticScroll());
    clock->advance(1ms);
    EXPECT_FALSE(page.isProgrammaticScroll());
    QTest::qWait(300);
    scrollBar(page)->setValue(scrollPuttingTop(page, SettingsTab::privacy, 80));
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::privacy);

    // A clicked tab stays selected after the hold, even where the rule would
    // pick another, until the page moves.
    page.selectTabByClick(SettingsTab::data);
    QTRY_COMPARE(scrollBar(page)->value(), scrollBar(page)->maximum());
    scrollBar(page)->setValue(scrollPuttingTop(page, SettingsTab::privacy, 80));  // during the hold: ignored
    clock->advance(350ms);
    ASSERT_FALSE(page.isProgrammaticScroll());
    QTest::qWait(50);
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::data);
    scrollBar(page)->setValue(scrollBar(page)->value() + 1);
    EXPECT_EQ(coordinator->selectedTab(), SettingsTab::privacy);
}

TEST_F(SettingsTest, ASectionThatShrinksMovesTheHighlightWithoutScrolling) {
    makeOpenPlainModel();
    model->setCopySoundEnabled(true);
    SettingsRootView& page = shownPage();
    scrollBar(page)->setValue(scrollPuttingTop(page, SettingsTab::privacy, 60));
    ASSERT_EQ(coordinator->selectedTab(), SettingsTab::privacy);
    // Moved from outside, the highlight stays until the positions change.
    coordinator->showSettings(SettingsTab::data, false);
    settle();
    ASSERT_EQ(coordinator->selectedTab(), SettingsTab::data);
    const int value = scrollBar(page)->value();
    find<SettingsToggle>(QStringLiteral("CopySoundToggle"))->click();
    QTRY_COMPARE(coordinator->selectedTab(), SettingsTab::privacy);
    EXPECT_EQ(scrollBar(page)->value(), value);
}

TEST_F(SettingsTest, OpeningAndVisitingWritesNothing) {
    makeOpenPlainModel();
    UserDefaults::standard().sync();
    const QString path = UserDefaults::standard().filePath();
    auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    int posted = 0;
    const auto languageToken =
        NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [&] { ++posted; });
    const auto updatesToken =
        NotificationCenter::shared().addObserver(AppModel::autoCheckUpdatesChangedNotification, [&] { ++posted; });

    SettingsRootView& page = shownPage();
    for (SettingsTab tab : allSettingsTabs) {
        page.selectTabByClick(tab);
        clock->advance(350ms);
    }
    QTest::qWait(250);
    // The wheel over an unfocused picker scrolls the page, not the picker.
    scrollBar(page)->setValue(0);
    auto* picker = find<QComboBox>(QStringLiteral("AppLanguagePicker"));
    const int index = picker->currentIndex();
    QWheelEvent wheel(QPointF(5, 5), picker->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(picker, &wheel);
    EXPECT_EQ(picker->currentIndex(), index);
    EXPECT_GT(scrollBar(page)->value(), 0);

    coordinator->window()->close();
    settle();
    UserDefaults::standard().sync();
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(posted, 0);
    NotificationCenter::shared().removeObserver(languageToken);
    NotificationCenter::shared().removeObserver(updatesToken);
}

TEST_F(SettingsTest, ComponentsShowTheirTexts) {
    const Theme& theme = Theme::light();
    QWidget host;
    host.resize(400, 300);
    // A three-line subtitle shows two lines, the second elided; two lines make the row taller.
    const QString longText = QStringLiteral("word ").repeated(60).trimmed();
    SettingsRow oneLine(QStringLiteral("Title"), {}, theme, nullptr, &host);
    SettingsRow twoLines(QStringLiteral("Title"), QStringLiteral("word ").repeated(14).trimmed(), theme, nullptr,
                         &host);
    SettingsRow threeLines(QStringLiteral("Title"), longText, theme, nullptr, &host);
    for (SettingsRow* row : {&oneLine, &twoLines, &threeLines}) row->setFixedWidth(300);
    host.show();
    settle();
    EXPECT_EQ(oneLine.subtitleLabel(), nullptr) << "no empty second line";
    const QStringList two = twoLines.subtitleLabel()->displayedLines();
    ASSERT_EQ(two.size(), 2);
    EXPECT_FALSE(two[1].endsWith(QChar(0x2026)));
    const QStringList three = threeLines.subtitleLabel()->displayedLines();
    ASSERT_EQ(three.size(), 2);
    EXPECT_TRUE(three[1].endsWith(QChar(0x2026)));
    EXPECT_GT(twoLines.sizeHint().height(), oneLine.sizeHint().height());

    SettingsGroup group(QStringLiteral("Appearance"), theme);
    EXPECT_EQ(group.titleLabel()->text(), QStringLiteral("APPEARANCE"));

    SettingsRootView& page = shownPage();
    EXPECT_EQ(selectedButtons(page), 1);
    EXPECT_EQ(page.tabButton(SettingsTab::privacy)->accessibleDescription(), QStringLiteral("unselected"));
}

}  // namespace
}  // namespace kavra::test
