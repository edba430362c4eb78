/*
 * Maps the display-language preference to its stored text, its catalog code, its picker label and
 * its locale, and reads the stored text back. Parsing and decoding both hand allAppLanguages to
 * shared helpers, so a new language has to be added to that array as well as to the switches here.
 * The locale is built from languageCode, which keeps the two in step.
 */
#include "Models/AppLanguage.h"

#include "Models/LanguageManager.h"
#include "Models/RawValueCoding.h"
#include "Models/RawValues.h"

#include <QCoreApplication>

namespace kavra {

std::optional<AppLanguage> appLanguageFromRaw(const QString& raw) { return enumFromRaw(allAppLanguages, raw); }

QString rawValue(AppLanguage language) {
    switch (language) {
        case AppLanguage::system: return QStringLiteral("system");
        case AppLanguage::english: return QStringLiteral("english");
        case AppLanguage::simplifiedChinese: return QStringLiteral("simplifiedChinese");
        case AppLanguage::traditionalChinese: return QStringLiteral("traditionalChinese");
        case AppLanguage::japanese: return QStringLiteral("japanese");
    }
    // Reached only by a value that is no enumerator, such as a bad cast.
    return {};
}

std::optional<QString> languageCode(AppLanguage language) {
    switch (language) {
        case AppLanguage::system: return std::nullopt;
        case AppLanguage::english: return QStringLiteral("en");
        case AppLanguage::simplifiedChinese: return QStringLiteral("zh-Hans");
        case AppLanguage::traditionalChinese: return QStringLiteral("zh-Hant");
        case AppLanguage::japanese: return QStringLiteral("ja");
    }
    return std::nullopt;
}

QString displayName(AppLanguage language) {
    switch (language) {
        // QT_TRANSLATE_NOOP only marks the text for extraction and yields it unchanged; finding
        // the translation is left to localizedInSystemLanguage at run time.
        case AppLanguage::system:
            //: Language option to follow system settings
            return localizedInSystemLanguage(QString::fromUtf8(QT_TRANSLATE_NOOP("Kavra", "Follow System")));
        case AppLanguage::english: return QStringLiteral("Hello");
        case AppLanguage::simplifiedChinese: return QStringLiteral("你好");
        case AppLanguage::traditionalChinese: return QStringLiteral("哈囉");
        case AppLanguage::japanese: return QStringLiteral("こんにちは");
    }
    return {};
}

QLocale locale(AppLanguage language) {
    const auto code = languageCode(language);
    // Only system has no code, so every other language becomes a QLocale built by name, such as
    // "ja".
    return code ? QLocale(*code) : QLocale::system();
}

QJsonValue encodeAppLanguage(AppLanguage language) { return rawValue(language); }

AppLanguage decodeAppLanguage(const QJsonValue& value, const QString& keyPath) {
    return decodeRawValue(allAppLanguages, value, keyPath);
}

}  // namespace kavra
