#include "Models/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

#include <algorithm>

namespace kavra {
namespace {

QString typeName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null: return QStringLiteral("null");
        case QJsonValue::Bool: return QStringLiteral("a Boolean");
        case QJsonValue::Double: return QStringLiteral("a number");
        case QJsonValue::String: return QStringLiteral("a string");
        case QJsonValue::Array: return QStringLiteral("an array");
        case QJsonValue::Object: return QStringLiteral("an object");
        case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

QString expected(const QString& what, const QJsonValue& found) {
    return QStringLiteral("expected %1, found %2").arg(what, typeName(found));
}

void appendEscapedUnit(QByteArray& out, char16_t unit) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

QJsonDocument parseDocument(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw RecordDecodeError(
            QString(), QStringLiteral("invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    return document;
}

}  // namespace

RecordDecodeError::RecordDecodeError(const QString& keyPath, const QString& reason)
    : std::runtime_error((keyPath.isEmpty() ? reason : keyPath + QStringLiteral(": ") + reason).toStdString()),
      keyPath_(keyPath) {}

QByteArray jsonString(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        switch (unit) {
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case u'\b': out += "\\b"; continue;
            case u'\f': out += "\\f"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
        }
        if (unit < 0x20) {
            appendEscapedUnit(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += QStringView(text).mid(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate has no UTF-8 form; escaping keeps it instead of
            // turning it into a replacement character.
            appendEscapedUnit(out, unit);
        } else {
            out += QStringView(text).mid(i, 1).toUtf8();
        }
    }
    out += '"';
    return out;
}

QByteArray jsonArray(const QList<QByteArray>& elements) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0) out += ',';
        out += elements[i];
    }
    out += ']';
    return out;
}

void JsonObjectWriter::addString(const QString& key, const QString& value) { addRaw(key, jsonString(value)); }

void JsonObjectWriter::addBool(const QString& key, bool value) { addRaw(key, value ? "true" : "false"); }

void JsonObjectWriter::addInteger(const QString& key, qint64 value) { addRaw(key, QByteArray::number(value)); }

void JsonObjectWriter::addBytes(const QString& key, const QByteArray& value) {
    addRaw(key, '"' + value.toBase64(QByteArray::Base64Encoding) + '"');
}

void JsonObjectWriter::addRaw(const QString& key, const QByteArray& json) { members_.emplace_back(key, json); }

void JsonObjectWriter::addString(const QString& key, const std::optional<QString>& value) {
    if (value) addString(key, *value);
}

void JsonObjectWriter::addBytes(const QString& key, const std::optional<QByteArray>& value) {
    if (value) addBytes(key, *value);
}

QByteArray JsonObjectWriter::toJson(JsonKeyOrder order) const {
    std::vector<const std::pair<QString, QByteArray>*> members;
    members.reserve(members_.size());
    for (const auto& member : members_) members.push_back(&member);
    if (order == JsonKeyOrder::sorted)
        std::stable_sort(members.begin(), members.end(),
                         [](const auto* a, const auto* b) { return a->first < b->first; });
    QByteArray out = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        out += jsonString(members[i]->first);
        out += ':';
        out += members[i]->second;
    }
    out += '}';
    return out;
}

QJsonObject parseJsonObject(const QByteArray& json) {
    const QJsonDocument document = parseDocument(json);
    if (!document.isObject()) throw RecordDecodeError(QString(), QStringLiteral("expected a JSON object"));
    return document.object();
}

QJsonArray parseJsonArray(const QByteArray& json) {
    const QJsonDocument document = parseDocument(json);
    if (!document.isArray()) throw RecordDecodeError(QString(), QStringLiteral("expected a JSON array"));
    return document.array();
}

std::optional<QByteArray> decodeStrictBase64(const QString& text) {
    // Qt accepts missing padding; the format does not.
    if (text.size() % 4 != 0) return std::nullopt;
    for (QChar c : text)
        if (c.unicode() > 0x7F) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return std::move(result.decoded);
}

JsonObjectReader::JsonObjectReader(const QJsonObject& object, QString path) : object_(object), path_(std::move(path)) {}

QString JsonObjectReader::keyPath(const QString& key) const {
    return path_.isEmpty() ? key : path_ + QLatin1Char('.') + key;
}

void JsonObjectReader::fail(const QString& key, const QString& reason) const {
    throw RecordDecodeError(keyPath(key), reason);
}

QJsonValue JsonObjectReader::present(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined()) fail(key, QStringLiteral("missing"));
    if (value.isNull()) fail(key, QStringLiteral("null where a value is required"));
    return value;
}

QString JsonObjectReader::requiredString(const QString& key) const {
    const QJsonValue value = present(key);
    if (!value.isString()) fail(key, expected(QStringLiteral("a string"), value));
    return value.toString();
}

qint64 JsonObjectReader::requiredInteger(const QString& key) const {
    const QJsonValue value = present(key);
    if (!value.isDouble()) fail(key, expected(QStringLiteral("an integer"), value));
    // Qt's parser keeps every integral number that fits in 64 bits as an
    // integer; anything still a double has a fraction or is out of range.
    const QVariant variant = value.toVariant();
    if (variant.typeId() != QMetaType::LongLong)
        fail(key, QStringLiteral("%1 is not a 64-bit integer").arg(value.toDouble()));
    return variant.toLongLong();
}

QByteArray JsonObjectReader::requiredBytes(const QString& key) const {
    const QString text = requiredString(key);
    auto bytes = decodeStrictBase64(text);
    if (!bytes) fail(key, QStringLiteral("invalid Base64"));
    return *bytes;
}

std::optional<QString> JsonObjectReader::optionalString(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return requiredString(key);
}

std::optional<bool> JsonObjectReader::optionalBool(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isBool()) fail(key, expected(QStringLiteral("a Boolean"), value));
    return value.toBool();
}

std::optional<QByteArray> JsonObjectReader::optionalBytes(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return requiredBytes(key);
}

std::optional<QJsonArray> JsonObjectReader::optionalArray(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isArray()) fail(key, expected(QStringLiteral("an array"), value));
    return value.toArray();
}

JsonObjectReader JsonObjectReader::objectElement(const QString& key, const QJsonArray& array, qsizetype index) const {
    const QString elementPath = keyPath(key) + QStringLiteral("[%1]").arg(index);
    const QJsonValue element = array.at(index);
    if (!element.isObject()) throw RecordDecodeError(elementPath, expected(QStringLiteral("an object"), element));
    return JsonObjectReader(element.toObject(), elementPath);
}

}  // namespace kavra
