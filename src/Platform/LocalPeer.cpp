/*
 * Asks the kernel who is at the other end of a local socket, and keeps a connection open through a
 * spare descriptor.
 */
#include "Platform/LocalPeer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kavra {

std::optional<LocalPeerIdentity> localPeerIdentity(std::intptr_t socketDescriptor) {
    if (socketDescriptor < 0) return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel writes back the length it filled in, so another size counts as no identity.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return LocalPeerIdentity{.userId = credentials.uid, .processId = credentials.pid};
}

bool isOwnUser(const LocalPeerIdentity& peer) { return peer.userId == ::geteuid(); }

bool holdConnectionUntilExit(std::intptr_t socketDescriptor) {
    if (socketDescriptor < 0) return false;
    // The 3 keeps the duplicate off the standard streams, descriptors 0 to 2. Its number is not
    // kept, so each successful call uses up one more descriptor.
    return ::fcntl(static_cast<int>(socketDescriptor), F_DUPFD_CLOEXEC, 3) >= 0;
}

}  // namespace kavra
