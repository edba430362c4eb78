/*
 * Picks the translation catalog for the chosen language and answers text look-ups from it on any
 * thread. setLanguage stores the choice, and updateCatalog loads the matching catalog and swaps it
 * into a slot guarded by a mutex. Look-ups copy the shared pointer under that mutex and translate
 * after releasing it, so a replaced catalog lives until its last look-up ends. The English text is
 * itself the key and the fallback when no translation is found. Formats with arguments get their
 * placeholders filled only after the look-up.
 */
#include "Models/LanguageManager.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace kavra {
namespace {

// The context every catalog entry is filed under.
constexpr char kCatalogContext[] = "Kavra";

// One loaded catalog; immutable once made, so look-ups may share it.
struct Catalog {
    // The code the catalog was loaded by, such as "zh-Hant"; updateCatalog compares it to tell
    // whether the catalog changed.
    QString code;
    QTranslator translator;
};
using CatalogRef = std::shared_ptr<const Catalog>;

// Null stands for an empty code, a resource that does not exist or a failed load. Code "ja" reads
// :/i18n/kavra_ja.qm.
CatalogRef loadCatalog(const QString& code) {
    const QString path = QStringLiteral(":/i18n/kavra_%1.qm").arg(code);
    // Checked first because QTranslator::load falls back to shortened names.
    if (code.isEmpty() || !QFile::exists(path)) return nullptr;
    auto catalog = std::make_shared<Catalog>();
    catalog->code = code;
    if (!catalog->translator.load(path)) return nullptr;
    return catalog;
}

// What the application's own localization resolves to when no named catalog
// fits: the first preferred language that we ship, whatever its region
// ("zh-TW" reads Traditional Chinese), else the built-in English.
CatalogRef systemDefaultCatalog(const QStringList& preferred) {
    // Other languages are passed over: "fr-FR" followed by "ja-JP" gives Japanese. The first match
    // decides, even if its catalog then fails to load.
    for (const QString& identifier : preferred) {
        const QLocale locale(identifier);
        switch (locale.language()) {
            case QLocale::English: return loadCatalog(QStringLiteral("en"));
            case QLocale::Japanese: return loadCatalog(QStringLiteral("ja"));
            case QLocale::Chinese:
                return loadCatalog(locale.script() == QLocale::TraditionalHanScript ? QStringLiteral("zh-Hant")
                                                                                    : QStringLiteral("zh-Hans"));
            default: break;
        }
    }
    return nullptr;
}

// The catalog every look-up reads, guarded by its own lock so that any thread
// can translate without touching the QObject.
struct LanguageSyncState {
    static QMutex& lock() {
        static QMutex mutex;
        return mutex;
    }
    // Before a manager exists, look-ups use the system's default catalog.
    static CatalogRef& catalog() {
        // Built on the first call. The reference is to the shared slot itself, so callers hold
        // lock() for as long as they use it.
        static CatalogRef current = systemDefaultCatalog(LanguageManager::defaultSystemLanguages());
        return current;
    }
};

void setCurrentCatalogForSync(CatalogRef catalog) {
    QMutexLocker locker(&LanguageSyncState::lock());
    LanguageSyncState::catalog() = std::move(catalog);
}

// Tries the chosen language if it has a code, then the first system language as spelled, then its
// part before the first hyphen ("ja-JP", then "ja"), and last the whole preference list.
CatalogRef chooseCatalog(AppLanguage language, const QStringList& systemLanguages) {
    if (const auto code = languageCode(language))
        if (CatalogRef catalog = loadCatalog(*code)) return catalog;
    const QString first = systemLanguages.isEmpty() ? QStringLiteral("en") : systemLanguages.first();
    if (CatalogRef catalog = loadCatalog(first)) return catalog;
    if (CatalogRef catalog = loadCatalog(first.section(QLatin1Char('-'), 0, 0))) return catalog;
    return systemDefaultCatalog(systemLanguages);
}

// Nothing stored and a stored text that matches no language both mean system.
AppLanguage storedLanguage() {
    const auto raw = UserDefaults::standard().stringValue(kAppLanguagePreferenceKey);
    if (!raw) return AppLanguage::system;
    return appLanguageFromRaw(*raw).value_or(AppLanguage::system);
}

// Passes while no application object exists, as there is no thread to compare with yet.
void assertMainThread() {
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "LanguageManager", "used off the main thread");
}

}  // namespace

LanguageManager& LanguageManager::shared() {
    assertMainThread();
    // Lives for the whole process; never destroyed after QCoreApplication.
    static LanguageManager* instance = new LanguageManager();
    return *instance;
}

// An empty function is replaced by defaultSystemLanguages, so updateCatalog can call
// systemLanguages_ without a check.
LanguageManager::LanguageManager(SystemLanguages systemLanguages, QObject* parent)
    : QObject(parent), systemLanguages_(systemLanguages ? std::move(systemLanguages) : defaultSystemLanguages) {
    updateCatalog(storedLanguage());
}

QStringList LanguageManager::defaultSystemLanguages() { return QLocale::system().uiLanguages(); }

