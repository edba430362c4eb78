#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace kavra {

// What goes over the single-instance channel: one request line, then one
// answer of a head line and a body that runs to the end of the connection.
//   request: "kavra/1 <command>[ <name>=<value>]...\n"
//   answer:  "<status> <message>\n" <body bytes>
// Names are plain words; values and the message are percent-encoded, so a
// line never holds a blank, a tab or a line break of its own. Nothing in a
// request is executed: its command is looked up among the known ones.
namespace instanceProtocol {

inline constexpr const char* prefix = "kavra/1";
// A request line, its "\n" included, is never longer.
inline constexpr qsizetype maxRequestSize = 64 * 1024;
// The argument that carries the launching desktop's activation token (any
// command may have it; those that bring up a window use it).
inline constexpr const char* activationTokenArgument = "activation-token";

// The statuses of an answer, which the command line exits with.
enum Status : int {
    done = 0,
    failed = 1,  // and: no instance runs (a quit)
    usage = 2,
    vaultLocked = 3,
};

}  // namespace instanceProtocol

struct InstanceRequest {
    QString command;
    QMap<QString, QString> arguments;

    QString argument(const QString& name) const { return arguments.value(name); }
    bool has(const QString& name) const { return arguments.contains(name); }

    QByteArray encode() const;
    // None for anything but a well-formed line of this version ("\n" included).
    static std::optional<InstanceRequest> decode(const QByteArray& line);
};

struct InstanceAnswerHead {
    int status = instanceProtocol::done;
    QString message;

    QByteArray encode() const;
    // None for anything but a well-formed head line ("\n" included).
    static std::optional<InstanceAnswerHead> decode(const QByteArray& line);
};

}  // namespace kavra
