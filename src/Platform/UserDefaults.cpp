/*
 * Keeps typed preferences in a JSON file through a QSettings format registered here. A setter
 * wraps its value in a QVariant, which setValue stores and syncs at once, and QSettings calls
 * writeJson to produce the file. On loading, readJson turns the members back into QVariants, whose
 * type the typed getters check. Each instance guards its QSettings with a mutex of its own;
 * another mutex guards making and replacing the process-wide instance.
 */
#include "Platform/UserDefaults.h"

#include "Platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <cmath>

namespace kavra {
namespace {

// Bytes have no JSON type of their own; they are written as {"$data": "<base64>"}.
const QString kDataKey = QStringLiteral("$data");

// Null, arrays and objects other than the bytes wrapper give an invalid QVariant; readJson leaves
// those out, so their keys read as absent.
QVariant fromJson(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool: return value.toBool();
        case QJsonValue::String: return value.toString();
        case QJsonValue::Double: {
            // Qt keeps integers read from JSON as integers; only they convert to LongLong.
            const QVariant v = value.toVariant();
            if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
            return value.toDouble();
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            // Exactly one member, holding a string, marks bytes. Malformed base64 stops the
            // decoding, so damaged data reads as absent rather than as shortened bytes.
            if (object.size() == 1 && object.value(kDataKey).isString()) {
                auto decoded = QByteArray::fromBase64Encoding(object.value(kDataKey).toString().toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
                if (decoded) return *decoded;
            }
            return {};
        }
        default: return {};
    }
}

QJsonValue toJson(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool: return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt: return QJsonValue(value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float: return value.toDouble();
        case QMetaType::QByteArray: return QJsonObject{{kDataKey, QString::fromLatin1(value.toByteArray().toBase64())}};
        // Serves strings. A type without a case above would be written as its text and read back
        // as a string.
        default: return value.toString();
    }
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    // An empty or blank file is a valid domain without keys, not a format error.
    if (bytes.trimmed().isEmpty()) return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Returning false makes QSettings report FormatError, which sync() turns into its message.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        QVariant v = fromJson(it.value());
        if (v.isValid()) map.insert(it.key(), v);
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    // The map stays flat: a key such as "a/b" becomes one member of that name, as readJson does
    // not descend into nested objects.
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), toJson(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QString defaultStandardPath() {
    const QByteArray fromEnv = qgetenv("KAVRA_DEFAULTS_FILE");
    // A variable set to the empty string counts as unset.
    if (!fromEnv.isEmpty()) return QString::fromLocal8Bit(fromEnv);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/app.kavra.ClipboardManager/preferences.json");
}

QMutex& standardMutex() {
    static QMutex mutex;
    return mutex;
}

// Touch the instance only while holding standardMutex(), as standard() and setStandardFile() do.
std::unique_ptr<UserDefaults>& standardInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

}  // namespace

QSettings::Format UserDefaults::jsonFormat() {
    // Registered once by the static's initialization, which is thread-safe; registering at each
    // call would use up another of QSettings' few custom format slots.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

UserDefaults& UserDefaults::standard() {
    QMutexLocker lock(&standardMutex());
    auto& instance = standardInstance();
    if (!instance) instance = std::make_unique<UserDefaults>(defaultStandardPath());
    return *instance;
}

void UserDefaults::setStandardFile(const QString& filePath) {
    QMutexLocker lock(&standardMutex());
    auto& instance = standardInstance();
    // Writes out the old domain before it is replaced. The assignment then destroys it, so a
    // reference obtained from standard() earlier must not be used after this call.
    if (instance) instance->sync();
    instance = std::make_unique<UserDefaults>(filePath);
}

UserDefaults::UserDefaults(const QString& filePath) {
    const QFileInfo info(filePath);
    // Only folders made here become private; an existing one may be shared.
    createPrivateFolders(QFile::encodeName(info.absolutePath()));
    settings_ = std::make_unique<QSettings>(filePath, jsonFormat());
    settings_->setFallbacksEnabled(false);
}

QString UserDefaults::filePath() const {
    QMutexLocker lock(&mutex_);
    return settings_->fileName();
}

bool UserDefaults::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->contains(key);
}

QVariant UserDefaults::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    // The typed getters leave the locking to value(): mutex_ is not recursive, so holding it here
    // too would deadlock.
    const QVariant v = value(key);
    // No conversion is tried: a stored 1 or "true" reads as absent, not as true.
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const {
    const QVariant v = value(key);
    // A stored 2.5 is a Double and so reads as absent instead of being rounded.
    if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int) return std::nullopt;
    return v.toLongLong();
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    // Needed for whole doubles: 2.0 is written to JSON as 2, which comes back from the file as a
    // LongLong.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return static_cast<double>(v.toLongLong());
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

void UserDefaults::setBool(const QString& key, bool value) { setValue(key, QVariant(value)); }
void UserDefaults::setInteger(const QString& key, qint64 value) { setValue(key, QVariant(value)); }
void UserDefaults::setDouble(const QString& key, double value) { setValue(key, QVariant(value)); }
void UserDefaults::setString(const QString& key, const QString& value) { setValue(key, QVariant(value)); }
void UserDefaults::setData(const QString& key, const QByteArray& value) { setValue(key, QVariant(value)); }

// The setters return nothing, so a failed write shows only through the status that the public
// sync() reads.
void UserDefaults::setValue(const QString& key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    settings_->setValue(key, value);
    settings_->sync();
    // Comes after the sync because the first write creates the file. Leaves it readable and
    // writable by its owner only.
    QFile::setPermissions(settings_->fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

void UserDefaults::remove(const QString& key) {
    QMutexLocker lock(&mutex_);
    // QSettings also removes the keys below this one: removing "a" takes "a/b" with it.
    settings_->remove(key);
    settings_->sync();
}

void UserDefaults::clear() {
    QMutexLocker lock(&mutex_);
    settings_->clear();
    settings_->sync();
}

std::optional<QString> UserDefaults::sync() {
    QMutexLocker lock(&mutex_);
    settings_->sync();
    // Both errors return here, so the folder is synced only after the settings report success.
    switch (settings_->status()) {
        case QSettings::NoError: break;
        case QSettings::AccessError:
            return QStringLiteral("The preferences file could not be written: ") + settings_->fileName();
        case QSettings::FormatError:
            return QStringLiteral("The preferences file is not in a readable format: ") + settings_->fileName();
    }
    // The file was replaced by a rename; make the new entry durable.
    syncFolder(QFile::encodeName(QFileInfo(settings_->fileName()).absolutePath()));
    return std::nullopt;
}

}  // namespace kavra
