#pragma once

// Reading and writing the JSON form of our records (export files, stored
// preferences). Files written by one installation are read by another, so
// writing is exact (key order chosen by the caller, integers kept to 64 bits,
// bytes as padded standard Base64 without line breaks) and reading is strict:
// any value of the wrong shape is a RecordDecodeError naming its key.
// Everything here is reentrant; nothing is shared.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kavra {

// A record's JSON did not have the required shape. keyPath() names the
// offending key, e.g. "events[2].time"; it is empty when the text itself is
// not a JSON object.
class RecordDecodeError : public std::runtime_error {
public:
    RecordDecodeError(const QString& keyPath, const QString& reason);
    const QString& keyPath() const { return keyPath_; }

private:
    QString keyPath_;
};

// How a writer orders an object's keys: as the record declares them, or
// alphabetically (by UTF-16 code unit, as the export file does).
enum class JsonKeyOrder { declared, sorted };

// The JSON text of one string, quoted and escaped.
QByteArray jsonString(const QString& text);

// "[e0,e1,…]" from already written elements.
QByteArray jsonArray(const QList<QByteArray>& elements);

// The array of records that each write themselves with toJson(order).
template <typename Records>
QByteArray jsonArrayOf(const Records& records, JsonKeyOrder order) {
    QList<QByteArray> elements;
    elements.reserve(records.size());
    for (const auto& record : records) elements.append(record.toJson(order));
    return jsonArray(elements);
}

// Builds the compact text of one JSON object, keys in insertion order or
// sorted. Nested records are added as text written with the same order.
class JsonObjectWriter {
public:
    void addString(const QString& key, const QString& value);
    void addBool(const QString& key, bool value);
    void addInteger(const QString& key, qint64 value);
    // Padded standard Base64, no line breaks; empty bytes give "".
    void addBytes(const QString& key, const QByteArray& value);
    // A value that is already JSON text (a nested object or an array).
    void addRaw(const QString& key, const QByteArray& json);

    // Each adds nothing when the value is absent.
    void addString(const QString& key, const std::optional<QString>& value);
    void addBytes(const QString& key, const std::optional<QByteArray>& value);

    QByteArray toJson(JsonKeyOrder order) const;

private:
    std::vector<std::pair<QString, QByteArray>> members_;
};

// Parses text that must hold one JSON object. Throws RecordDecodeError when it
// is not valid JSON or not an object.
QJsonObject parseJsonObject(const QByteArray& json);

// Parses text that must hold one JSON array. Throws RecordDecodeError otherwise.
QJsonArray parseJsonArray(const QByteArray& json);

// Strict reads of one object's keys. "Optional" readers give std::nullopt for
// a missing key or null; "required" ones throw for those. Both throw for a
// present value of another type. Integers must be integral and within range:
// a fraction or a number beyond 64 bits (which would lose digits) is an error.
class JsonObjectReader {
public:
    // `path` prefixes the key in error messages ("" at the top level).
    explicit JsonObjectReader(const QJsonObject& object, QString path = {});

    QString requiredString(const QString& key) const;
    qint64 requiredInteger(const QString& key) const;
    QByteArray requiredBytes(const QString& key) const;

    std::optional<QString> optionalString(const QString& key) const;
    std::optional<bool> optionalBool(const QString& key) const;
    std::optional<QByteArray> optionalBytes(const QString& key) const;
    std::optional<QJsonArray> optionalArray(const QString& key) const;
    std::optional<QJsonObject> optionalObject(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    // Any finite JSON number.
    std::optional<double> optionalDouble(const QString& key) const;
    // A reader of element `index` of the array under `key`, which must be an
    // object; its messages name the index ("events[2].time").
    JsonObjectReader objectElement(const QString& key, const QJsonArray& array, qsizetype index) const;

    // The full path of a key of this object, for messages.
    QString keyPath(const QString& key) const;

    [[noreturn]] void fail(const QString& key, const QString& reason) const;

private:
    QJsonValue present(const QString& key) const;  // throws when missing or null

    QJsonObject object_;
    QString path_;
};

// What a scan of JSON text found. The scan is a small tokenizer, not a
// parser: it checks no grammar beyond what it needs to find object keys.
enum class JsonKeyScan {
    ok,
    duplicateKey,  // some object names one key twice (after unescaping)
    tooDeep,       // objects and arrays nested deeper than the limit
    invalid,       // a string that does not end or a bad escape in a key
};
// Qt's parser keeps the last of two equal keys, so a file could mean one
// thing to us and another to a different reader: callers refuse such text.
// Linear in the text; any thread.
JsonKeyScan scanJsonKeys(QByteArrayView json, int maxDepth = 512);

// parseJsonObject for text that came from outside: also throws
// RecordDecodeError when scanJsonKeys does not answer ok.
QJsonObject parseUntrustedJsonObject(const QByteArray& json);

// Compact JSON (as JsonObjectWriter writes it) indented by two spaces, one
// member or element per line, "key" : value spacing; empty objects and
// arrays stay "{}" and "[]".
QByteArray prettyPrintedJson(const QByteArray& compact);

// Standard padded Base64 only: the length is a multiple of 4, padding appears
// only at the end, no whitespace or URL-safe letters. std::nullopt otherwise.
std::optional<QByteArray> decodeStrictBase64(const QString& text);

}  // namespace kavra
