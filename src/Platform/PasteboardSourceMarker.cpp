#include "Platform/PasteboardSourceMarker.h"

#include <QRandomGenerator>

namespace kavra {

QString PasteboardSourceMarker::prefix() { return QStringLiteral("app.kavra.ClipboardManager.source."); }

const QString& PasteboardSourceMarker::instanceToken() {
    static const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
    return token;
}

QString PasteboardSourceMarker::forWrite(std::int64_t changeCount) { return forWrite(changeCount, instanceToken()); }

QString PasteboardSourceMarker::forWrite(std::int64_t changeCount, const QString& token) {
    return prefix() + token + u'.' + QString::number(changeCount);
}

std::optional<std::int64_t> PasteboardSourceMarker::ownWrite(const QStringList& types) {
    return ownWrite(types, instanceToken());
}

std::optional<std::int64_t> PasteboardSourceMarker::ownWrite(const QStringList& types, const QString& token) {
    const QString own = prefix() + token + u'.';
    for (const QString& type : types) {
        if (!type.startsWith(own)) continue;
        bool ok = false;
        const qlonglong count = QStringView(type).mid(own.size()).toLongLong(&ok);
        if (ok && count > 0) return count;
    }
    return std::nullopt;
}

bool PasteboardSourceMarker::isMarker(const QString& type) { return type.startsWith(prefix()); }

}  // namespace kavra
