// One conversion of a selection, whole or incremental, for every reader of it.
#include "Platform/Linux/X11/X11SelectionTransfer.h"

#include "Platform/PayloadBuffer.h"

#include <algorithm>
#include <string>

namespace kavra {
namespace {

// A whole answer is read in parts this large.
constexpr std::uint32_t partWords = 4 * 1024 * 1024 / 4;
// The most one INCR chunk is asked for; real chunks are far smaller.
constexpr qint64 maxChunkWords = 64 * 1024 * 1024 / 4 + 2;

}  // namespace

X11SelectionTransfer::X11SelectionTransfer(xcb_connection_t* c, xcb_window_t requestor, const char* propertyPrefix,
                                           int propertyCount)
    : c_(c), requestor_(requestor), incr_(internAtom(c, "INCR")) {
    // Asked for all at once: one round trip instead of one per name.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // Requests go out in index order, and the loop below takes the replies in the same order, so
    // that properties_[i] is the atom of prefix + i.
    for (int i = 0; i < propertyCount; ++i) {
        const std::string name = std::string(propertyPrefix) + std::to_string(i);
        cookies.push_back(xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    }
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookie, nullptr));
        // A name without a reply still takes its slot, which keeps the indexes of properties_ and
        // heldUntil_ in step.
        properties_.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    // The default time point counts as released in request(), so the whole pool starts free.
    heldUntil_.resize(properties_.size());
}

// Goes round the pool from the slot after the last one used. With 4 properties and nextProperty_ 3
// it tries 3, 0, 1, 2; if 3 is held and 0 is free, 0 is taken and nextProperty_ becomes 1. The
// pool must not be empty, as the index is taken modulo its size.
X11SelectionTransfer::Request X11SelectionTransfer::request(xcb_atom_t selection, xcb_atom_t target,
                                                            xcb_timestamp_t time,
                                                            const std::function<bool(xcb_atom_t)>& inUse) {
    const auto now = PlatformClock::now();
    std::size_t chosen = nextProperty_ % properties_.size();
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        const std::size_t index = (nextProperty_ + i) % properties_.size();
        if (heldUntil_[index] <= now && !(inUse && inUse(properties_[index]))) {
            chosen = index;
            break;
        }
        // All held: the one released soonest.
        if (heldUntil_[index] < heldUntil_[chosen]) chosen = index;
    }
    nextProperty_ = chosen + 1;
    const xcb_atom_t property = properties_[chosen];
    // The server runs one connection's requests in order, so the property is gone before the owner
    // hears of the conversion.
    xcb_delete_property(c_, requestor_, property);
    return {.property = property,
            .sequence = xcb_convert_selection(c_, requestor_, selection, target, property, time).sequence};
}

void X11SelectionTransfer::hold(xcb_atom_t property) {
    setHeldUntil(property, PlatformClock::now() + x11transfer::leftIncrHold);
}

void X11SelectionTransfer::setHeldUntil(xcb_atom_t property, PlatformClock::time_point until) {
    // A property outside the pool is ignored.
    const auto it = std::ranges::find(properties_, property);
    if (it != properties_.end()) heldUntil_[static_cast<std::size_t>(it - properties_.begin())] = until;
}

// A refusal carries no property, so it can be matched by requestor and target only.
bool X11SelectionTransfer::answers(const xcb_selection_notify_event_t& notify, xcb_atom_t target,
                                   xcb_atom_t property) const {
    return notify.requestor == requestor_ && notify.target == target &&
           (notify.property == property || notify.property == XCB_ATOM_NONE);
}

