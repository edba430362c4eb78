/*
 * Writes records as compact JSON by hand and reads them back through Qt's parser, turning a wrong
 * shape into a RecordDecodeError that carries the key path. On the way out, each value becomes
 * JSON text as it is added to JsonObjectWriter, and toJson only orders and joins those pieces. On
 * the way in, the parsed object is wrapped in a JsonObjectReader whose path grows with each nested
 * element. Text from outside first passes a key scan, because the parsed object can no longer show
 * a repeated key. That scan and the pretty printer share one string tokenizer that works on bytes.
 */
#include "Models/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace kavra {
namespace {

// The names carry their article so that expected() reads as a sentence: "expected an integer,
// found a string". Undefined leaves the switch and reads as "nothing".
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
    // No key is known yet at this point, so the error has an empty keyPath and the offset is the
    // only hint of the place.
    if (error.error != QJsonParseError::NoError)
        throw RecordDecodeError(
            QString(), QStringLiteral("invalid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    return document;
}

}  // namespace

// The path goes in front of the reason only when there is one, as in "events[2].time: missing";
// what() returns the text as UTF-8.
RecordDecodeError::RecordDecodeError(const QString& keyPath, const QString& reason)
    : std::runtime_error((keyPath.isEmpty() ? reason : keyPath + QStringLiteral(": ") + reason).toStdString()),
      keyPath_(keyPath) {}

// Walks the UTF-16 units and remembers where the pending run of plain ones began. A unit that
// needs an escape flushes that run and starts the next one behind itself: for a"b the loop writes
// a, then \", and leaves b to the flush after the loop.
QByteArray jsonString(const QString& text) {
    QByteArray out;
    // A lower bound: two quotes and at least one byte per unit. Escapes and non-ASCII text make
    // the buffer grow.
    out.reserve(text.size() + 2);
    out += '"';
    // Characters written as they are go out a run at a time: one conversion
    // per character made every long text and image payload slow.
    qsizetype run = 0;
    const auto endRun = [&](qsizetype end) {
        if (end > run) out += QStringView(text).mid(run, end - run).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x20 && unit != u'"' && unit != u'\\' && !QChar::isSurrogate(unit)) continue;
        // A valid pair stays in the run, so toUtf8 sees both halves together; the extra step keeps
        // the low half from being taken for a lone surrogate on the next turn.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        endRun(i);
        run = i + 1;
        // Each continue here belongs to the for loop, so only units without a short escape reach
        // the code after the switch.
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
        // A control character, or a lone surrogate: it has no UTF-8 form, and
        // escaping keeps it instead of turning it into a replacement character.
        appendEscapedUnit(out, unit);
    }
    endRun(text.size());
    out += '"';
    return out;
}

// The elements are joined unchecked, so each must already be complete JSON text; an empty list
// gives [].
QByteArray jsonArray(const QList<QByteArray>& elements) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0) out += ',';
        out += elements[i];
    }
    out += ']';
    return out;
}

// Only the value is escaped here. The key stays raw until toJson, so that sorting compares real
// keys and not their escaped forms.
void JsonObjectWriter::addString(const QString& key, const QString& value) { addRaw(key, jsonString(value)); }

void JsonObjectWriter::addBool(const QString& key, bool value) { addRaw(key, value ? "true" : "false"); }

// Written straight from the 64-bit value: a detour through double would lose digits beyond 2^53.
void JsonObjectWriter::addInteger(const QString& key, qint64 value) { addRaw(key, QByteArray::number(value)); }

// The Base64 alphabet holds nothing that JSON must escape, so plain quotes around it are enough.
void JsonObjectWriter::addBytes(const QString& key, const QByteArray& value) {
    addRaw(key, '"' + value.toBase64(QByteArray::Base64Encoding) + '"');
}

// Neither the text nor the key is checked: a key added twice is written twice, which scanJsonKeys
// would report as duplicateKey.
void JsonObjectWriter::addRaw(const QString& key, const QByteArray& json) { members_.emplace_back(key, json); }

void JsonObjectWriter::addString(const QString& key, const std::optional<QString>& value) {
    if (value) addString(key, *value);
}

