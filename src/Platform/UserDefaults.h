#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace kavra {

// The application's typed preference domain: QSettings over a JSON file whose
// format we register, so Booleans, integers, doubles, texts and bytes read back
// with the type they were written with. A value of another type than the one
// asked for reads as absent, so callers fall back to their default.
//
// Thread-safe: every member may be called from any thread.
class UserDefaults {
public:
    // The process-wide domain. Its file is $KAVRA_DEFAULTS_FILE when set (tests
    // and automated runs), else $XDG_CONFIG_HOME/app.kavra.ClipboardManager/preferences.json.
    static UserDefaults& standard();

    // Points the standard domain at another file (tests, automated runs).
    static void setStandardFile(const QString& filePath);

    explicit UserDefaults(const QString& filePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QString filePath() const;
    bool contains(const QString& key) const;

    // The stored value, or an invalid QVariant when absent.
    QVariant value(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    // Integers read as doubles too, as in the original domain.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);

    // Removes every key (full reset).
    void clear();

    // Writes pending changes to the file now (replaced atomically and synced).
    // None on success, else what failed, by the settings' status.
    std::optional<QString> sync();

    // The registered JSON settings format.
    static QSettings::Format jsonFormat();

private:
    void setValue(const QString& key, const QVariant& value);

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kavra