X11Transfer X11SelectionTransfer::receive(const Wait& wait, xcb_atom_t property, qint64 limit, OverSizeBytes overSize,
                                          PlatformClock::time_point deadline) {
    X11Transfer result;
    // A read of length 0 takes no data and deletes nothing, but gives the type, the format and, in
    // bytes_after, the full size in bytes.
    XcbReply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, requestor_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head) {
        result.outcome = X11Transfer::Outcome::failed;
        return result;
    }
    // The property does not exist; the outcome is still the default, refused.
    if (head->type == XCB_ATOM_NONE) return result;
    result.type = head->type;
    result.format = head->format;
    if (head->type == incr_) return incremental(wait, property, limit, overSize, deadline, std::move(result));
    const qint64 total = head->bytes_after;
    if (total > limit && overSize == OverSizeBytes::dropped) return endOverSize(property, limit, overSize, result);
    // One byte past the limit is enough to prove over-size. With limit 10, an answer of 25 bytes
    // is read up to 11 and one of 8 in full.
    const qint64 kept = std::min(total, limit + 1);
    result.data = reservePayloadBuffer(kept);
    prefaultPayloadRoom(result.data, kept);
    std::uint32_t offset = 0;
    while (result.data.size() < kept) {
        XcbReply<xcb_get_property_reply_t> part(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, requestor_, property, XCB_GET_PROPERTY_TYPE_ANY, offset, partWords), nullptr));
        if (!part) {
            result.data.clear();
            result.outcome = X11Transfer::Outcome::failed;
            return result;
        }
        const int length = xcb_get_property_value_length(part.get());
        result.data.append(static_cast<const char*>(xcb_get_property_value(part.get())),
                           std::min<qint64>(length, kept - result.data.size()));
        // The server counts offsets in 4-byte words: a full part of 4 MiB moves this on by
        // 1048576. Only the last part can have a length that is no multiple of 4, and the loop
        // ends with it.
        offset += static_cast<std::uint32_t>(length) / 4;
        // An empty part ends the loop too; if the property vanished between two reads, the size
        // would never reach `kept`.
        if (part->bytes_after == 0 || length == 0) break;
    }
    if (result.data.size() > limit) return endOverSize(property, limit, overSize, std::move(result));
    xcb_delete_property(c_, requestor_, property);
    xcb_flush(c_);
    result.size = result.data.size();
    result.outcome = X11Transfer::Outcome::complete;
    return result;
}

// Takes turns with the owner: wait for a new value of the property, read and delete it, wait
// again, until an empty value comes. The requestor window must have property changes selected, or
// no chunk is ever noticed.
X11Transfer X11SelectionTransfer::incremental(const Wait& wait, xcb_atom_t property, qint64 limit,
                                              OverSizeBytes overSize, PlatformClock::time_point deadline,
                                              X11Transfer result) {
    // The INCR property holds only a lower bound of the size: room for the
    // most that is kept spares the copies of a growing buffer, and only the
    // pages written become resident.
    result.data = reservePayloadBuffer(limit + 1);
    // Deleting the INCR property asks the owner for the first chunk.
    xcb_delete_property(c_, requestor_, property);
    xcb_flush(c_);
    for (;;) {
        const XcbReply<xcb_generic_event_t> event = wait(
            [&](const xcb_generic_event_t* e) {
                // The mask strips the bit that marks events sent by another client.
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                // Our own deletions raise PropertyNotify as well, with the state Deleted; they
                // must not pass for chunks.
                return p->window == requestor_ && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
            },
            std::min(deadline, PlatformClock::now() + x11transfer::replyTimeout));
        // The size is taken before the data is cleared, so the caller still learns how much had
        // arrived.
        if (!event) {
            hold(property);
            result.size = result.data.size();
            result.data.clear();
            result.outcome = X11Transfer::Outcome::stopped;
            return result;
        }
        // Asking for more than the limit allows leaves an unread rest only
        // when the chunk is over-size.
        const auto words =
            static_cast<std::uint32_t>(std::min<qint64>((limit - result.data.size()) / 4 + 2, maxChunkWords));
        // Reading with delete asks the owner for the next chunk.
        XcbReply<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, requestor_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
        xcb_flush(c_);
        if (!chunk) {
            result.data.clear();
            result.outcome = X11Transfer::Outcome::failed;
            return result;
        }
        const int length = xcb_get_property_value_length(chunk.get());
        // An empty chunk is the owner's mark for the end of the data.
        if (length == 0) break;
        // The format noted by receive() was that of the INCR property, not of the data.
        result.format = chunk->format;
        prefaultPayloadRoom(result.data, length);
        result.data.append(static_cast<const char*>(xcb_get_property_value(chunk.get())),
                           std::min<qint64>(length, limit + 1 - result.data.size()));
        // The server deletes on read only when the read reached the end of the property. With an
        // unread rest the chunk therefore stays, and the owner is not asked for another.
        if (result.data.size() > limit || chunk->bytes_after > 0) {
            // No more is asked for; the owner may still send the chunk
            // asked for by the read above.
            hold(property);
            if (overSize == OverSizeBytes::dropped) result.data = QByteArray();
            result.size = limit + 1;
            result.outcome = X11Transfer::Outcome::overSize;
            return result;
        }
    }
    result.size = result.data.size();
    result.outcome = X11Transfer::Outcome::complete;
    return result;
}

