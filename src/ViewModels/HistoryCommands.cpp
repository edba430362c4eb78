/*
 * Answers requests to print or copy one clip, and formats clips as tab-separated lines or compact
 * JSON objects for a list. print and copy both go through withClip, which checks refusal, fetches
 * the clip on the model's store work runners and checks refusal again before passing the item on.
 * A sensitive clip under the lock is then turned away before its content is used. Each result
 * reaches the caller as an Answer through the Completion, except that withClip reports nothing if
 * the model is gone when the read returns.
 */
#include "ViewModels/HistoryCommands.h"

#include "Models/LanguageManager.h"
#include "Platform/Graphemes.h"
#include "Services/Storage/ClipStoring.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/BlobFileReader.h"
#include "ViewModels/StoreWorkRunners.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace kavra {

namespace {

using Answer = HistoryCommands::Answer;
using Outcome = HistoryCommands::Outcome;

constexpr qsizetype kMaxLineLength = 200;
constexpr qsizetype kMaxPreviewLength = 100;

Answer failure(const QString& message) { return {.outcome = Outcome::failed, .message = message, .body = {}}; }

// The JSON with every character of isEscapedInList written as "\\u" and four
// hex digits: the writer escapes only C0, and `jq -r` would hand DEL, C1
// and the bidirectional overrides to a terminal as they are. They occur
// only inside strings, so the bytes are rewritten as they stand.
QByteArray escapeForTerminals(const QByteArray& json) {
    QByteArray escaped;
    escaped.reserve(json.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(json.constData());
    const qsizetype size = json.size();
    for (qsizetype i = 0; i < size;) {
        // One whole character at a time (Qt's writer gives valid UTF-8).
        const unsigned char lead = bytes[i];
        // The lead byte gives the length of the sequence; capping it at the bytes left keeps the
        // reads below inside the array.
        const qsizetype length = std::min<qsizetype>(lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4, size - i);
        char32_t c = length == 1 ? lead : 0;  // none of the four-byte ones is escaped
        if (length == 2) c = ((lead & 0x1fu) << 6) | (bytes[i + 1] & 0x3fu);
        if (length == 3) c = ((lead & 0x0fu) << 12) | ((bytes[i + 1] & 0x3fu) << 6) | (bytes[i + 2] & 0x3fu);
        // Anything below 0x7f is copied, since the writer has already escaped C0. U+202E arrives
        // as E2 80 AE, is put together as 0x202e and leaves as a backslash, u and 202e.
        if (c >= 0x7f && HistoryCommands::isEscapedInList(c))
            escaped += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')).toLatin1();
        else
            escaped.append(json.constData() + i, length);
        i += length;
    }
    return escaped;
}

QString noSuchClip(qint64 id) { return QStringLiteral("No clip has the ID %1").arg(id); }

// The store's read of one clip, then `then` on the GUI thread while the model lives.
void withClip(AppModel& model, qint64 id, const HistoryCommands::Completion& completion,
              std::function<void(AppModel&, const ClipListItem&)> then) {
    // Checked before any work is queued, so the store captured below is an open one.
    if (const auto refused = HistoryCommands::refusal(model)) return completion(*refused);
    QPointer<AppModel> alive(&model);
    // The work takes the store and the ID by value and leaves the model alone, because it runs off
    // the GUI thread.
    model.storeWorkRunners().runStoreWork<std::optional<ClipListItem>>(
        &model, "commandLineClip", [store = model.store(), id] { return store->fetchEvent(id); },
        [alive, id, completion, then = std::move(then)](std::optional<ClipListItem> item) {
            if (!alive) return;
            // The vault may have been locked while the read ran, so the question is asked again
            // before any clip data is handed out.
            if (const auto refused = HistoryCommands::refusal(*alive)) return completion(*refused);
            if (!item) return completion(failure(noSuchClip(id)));
            then(*alive, *item);
        },
        [completion](const StoreWorkFailure& failed) { completion(failure(failed.message())); });
}

// The sensitive lock's refusal, asking for the unlock as a copy does.
bool refuseIfSensitive(AppModel& model, const ClipListItem& item, const HistoryCommands::Completion& completion) {
    if (!model.isSensitiveItemLocked(item)) return false;
    // The command does not wait for the unlock: it fails now, and the user has to run it again
    // afterwards.
    model.unlockSensitiveContentAccess();
    completion(failure(QStringLiteral("The clip is sensitive: unlock sensitive content in Kavra first")));
    return true;
}

}  // namespace

std::optional<Answer> HistoryCommands::refusal(const AppModel& model) {
    // The vault is tested first, so a locked vault is reported as vaultLocked even when the store
    // is closed too.
    if (!model.isUnlocked()) return Answer{.outcome = Outcome::vaultLocked, .message = lockedMessage, .body = {}};
    if (!model.store()) return failure(QStringLiteral("The history is not open"));
    return std::nullopt;
}

QString HistoryCommands::sensitiveNotice() {
    return localized(QStringLiteral("Sensitive content hidden. Unlock to view."));
}

QString HistoryCommands::kindOf(const ClipListItem& item) {
    // The order decides: a clip with both isFile and hasImage set is a "file", so print gives its
    // text and not the image.
    if (item.isFile) return QStringLiteral("file");
    if (item.hasImage) return QStringLiteral("image");
    return QStringLiteral("text");
}

QString HistoryCommands::shownText(const ClipListItem& item) {
    // Trimming serves only the test. Text of nothing but white space falls back to the title,
    // while other text is returned with its blanks.
    if (item.textContent && !item.textContent->trimmed().isEmpty()) return *item.textContent;
    return item.displayTitle;
}

bool HistoryCommands::isEscapedInList(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QString HistoryCommands::previewText(const QString& text) {
    // White space is collapsed before the cut, so a run of blanks or line breaks uses up just one
    // of the 100 characters.
    return graphemePrefix(text.simplified(), kMaxPreviewLength);
}

QByteArray HistoryCommands::formatLine(qint64 id, const QString& text) {
    // Stays empty when every line is blank; the clip still gets its line, with nothing after the
    // tab.
    QString first;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        // Whole characters only: a cut inside a pair would leave half of one.
        first = graphemePrefix(line, kMaxLineLength);
        break;
    }
    QString escaped;
    escaped.reserve(first.size());
    // Goes by code points, not UTF-16 units, so a surrogate pair reaches the output whole.
    for (const char32_t c : first.toUcs4()) {
        // Doubling the backslash keeps the escapes unambiguous: a backslash and t in the clip's
        // text come out with two backslashes, a real tab with one.
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (isEscapedInList(c))
            // Shown, never obeyed: a terminal would run an escape sequence and
            // a bidirectional override would disguise the line.
            escaped += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            escaped += QString::fromUcs4(&c, 1);
    }
    // For ID 7 and a text of an empty line, then a, tab, b, this writes 7, a real tab, a\tb and a
    // line feed. Since tabs in the text are escaped, the first real tab always ends the ID.
    return QByteArray::number(id) + '\t' + escaped.toUtf8() + '\n';
}

QByteArray HistoryCommands::formatJsonObject(const ClipListItem& item, const QString& text, bool sensitive) {
    // An unknown application becomes null, so the key is there in every object. The time is in UTC
    // and falls back to eventTime when the clip has no lastCopiedAt. The preview uses the `text`
    // passed in, not the item's own, so the caller must pass the notice for a hidden clip.
    const QJsonObject object{
        {QStringLiteral("id"), item.id},
        {QStringLiteral("kind"), kindOf(item)},
        {QStringLiteral("app"), item.appName ? QJsonValue(*item.appName) : QJsonValue()},
        {QStringLiteral("appId"), item.appBundle ? QJsonValue(*item.appBundle) : QJsonValue()},
        {QStringLiteral("copied"), QDateTime::fromMSecsSinceEpoch(item.lastCopiedAt.value_or(item.eventTime), Qt::UTC)
                                       .toString(Qt::ISODateWithMs)},
        {QStringLiteral("preview"), previewText(text)},
        {QStringLiteral("sensitive"), sensitive},
    };
    return escapeForTerminals(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void HistoryCommands::print(AppModel& model, qint64 id, bool toTerminal, Completion completion) {
    withClip(model, id, completion, [toTerminal, completion](AppModel& current, const ClipListItem& item) {
        if (refuseIfSensitive(current, item, completion)) return;
        // Files and texts take this way. Missing text gives an empty body and still counts as
        // done; no line feed is added.
        if (kindOf(item) != QStringLiteral("image"))
            return completion(
                {.outcome = Outcome::done, .message = {}, .body = item.textContent.value_or(QString()).toUtf8()});
        // Refused before the image is read, so a terminal request costs no file work.
        if (toTerminal)
            return completion(failure(QStringLiteral("The clip is an image: send the output to a file or a program")));
        if (!item.imageURL) return completion(failure(QStringLiteral("The clip's image is not stored")));
        // The image file is read (and opened through the vault) off the GUI thread.
        current.storeWorkRunners().runStoreWork<std::optional<QByteArray>>(
            &current, "commandLineImage",
            [reader = BlobFileReader(current.encryptionManager()), path = item.imageURL->toLocalFile()] {
                return reader.read(path);
            },
            [completion](std::optional<QByteArray> bytes) {
                // A failed read and data without the eight-byte PNG signature get the same answer.
                // Only the signature is checked, not the rest of the image.
                if (!bytes || !bytes->startsWith("\x89PNG\r\n\x1a\n"))
                    return completion(failure(QStringLiteral("The clip's image cannot be read as PNG")));
                completion({.outcome = Outcome::done, .message = {}, .body = std::move(*bytes)});
            },
            [completion](const StoreWorkFailure& failed) { completion(failure(failed.message())); });
    });
}

void HistoryCommands::copy(AppModel& model, qint64 id, Completion completion) {
    withClip(model, id, completion, [completion](AppModel& current, const ClipListItem& item) {
        if (refuseIfSensitive(current, item, completion)) return;
        // The write may finish after this function has returned, so its callback must not hold on
        // to `current`.
        QPointer<AppModel> alive(&current);
        // As a row's copy: no sound, not captured again, one copy event once written.
        current.copyClip(
            {.item = item,
             .sound = AppModel::CopySound::silent,
             .capture = AppModel::WriteCapture::suppressed,
             .callbacks = {
                 .shouldAbortWrite = {},
                 .onWriteCancelled = [completion] { completion(failure(QStringLiteral("The copy was cancelled"))); },
                 .onNothingToWrite =
                     [completion] { completion(failure(QStringLiteral("The clip has nothing to copy"))); },
                 .completion =
                     [alive, item, completion] {
                         // Capture is suppressed for this write, so the copy event is recorded
                         // here. If the model is gone the event is skipped, but the caller still
                         // hears that the copy is done.
                         if (alive) alive->recordCopyEventForExistingClip(item);
                         completion({.outcome = Outcome::done, .message = {}, .body = {}});
                     },
             }});
    });
}

}  // namespace kavra
