#pragma once

#include "Models/AppLanguage.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace kavra {

// Posted on NotificationCenter::shared() after every language change.
inline const QString kLanguageDidChangeNotification = QStringLiteral("LanguageDidChange");

// The "appLanguage" preference (raw value of AppLanguage).
inline const QString kAppLanguagePreferenceKey = QStringLiteral("appLanguage");

// Keeps the display language's catalog and tells the windows to redraw when it
// changes. Every user-visible text is written in English and looked up by that
// wording in the catalog of the chosen language (compiled Qt Linguist files
// embedded under ":/i18n/kavra_<code>.qm"); a text without an entry shows in
// English.
//
// The object lives on the main thread; setLanguage and the properties are for
// the main thread only. localizedStringSync (and localized()) may run on any
// thread: they read a lock-guarded copy of the current catalog.
class LanguageManager : public QObject {
    Q_OBJECT
    // Raised by one on every language change; views rebuild on its signal.
    Q_PROPERTY(qint64 refreshToken READ refreshToken NOTIFY refreshTokenChanged)
    // The code of the catalog in use ("zh-Hant"), or "" for the built-in English.
    Q_PROPERTY(QString currentCatalog READ currentCatalog NOTIFY currentCatalogChanged)

public:
    // The user's preferred UI languages, most preferred first ("zh-Hant-TW").
    using SystemLanguages = std::function<QStringList()>;

    // The process-wide instance, created on first use (on the main thread) from
    // the stored preference and the system's languages.
    static LanguageManager& shared();

    // Loads the stored language's catalog; neither raises the token nor posts.
    // `systemLanguages` defaults to QLocale::system().uiLanguages(). A manager
    // made here also sets the catalog every look-up reads (tests make their own).
    explicit LanguageManager(SystemLanguages systemLanguages = {}, QObject* parent = nullptr);

    // Stores the language under "appLanguage", loads its catalog, raises the
    // token and posts "LanguageDidChange", also when it is already in use.
    void setLanguage(AppLanguage language);

    qint64 refreshToken() const { return refreshToken_; }
    QString currentCatalog() const { return currentCatalog_; }

    // The translation of an English text in the current catalog, or the text
    // itself when the catalog has no entry. Any thread.
    static QString localizedStringSync(const QString& key);

    static QStringList defaultSystemLanguages();

signals:
    void refreshTokenChanged(qint64 refreshToken);
    void currentCatalogChanged(const QString& code);

private:
    void updateCatalog(AppLanguage language);

    SystemLanguages systemLanguages_;
    qint64 refreshToken_ = 0;
    QString currentCatalog_;
};

// The translation of `english` (LanguageManager::localizedStringSync). Any thread.
// Pass the text as a literal (plain or QStringLiteral) so that the kavra_lupdate
// target finds it; a text passed in a variable is marked where it is written
// with QT_TRANSLATE_NOOP("Kavra", "...").
QString localized(const QString& english);

// The translation of `english` with its placeholders filled in one pass: each
// "%@" takes the next argument, "%n$@" the n-th (so a translation may reorder
// them) and "%%" is a percent sign. A placeholder without an argument stays as
// written; text inside arguments is never filled. Pass numbers as their decimal
// text. Any thread.
QString localized(const QString& english, const QStringList& arguments);

// The translation of a text about `count` things, in the grammatical number
// the display language gives that count ("Imported %n clips." reads "Imported
// 1 clip." in English): "%n" is the count, the rest is filled in as by
// localized(english, arguments). The catalogs hold such a text as a plural
// message; pass it as a literal for kavra_lupdate. Any thread.
QString localizedCount(const QString& english, qint64 count, const QStringList& arguments = {});

// The translation of `english` in the catalog the system's own languages
// choose, whatever display language is set: for the few texts that follow
// the system. Any thread.
QString localizedInSystemLanguage(const QString& english);

}  // namespace kavra
