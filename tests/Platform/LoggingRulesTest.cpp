/*
 * Checks which log levels get through the default logging rules, by logging real messages and by
 * asking a category what it has enabled. The first test passes rule strings to a helper that
 * applies them, swaps in a capturing message handler, logs a fixed set of lines and returns those
 * that arrived. The second drives the installer through the environment. Filter rules, message
 * handler and environment are process-wide, so each is put back after use.
 */
#include "Platform/LoggingRules.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

namespace kavra {
namespace {

// Global because a Qt message handler is a plain function pointer and can't capture a local list.
QStringList printed;

void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Indexed by QtMsgType, which isn't in order of severity: QtInfoMsg is 4, after QtFatalMsg at
    // 3.
    static const char* const names[] = {"debug", "warning", "critical", "fatal", "info"};
    printed << QStringLiteral("%1 %2 %3").arg(QLatin1String(names[type]), QLatin1String(context.category), message);
}

// The lines each level of two of our categories and the default one leave.
QStringList linesUnder(const QString& rules) {
    QLoggingCategory::setFilterRules(rules);
    const QLoggingCategory monitor("app.kavra.ClipboardManager.ClipboardMonitor");
    const QLoggingCategory results("kavra.results");
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    qCDebug(monitor) << "heartbeat";
    qCInfo(monitor) << "change";
    qCWarning(monitor) << "lost";
    qCDebug(results) << "page";
    qCCritical(results) << "closed";
    qInfo() << "note";
    qWarning() << "careful";
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    return printed;
}

TEST(LoggingRules, ByDefaultOnlyWarningsAndErrorsArePrinted) {
    const QStringList warnings{
        QStringLiteral("warning app.kavra.ClipboardManager.ClipboardMonitor lost"),
        QStringLiteral("critical kavra.results closed"),
        QStringLiteral("warning default careful"),
    };
    EXPECT_EQ(linesUnder(defaultLoggingRules(false, false)), warnings);

    // Asked for, or in an automated run whose trace is read, every line is kept.
    for (const auto& [debug, automated] : {std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(debug);
        const QStringList all = linesUnder(defaultLoggingRules(debug, automated));
        // Three lines from monitor, two from results and two from the default category.
        EXPECT_EQ(all.size(), 7);
        EXPECT_TRUE(all.contains(QStringLiteral("debug app.kavra.ClipboardManager.ClipboardMonitor heartbeat")));
        EXPECT_TRUE(all.contains(QStringLiteral("info default note")));
    }
}

TEST(LoggingRules, KavraDebugTurnsTheDebugLinesOn) {
    struct Case {
        const char* value;  // nullptr: unset
        bool debugPrinted;
    };
    const QByteArray saved = qgetenv("KAVRA_DEBUG");
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            qputenv("KAVRA_DEBUG", c.value);
        else
            qunsetenv("KAVRA_DEBUG");
        // Clears the rules the previous case installed, so they can't carry over into this one.
        QLoggingCategory::setFilterRules(QString());
        installDefaultLoggingRules(false);
        const QLoggingCategory monitor("app.kavra.ClipboardManager.ClipboardMonitor");
        EXPECT_EQ(monitor.isDebugEnabled(), c.debugPrinted);
        EXPECT_EQ(monitor.isInfoEnabled(), c.debugPrinted);
        EXPECT_TRUE(monitor.isWarningEnabled());
    }
    QLoggingCategory::setFilterRules(QString());
    // Null means the variable was unset before, so it is removed rather than left empty.
    if (saved.isNull())
        qunsetenv("KAVRA_DEBUG");
    else
        qputenv("KAVRA_DEBUG", saved);
}

}  // namespace
}  // namespace kavra
