// Windows of their own over the main window on this desktop (Xvfb and
// openbox, no compositor): a dialog, a drop-down, a tool tip and Settings each
// show their content on the screen, read from the root window two ways: the X
// server's frame buffer (what a viewer of the display shows) and the shot
// `xwd -root` takes (what the run command suggests), in the dark theme the
// main window draws in. And the theme mode "System" switched to live, after a
// launch in Dark or in Light, paints every window in the light theme of this
// desktop, which has no dark preference (with KAVRA_UPDATE_SCREENSHOTS set,
// the screens are saved into docs/screenshots/).
#include "HostedModel.h"
#include "X11Probe.h"

#include "Application/AppSettingsCoordinator.h"
#include "Models/ThemeMode.h"
#include "Platform/Linux/X11/X11QtClient.h"
#include "Views/MainWindow.h"
#include "Views/SidebarPanelWindow.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QThreadPool>
#include <QToolTip>
#include <QtEndian>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kavra {
namespace {

using namespace std::chrono_literals;

bool isViewable(const QWidget* window) {
    QByteArray out;
    test::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())},
                     std::nullopt, 5000ms, &out);
    return out.contains("IsViewable");
}

enum class Reading { frameBuffer, xwdRoot };

const char* name(Reading reading) { return reading == Reading::frameBuffer ? "frame buffer" : "xwd -root"; }

// The root window's pixels from the server (GetImage on the root), on a
// connection of our own.
QImage frameBuffer() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QImage image;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const auto width = screen->width_in_pixels;
        const auto height = screen->height_in_pixels;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height, ~0u), nullptr);
        if (reply && xcb_get_image_data_length(reply) == width * height * 4)
            image = QImage(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32).copy();
        std::free(reply);
    }
    xcb_disconnect(c);
    return image;
}

// The root as `xwd -root` writes it: a header of 25 big-endian words (the
// header's size first), the colour table, then Z-format rows of 24- or
// 32-bit pixels (24 when it read windows of several colormaps one by one).
QImage xwdRoot() {
    QByteArray out;
    if (test::runProgram(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")}, std::nullopt,
                         20000ms, &out) != 0 ||
        out.size() < 100)
        return {};
    const auto word = [&](int index) { return qFromBigEndian<quint32>(out.constData() + 4 * index); };
    const quint32 headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
    const quint32 bitsPerPixel = word(11), bytesPerLine = word(12), colours = word(19);
    const qsizetype start = headerSize + colours * 12;
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || out.size() < start + qsizetype(bytesPerLine) * height) return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    const auto* data = reinterpret_cast<const uchar*>(out.constData() + start);
    const int step = int(bitsPerPixel / 8);
    for (quint32 y = 0; y < height; ++y) {
        const uchar* row = data + qsizetype(y) * bytesPerLine;
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = row + x * step;
            // Least significant byte first: blue, green, red.
            const QRgb rgb = byteOrder == 0 ? qRgb(p[2], p[1], p[0]) : qRgb(p[step - 3], p[step - 2], p[step - 1]);
            image.setPixel(int(x), int(y), rgb);
        }
    }
    return image;
}

// Painted: the window's area on the screen holds its background and its text,
// not one colour (a window read black shows one flat colour).
bool paintedOnScreen(const QWidget* window, Reading reading) {
    const QRect area = window->geometry().adjusted(2, 2, -2, -2);
    if (!area.isValid()) return false;
    const QImage shot = (reading == Reading::frameBuffer ? frameBuffer() : xwdRoot()).copy(area);
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y));
    return colours.size() >= 3;
}

// The colour most of a window's area on the screen is painted in, read
// where none of `above` (the windows stacked over it) covers it.
QColor groundOnScreen(const QWidget* window, const QList<QWidget*>& above = {}) {
    QRegion shown(window->geometry());
    for (const QWidget* over : above) shown -= over->frameGeometry();
    QRect area;
    for (const QRect& part : shown)
        if (part.width() * part.height() > area.width() * area.height()) area = part;
    const QImage shot = frameBuffer().copy(area);
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xff000000u];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() <= most) continue;
        most = it.value();
        ground = it.key();
    }
    return QColor(ground);
}

// Both readings show the window painted, each waited for.
void expectPainted(const QWidget* window, const char* what) {
    for (const Reading reading : {Reading::frameBuffer, Reading::xwdRoot})
        EXPECT_TRUE(test::waitUntil([&] { return paintedOnScreen(window, reading); }, 10000ms))
            << what << " in the " << name(reading);
}

class WindowPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = test::makeHostedModel(QStringLiteral("support"), test::HostedClipboard::standIn);
        ASSERT_NE(model, nullptr);
        model->setThemeMode(ThemeMode::dark);
        // As the entry does before its first window.
        X11QtClient::shareScreenColormap();
        main = std::make_unique<MainWindow>(*model);
        main->resize(900, 700);
        main->show();
        ASSERT_TRUE(test::waitUntil(
            [&] { return isViewable(main.get()) && paintedOnScreen(main.get(), Reading::frameBuffer); }, 10000ms));
    }

    void TearDown() override {
        sidebar.reset();
        settings.reset();
        main.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<AppSettingsCoordinator> settings;
    std::unique_ptr<SidebarPanelWindow> sidebar;
};

