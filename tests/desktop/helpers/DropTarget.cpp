// A window that takes drops, the target of the desktop drag tests. Each drop
// is written into the folder named by the first argument: one file per
// offered format it reads ("image.png", "image.tiff", "text.txt",
// "uris.txt"), "formats.txt" with every offered format, one a line, and
// last "done". Prints "ready <window id> <x> <y>" once shown, with the
// window's centre in root coordinates.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void writeFile(const QDir& folder, const QString& name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

class DropWindow final : public QWidget {
public:
    explicit DropWindow(QDir folder) : folder_(std::move(folder)) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        const QMimeData* data = event->mimeData();
        const QStringList formats = data->formats();
        if (formats.contains(QStringLiteral("image/png")))
            writeFile(folder_, QStringLiteral("image.png"), data->data(QStringLiteral("image/png")));
        if (formats.contains(QStringLiteral("image/tiff")))
            writeFile(folder_, QStringLiteral("image.tiff"), data->data(QStringLiteral("image/tiff")));
        if (data->hasText()) writeFile(folder_, QStringLiteral("text.txt"), data->text().toUtf8());
        if (data->hasUrls()) {
            QStringList urls;
            for (const QUrl& url : data->urls()) urls.append(url.toString());
            writeFile(folder_, QStringLiteral("uris.txt"), urls.join(QLatin1Char('\n')).toUtf8());
        }
        writeFile(folder_, QStringLiteral("formats.txt"), formats.join(QLatin1Char('\n')).toUtf8());
        event->acceptProposedAction();
        writeFile(folder_, QStringLiteral("done"), QByteArray());
    }

private:
    QDir folder_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    DropWindow window{QDir(QString::fromLocal8Bit(argv[1]))};
    window.setWindowTitle(QStringLiteral("Kavra test drop target"));
    window.resize(300, 300);
    window.move(500, 100);
    window.show();
    QTimer::singleShot(200, [&] {
        const QPoint centre = window.mapToGlobal(window.rect().center());
        std::printf("ready %llu %d %d\n", static_cast<unsigned long long>(window.winId()), centre.x(), centre.y());
        std::fflush(stdout);
    });
    return app.exec();
}
