/*
 * Turns the Qt argument list into local 8-bit words for readCommandLine and its answer back into
 * Qt types; the parsing rules themselves are not here.
 */
#include "Application/CommandChannel/CommandLine.h"

namespace kavra {

CommandLineChoice parseCommandLine(const QStringList& arguments) {
    std::vector<std::string> words;
    words.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit().toStdString());
    const CommandLineReading reading = readCommandLine(words);
    // Error texts quote the user's words, so they are decoded with the same local encoding that
    // encoded them.
    CommandLineChoice choice{
        .kind = reading.kind,
        .error = QString::fromLocal8Bit(reading.error.data(), static_cast<qsizetype>(reading.error.size())),
        .request = {},
        .startsInstance = reading.startsInstance};
    choice.request = InstanceRequest::fromWords(reading.request);
    return choice;
}

QString commandLineUsage() { return QString::fromUtf8(commandLineUsageText()); }

}  // namespace kavra