TEST_F(WindowPaintTest, ADialogADropDownAndAToolTipArePaintedOverTheMainWindow) {
    // A window-modal message box, as the confirmations are.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Confirm"),
                                                QStringLiteral("Are you sure you want to go on?"),
                                                QMessageBox::Ok | QMessageBox::Cancel, main.get());
    box->setWindowModality(Qt::WindowModal);
    box->open();
    ASSERT_TRUE(test::waitUntil([&] { return isViewable(box); }, 10000ms));
    expectPainted(box, "the dialog");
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
    expectPainted(popup, "the drop-down");
    picker->hidePopup();

    // A tool tip's window (the kind QToolTip shows, which hides itself as
    // soon as the pointer is elsewhere), in the tool tips' palette.
    auto* tip = new QLabel(QStringLiteral("Open Settings"), main.get(), Qt::ToolTip);
    tip->setPalette(QToolTip::palette());
    tip->setMargin(4);
    tip->adjustSize();
    tip->move(main->mapToGlobal(QPoint(200, 120)));
    tip->show();
    expectPainted(tip, "the tool tip");
    EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipBase).lightnessF(), 0.5);
}

TEST_F(WindowPaintTest, SettingsIsPaintedOverTheMainWindow) {
    SettingsWindowEnvironment environment;
    environment.general.openUrl = [](const QUrl&) {};
    environment.general.isSystemTrayAvailable = [] { return true; };
    settings = std::make_unique<AppSettingsCoordinator>(std::move(environment));
    settings->setAppModel(model.get());
    settings->showSettings(SettingsTab::general, true);
    QWidget* window = settings->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible() && isViewable(window); }, 10000ms));
    // Wholly over the main window, where a shot of the root read it black.
    const QRect over = main->geometry();
    ASSERT_TRUE(over.width() > window->width() && over.height() > window->height());
    window->move(over.center() - QPoint(window->width() / 2, window->height() / 2));
    ASSERT_TRUE(test::waitUntil([&] { return over.contains(window->geometry()); }, 10000ms));
    expectPainted(window, "Settings");
    // A dialog of one size: a tiling compositor floats it whole instead of
    // cutting it to a tile.
    const auto id = static_cast<std::uint32_t>(window->winId());
    EXPECT_EQ(test::windowTypes(id).value(0), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
    const test::NormalSizeHints sizes = test::normalSizeHints(id);
    EXPECT_EQ(sizes.minimum, window->size());
    EXPECT_EQ(sizes.maximum, window->size());
    EXPECT_EQ(window->size(), QSize(800, 600));
}

// Launched in Dark or in Light, then switched to System: the main window,
// Settings and the sidebar's panel, side by side, all turn light on the
// screen, none keeping the launch's theme.
TEST_F(WindowPaintTest, ALiveSwitchToSystemPaintsEveryWindowInTheDesktopsScheme) {
    for (const ThemeMode launched : {ThemeMode::dark, ThemeMode::light}) {
        SCOPED_TRACE(launched == ThemeMode::dark ? "launched in Dark" : "launched in Light");
        sidebar.reset();
        settings.reset();
        main.reset();
        model->setThemeMode(launched);
        main = std::make_unique<MainWindow>(*model);
        main->move(0, 0);
        main->show();
        SettingsWindowEnvironment environment;
        environment.general.openUrl = [](const QUrl&) {};
        environment.general.isSystemTrayAvailable = [] { return true; };
        settings = std::make_unique<AppSettingsCoordinator>(std::move(environment));
        settings->setAppModel(model.get());
        settings->showSettings(SettingsTab::general, false);
        QWidget* settingsWindow = settings->window();
        ASSERT_NE(settingsWindow, nullptr);
        settingsWindow->move(470, 0);
        sidebar = std::make_unique<SidebarPanelWindow>(*model);
        sidebar->setFrame(QRect(0, 360, 450, 420));
        sidebar->orderFrontWithoutActivating({});
        // Bottom to top: Settings opened over the main window, the panel over all.
        struct Shown {
            const char* what;
            QWidget* window;
            QList<QWidget*> above;
        };
        const Shown windows[] = {{"the main window", main.get(), {settingsWindow, sidebar.get()}},
                                 {"Settings", settingsWindow, {sidebar.get()}},
                                 {"the sidebar", sidebar.get(), {}}};
        const bool launchedDark = launched == ThemeMode::dark;
        for (const Shown& shown : windows)
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    return isViewable(shown.window) &&
                           (groundOnScreen(shown.window, shown.above).lightnessF() < 0.5) == launchedDark;
                },
                10000ms))
                << shown.what
                << " in the launch's theme: " << groundOnScreen(shown.window, shown.above).name().toStdString();

        model->setThemeMode(ThemeMode::system);
        for (const Shown& shown : windows)
            EXPECT_TRUE(
                test::waitUntil([&] { return groundOnScreen(shown.window, shown.above).lightnessF() > 0.85; }, 10000ms))
                << shown.what << " on the screen: " << groundOnScreen(shown.window, shown.above).name().toStdString();
        // With KAVRA_UPDATE_SCREENSHOTS set, the screen as it shows now.
        if (qEnvironmentVariableIsSet("KAVRA_UPDATE_SCREENSHOTS")) {
            const QString name =
                launchedDark ? QStringLiteral("desktop-system-from-dark") : QStringLiteral("desktop-system-from-light");
            EXPECT_TRUE(frameBuffer().save(QStringLiteral(KAVRA_SOURCE_DIR "/docs/screenshots/") + name +
                                           QStringLiteral(".png")));
        }
    }
}

}  // namespace
}  // namespace kavra
