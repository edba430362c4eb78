/*
 * Writes and reads the two text lines of the channel: the request and the head of the answer.
 * Encoding escapes free text so that blanks and line ends keep their role as separators, and
 * decoding refuses a malformed line as a whole instead of returning part of it.
 */
#include "Application/InstanceProtocol.h"

#include <QList>

namespace kavra {

namespace {

// None of these characters is a separator or a percent sign, so names need no escaping.
bool isName(QByteArrayView word) {
    if (word.isEmpty() || word.size() > 64) return false;
    for (const char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// "a b=c" becomes "a%20b%3Dc".
QByteArray encodeValue(const QString& value) { return value.toUtf8().toPercentEncoding(); }

}  // namespace

// Names go out as they are: they have to satisfy isName, and the line has to fit maxRequestSize,
// for decode to accept it.
QByteArray InstanceRequest::encode() const {
    QByteArray line = QByteArray(instanceProtocol::prefix) + ' ' + command.toUtf8();
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        line += ' ' + it.key().toUtf8() + '=' + encodeValue(it.value());
    return line + '\n';
}

std::optional<InstanceRequest> InstanceRequest::decode(const QByteArray& line) {
    if (line.size() > instanceProtocol::maxRequestSize || !line.endsWith('\n')) return std::nullopt;
    // Two blanks in a row leave an empty word, which the checks below refuse.
    const QList<QByteArray> words = line.chopped(1).split(' ');
    if (words.size() < 2 || words[0] != instanceProtocol::prefix || !isName(words[1])) return std::nullopt;
    InstanceRequest request{.command = QString::fromLatin1(words[1]), .arguments = {}};
    for (qsizetype i = 2; i < words.size(); ++i) {
        const qsizetype equals = words[i].indexOf('=');
        if (equals < 0 || !isName(QByteArrayView(words[i]).first(equals))) return std::nullopt;
        const QString name = QString::fromLatin1(words[i].first(equals));
        // A repeated name is refused, so no value silently replaces another.
        if (request.arguments.contains(name)) return std::nullopt;
        request.arguments.insert(name, QString::fromUtf8(QByteArray::fromPercentEncoding(words[i].sliced(equals + 1))));
    }
    return request;
}

QByteArray InstanceAnswerHead::encode() const {
    // Blanks stay readable in the message, because decode splits at the first one only: "1 not
    // open" gives status 1 and "not open".
    return QByteArray::number(status) + ' ' + message.toUtf8().toPercentEncoding(" ") + '\n';
}

std::optional<InstanceAnswerHead> InstanceAnswerHead::decode(const QByteArray& line) {
    if (!line.endsWith('\n')) return std::nullopt;
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0) return std::nullopt;
    bool ok = false;
    const int status = line.first(blank).toInt(&ok);
    // The range of a process's exit status.
    if (!ok || status < 0 || status > 255) return std::nullopt;
    return InstanceAnswerHead{
        .status = status,
        .message = QString::fromUtf8(QByteArray::fromPercentEncoding(line.sliced(blank + 1).chopped(1))),
    };
}

}  // namespace kavra
