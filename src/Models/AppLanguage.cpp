#include "Models/AppLanguage.h"

#include "Models/RawValues.h"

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

}  // namespace kavra
