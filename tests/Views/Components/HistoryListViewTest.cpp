#include "Views/Components/HistoryListView.h"

#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/HistoryKeyFilter.h"
#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>

#include <memory>

namespace kavra {
namespace {

ClipListItem clip(qint64 id, const QString& text = QStringLiteral("text")) {
    ClipListItem item;
    item.id = id;
    item.contentId = id;
    item.displayTitle = text;
    item.textContent = text;
    item.appName = QStringLiteral("Editor");
    return item;
}

QList<ClipListItem> clips(int count, qint64 first = 1) {
    QList<ClipListItem> list;
    for (int i = 0; i < count; ++i) list.append(clip(first + i));
    return list;
}

// A list with recorded row actions.
struct ListHarness {
    bool withSelect = true;
    bool locked = false;
    QList<std::pair<int, ClickModifiers>> selects;
    QList<qint64> previews;
    QList<qint64> appeared;
    QStringList actions;
    int unlocks = 0;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    InstalledAppLookup lookup{[](const QString&) { return true; }};
    ClipRowIcons icons{[](const QString&, int) { return std::optional<QByteArray>(); }};
    std::unique_ptr<HistoryListView> view;

    ListHarness() {
        view = std::make_unique<HistoryListView>(HistoryListView::Options{
            .accessibilityPrefix = QStringLiteral("HistoryRow"),
            .timers = timers,
            .configure = [this](const ClipListItem& item,
                                int) { return ClipRowConfiguration{.item = item, .isSensitiveLocked = locked}; },
            .actions =
                [this](const ClipListItem& item, int row) {
                    ClipRowActions result;
                    result.onCopy = [this] { actions.append(QStringLiteral("copy")); };
                    result.onAddToQueue = [this] { actions.append(QStringLiteral("queue")); };
                    result.onShowHistory = [this] { actions.append(QStringLiteral("history")); };
                    result.onPreview = [this, id = item.id] { previews.append(id); };
                    result.onRequestSensitiveUnlock = [this] { ++unlocks; };
                    if (withSelect) result.onSelect = [this, row](ClickModifiers m) { selects.append({row, m}); };
                    return result;
                },
            .rowAppeared = [this](const ClipListItem& item) { appeared.append(item.id); },
            .thumbnails = nullptr,
            .icons = &icons,
            .installedApps = &lookup,
        });
        view->resize(640, 400);
        view->show();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QPoint bodyPoint(int row) const {
        const ClipRowLayout layout = view->rowLayout(row);
        return layout.frame.topLeft() + QPoint(20, 20);
    }
    QPoint buttonPoint(int row, const QString& id) const { return view->rowLayout(row).find(id)->rect.center(); }
};

TEST(HistoryListModel, ExtendingInsertsAndAnythingElseResets) {
    HistoryListModel model;
    int inserted = 0;
    int reset = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++reset; });
    model.setRows(clips(3));
    model.setRows(clips(5));
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(reset, 0);
    model.setRows(clips(5, 10));
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(model.rowOf(12), 2);
    EXPECT_EQ(model.rowOf(1), -1);
    model.setRows(clips(2, 10));  // shrinking resets
    EXPECT_EQ(reset, 2);
}

TEST(HistoryListView, TracksTheRowsOnScreenAndStartsOverForANewIdentity) {
    ListHarness harness;
    harness.view->listModel().setRows(clips(200));
    harness.settle();
    const QList<qint64> tracked = harness.view->trackedRows();
    ASSERT_FALSE(tracked.isEmpty());
    EXPECT_EQ(tracked.first(), 1);
    EXPECT_LT(tracked.size(), 30);
    EXPECT_EQ(harness.view->rowStates().size(), tracked.size());
    EXPECT_EQ(harness.appeared, tracked);

    harness.view->scrollToRow(150, true);
    harness.settle();
    EXPECT_FALSE(harness.view->rowStates().contains(1));
    EXPECT_TRUE(harness.view->rowStates().contains(151));

    harness.view->rowStates().setHovering(151, true);
    harness.view->setListIdentity(QStringLiteral("content-context-1"));
    EXPECT_FALSE(harness.view->rowStates().state(151).isHovering);
    harness.settle();
    EXPECT_TRUE(harness.view->rowStates().contains(1));
}

TEST(HistoryListView, ClicksSelectOnceAndButtonsAct) {
    struct Case {
        const char* name;
        bool withSelect;
        Qt::KeyboardModifiers modifiers;
        QList<std::pair<int, ClickModifiers>> selects;
        int previews;
    };
    const Case cases[] = {
        {"plain, selecting list", true, Qt::NoModifier, {{1, {}}}, 0},
        {"shift", true, Qt::ShiftModifier, {{1, {.shift = true, .command = false}}}, 0},
        {"ctrl", true, Qt::ControlModifier, {{1, {.shift = false, .command = true}}}, 0},
        {"plain, no select", false, Qt::NoModifier, {}, 1},
        {"shift, no select", false, Qt::ShiftModifier, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListHarness harness;
        harness.withSelect = c.withSelect;
        harness.view->listModel().setRows(clips(3));
        harness.settle();
        harness.view->clickRow(1, harness.bodyPoint(1), c.modifiers);
        EXPECT_EQ(harness.selects, c.selects);
        EXPECT_EQ(harness.previews.size(), c.previews);
    }
    ListHarness harness;
    harness.view->listModel().setRows(clips(3));
    harness.settle();
    harness.view->clickRow(0, harness.buttonPoint(0, QStringLiteral("CopyClipButton")), Qt::NoModifier);
    harness.view->clickRow(0, harness.buttonPoint(0, QStringLiteral("AddToPasteQueueButton")), Qt::NoModifier);
    harness.view->clickRow(0, harness.buttonPoint(0, QStringLiteral("ShowHistoryAroundClipButton")), Qt::NoModifier);
    EXPECT_EQ(harness.actions, QStringList({"copy", "queue", "history"}));
    EXPECT_TRUE(harness.selects.isEmpty());
}

TEST(HistoryListView, ALockedRowOnlyAsksForTheUnlock) {
    ListHarness harness;
    harness.locked = true;
    harness.view->listModel().setRows(clips(2));
    harness.settle();
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier})
        harness.view->clickRow(0, harness.bodyPoint(0), modifiers);
    for (const char* id : {"CopyClipButton", "AddToPasteQueueButton", "ShowHistoryAroundClipButton"})
        harness.view->clickRow(0, harness.buttonPoint(0, QString::fromLatin1(id)), Qt::NoModifier);
    EXPECT_EQ(harness.unlocks, 6);
    EXPECT_TRUE(harness.selects.isEmpty());
    EXPECT_TRUE(harness.actions.isEmpty());
    std::unique_ptr<QMimeData> payload(harness.view->dragPayload(0));
    EXPECT_TRUE(payload->hasText());
    EXPECT_EQ(payload->text(), QString());
}

