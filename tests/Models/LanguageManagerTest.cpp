/*
 * Pins how the display language is chosen, stored and announced, and how look-ups then fill in
 * arguments and plural forms. Look-ups share one catalog for the whole process, which setLanguage
 * switches, so a test that changes it must return to English before it ends, through the scope
 * helper or a last call of its own. The system's languages are passed in as a function, so results
 * do not depend on the machine, and stored preferences go to scratch defaults.
 */
#include "Models/DisplayLanguageScope.h"
#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kavra;

TEST(LanguageManager, EachCatalogTranslatesItsEntriesAndMissingOnesStayEnglish) {
    struct Case {
        AppLanguage language;
        const char* catalog;
        const char* record;
    };
    const Case cases[] = {
        {AppLanguage::english, "en", "Record"},
        {AppLanguage::simplifiedChinese, "zh-Hans", "记录"},
        {AppLanguage::traditionalChinese, "zh-Hant", "記錄"},
        {AppLanguage::japanese, "ja", "記録"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalog);
        // German is not shipped, so a system language that won by mistake would show as an empty
        // catalog name instead of the expected one.
        test::DisplayLanguageScope scope(c.language, {"de-DE"});
        EXPECT_EQ(scope.manager().currentCatalog(), c.catalog);
        EXPECT_EQ(localized("Record"), QString::fromUtf8(c.record));
        EXPECT_EQ(localized("A text no catalog has"), "A text no catalog has");
    }
}

TEST(LanguageManager, SystemLanguageChoosesTheCatalog) {
    struct Case {
        QStringList preferred;
        const char* catalog;  // "" is the built-in English
    };
    // The first preference is tried by its whole identifier, then by its language part; the others
    // matter only after that. "zh-TW" and "zh-SG" name no script, and the region leads to
    // Traditional for one and Simplified for the other. An empty name means the texts as written
    // in the code, which is not the same result as choosing "en".
    const Case cases[] = {
        {{"zh-Hans"}, "zh-Hans"},          // the whole identifier names a catalog
        {{"ja-JP"}, "ja"},                 // its language part does
        {{"en-GB", "ja"}, "en"},           // only the first preference is tried by name
        {{}, "en"},                        // none listed: English
        {{"zh-Hant-TW"}, "zh-Hant"},       // "zh" names nothing; the system's script decides
        {{"zh-TW"}, "zh-Hant"},            //
        {{"zh-SG"}, "zh-Hans"},            //
        {{"de-DE", "fr", "ja-JP"}, "ja"},  // the first preference we ship
        {{"de-DE"}, ""},                   // nothing we ship
        {{"C"}, ""},                       //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred.join(',').toStdString());
        test::DisplayLanguageScope scope(AppLanguage::system, c.preferred);
        EXPECT_EQ(scope.manager().currentCatalog(), c.catalog);
    }
    // A language chosen by the user wins over the system's list, even when that list names a
    // catalog we ship.
    test::DisplayLanguageScope chosen(AppLanguage::japanese, {"zh-Hans"});
    EXPECT_EQ(chosen.manager().currentCatalog(), "ja");
}

TEST(LanguageManager, StartsFromTheStoredLanguageWithoutSignalling) {
    struct Case {
        QVariant stored;
        const char* catalog;
    };
    // The system list below leads to "zh-Hans", so that catalog marks each case where the stored
    // value was not used.
    const Case cases[] = {
        {QVariant(), "zh-Hans"},                            // absent: system
        {QVariant(QStringLiteral("japanese")), "ja"},       //
        {QVariant(QStringLiteral("klingon")), "zh-Hans"},   // no such language: system
        {QVariant(QStringLiteral("Japanese")), "zh-Hans"},  // raw values are case-sensitive
        {QVariant(qint64(4)), "zh-Hans"},                   // wrong type: system
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // The scratch preferences and the stored value must be in place before the manager is
        // built, since it reads them in its constructor.
        test::ScratchDefaults defaults;
        // The number is stored as an integer on purpose, to give the preference a wrong type. An
        // invalid QVariant writes nothing, which is the absent case.
        if (c.stored.typeId() == QMetaType::QString)
            UserDefaults::standard().setString(kAppLanguagePreferenceKey, c.stored.toString());
        else if (c.stored.isValid())
            UserDefaults::standard().setInteger(kAppLanguagePreferenceKey, c.stored.toLongLong());
        int posts = 0;
        // Registered before the manager exists, so a post from its constructor would be counted,
        // and removed before the final setLanguage, which does post.
        const auto token = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [&] { ++posts; });
        LanguageManager manager([] { return QStringList{"zh-Hans-CN"}; });
        NotificationCenter::shared().removeObserver(token);
        EXPECT_EQ(manager.currentCatalog(), c.catalog);
        EXPECT_EQ(manager.refreshToken(), 0);
        EXPECT_EQ(posts, 0);
        manager.setLanguage(AppLanguage::english);  // leave look-ups in English
    }
}

