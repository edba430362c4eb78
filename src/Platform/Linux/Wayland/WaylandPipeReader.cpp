// Reads of the pipes Wayland clipboard owners write into.
#include "Platform/Linux/Wayland/WaylandPipeReader.h"

#include "Platform/Linux/Wayland/WaylandDataControl.h"
#include "Platform/PayloadBuffer.h"
#include "Platform/StallWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace kavra {

namespace {
constexpr qint64 readHeapGrowthLimit = 1 << 20;  // past it, a read goes into a payload buffer
constexpr qint64 readChunkBytes = 1 << 20;
}  // namespace

// Reads still open are dropped without onEnd being called; each descriptor leaves the watch before
// it is closed.
PipeReader::~PipeReader() {
    for (auto& [id, read] : reads_) {
        connection_.unwatch(read->watch);
        if (read->timer) connection_.cancel(read->timer);
        ::close(read->fd);
    }
}

std::shared_ptr<PipeRead> PipeReader::start(DataControlOffer& offer, std::shared_ptr<PipeRead> read) {
    int ends[2];
    // Non-blocking, since onReadable reads until EAGAIN and would otherwise stall the loop on a
    // slow owner.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Here onEnd runs before start returns, and the caller gets null.
        read->onEnd(PipeRead::End::timedOut);
        return nullptr;
    }
    // Our write end must be closed once handed over: while it stayed open, the owner's close would
    // never show up as end of file.
    offer.receive(read->target, ends[1]);
    connection_.flush();  // the request carries a copy of the write end
    ::close(ends[1]);
    read->fd = ends[0];
    const std::uint64_t id = nextId_++;
    reads_.emplace(id, read);
    // The callback holds the id, not the read, so one that comes after the read ended finds
    // nothing in reads_.
    read->watch = connection_.watch(read->fd, POLLIN, [this, id](short) { onReadable(id); });
    schedule(id);
    return read;
}

void PipeReader::reschedule() {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, read] : reads_) ids.push_back(id);
    for (const std::uint64_t id : ids) schedule(id);
}

void PipeReader::endNow(const std::shared_ptr<PipeRead>& read, PipeRead::End how) {
    // Returns at the first match because end erases the entry this loop stands on.
    for (const auto& [id, r] : reads_)
        if (r == read) return end(id, how);
}

void PipeReader::schedule(std::uint64_t id) {
    const auto found = reads_.find(id);
    if (found == reads_.end()) return;
    PipeRead& read = *found->second;
    if (read.timer) connection_.cancel(read.timer);
    // onReadable does not move the timer when data arrives, so on firing the deadline is worked
    // out afresh: the read ends if it has passed, else a new timer is set.
    read.timer = connection_.at(read.endsAt(read), [this, id] {
        const auto r = reads_.find(id);
        if (r == reads_.end()) return;
        r->second->timer = 0;
        if (PlatformClock::now() >= r->second->endsAt(*r->second))
            end(id, PipeRead::End::timedOut);
        else
            schedule(id);
    });
}

void PipeReader::onReadable(std::uint64_t id) {
    const auto found = reads_.find(id);
    if (found == reads_.end()) return;
    PipeRead& read = *found->second;
    for (;;) {
        growFor(read);
        const qint64 room = std::min<qint64>(read.data.capacity() - read.data.size(), readChunkBytes);
        // One byte past the limit is asked for to tell a full read from one too large: with a
        // limit of 100 and 100 bytes held, 1 more is wanted; getting it makes 101 and ends as
        // overSize, while end of file is complete.
        const qint64 want = std::min<qint64>(room, read.limit + 1 - read.data.size());
        if (want <= 0) return end(id, PipeRead::End::overSize);
        if (read.payloadBuffer) prefaultPayloadRoom(read.data, want);
        const qsizetype at = read.data.size();
        read.data.resize(at + want);
        const ssize_t n = ::read(read.fd, read.data.data() + at, static_cast<size_t>(want));
        read.data.resize(at + std::max<ssize_t>(n, 0));
        if (n > 0) {
            read.received += n;
            read.lastData = PlatformClock::now();
            if (read.countsAsCapture) CaptureWork::received();
            if (read.received > read.limit) return end(id, PipeRead::End::overSize);
            continue;
        }
        if (n == 0) return end(id, PipeRead::End::complete);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return;
        // Other read errors also end as complete, with what had arrived.
        return end(id, PipeRead::End::complete);
    }
}

// Room for the next chunk: on the heap while small, then in a payload
// buffer with room for the most that is kept, so that a large text is not
// copied as it grows.
void PipeReader::growFor(PipeRead& read) {
    const qint64 free = read.data.capacity() - read.data.size();
    // The threshold works out at 64 KiB. An empty read reserves that much, then doubles, until 1
    // MiB is held and the payload buffer takes over.
    if (free >= std::min<qint64>(readChunkBytes, 64 * 1024)) return;
    if (read.data.size() < readHeapGrowthLimit || read.payloadBuffer) {
        read.data.reserve(std::max<qsizetype>(64 * 1024, read.data.size() * 2));
        return;
    }
    QByteArray buffer = reservePayloadBuffer(read.limit + 1);
    prefaultPayloadRoom(buffer, read.data.size() + readChunkBytes);
    buffer.append(read.data);
    read.data = std::move(buffer);
    read.payloadBuffer = true;
}

void PipeReader::end(std::uint64_t id, PipeRead::End how) {
    const auto found = reads_.find(id);
    if (found == reads_.end()) return;
    // Our own reference outlives the erase, which comes before onEnd so that a second end for this
    // id does nothing.
    std::shared_ptr<PipeRead> read = found->second;
    reads_.erase(found);
    connection_.unwatch(read->watch);
    if (read->timer) connection_.cancel(read->timer);
    ::close(read->fd);
    read->fd = -1;
    if (how == PipeRead::End::overSize && !read->keepOverSize) read->data = QByteArray();
    // The extra byte stays, so the size itself still shows that the limit was passed.
    if (how == PipeRead::End::overSize && read->keepOverSize) read->data.truncate(read->limit + 1);
    read->onEnd(how);
}

}  // namespace kavra
