/*
 * Chooses Qt's logging filter from an environment variable and the kind of run, then installs it
 * for the process.
 */
#include "Platform/LoggingRules.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace kavra {

QString defaultLoggingRules(bool debugRequested, bool automatedRun) {
    // Empty means no rules of ours, and the installer then leaves Qt's filter untouched.
    if (debugRequested || automatedRun) return QString();
    return QStringLiteral("*.debug=false\n*.info=false");
}

void installDefaultLoggingRules(bool automatedRun) {
    const QByteArray debug = qgetenv("KAVRA_DEBUG");
    // An unset variable reads as empty too.
    const bool debugRequested = !debug.isEmpty() && debug != "0";
    const QString rules = defaultLoggingRules(debugRequested, automatedRun);
    if (!rules.isEmpty()) QLoggingCategory::setFilterRules(rules);
}

}  // namespace kavra
