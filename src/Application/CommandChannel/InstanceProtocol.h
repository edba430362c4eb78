#pragma once

#include "Application/CommandChannel/InstanceWire.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace kavra {

// What goes over the single-instance channel (InstanceWire: the lines and
// the statuses), in the application's types.
struct InstanceRequest {
    QString command;
    QMap<QString, QString> arguments;

    QString argument(const QString& name) const { return arguments.value(name); }
    bool has(const QString& name) const { return arguments.contains(name); }

    QByteArray encode() const;
    // None for anything but a well-formed line of this version ("\n" included).
    static std::optional<InstanceRequest> decode(const QByteArray& line);

    InstanceRequestWords words() const;
    static InstanceRequest fromWords(const InstanceRequestWords& words);
};

struct InstanceAnswerHead {
    int status = instanceProtocol::done;
    QString message;

    QByteArray encode() const;
    // None for anything but a well-formed head line ("\n" included).
    static std::optional<InstanceAnswerHead> decode(const QByteArray& line);
};

}  // namespace kavra
