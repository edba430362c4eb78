// Records clips into a store until it is killed. After each record or delete
// call returns, one line goes to the log and is synced, so the parent knows
// exactly which calls the store had answered when the kill came:
//   "ready"                 the store is open
//   "text <contentId> <i>"  a text clip recorded
//   "image <contentId> <i>" an image clip recorded (with blob files)
//   "deleting <contentId>"  a delete about to be called (either outcome is sound)
//   "delete <contentId>"    a content deleted
//   "import <i>"            a batch of importBatchSize clips imported, texts
//                           "import batch <i> clip <j> ", one with an image
// Usage: kavra_crash_child <store folder> <log file> <first index>
// With "large" in place of the index, it records one large text, whose words
// are written after its copy, logs "large <contentId>" and then waits.
#include "Platform/PngEncoding.h"
#include "Services/Security/EncryptionManaging.h"
#include "Services/Storage/ClipStore.h"
#include "support/HighEntropyText.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

using namespace kavra;

namespace {

void logLine(int fd, const QByteArray& line) {
    const QByteArray bytes = line + '\n';
    if (::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size() || ::fsync(fd) != 0) {
        std::perror("log");
        std::_Exit(3);
    }
}

constexpr int importBatchSize = 40;
// Seconds of indexing in a sanitized build.
constexpr qint64 largeTextBytes = 2 * 1024 * 1024;

QByteArray imageBytes(qint64 index) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(int(index * 37) & 0xff, int(index >> 8) & 0xff, 90));
    image.setPixel(0, 0, qRgb(int(index & 0xff), 1, 2));
    return encodePNG(image).value_or(QByteArray());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: kavra_crash_child <store folder> <log file> <first index>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const int log = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log < 0) {
        std::perror("open log");
        return 2;
    }
    try {
        ClipStore store(folder.filePath(QStringLiteral("kavra.db")), folder.filePath(QStringLiteral("blobs")),
                        std::make_shared<PlainEncryptionManager>());
        logLine(log, "ready");
        if (std::strcmp(argv[3], "large") == 0) {
            const QString text = QString::fromLatin1(test::highEntropyText("crash large text", largeTextBytes, 9));
            const RecordCopyResult result =
                store.recordCopy({.kind = ClipKind::textOnly, .text = text, .createdAt = 1767225600000});
            logLine(log, "large " + QByteArray::number(result.contentId));
            for (;;) ::pause();
        }
        std::optional<qint64> lastImage;
        for (qint64 i = std::atoll(argv[3]);; ++i) {
            const qint64 at = 1767225600000 + i * 1000;
            if (i % 9 == 4) {
                QList<MigratableClip> batch;
                for (int j = 0; j < importBatchSize; ++j) {
                    MigratableClip clip;
                    clip.text = QStringLiteral("import batch %1 clip %2 ").arg(i).arg(j) + QString(300, u'x');
                    if (j == 0) clip.imageData = imageBytes(i);
                    MigratableEvent copy;
                    copy.type = ClipEventType::copy;
                    copy.time = at + j;
                    copy.appName = QStringLiteral("Importer");
                    clip.events.append(copy);
                    batch.append(clip);
                }
                store.importBatch(batch, at);
                logLine(log, "import " + QByteArray::number(i));
            } else if (i % 9 == 8 && lastImage) {
                logLine(log, "deleting " + QByteArray::number(*lastImage));
                store.deleteContent(*lastImage);
                logLine(log, "delete " + QByteArray::number(*lastImage));
                lastImage.reset();
            } else if (i % 3 == 0) {
                const RecordCopyResult result = store.recordCopy({.kind = ClipKind::imageOnly,
                                                                  .appName = QStringLiteral("Viewer"),
                                                                  .imageData = imageBytes(i),
                                                                  .createdAt = at});
                lastImage = result.contentId;
                logLine(log, "image " + QByteArray::number(result.contentId) + ' ' + QByteArray::number(i));
            } else {
                const QString text =
                    QStringLiteral("crash clip %1 ").arg(i) + QString(200, QChar(char16_t(u'a' + i % 26)));
                const RecordCopyResult result = store.recordCopy({.kind = ClipKind::textOnly,
                                                                  .appBundle = QStringLiteral("org.example.editor"),
                                                                  .appName = QStringLiteral("Editor"),
                                                                  .text = text,
                                                                  .createdAt = at});
                logLine(log, "text " + QByteArray::number(result.contentId) + ' ' + QByteArray::number(i));
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crash child: %s\n", error.what());
        return 1;
    }
}