TEST(HistoryListView, DragCarriesTheTextOrTheFiles) {
    ListHarness harness;
    ClipListItem file = clip(2, QStringLiteral("a.txt"));
    file.isFile = true;
    file.fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    harness.view->listModel().setRows({clip(1, QStringLiteral("full text")), file});
    std::unique_ptr<QMimeData> text(harness.view->dragPayload(0));
    EXPECT_EQ(text->text(), QStringLiteral("full text"));
    std::unique_ptr<QMimeData> files(harness.view->dragPayload(1));
    EXPECT_EQ(files->urls(), QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))}));
}

TEST(HistoryKeyFilter, KeysReachOtherWindowsUntouched) {
    QList<ClipListItem> rows = clips(5);
    bool unlocked = true;
    HistoryNavigation navigation({.rows = [&]() -> const QList<ClipListItem>& { return rows; },
                                  .searchQuery = [] { return QString(); },
                                  .isUnlocked = [&] { return unlocked; }},
                                 std::make_shared<ManualTimerSource>());
    navigation.resultCountChanged();
    navigation.setSelectedIndex(1);
    QMainWindow main;
    main.setObjectName(QStringLiteral("MainWindow"));
    QDialog settings;
    auto* field = new QLineEdit(&settings);
    HistoryKeyFilter filter(navigation, main, [](const QWidget*) { return false; });

    auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(target, &event);
    };
    main.show();
    QApplication::setActiveWindow(&main);
    press(&main, Qt::Key_Down);
    EXPECT_EQ(navigation.selectedIndex(), 2);
    press(&main, Qt::Key_Down, Qt::ShiftModifier);  // Shift+Down acts as Down
    EXPECT_EQ(navigation.selectedIndex(), 3);
    for (auto modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) press(&main, Qt::Key_Down, modifier);
    EXPECT_EQ(navigation.selectedIndex(), 3);

    settings.show();
    QApplication::setActiveWindow(&settings);
    field->setFocus();
    press(field, Qt::Key_Space);
    press(field, Qt::Key_Down);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
    EXPECT_EQ(navigation.selectedIndex(), 3);
    EXPECT_FALSE(navigation.previewItem().has_value());
}

}  // namespace
}  // namespace kavra
