// Dragging history rows into another program over a real X server: the
// main window's list with its rows hosted here, the drop target a program of
// its own, the pointer moved by xdotool. The drop's request for data comes
// back to this process's GUI thread while the drag runs.
#include "DesktopTestSupport.h"
#include "HostedModel.h"
#include "support/ImageBytes.h"

#include "Models/SecurityMode.h"
#include "Platform/TimerSource.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/ResultsController.h"
#include "Views/Components/HistoryContentArea.h"
#include "Views/Components/HistoryListView.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QWidget>

#include <thread>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// Each test stores one clip in a live model, shows it as a row of a real list, drags that row onto
// the separate target program and compares the files the program leaves behind with what was
// stored. SetUp starts the target and learns its drop point, record and showList prepare the row,
// dragRowOntoTarget performs the gesture and dropped reads a result back. A clip has to be
// recorded before showList, which waits for a non-empty result. The pattern gives each pixel its
// own colour, so a flipped, shifted or cropped image would not compare equal.
QImage pattern() {
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(6 * x, 8 * y, 120));
    return image;
}

class HistoryDragDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = test::desktop().scratchPath();
        // The preferences file, the support folder and the security mode are all set before the
        // model is constructed below, so that it starts on this test's scratch data.
        qputenv("KAVRA_DEFAULTS_FILE", QFile::encodeName(scratch + QStringLiteral("/preferences.json")));
        AppModel::setAppSupportOverride(scratch + QStringLiteral("/support"));
        SecurityModeManager::set(SecurityMode::plain);
        AppModelOptions options;
        options.arguments = QStringList{QStringLiteral("kavra")};
        options.isMainWindowVisible = [] { return true; };
        options.dependencies = AppModelDependencies::makeLive(test::hostedDesktop());
        model = std::make_unique<AppModel>(std::move(options));
        ASSERT_NE(model->store(), nullptr);

        // One folder per test: the tests of one process share the scratch folder.
        dropFolder = scratch + QStringLiteral("/drops-") +
                     QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir().mkpath(dropFolder));
        ASSERT_TRUE(target.start(test::helperPath("kavra_droptarget"), {dropFolder}, ChildProcess::Output::captured));
        const auto ready = target.readLine(30000ms);
        ASSERT_TRUE(ready && ready->startsWith("ready ")) << (ready ? ready->toStdString() : "no answer");
        // The target answers with four fields, the last two being screen coordinates: "ready w 700
        // 300" would give the drop point (700, 300).
        const QList<QByteArray> fields = ready->trimmed().split(' ');
        ASSERT_EQ(fields.size(), 4);
        dropPoint = QPoint(fields[2].toInt(), fields[3].toInt());
    }

    void TearDown() override {
        // The area is a child of the window but also held by its own pointer, so it has to go
        // first: a window destroyed earlier would delete it, and the pointer would then delete it
        // again. The model goes last because the area was built on references to it.
        area.reset();
        window.reset();
        model.reset();
        AppModel::setAppSupportOverride(std::nullopt);
    }

    // Records one copy, off the GUI thread.
    void record(const RecordCopyRequest& request) {
        // The join means the call has returned before the test goes on, and it keeps the captured
        // request reference valid for as long as the thread runs.
        std::thread([&] { model->store()->recordCopy(request); }).join();
    }

    // The main window's list, showing the recent history.
    void showList() {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Kavra drag source"));
        area = std::make_unique<HistoryContentArea>(*model, model->mainResults(), TimerSource::system(), window.get());
        window->resize(420, 360);
        area->resize(420, 360);
        window->move(20, 100);
        window->show();
        model->mainResults().refreshRecentResults();
        ASSERT_TRUE(test::waitUntil([&] { return !model->mainResults().searchResults().isEmpty(); }));
        ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
        // A condition that never holds turns waitUntil into a plain pause, here 300 ms for the
        // window to settle before its coordinates are used.
        test::waitUntil([] { return false; }, 300ms);
    }

    // Drags the row from its middle onto the drop target; what the target
    // was offered, or none when nothing was dropped.
    std::optional<QStringList> dragRowOntoTarget(int row) {
        HistoryListView& list = area->list();
        // visualRect answers in viewport coordinates, while xdotool moves the pointer in screen
        // coordinates, hence the mapping below.
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        // Left of the action buttons, on the title.
        const QPoint start = list.viewport()->mapToGlobal(QPoint(rect.left() + 60, rect.center().y()));
        const auto at = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
        if (test::runProgram(QStringLiteral("xdotool"), QStringList{QStringLiteral("mousemove")} + at(start)) != 0)
            return std::nullopt;
        test::waitUntil([] { return false; }, 200ms);
        if (test::runProgram(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}) != 0)
            return std::nullopt;
        test::waitUntil([] { return false; }, 200ms);
        // The rest runs while the drag's own loop serves this process.
        QStringList moves;
        // The first step of 15 pixels already exceeds Qt's default drag distance of 10, so a drag
        // can begin near the row. The last two points approach the target and then settle on it.
        // Each move is followed by a 0.3 s sleep, about 1.2 s in all before the button is
        // released.
        for (const QPoint& p : {start + QPoint(15, 0), start + QPoint(40, 5), dropPoint - QPoint(10, 10), dropPoint})
            moves << QStringLiteral("mousemove") << at(p) << QStringLiteral("sleep") << QStringLiteral("0.3");
        moves << QStringLiteral("mouseup") << QStringLiteral("1");
        ChildProcess mover;
        // Started rather than run to its end, so that this thread is free to handle the moves
        // while they are still arriving.
        if (!mover.start(QStringLiteral("xdotool"), moves)) return std::nullopt;
        const QString done = dropFolder + QStringLiteral("/done");
        // The formats are read only after the done file exists; without one within 15 seconds the
        // result is none.
        const bool dropped = test::waitUntil([&] { return QFileInfo::exists(done); }, 15000ms);
        mover.wait(5000ms);
        if (!dropped) return std::nullopt;
        return QString::fromUtf8(test::fileContents(dropFolder + QStringLiteral("/formats.txt")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QByteArray dropped(const char* name) const {
        return test::fileContents(dropFolder + QLatin1Char('/') + QLatin1String(name));
    }

    QString scratch;
    QString dropFolder;
    QPoint dropPoint;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<HistoryContentArea> area;
    ChildProcess target;
};

TEST_F(HistoryDragDesktopTest, AnImageRowDropsItsStoredImageAsPngAndTiff) {
    const QImage stored = pattern();
    record({.kind = ClipKind::imageOnly, .imageData = test::encodedImage(stored), .createdAt = 1'700'000'000'000});
    showList();
    const std::optional<QStringList> formats = dragRowOntoTarget(0);
    ASSERT_TRUE(formats) << "nothing was dropped";
    EXPECT_TRUE(formats->contains(QStringLiteral("image/png")));
    EXPECT_TRUE(formats->contains(QStringLiteral("image/tiff")));
    // QImage compares images of different formats as unequal, so the decoded image is first
    // brought to RGB32, the format of the pattern.
    EXPECT_EQ(QImage::fromData(dropped("image.png")).convertToFormat(QImage::Format_RGB32), stored);
    EXPECT_EQ(QImage::fromData(dropped("image.tiff")).convertToFormat(QImage::Format_RGB32), stored);
}

TEST_F(HistoryDragDesktopTest, ATextRowDropsItsText) {
    record({.text = QStringLiteral("dragged words"), .createdAt = 1'700'000'000'000});
    showList();
    ASSERT_TRUE(dragRowOntoTarget(0)) << "nothing was dropped";
    EXPECT_EQ(dropped("text.txt"), QByteArray("dragged words"));
}

TEST_F(HistoryDragDesktopTest, AFileRowDropsItsOneUrl) {
    const QString path = scratch + QStringLiteral("/notes.txt");
    {
        // The inner scope closes the file, so its contents are written out before the path is
        // recorded.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
    }
    record({.text = path, .createdAt = 1'700'000'000'000, .isFile = true});
    showList();
    ASSERT_TRUE(dragRowOntoTarget(0)) << "nothing was dropped";
    // The whole file is compared, so a second URL in the drop would fail the test too.
    EXPECT_EQ(QString::fromUtf8(dropped("uris.txt")), QUrl::fromLocalFile(path).toString());
}

}  // namespace
}  // namespace kavra
