/*
 * Builds and recognises marker names as the fixed prefix followed by a 64-bit random number in
 * hexadecimal. The number is drawn on first use and then stays, so isOwn matches this process's
 * full name, while isMarker needs the prefix alone.
 */
#include "Platform/PasteboardSourceMarker.h"

#include <QRandomGenerator>

namespace kavra {

QString PasteboardSourceMarker::prefix() { return QStringLiteral("app.kavra.ClipboardManager.source."); }

const QString& PasteboardSourceMarker::instanceToken() {
    static const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
    return token;
}

QString PasteboardSourceMarker::name() { return name(instanceToken()); }

QString PasteboardSourceMarker::name(const QString& token) { return prefix() + token; }

bool PasteboardSourceMarker::isOwn(const QStringList& types) { return isOwn(types, instanceToken()); }

bool PasteboardSourceMarker::isOwn(const QStringList& types, const QString& token) {
    return types.contains(name(token));
}

bool PasteboardSourceMarker::isMarker(const QString& type) { return type.startsWith(prefix()); }

}  // namespace kavra
