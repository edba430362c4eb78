#pragma once

// Private to the X11 backends (.cpp files only): it includes xcb.

#include "Platform/Linux/X11Display.h"
#include "Platform/PlatformClock.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>

namespace kavra {

// The bounds of every selection transfer, the capture's and the inspector's.
namespace x11transfer {
// Silence allowed for an answer and for each INCR chunk.
inline constexpr std::chrono::milliseconds replyTimeout{1000};
// Time allowed for all the targets read of one owner.
inline constexpr std::chrono::milliseconds ownerTimeout{5000};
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

// Conversions of a selection into one requestor window of ours: the request,
// the answer's property read whole or in INCR chunks, bounded by a byte
// limit, and the leaving of an answer nobody needs. Waiting is its user's:
// each user serves the events the transfer does not take in its own way.
// One per connection and thread.
class X11SelectionTransfer {
public:
    using EventMatch = std::function<bool(const xcb_generic_event_t*)>;
    // Returns the first event `match` accepts, serving every other one;
    // null when `until` passed or the user wants the transfer to stop.
    using Wait = std::function<XcbReply<xcb_generic_event_t>(const EventMatch& match, PlatformClock::time_point until)>;

    enum class OverSizeBytes { dropped, kept };

    X11SelectionTransfer(xcb_connection_t* c, xcb_window_t requestor);

    xcb_window_t requestor() const { return requestor_; }

    // Asks the owner of `selection` to convert into `target` in `property`,
    // emptied first so that nothing stale is read (the caller flushes).
    // Returns the request's sequence number.
    std::uint32_t request(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property, xcb_timestamp_t time);

    // Whether `notify` answers the conversion of `target` into `property`. A
    // late answer to an abandoned conversion names another property.
    bool answers(const xcb_selection_notify_event_t& notify, xcb_atom_t target, xcb_atom_t property) const;

    // The answer the owner put in `property` (its SelectionNotify named it):
    // read whole, or chunk by chunk with `wait` (`replyTimeout` each) until
    // `deadline` when it is INCR; the property is deleted after.
    X11Transfer receive(const Wait& wait, xcb_atom_t property, qint64 limit, OverSizeBytes overSize,
                        PlatformClock::time_point deadline);

    // Leaves the answer in `property` unread: deleting it frees the server's
    // copy, and an INCR transfer is not followed further.
    void cancel(xcb_atom_t property);

private:
    X11Transfer incremental(const Wait& wait, xcb_atom_t property, qint64 limit, OverSizeBytes overSize,
                            PlatformClock::time_point deadline, X11Transfer result);
    X11Transfer endOverSize(xcb_atom_t property, qint64 limit, OverSizeBytes keep, X11Transfer result);

    xcb_connection_t* c_;
    xcb_window_t requestor_;
    xcb_atom_t incr_;
};

}  // namespace kavra
