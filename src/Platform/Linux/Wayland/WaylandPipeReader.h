#pragma once

// Private to the Wayland backends (.cpp files only).

#include "Platform/Linux/Wayland/WaylandConnection.h"
#include "Platform/PlatformClock.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace kavra {

class DataControlOffer;

// One pipe an owner writes one target into, read without blocking on the
// connection's loop; it ends at its end, its byte limit, or when `endsAt`
// (asked again at each wake-up, so the caller's bounds can change) passes.
struct PipeRead {
    enum class End { complete, overSize, timedOut };
    QString target;
    int fd = -1;
    qint64 limit = 0;
    bool keepOverSize = false;    // keep the first limit + 1 bytes
    bool countsAsCapture = true;  // data received moves the capture's stall watch
    QByteArray data;
    qint64 received = 0;
    PlatformClock::time_point started = PlatformClock::now();
    PlatformClock::time_point lastData = started;
    WaylandConnection::WatchId watch = 0;
    WaylandConnection::WatchId timer = 0;
    bool payloadBuffer = false;
    std::function<PlatformClock::time_point(const PipeRead&)> endsAt;
    std::function<void(End)> onEnd;
};

// The reads of one connection's loop. Loop thread only; not copyable.
class PipeReader {
public:
    explicit PipeReader(WaylandConnection& connection) : connection_(connection) {}
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Asks `offer` for `read->target` and reads the answer; null (the read
    // ended timed out) when no pipe could be made.
    std::shared_ptr<PipeRead> start(DataControlOffer& offer, std::shared_ptr<PipeRead> read);
    // Takes the bounds of every read again (they changed).
    void reschedule();
    // Ends `read` now as `how` (its onEnd is called), if it still runs.
    void endNow(const std::shared_ptr<PipeRead>& read, PipeRead::End how);
    // The pipes open now.
    std::size_t openCount() const { return reads_.size(); }

private:
    void schedule(std::uint64_t id);
    void onReadable(std::uint64_t id);
    static void growFor(PipeRead& read);
    void end(std::uint64_t id, PipeRead::End how);

    WaylandConnection& connection_;
    std::map<std::uint64_t, std::shared_ptr<PipeRead>> reads_;
    std::uint64_t nextId_ = 1;
};

}  // namespace kavra
