#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QtGlobal>

namespace kavra::test {

// `name` on the first line, then base64 of random bytes, `bytes` in all: few
// runs of three characters repeat, as in keys, images and archives, so that
// its full-text rows are many and slow to write.
inline QByteArray highEntropyText(const QByteArray& name, qint64 bytes, quint32 seed) {
    QByteArray random(bytes * 3 / 4 + 4, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    QByteArray text = name + '\n' + random.toBase64();
    text.truncate(bytes);
    return text;
}

}  // namespace kavra::test
