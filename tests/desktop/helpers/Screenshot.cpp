// Saves what the X screen shows as a PNG: kavra_screenshot <file.png>
// [x y width height]. Used by scripts/screenshots.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fprintf(stderr, "usage: kavra_screenshot <file.png> [x y width height]\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    QPixmap shot = screen->grabWindow(0);
    if (args.size() == 6) shot = shot.copy(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
    return shot.save(args[1], "PNG") ? 0 : 1;
}
