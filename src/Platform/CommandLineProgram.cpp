/*
 * Remembers the command path found in the environment and answers with it as long as that file is
 * executable, otherwise with the path of the running application itself.
 */
#include "Platform/CommandLineProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

namespace kavra {

namespace {

QString& recordedPath() {
    static QString path;
    return path;
}

}  // namespace

QString commandLineProgramPath() {
    const QString& recorded = recordedPath();
    if (!recorded.isEmpty() && QFileInfo(recorded).isExecutable()) return recorded;
    return QCoreApplication::applicationFilePath();
}

void takeCommandLineProgramFromEnvironment() {
    recordedPath() = qEnvironmentVariable(kCommandPathVariable);
    qunsetenv(kCommandPathVariable);
}

}  // namespace kavra
