#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace kavra {

// The interfaces of the globals the compositor announces, asked once on a
// connection of its own that is closed again; none when no socket is named
// (`socket` as WaylandConnection takes it, empty for $WAYLAND_DISPLAY), it
// cannot be reached, or the compositor does not answer within `timeout`.
// Any thread.
std::optional<QStringList> probeWaylandGlobals(const QString& socket = {},
                                               std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

}  // namespace kavra
