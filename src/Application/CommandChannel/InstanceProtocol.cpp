/*
 * Converts requests and answer heads between the application's Qt strings and the UTF-8 byte
 * strings of InstanceWire, which does the parsing, formatting and checking. Each encode() builds
 * the words type and lets it write the line; each decode() lets the words type read the line and
 * hands on its refusal as an empty optional.
 */
#include "Application/CommandChannel/InstanceProtocol.h"

namespace kavra {

namespace {

std::string bytes(const QString& text) { return text.toUtf8().toStdString(); }
// The size is passed along, so a zero byte decoded from "%00" does not end the text early. Bytes
// that are not valid UTF-8 become replacement characters and do not come back unchanged from
// bytes().
QString text(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

}  // namespace

InstanceRequestWords InstanceRequest::words() const {
    InstanceRequestWords words{.command = bytes(command), .arguments = {}};
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        words.arguments.emplace(bytes(it.key()), bytes(it.value()));
    return words;
}

InstanceRequest InstanceRequest::fromWords(const InstanceRequestWords& words) {
    InstanceRequest request{.command = text(words.command), .arguments = {}};
    for (const auto& [name, value] : words.arguments) request.arguments.insert(text(name), text(value));
    return request;
}

QByteArray InstanceRequest::encode() const { return QByteArray::fromStdString(words().encode()); }

std::optional<InstanceRequest> InstanceRequest::decode(const QByteArray& line) {
    const auto words =
        InstanceRequestWords::decode(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    if (!words) return std::nullopt;
    return fromWords(*words);
}

QByteArray InstanceAnswerHead::encode() const {
    return QByteArray::fromStdString(InstanceAnswerHeadWords{.status = status, .message = bytes(message)}.encode());
}

std::optional<InstanceAnswerHead> InstanceAnswerHead::decode(const QByteArray& line) {
    const auto words =
        InstanceAnswerHeadWords::decode(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    if (!words) return std::nullopt;
    return InstanceAnswerHead{.status = words->status, .message = text(words->message)};
}

}  // namespace kavra