void JsonObjectWriter::addBytes(const QString& key, const std::optional<QByteArray>& value) {
    if (value) addBytes(key, *value);
}

// Orders pointers and leaves members_ as it is, so one writer can give both key orders, in any
// sequence of calls.
QByteArray JsonObjectWriter::toJson(JsonKeyOrder order) const {
    std::vector<const std::pair<QString, QByteArray>*> members;
    members.reserve(members_.size());
    for (const auto& member : members_) members.push_back(&member);
    // QString's < compares code units without regard to locale, so "B" comes before "a". The
    // stable sort leaves equal keys in insertion order.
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

// "QQ==" gives the single byte 0x41, "QQ" is refused for its length of 2, and an empty text is
// valid and gives empty bytes.
std::optional<QByteArray> decodeStrictBase64(const QString& text) {
    // Qt accepts missing padding; the format does not.
    if (text.size() % 4 != 0) return std::nullopt;
    // toLatin1 cannot hold every character, so anything outside ASCII is refused before the
    // conversion could change it.
    for (QChar c : text)
        if (c.unicode() > 0x7F) return std::nullopt;
    // Without the abort flag Qt skips characters outside the alphabet, and damaged text would
    // decode to different bytes instead of failing.
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return std::move(result.decoded);
}

// The object is held by value, so a reader can be made from a temporary, as objectElement does.
JsonObjectReader::JsonObjectReader(const QJsonObject& object, QString path) : object_(object), path_(std::move(path)) {}

QString JsonObjectReader::keyPath(const QString& key) const {
    return path_.isEmpty() ? key : path_ + QLatin1Char('.') + key;
}

void JsonObjectReader::fail(const QString& key, const QString& reason) const {
    throw RecordDecodeError(keyPath(key), reason);
}

// The common gate of the required readers. Missing and null get their own messages here, so a
// caller has only the type left to check.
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
    // toVariant gives LongLong for a number held as an integer and Double otherwise, so 1.5 fails
    // here instead of being cut to 1.
    if (variant.typeId() != QMetaType::LongLong)
        fail(key, QStringLiteral("%1 is not a 64-bit integer").arg(value.toDouble()));
    return variant.toLongLong();
}

// A value that is no string already fails in requiredString; the Base64 message is only for
// strings that do not decode.
QByteArray JsonObjectReader::requiredBytes(const QString& key) const {
    const QString text = requiredString(key);
    auto bytes = decodeStrictBase64(text);
    if (!bytes) fail(key, QStringLiteral("invalid Base64"));
    return *bytes;
}

std::optional<QString> JsonObjectReader::optionalString(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    // Missing and null are ruled out by now, so the required reader can only fail for the type,
    // with the same message as a required key.
    return requiredString(key);
}

// Only true and false pass; 0, 1 and "true" are type errors.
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

// Checks the container only; its elements are checked one at a time, for objects through
// objectElement.
std::optional<QJsonArray> JsonObjectReader::optionalArray(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isArray()) fail(key, expected(QStringLiteral("an array"), value));
    return value.toArray();
}

// The element's path is built first, so both the error thrown here and later ones from the
// returned reader name the index. An index outside the array reads as undefined and throws
// "expected an object, found nothing".
JsonObjectReader JsonObjectReader::objectElement(const QString& key, const QJsonArray& array, qsizetype index) const {
    const QString elementPath = keyPath(key) + QStringLiteral("[%1]").arg(index);
    const QJsonValue element = array.at(index);
    if (!element.isObject()) throw RecordDecodeError(elementPath, expected(QStringLiteral("an object"), element));
    return JsonObjectReader(element.toObject(), elementPath);
}

}  // namespace kavra

namespace kavra {

// The object comes back without its path. To keep full names in messages, a reader made from it
// needs keyPath(key) as its path.
std::optional<QJsonObject> JsonObjectReader::optionalObject(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isObject()) fail(key, expected(QStringLiteral("an object"), value));
    return value.toObject();
}

// A fraction is an error here too and does not count as absent.
std::optional<qint64> JsonObjectReader::optionalInteger(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return requiredInteger(key);
}

