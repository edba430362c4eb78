// A window with one text field, the target of synthesized pastes in the
// desktop tests: whatever the field holds is written to the file named by
// the first argument. Prints "ready <window id>" once shown.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString output = QString::fromLocal8Bit(argv[1]);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Kavra test text field"));
    field.resize(400, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [&](const QString& text) {
        QFile file(output);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
    });
    field.show();
    QTimer::singleShot(0, [&] {
        std::printf("ready %llu\n", static_cast<unsigned long long>(field.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
