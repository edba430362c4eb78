/*
 * Collects the interface name of each announced global, in the order globals() gives them, through
 * a local connection that ends with the call.
 */
#include "Platform/Linux/WaylandProbe.h"

#include "Platform/Linux/WaylandConnection.h"

namespace kavra {

std::optional<QStringList> probeWaylandGlobals(const QString& socket, std::chrono::milliseconds timeout) {
    WaylandConnection connection(socket);
    if (!connection.probe(timeout)) return std::nullopt;
    QStringList interfaces;
    for (const WaylandGlobal& global : connection.globals()) interfaces << QString::fromStdString(global.interface);
    return interfaces;
}

}  // namespace kavra