// Ends a whole answer only; incremental() must hold its property instead. The size is always limit
// + 1, not the real one: 25 bytes against a limit of 10 report 11.
X11Transfer X11SelectionTransfer::endOverSize(xcb_atom_t property, qint64 limit, OverSizeBytes keep,
                                              X11Transfer result) {
    xcb_delete_property(c_, requestor_, property);
    xcb_flush(c_);
    if (keep == OverSizeBytes::dropped) result.data = QByteArray();
    result.size = limit + 1;
    result.outcome = X11Transfer::Outcome::overSize;
    return result;
}

void X11SelectionTransfer::cancel(xcb_atom_t property) {
    XcbReply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, requestor_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    // Deleting an INCR property would ask its owner for the first chunk, so it is left in place.
    if (head && head->type == incr_) {
        hold(property);
        return;
    }
    xcb_delete_property(c_, requestor_, property);
    xcb_flush(c_);
}

X11SelectionTransfer::Drain X11SelectionTransfer::drain(xcb_atom_t property) {
    XcbReply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, requestor_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head || head->type == XCB_ATOM_NONE) return Drain::ended;
    // Deleting the INCR property asks for the first chunk.
    xcb_delete_property(c_, requestor_, property);
    xcb_flush(c_);
    if (head->type != incr_) return Drain::ended;
    // Keeps request() off this property for as long as chunks may come; drainChunk() or holdLeft()
    // sets an earlier time.
    setHeldUntil(property, PlatformClock::time_point::max());
    return Drain::going;
}

X11SelectionTransfer::Drain X11SelectionTransfer::drainChunk(xcb_atom_t property) {
    // Replaces the limited hold that receive() set when it left the transfer.
    setHeldUntil(property, PlatformClock::time_point::max());
    XcbReply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, requestor_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head) {
        // Swaps the endless hold for a limited one, so the slot returns to the pool.
        hold(property);
        return Drain::ended;
    }
    // The next chunk is still to come.
    if (head->type == XCB_ATOM_NONE) return Drain::going;
    xcb_delete_property(c_, requestor_, property);
    xcb_flush(c_);
    // Nothing was read, so bytes_after is the chunk's size: above 0 means data, and the deletion
    // has asked for more. A value still of type INCR means the transfer has only now been started.
    if (head->type == incr_ || head->bytes_after > 0) return Drain::going;
    // The owner is done, so the property can be used again at once.
    setHeldUntil(property, PlatformClock::time_point{});
    return Drain::ended;
}

// The same test as the wait in incremental(), for callers that feed drainChunk() from their own
// event loop.
bool X11SelectionTransfer::isChunk(const xcb_generic_event_t* event, xcb_atom_t property) const {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return p->window == requestor_ && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
}

}  // namespace kavra
