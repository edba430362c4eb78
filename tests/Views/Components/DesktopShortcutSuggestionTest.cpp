// The keys the command's suggestions bind, against what each desktop binds
// out of the box, where its stock configuration is installed: sway's
// /etc/sway/config and GNOME's key schemas (gsettings, a memory backend).
// A second binding of the same keys replaces the first without a word.
#include "Views/Components/DesktopShortcutCommandView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace kavra::test {
namespace {

// Keys in one notation: the modifiers' names sorted, then the key, all lower
// case ("alt+ctrl+v").
QString keysInOneNotation(QStringList modifiers, const QString& key) {
    for (QString& modifier : modifiers) {
        modifier = modifier.toLower();
        if (modifier == QLatin1String("control") || modifier == QLatin1String("primary"))
            modifier = QStringLiteral("ctrl");
        if (modifier == QLatin1String("mod1")) modifier = QStringLiteral("alt");
        if (modifier == QLatin1String("mod4")) modifier = QStringLiteral("super");
    }
    std::sort(modifiers.begin(), modifiers.end());
    modifiers << key.toLower();
    return modifiers.join(u'+');
}

// sway's "A+B+key" with its $variables resolved.
QString swayKeysOf(QString combination, const QHash<QString, QString>& variables) {
    for (auto it = variables.begin(); it != variables.end(); ++it) combination.replace(it.key(), it.value());
    QStringList parts = combination.split(u'+');
    const QString key = parts.takeLast();
    return keysInOneNotation(parts, key);
}

// The keys each bindsym line of a sway config binds.
QSet<QString> swayStockBindings(const QString& text) {
    QHash<QString, QString> variables;
    QSet<QString> keys;
    for (const QString& raw : text.split(u'\n')) {
        const QStringList words = raw.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.size() >= 3 && words[0] == QLatin1String("set") && words[1].startsWith(u'$'))
            variables.insert(words[1], words[2]);
        if (words.size() < 2 || words[0] != QLatin1String("bindsym")) continue;
        qsizetype at = 1;
        while (at < words.size() && words[at].startsWith(QLatin1String("--"))) ++at;
        if (at < words.size()) keys.insert(swayKeysOf(words[at], variables));
    }
    return keys;
}

TEST(DesktopShortcutSuggestionTest, SwaysSuggestedKeysAreNoneOfItsStockBindings) {
    QFile stock(QStringLiteral("/etc/sway/config"));
    if (!stock.open(QIODevice::ReadOnly)) GTEST_SKIP() << "sway's stock config is not installed (Debian package sway)";
    const QSet<QString> bound = swayStockBindings(QString::fromUtf8(stock.readAll()));
    // The old suggestion, Super+V, is the stock splitv: the reading sees it.
    ASSERT_TRUE(bound.contains(QStringLiteral("super+v")));
    const QString line = DesktopShortcutCommandView::commandLine(QStringLiteral("Sway"), QStringLiteral("kavra"));
    const QStringList words = line.split(u' ');
    ASSERT_GE(words.size(), 2);
    ASSERT_EQ(words[0], QStringLiteral("bindsym"));
    const QString suggested = swayKeysOf(words[1], {});
    EXPECT_EQ(suggested, QStringLiteral("alt+ctrl+v"));
    EXPECT_FALSE(bound.contains(suggested)) << suggested.toStdString();
    EXPECT_TRUE(
        DesktopShortcutCommandView::explanationText(QStringLiteral("Sway")).contains(QLatin1String("swaymsg reload")));
}

TEST(DesktopShortcutSuggestionTest, GnomesSuggestedKeysAreNoneOfItsStockBindings) {
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        GTEST_SKIP() << "gsettings is not installed";
    // The schemas' defaults alone: a memory backend, no user's settings.
    QProcess gsettings;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    gsettings.setProcessEnvironment(environment);
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("list-recursively")});
    ASSERT_TRUE(gsettings.waitForFinished(30000));
    const QString listing = QString::fromUtf8(gsettings.readAllStandardOutput());
    if (!listing.contains(QLatin1String("org.gnome.desktop.wm.keybindings")))
        GTEST_SKIP() << "GNOME's key schemas are not installed (Debian package gsettings-desktop-schemas)";
    QSet<QString> bound;
    const QRegularExpression accelerator(QStringLiteral("'((?:<[A-Za-z0-9]+>)+)([^'<>]+)'"));
    for (auto match = accelerator.globalMatch(listing); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        QStringList modifiers = found.captured(1).mid(1, found.captured(1).size() - 2).split(QStringLiteral("><"));
        bound.insert(keysInOneNotation(modifiers, found.captured(2)));
    }
    ASSERT_FALSE(bound.isEmpty());
    // GNOME Shell's own (Super+V: the notification list) where its schema is installed.
    if (listing.contains(QLatin1String("org.gnome.shell.keybindings toggle-message-tray")))
        EXPECT_TRUE(bound.contains(QStringLiteral("super+v")));
    EXPECT_FALSE(bound.contains(QStringLiteral("alt+ctrl+v")));
    EXPECT_TRUE(
        DesktopShortcutCommandView::explanationText(QStringLiteral("GNOME")).contains(QLatin1String("Ctrl+Alt+V")));
}

}  // namespace
}  // namespace kavra::test
