#pragma once

// Private to the X11 backends (.cpp files only): it includes xcb.

#include "Platform/Linux/X11/X11Display.h"
#include "Platform/PasteboardReadRule.h"
#include "Platform/PlatformClock.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace kavra {

// The bounds of every selection transfer, the capture's and the inspector's.
namespace x11transfer {
// Silence allowed for an answer and for each INCR chunk.
inline constexpr std::chrono::milliseconds replyTimeout = PasteboardReadRule::replyTimeout;
// Time allowed for all the targets read of one owner.
inline constexpr std::chrono::milliseconds ownerTimeout = PasteboardReadRule::ownerTimeout;
// The capture reads an INCR transfer whose owner keeps sending past that
// time, up to this long. Silence (replyTimeout per chunk) or a newer copy
// still ends it at once.
inline constexpr std::chrono::milliseconds sendingOwnerLimit = PasteboardReadRule::sendingOwnerLimit;
// An owner whose INCR transfer was left waits for the deletion of its
// property until its own time-out (toolkits allow seconds, some 30 s); the
// property is not used again before then, as deleting it would ask that
// owner for a chunk, which could land on a later answer.
inline constexpr std::chrono::milliseconds leftIncrHold{60000};
// Owners offering more targets than this are cut short; real ones offer tens.
inline constexpr std::size_t maxTargets = 1024;
}  // namespace x11transfer

// What one conversion gave.
struct X11Transfer {
    enum class Outcome {
        complete,  // all of it in `data`
        overSize,  // past the limit: `data` holds the first limit + 1 bytes when they were asked to be kept
        refused,   // no property, or an empty answer of no type
        stopped,   // an INCR transfer got no chunk before the wait gave up
        failed,    // the server gave no reply
    };
    Outcome outcome = Outcome::refused;
    QByteArray data;
    qint64 size = 0;  // bytes received; limit + 1 when over-size
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
};

// Conversions of a selection into one requestor window of ours: the request
// into a property of its own pool, the answer read whole or in INCR chunks,
// bounded by a byte limit, and the leaving of an answer nobody needs.
// Waiting is its user's: each user serves the events the transfer does not
// take in its own way. One per connection and thread.
class X11SelectionTransfer {
public:
    using EventMatch = std::function<bool(const xcb_generic_event_t*)>;
    // Returns the first event `match` accepts, serving every other one;
    // null when `until` passed or the user wants the transfer to stop.
    using Wait = std::function<XcbReply<xcb_generic_event_t>(const EventMatch& match, PlatformClock::time_point until)>;

    enum class OverSizeBytes { dropped, kept };

    // Properties are named `propertyPrefix` and a number below `propertyCount`.
    X11SelectionTransfer(xcb_connection_t* c, xcb_window_t requestor, const char* propertyPrefix, int propertyCount);

    xcb_window_t requestor() const { return requestor_; }

    struct Request {
        xcb_atom_t property;
        std::uint32_t sequence;  // of the ConvertSelection request
    };
    // Asks the owner of `selection` to convert into `target`, in the next
    // property of the pool not held for a left INCR transfer nor `inUse` by
    // the caller, emptied first so that nothing stale is read (the caller
    // flushes). A fresh property each time, so that a late answer to an
    // abandoned conversion cannot land in this one.
    Request request(xcb_atom_t selection, xcb_atom_t target, xcb_timestamp_t time,
                    const std::function<bool(xcb_atom_t)>& inUse = nullptr);
    int propertyCount() const { return static_cast<int>(properties_.size()); }
    bool owns(xcb_atom_t property) const { return std::ranges::find(properties_, property) != properties_.end(); }

    // Whether `notify` answers the conversion of `target` into `property`. A
    // late answer to an abandoned conversion names another property.
    bool answers(const xcb_selection_notify_event_t& notify, xcb_atom_t target, xcb_atom_t property) const;

    // The answer the owner put in `property` (its SelectionNotify named it):
    // read whole, or chunk by chunk with `wait` (`replyTimeout` each) until
    // `deadline` when it is INCR. The property is deleted after, unless an
    // INCR transfer was left before its end (stopped or over-size): it is
    // then held, and its owner gives up on its own.
    X11Transfer receive(const Wait& wait, xcb_atom_t property, qint64 limit, OverSizeBytes overSize,
                        PlatformClock::time_point deadline);

    // Leaves the answer in `property` unread: a whole one is deleted to free
    // the server's copy; an INCR one is not started, its property held.
    void cancel(xcb_atom_t property);

    // Reading an answer to its end without keeping it, so that its owner is
    // done: an owner waits for the deletion of each INCR chunk, and some
    // answer nothing else meanwhile, so a transfer left half-way keeps them
    // waiting for good. drain() takes an answer the owner put in `property`:
    // a whole one is deleted and ended; an INCR one is started. drainChunk()
    // goes on with an INCR transfer, one just left by receive() included,
    // at each new value of its property (isChunk): the chunk is deleted
    // unread, the empty one ends it. The property is not used again before
    // the end; holdLeft() gives up on one whose owner stopped sending.
    enum class Drain { going, ended };
    Drain drain(xcb_atom_t property);
    Drain drainChunk(xcb_atom_t property);
    bool isChunk(const xcb_generic_event_t* event, xcb_atom_t property) const;
    void holdLeft(xcb_atom_t property) { hold(property); }

private:
    X11Transfer incremental(const Wait& wait, xcb_atom_t property, qint64 limit, OverSizeBytes overSize,
                            PlatformClock::time_point deadline, X11Transfer result);
    X11Transfer endOverSize(xcb_atom_t property, qint64 limit, OverSizeBytes keep, X11Transfer result);
    void hold(xcb_atom_t property);
    void setHeldUntil(xcb_atom_t property, PlatformClock::time_point until);

    xcb_connection_t* c_;
    xcb_window_t requestor_;
    xcb_atom_t incr_;
    std::vector<xcb_atom_t> properties_;
    std::vector<PlatformClock::time_point> heldUntil_;  // of each property
    std::size_t nextProperty_ = 0;
};

}  // namespace kavra