// Qt reports every JSON number as Double, so integers pass as well; one beyond 2^53 may come back
// rounded.
std::optional<double> JsonObjectReader::optionalDouble(const QString& key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isDouble()) fail(key, expected(QStringLiteral("a number"), value));
    // A literal beyond a double's range would read as infinity, which JSON
    // cannot write back.
    if (!std::isfinite(value.toDouble())) fail(key, QStringLiteral("not a finite number"));
    return value.toDouble();
}

namespace {

// -1 marks a byte that is no hex digit. Upper case is accepted although appendEscapedUnit writes
// lower case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the string that starts at json[pos] (a quote) and leaves pos after
// its closing quote. With `decoded`, its units are collected; else skipped.
bool readJsonString(QByteArrayView json, qsizetype& pos, QByteArray* decoded) {
    // Steps over the opening quote without looking at it, so callers must have seen the quote at
    // pos.
    ++pos;
    while (pos < json.size()) {
        const char c = json[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        // JSON allows no raw control character inside a string.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        // Every byte of a multi-byte UTF-8 character is 0x80 or above, so none can pass for a
        // quote or a backslash and copying byte by byte is correct.
        if (c != '\\') {
            if (decoded) decoded->append(c);
            ++pos;
            continue;
        }
        if (pos + 1 >= json.size()) return false;
        const char escape = json[pos + 1];
        if (escape == 'u') {
            // The whole escape takes six bytes, pos to pos + 5, and all must exist before the
            // digits are read.
            if (pos + 5 >= json.size()) return false;
            int unit = 0;
            for (int i = 2; i < 6; ++i) {
                const int digit = hexValue(json[pos + i]);
                if (digit < 0) return false;
                unit = unit * 16 + digit;
            }
            pos += 6;
            // A skipped string needs only its end, so pairs are not joined; a second escape is
            // read by itself on the next turn.
            if (!decoded) continue;
            // The marker given to a lone surrogate below starts with 0xFF, a byte that valid UTF-8
            // never contains, so it cannot equal an ordinary key.
            QString text(QChar(static_cast<char16_t>(unit)));
            // A pair of escapes is one character, equal to its literal form.
            if (QChar::isHighSurrogate(static_cast<char16_t>(unit)) && pos + 5 < json.size() && json[pos] == '\\' &&
                json[pos + 1] == 'u') {
                // A bad digit turns low to -1 and ends the loop. pos then still stands before the
                // second escape, so the next turn reads it again and returns false.
                int low = 0;
                for (int i = 2; i < 6 && low >= 0; ++i) {
                    const int digit = hexValue(json[pos + i]);
                    low = digit < 0 ? -1 : low * 16 + digit;
                }
                if (low >= 0 && QChar::isLowSurrogate(static_cast<char16_t>(low))) {
                    // With d83d followed by de00, text now holds both units and toUtf8 gives F0 9F
                    // 98 80, the bytes of the literal character.
                    text.append(QChar(static_cast<char16_t>(low)));
                    pos += 6;
                }
            }
            // A lone surrogate has no UTF-8 form: keep it marked, so it
            // equals only the same escape.
            if (text.size() == 1 && text[0].isSurrogate())
                decoded->append(QByteArray("\xff") + QByteArray::number(unit, 16));
            else
                decoded->append(text.toUtf8());
            continue;
        }
        if (decoded) {
            // The default covers the quote, the backslash and the slash, which stand for
            // themselves: "a\/b" and "a/b" are the same key.
            switch (escape) {
                case 'b': decoded->append('\b'); break;
                case 'f': decoded->append('\f'); break;
                case 'n': decoded->append('\n'); break;
                case 'r': decoded->append('\r'); break;
                case 't': decoded->append('\t'); break;
                default: decoded->append(escape); break;
            }
        }
        // Backslash and escaped byte are passed together, so an escaped quote cannot end the
        // string.
        pos += 2;
    }
    return false;
}

}  // namespace

// A string is a key only when the innermost open container is an object that expects one. In
// {"a":{"a":1},"a":2} the inner a is filed in its own level, and the second outer a gives
// duplicateKey.
JsonKeyScan scanJsonKeys(QByteArrayView json, int maxDepth) {
    // One entry per open container: the keys seen so far when it is an
    // object (sorted on demand), nothing for an array.
    struct Level {
        bool isObject = false;
        // Set by the opening brace and by each comma of this object, cleared by the key that
        // follows, so string values are not mistaken for keys.
        bool expectKey = false;
        std::vector<QByteArray> keys;
    };
    std::vector<Level> levels;
    qsizetype pos = 0;
    while (pos < json.size()) {
        const char c = json[pos];
        switch (c) {
            case '{':
            case '[':
                // Checked before the push: maxDepth containers may be open at once, so by default
                // the 513th is refused.
                if (static_cast<int>(levels.size()) >= maxDepth) return JsonKeyScan::tooDeep;
                levels.push_back(Level{c == '{', c == '{', {}});
                ++pos;
                break;
            case '}':
            case ']':
                // The bracket is not matched against its opener and a surplus one is passed over;
                // parseUntrustedJsonObject leaves such grammar to the parser it calls next.
                if (!levels.empty()) levels.pop_back();
                ++pos;
                break;
            case ',':
                if (!levels.empty() && levels.back().isObject) levels.back().expectKey = true;
                ++pos;
                break;
            case '"': {
                Level* level = levels.empty() ? nullptr : &levels.back();
                if (level && level->isObject && level->expectKey) {
                    QByteArray key;
                    if (!readJsonString(json, pos, &key)) return JsonKeyScan::invalid;
                    level->expectKey = false;
                    // keys is kept sorted, so the search finds either the equal key or the place
                    // where the new one belongs.
                    const auto at = std::lower_bound(level->keys.begin(), level->keys.end(), key);
                    if (at != level->keys.end() && *at == key) return JsonKeyScan::duplicateKey;
                    level->keys.insert(at, std::move(key));
                } else if (!readJsonString(json, pos, nullptr)) {
                    return JsonKeyScan::invalid;
                }
                // No step of pos here: readJsonString has already moved it past the closing quote.
                break;
            }
            default: ++pos; break;
        }
    }
    return JsonKeyScan::ok;
}

QJsonObject parseUntrustedJsonObject(const QByteArray& json) {
    switch (scanJsonKeys(json)) {
        case JsonKeyScan::ok: break;
        case JsonKeyScan::duplicateKey: throw RecordDecodeError(QString(), QStringLiteral("duplicate key"));
        case JsonKeyScan::tooDeep: throw RecordDecodeError(QString(), QStringLiteral("nested too deeply"));
        case JsonKeyScan::invalid: throw RecordDecodeError(QString(), QStringLiteral("invalid JSON string"));
    }
    return parseJsonObject(json);
}

// For {"a":[1]} the line with "a" is indented by two spaces, the 1 by four and the closing bracket
// by two again. Whitespace outside strings would be copied as it is, so the input must be compact.
QByteArray prettyPrintedJson(const QByteArray& compact) {
    QByteArray out;
    out.reserve(compact.size() * 2);
    int depth = 0;
    // Uses the depth at the time of the call, which is why an opening bracket raises it before the
    // line break and a closing one lowers it before.
    const auto newline = [&] {
        out += '\n';
        out.append(QByteArray(depth * 2, ' '));
    };
    qsizetype pos = 0;
    while (pos < compact.size()) {
        const char c = compact[pos];
        if (c == '"') {
            const qsizetype start = pos;
            // Strings are copied whole, so brackets, commas and colons inside them cause no line
            // breaks. Even when the result is false, pos has moved past the quote and the loop
            // goes on.
            readJsonString(compact, pos, nullptr);
            out.append(compact.constData() + start, pos - start);
            continue;
        }
        // Has to come before the switch, which would break the line between the two brackets.
        if ((c == '{' || c == '[') && pos + 1 < compact.size() && compact[pos + 1] == (c == '{' ? '}' : ']')) {
            out += c;
            out += compact[pos + 1];
            pos += 2;
            continue;
        }
        switch (c) {
            case '{':
            case '[':
                out += c;
                ++depth;
                newline();
                break;
            case '}':
            case ']':
                --depth;
                newline();
                out += c;
                break;
            case ',':
                out += c;
                newline();
                break;
            case ':': out += " : "; break;
            default: out += c; break;
        }
        ++pos;
    }
    return out;
}

}  // namespace kavra