TEST(LanguageManager, ChoosingTheSameLanguageAgainStillSignals) {
    test::ScratchDefaults defaults;
    LanguageManager manager([] { return QStringList{"en"}; });
    QList<qint64> tokens;
    QObject::connect(&manager, &LanguageManager::refreshTokenChanged, [&](qint64 value) { tokens << value; });
    int posts = 0;
    // The check inside the observer fixes an order: the catalog has to be switched before the
    // notification goes out, or observers would redraw with the old texts.
    const auto token = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [&] {
        ++posts;
        EXPECT_EQ(localized("Ignore"), QString::fromUtf8("無視"));  // observers see the new language
    });
    manager.setLanguage(AppLanguage::japanese);
    // Choosing the current language again must not return early: the token goes from 1 to 2 and a
    // second post follows.
    manager.setLanguage(AppLanguage::japanese);
    // Must come before the return to English below, where the observer's check for the Japanese
    // text would fail.
    NotificationCenter::shared().removeObserver(token);

    EXPECT_EQ(posts, 2);
    EXPECT_EQ(manager.refreshToken(), 2);
    EXPECT_EQ(tokens, QList<qint64>({1, 2}));
    EXPECT_EQ(UserDefaults::standard().stringValue(kAppLanguagePreferenceKey), QString("japanese"));
    manager.setLanguage(AppLanguage::english);
}

