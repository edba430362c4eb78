// A window with one text field, the target of synthesized pastes and keys in
// the desktop tests: whatever the field holds is written to the file named by
// the first argument; with a second argument, every key press and release the
// window receives is appended to that file as "press|release <keysym hex>
// <X modifier state hex>"; with a third, the steady clock's microseconds at
// every change of the field are appended to that file, one line each (the
// paste bench's arrival stamps). Prints "ready <window id>" once shown.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <limits>

namespace {

class KeyLog final : public QObject {
public:
    explicit KeyLog(QString path) : path_(std::move(path)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        if ((press || event->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            QFile file(path_);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(QStringLiteral("%1 %2 %3\n")
                               .arg(press ? QStringLiteral("press") : QStringLiteral("release"))
                               .arg(key->nativeVirtualKey(), 0, 16)
                               .arg(key->nativeModifiers() & 0xff, 0, 16)
                               .toLatin1());
        }
        return false;
    }

private:
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString output = QString::fromLocal8Bit(argv[1]);
    KeyLog keyLog(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (argc > 2) app.installEventFilter(&keyLog);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Kavra test text field"));
    field.resize(400, 40);
    // Long pastes arrive whole (the default cap is 32767 characters).
    field.setMaxLength(std::numeric_limits<int>::max());
    const QString stamps = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QObject::connect(&field, &QLineEdit::textChanged, [&](const QString& text) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        QFile file(output);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
        if (stamps.isEmpty()) return;
        QFile stampFile(stamps);
        if (stampFile.open(QIODevice::WriteOnly | QIODevice::Append))
            stampFile.write(
                QByteArray::number(qint64(std::chrono::duration_cast<std::chrono::microseconds>(now).count())) + '\n');
    });
    field.show();
    QTimer::singleShot(0, [&] {
        std::printf("ready %llu\n", static_cast<unsigned long long>(field.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
