/*
 * Opens a short-lived Wayland connection and returns the interface names it lists; a failed probe
 * gives no list, an answer without globals an empty one.
 */
#include "Platform/Linux/Wayland/WaylandProbe.h"

#include "Platform/Linux/Wayland/WaylandConnection.h"

namespace kavra {

std::optional<QStringList> probeWaylandGlobals(const QString& socket, std::chrono::milliseconds timeout) {
    WaylandConnection connection(socket);
    if (!connection.probe(timeout)) return std::nullopt;
    QStringList interfaces;
    for (const WaylandGlobal& global : connection.globals()) interfaces << QString::fromStdString(global.interface);
    return interfaces;
}

}  // namespace kavra