TEST(LanguageManager, PlaceholdersAreFilledInOnePass) {
    struct Case {
        const char* format;
        QStringList arguments;
        const char* expected;
    };
    // Text that was filled in is not scanned again: with "%@" and "x", the first placeholder
    // becomes a literal "%@" and "x" goes to the second. Numbered placeholders count from 1, so
    // "%0$@" names no argument and stays, and so does a number beyond the list. "%%" gives one
    // percent sign, while a lone "%" is kept.
    const Case cases[] = {
        {"Failed to store clip: %@", {"disk full"}, "Failed to store clip: disk full"},
        {"%@ of %@", {"3", "10"}, "3 of 10"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"%@ and %@", {"%@", "x"}, "%@ and x"},         // an argument is never filled itself
        {"%@ and %1$@", {"%1$@"}, "%1$@ and %1$@"},     //
        {"%@ then %@", {"only"}, "only then %@"},       // a missing argument leaves the placeholder
        {"%3$@!", {"a"}, "%3$@!"},                      //
        {"%0$@", {"a"}, "%0$@"},                        //
        {"%@", {"a", "unused"}, "a"},                   //
        {"100%% sure, %@", {"yes"}, "100% sure, yes"},  //
        {"a lone % and a trailing %", {}, "a lone % and a trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(localized(c.format, c.arguments), QString(c.expected));
    }
}

// A text about a count takes the form the language gives that number: one
// and many in English, one form in Chinese and Japanese.
TEST(LanguageManager, CountedTextsTakeTheLanguagesPluralForm) {
    struct Case {
        AppLanguage language;
        qint64 count;
        const char* imported;
        const char* progress;
    };
    // Zero takes the plural in English. 3000000000 is above 2147483647, so the count must stay 64
    // bits wide all the way into the text. The Chinese and Japanese progress texts put the count
    // before the percentage, so a translation may reorder its placeholders.
    const Case cases[] = {
        {AppLanguage::english, 1, "Imported 1 clip. Skipped 0 already existing.", "40% of 1 clip"},
        // A system language we do not ship: the built-in English, singular included.
        {AppLanguage::system, 1, "Imported 1 clip. Skipped 0 already existing.", "40% of 1 clip"},
        {AppLanguage::english, 0, "Imported 0 clips. Skipped 0 already existing.", "40% of 0 clips"},
        {AppLanguage::english, 3'000'000'000, "Imported 3000000000 clips. Skipped 0 already existing.",
         "40% of 3000000000 clips"},
        {AppLanguage::simplifiedChinese, 1, "已导入 1 个剪贴内容。跳过 0 个已存在的内容。", "1 条中的 40%"},
        {AppLanguage::traditionalChinese, 2, "已匯入 2 個剪貼內容。略過 0 個已存在的內容。", "2 則中的 40%"},
        {AppLanguage::japanese, 1, "1 件のクリップを読み込みました。既存の 0 件をスキップしました。", "1 件中 40%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.language) << " " << c.count);
        test::DisplayLanguageScope scope(c.language, {"de-DE"});
        // Only the number for %n selects the form; the "0" for %@ is plain text and has no say in
        // it.
        EXPECT_EQ(localizedCount(QStringLiteral("Imported %n clips. Skipped %@ already existing."), c.count, {"0"}),
                  QString::fromUtf8(c.imported));
        EXPECT_EQ(localizedCount(QStringLiteral("%@%% of %n clips"), c.count, {"40"}), QString::fromUtf8(c.progress));
    }
    // A text no catalog has stays as written, its count filled in.
    EXPECT_EQ(localizedCount(QStringLiteral("%n of %@"), 2, {"x"}), QStringLiteral("2 of x"));
}

// The counted texts of the migration window, the export's outcome and the
// clipboard inspector, one and many.
TEST(LanguageManager, EveryCountedTextHasItsSingular) {
    // A text has one count, so a sentence with two is built from two look-ups: the inner one is
    // finished first and goes in as an argument. With 1 and 1, each part takes its own singular.
    auto exported = [](qint64 clips, qint64 unread) {
        return localizedCount(QStringLiteral("Exported %n clips; %@"), clips,
                              {localizedCount(QStringLiteral("%n could not be read and were left out."), unread)});
    };
    // The total decides the form and the number done is passed as text, so 1 of 1 reads "clip" and
    // 10 of 25 reads "clips".
    auto imported = [](qint64 done, qint64 total) {
        return localizedCount(QStringLiteral("Imported %@/%n clips"), total, {QString::number(done)});
    };
    {
        // This scope ends with its block, so its return to English happens before Japanese is
        // chosen below and cannot undo it.
        test::DisplayLanguageScope scope(AppLanguage::english);
        EXPECT_EQ(exported(1, 1), QStringLiteral("Exported 1 clip; 1 could not be read and was left out."));
        EXPECT_EQ(exported(5, 2), QStringLiteral("Exported 5 clips; 2 could not be read and were left out."));
        EXPECT_EQ(imported(1, 1), QStringLiteral("Imported 1/1 clip"));
        EXPECT_EQ(imported(10, 25), QStringLiteral("Imported 10/25 clips"));
        EXPECT_EQ(localizedCount(QStringLiteral("%n items"), 1), QStringLiteral("1 item"));
        EXPECT_EQ(localizedCount(QStringLiteral("%n items"), 2), QStringLiteral("2 items"));
        EXPECT_EQ(localizedCount(QStringLiteral("%n types"), 1), QStringLiteral("1 type"));
        EXPECT_EQ(localizedCount(QStringLiteral("%n types"), 0), QStringLiteral("0 types"));
    }
    test::DisplayLanguageScope scope(AppLanguage::japanese);
    EXPECT_EQ(exported(1, 1),
              QString::fromUtf8("1 件のクリップを書き出しました。1 件は読み取れなかったため除外しました。"));
    EXPECT_EQ(imported(1, 1), QString::fromUtf8("1/1 件のクリップを読み込みました"));
    EXPECT_EQ(localizedCount(QStringLiteral("%n items"), 1), QString::fromUtf8("1 項目"));
}

// Look-ups run on three threads while this one switches the language. Each must return a complete
// text from one catalog or the other, not an empty or mixed one.
TEST(LanguageManager, LookUpsFromOtherThreadsSeeOneLanguageOrTheOther) {
    test::DisplayLanguageScope scope(AppLanguage::english);
    const QString english = "Ignore";
    const QString japanese = QString::fromUtf8("無視");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const QString text = LanguageManager::localizedStringSync("Ignore");
                // The readers only count mismatches in an atomic, and the expectation is checked
                // once after they have finished.
                if (text != english && text != japanese) ++bad;
            }
        });
    // Even steps choose Japanese and odd ones English, so the last step, 39, leaves English.
    for (int i = 0; i < 40; ++i) scope.manager().setLanguage(i % 2 == 0 ? AppLanguage::japanese : AppLanguage::english);
    // Has to be set before the joins, since the readers loop until they see it. The joins in turn
    // must finish before the locals the threads refer to go away.
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(bad.load(), 0);
}
