#pragma once

#include <cstdint>
#include <optional>

namespace kavra {

// The process at the other end of a connected local socket, as the kernel
// recorded it when the connection was made (it cannot be forged by the peer).
struct LocalPeerIdentity {
    std::uint32_t userId = 0;
    std::int64_t processId = 0;
};

// None when the descriptor is not a connected local socket.
std::optional<LocalPeerIdentity> localPeerIdentity(std::intptr_t socketDescriptor);

// Whether the peer runs as this process's own (effective) user.
bool isOwnUser(const LocalPeerIdentity& peer);

// Keeps the connection open until this process ends, whoever closes the
// descriptor meanwhile: the peer then learns of the end by the end of file.
// A duplicate that is never closed (and not inherited by a program started
// later). False when it could not be made.
bool holdConnectionUntilExit(std::intptr_t socketDescriptor);

}  // namespace kavra
