/*
 * Runs a ClipStore in a temporary folder and looks at what it leaves on disk. A test calls
 * openStore first, since copyText and copyImage use the store without checking it. rows and
 * snapshot let the store write its held-back rows and then read the database through a connection
 * of their own. The paths stay the same within a test, so calling openStore again reopens the same
 * database and blob folder, in the same mode or the other.
 */
#pragma once

// A store in plain or encrypted mode (with the real vault) for the recording
// tests, with short forms of the record operations and snapshots of the
// database and the blob folder.

#include "Services/Security/VaultFixture.h"
#include "Services/Storage/ClipStore.h"
#include "Services/Storage/StoreTestSupport.h"
#include "Services/Storage/StoreWriteTestAccess.h"
#include "fakes/FakeAppIconProvider.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace kavra::test {

inline QByteArray pngImage(int width, int height, const QString& comment = {}) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    // The comment alters the encoded bytes but not the pixels, so two images of one size can look
    // the same and still differ as data.
    if (!comment.isEmpty()) image.setText(QStringLiteral("Comment"), comment);  // a tEXt chunk
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class RecordingTest : public VaultTest {
protected:
    void openStore(SecurityMode mode = SecurityMode::plain) {
        // The old store has to close first: the assignment below builds the new store before it
        // would release the old one, and both would have the files open.
        store.reset();
        if (mode == SecurityMode::encrypted) {
            // Created once per test and kept, even across a plain store in between, so a reopened
            // encrypted store gets the vault its data was sealed with.
            if (!sealingVault) sealingVault = createdVault();
            vault = sealingVault;
        } else {
            vault = plainVault();
        }
        store = std::make_unique<ClipStore>(dbPath(), blobsPath(), vault, icons);
    }
    QString dbPath() const { return dir.filePath(QStringLiteral("kavra.db")); }
    QString blobsPath() const { return dir.filePath(QStringLiteral("blobs")); }

    RecordCopyResult copyText(const QString& text, qint64 at, bool isFile = false,
                              const std::optional<QString>& externalId = std::nullopt) {
        return store->recordCopy({.kind = ClipKind::textOnly,
                                  .appBundle = QStringLiteral("org.example.Editor"),
                                  .appName = QStringLiteral("Editor"),
                                  .eventExternalId = externalId,
                                  .windowTitle = QStringLiteral("Window"),
                                  .text = text,
                                  .createdAt = at,
                                  .isFile = isFile});
    }
    RecordCopyResult copyImage(const QByteArray& image, qint64 at,
                               const std::optional<QString>& extractedText = std::nullopt) {
        return store->recordCopy({.kind = ClipKind::imageOnly,
                                  .appName = QStringLiteral("Viewer"),
                                  .extractedText = extractedText,
                                  .imageData = image,
                                  .createdAt = at});
    }

    // The file as any store call finds it: with the full-text rows that
    // recorded copies held back.
    void settle() {
        // With no store open there is nothing to write, so rows and snapshot also work on the
        // files of a closed store.
        if (store) ClipStoreWriteTestAccess(*store).catchUpFullText();
    }
    QStringList rows(const QString& sql, const QVariantList& values = {}) {
        settle();
        Database db(dbPath());
        return db.rows(sql, values);
    }
    // The rows of every table and every blob file with its bytes.
    QString snapshot() {
        QString result;
        settle();
        {
            Database db(dbPath());
            result = dataDump(db);
        }
        const QDir blobs(blobsPath());
        // Sorting by name makes equal folders give equal text; hidden files count too, so a
        // leftover temporary file shows up as a difference.
        for (const QString& name : blobs.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            QFile file(blobs.filePath(name));
            file.open(QIODevice::ReadOnly);
            result += name + QLatin1Char(' ') + QString::fromLatin1(file.readAll().toHex()) + QLatin1Char('\n');
        }
        return result;
    }
    QStringList blobFiles() const { return QDir(blobsPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Declared before the store and so destroyed after it: the store closes its files while the
    // folder's owner still exists.
    TempDir dir;
    std::shared_ptr<FakeAppIconProvider> icons = std::make_shared<FakeAppIconProvider>();
    std::shared_ptr<EncryptionManager> sealingVault;
    std::shared_ptr<EncryptionManaging> vault;
    std::unique_ptr<ClipStore> store;
};

}  // namespace kavra::test
