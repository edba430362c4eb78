// Windows of their own over the main window on this desktop (Xvfb and
// openbox, no compositor): a dialog, a drop-down and a tool tip each show
// their content on the screen itself, read from the root window's pixels, in
// the dark theme the main window draws in.
#include "HostedModel.h"

#include "Models/ThemeMode.h"
#include "Views/MainWindow.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QThreadPool>
#include <QToolTip>

namespace kavra {
namespace {

using namespace std::chrono_literals;

bool isViewable(const QWidget* window) {
    QByteArray out;
    test::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())},
                     std::nullopt, 5000ms, &out);
    return out.contains("IsViewable");
}

QString windowState(const QWidget* window) {
    QByteArray out;
    test::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())},
                     std::nullopt, 5000ms, &out);
    return QString::fromUtf8(out) + QStringLiteral(" visible=%1").arg(window->isVisible());
}

// The colours the screen shows in `area`, read from the root window.
QSet<QRgb> screenColours(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y) | 0xff000000u);
    return colours;
}

// Painted: the window's area on the screen holds its background and its text,
// not one colour (a window whose first paint was lost shows one flat colour).
bool paintedOnScreen(const QWidget* window) {
    const QRect area = window->geometry().adjusted(2, 2, -2, -2);
    return area.isValid() && screenColours(area).size() >= 3;
}

class WindowPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::standIn);
        ASSERT_NE(model, nullptr);
        model->setThemeMode(ThemeMode::dark);
        main = std::make_unique<MainWindow>(*model);
        main->resize(900, 700);
        main->show();
        ASSERT_TRUE(test::waitUntil([&] { return isViewable(main.get()) && paintedOnScreen(main.get()); }, 10000ms));
    }

    void TearDown() override {
        main.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> main;
};

TEST_F(WindowPaintTest, ADialogADropDownAndAToolTipArePaintedOverTheMainWindow) {
    // A window-modal message box, as the confirmations are.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Confirm"),
                                                QStringLiteral("Are you sure you want to go on?"),
                                                QMessageBox::Ok | QMessageBox::Cancel, main.get());
    box->setWindowModality(Qt::WindowModal);
    box->open();
    ASSERT_TRUE(test::waitUntil([&] { return isViewable(box); }, 10000ms));
    EXPECT_TRUE(test::waitUntil([&] { return paintedOnScreen(box); }, 10000ms)) << "the dialog";
    // In the main window's theme: its background is the dark theme's, not a light island.
    const QColor background = box->palette().color(QPalette::Window);
    EXPECT_LT(background.lightnessF(), 0.5) << background.name().toStdString();
    box->done(QMessageBox::Cancel);
    delete box;

    // A drop-down's list, as the settings' pickers open.
    QComboBox* picker = new QComboBox(main.get());
    picker->addItems({QStringLiteral("Never"), QStringLiteral("After 1 minute"), QStringLiteral("After 5 minutes")});
    picker->move(40, 200);
    picker->show();
    picker->showPopup();
    QWidget* popup = picker->view()->window();
    ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible() && isViewable(popup); }, 10000ms));
    EXPECT_TRUE(test::waitUntil([&] { return paintedOnScreen(popup); }, 10000ms)) << "the drop-down";
    picker->hidePopup();

    // A tool tip's window (the kind QToolTip shows, which hides itself as
    // soon as the pointer is elsewhere), in the tool tips' palette.
    auto* tip = new QLabel(QStringLiteral("Open Settings"), main.get(), Qt::ToolTip);
    tip->setPalette(QToolTip::palette());
    tip->setMargin(4);
    tip->adjustSize();
    tip->move(main->mapToGlobal(QPoint(200, 120)));
    tip->show();
    EXPECT_TRUE(test::waitUntil([&] { return paintedOnScreen(tip); }, 10000ms))
        << "the tool tip: " << windowState(tip).toStdString();
    EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipBase).lightnessF(), 0.5);
}

}  // namespace
}  // namespace kavra