// The preference and the catalog are in place before the signal and the notification go out, so a
// listener that looks its texts up again gets the new language. The token rises even when the same
// language is set again.
void LanguageManager::setLanguage(AppLanguage language) {
    assertMainThread();
    UserDefaults::standard().setString(kAppLanguagePreferenceKey, rawValue(language));
    updateCatalog(language);
    ++refreshToken_;
    emit refreshTokenChanged(refreshToken_);
    NotificationCenter::shared().post(kLanguageDidChangeNotification);
}

void LanguageManager::updateCatalog(AppLanguage language) {
    CatalogRef catalog = chooseCatalog(language, systemLanguages_());
    // Read before the move below empties the pointer. An empty code stands for the built-in
    // English.
    const QString code = catalog ? catalog->code : QString();
    setCurrentCatalogForSync(std::move(catalog));
    if (code != currentCatalog_) {
        currentCatalog_ = code;
        emit currentCatalogChanged(currentCatalog_);
    }
}

QString LanguageManager::localizedStringSync(const QString& key) {
    CatalogRef catalog;
    {
        QMutexLocker locker(&LanguageSyncState::lock());
        catalog = LanguageSyncState::catalog();
    }
    if (!catalog) return key;
    const QString translated = catalog->translator.translate(kCatalogContext, key.toUtf8().constData());
    return translated.isEmpty() ? key : translated;
}

QString localized(const QString& english) { return LanguageManager::localizedStringSync(english); }

QString localizedInSystemLanguage(const QString& english) {
    // Resolved once and kept, so neither setLanguage nor a later change of the system's languages
    // affects these texts.
    static const CatalogRef catalog = systemDefaultCatalog(LanguageManager::defaultSystemLanguages());
    if (!catalog) return english;
    const QString translated = catalog->translator.translate(kCatalogContext, english.toUtf8().constData());
    return translated.isEmpty() ? english : translated;
}

namespace {

// Fills the placeholders of a looked-up format in one pass; "%n" is `count`
// when there is one.
QString filledIn(const QString& format, const QStringList& arguments, std::optional<qint64> count) {
    // Arguments go to out and are never scanned again, so a % inside one stays as it is.
    QString out;
    out.reserve(format.size());
    // Only "%@" moves this on; with "%2$@ %@" the second placeholder still takes the first
    // argument.
    qsizetype nextArgument = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%') || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const QChar next = format[i + 1];
        if (next == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Without a count "%n" is no placeholder and stays in the text.
        if (next == QLatin1Char('n') && count) {
            out += QString::number(*count);
            ++i;
            continue;
        }
        if (next == QLatin1Char('@')) {
            if (nextArgument < arguments.size()) {
                out += arguments[nextArgument++];
            } else {
                out += QStringLiteral("%@");
            }
            ++i;
            continue;
        }
        // Positional "%n$@".
        qsizetype end = i + 1;
        while (end < format.size() && format[end].isDigit() && format[end].unicode() < 0x80) ++end;
        // At least one digit, then "$@": for "%12$@" end stops on the dollar sign.
        const bool positional = end > i + 1 && end + 1 < format.size() && format[end] == QLatin1Char('$') &&
                                format[end + 1] == QLatin1Char('@');
        if (positional) {
            bool ok = false;
            const qsizetype index = QStringView(format).mid(i + 1, end - i - 1).toLongLong(&ok);
            if (ok && index >= 1 && index <= arguments.size()) {
                out += arguments[index - 1];
                // Now on the "@"; the loop's own step moves past it.
                i = end + 1;
                continue;
            }
        }
        // A placeholder that is unknown or out of range stays visible: the % is copied here and
        // the rest follows as ordinary text.
        out += format[i];
    }
    return out;
}

}  // namespace

QString localized(const QString& english, const QStringList& arguments) {
    return filledIn(LanguageManager::localizedStringSync(english), arguments, std::nullopt);
}

QString localizedCount(const QString& english, qint64 count, const QStringList& arguments) {
    CatalogRef catalog;
    {
        QMutexLocker locker(&LanguageSyncState::lock());
        catalog = LanguageSyncState::catalog();
    }
    // The catalog picks the form by an int; a count past it takes the "many" form.
    const int chooser = static_cast<int>(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    const QByteArray key = english.toUtf8();
    QString format;
    // The translator only picks the plural form and leaves "%n" in the text for filledIn.
    if (catalog) format = catalog->translator.translate(kCatalogContext, key.constData(), nullptr, chooser);
    // Without a catalog of its own (the built-in English) the English one
    // still knows the singular.
    if (format.isEmpty()) {
        static const CatalogRef englishCatalog = loadCatalog(QStringLiteral("en"));
        if (englishCatalog)
            format = englishCatalog->translator.translate(kCatalogContext, key.constData(), nullptr, chooser);
    }
    if (format.isEmpty()) format = english;
    // Gets the real count, not the clamped one: -3 picks the form for 0 but is shown as -3.
    return filledIn(format, arguments, count);
}

}  // namespace kavra
