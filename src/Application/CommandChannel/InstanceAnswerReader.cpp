/*
 * Takes an answer apart in whatever pieces the connection delivers it. read() runs a state machine
 * over each piece: lines gather in line_ until their newline, while body bytes go straight to the
 * sink. A head line leads either to a plain body that runs on, or to size lines and chunks in
 * turn, closed by a zero size and an end line. outcome() then judges by the state reached and the
 * lines kept.
 */
#include "Application/CommandChannel/InstanceAnswerReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace kavra {

namespace {

// "<hex digits>\n": at most a size_t's worth.
constexpr std::size_t kMaxChunkSizeLine = 2 * sizeof(std::size_t) + 1;

// The line must still have its newline, which is cut off here: "1a\n" gives 26. No digits, another
// character or a number too large for size_t gives none.
std::optional<std::size_t> chunkSize(std::string_view line) {
    const std::string_view digits = line.substr(0, line.size() - 1);
    if (digits.empty()) return std::nullopt;
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return size;
}

}  // namespace

InstanceAnswerReader::InstanceAnswerReader(BodySink body) : body_(std::move(body)) {}

// A line may come in several pieces: with no newline in this one, all of it is kept and `whole` is
// false. The bound counts the newline and the pieces gathered before.
std::size_t InstanceAnswerReader::takeLine(const char* data, std::size_t size, std::size_t bound, bool& whole) {
    const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t taken = end ? static_cast<std::size_t>(end - data) + 1 : size;
    line_.append(data, taken);
    whole = end != nullptr;
    if (line_.size() > bound) state_ = State::malformed;
    return taken;
}

bool InstanceAnswerReader::pass(const char* data, std::size_t size) {
    if (size == 0) return true;
    bodySize_ += size;
    if (!body_ || body_(data, size)) return true;
    bodyRefused_ = true;
    return false;
}

bool InstanceAnswerReader::read(const char* data, std::size_t size) {
    while (size > 0) {
        std::size_t taken = size;
        bool whole = false;
        switch (state_) {
            case State::head:
            case State::end: {
                taken = takeLine(data, size, static_cast<std::size_t>(instanceProtocol::maxRequestSize), whole);
                if (state_ == State::malformed) return false;
                if (!whole) break;
                auto line = InstanceAnswerHeadWords::decode(std::exchange(line_, {}));
                const bool opening = state_ == State::head;
                // An end line that itself says streamed would open a second answer, so it is
                // refused like an unreadable one.
                if (!line || (!opening && line->status == instanceProtocol::streamed)) {
                    state_ = State::malformed;
                    return false;
                }
                if (!opening) {
                    end_ = std::move(line);
                    state_ = State::ended;
                    return false;
                }
                head_ = std::move(line);
                state_ = isStreamed() ? State::chunkSize : State::body;
                break;
            }
            case State::chunkSize: {
                taken = takeLine(data, size, kMaxChunkSizeLine, whole);
                if (state_ == State::malformed) return false;
                if (!whole) break;
                const std::optional<std::size_t> next = chunkSize(std::exchange(line_, {}));
                if (!next) {
                    state_ = State::malformed;
                    return false;
                }
                chunkLeft_ = *next;
                state_ = chunkLeft_ == 0 ? State::end : State::chunk;
                break;
            }
            case State::chunk:
                taken = std::min(size, chunkLeft_);
                // Of a chunk of 26 bytes, a piece with 10 leaves 16 for the next read. Nothing
                // separates chunks: the byte after the last one already belongs to the next size
                // line.
                chunkLeft_ -= taken;
                if (chunkLeft_ == 0) state_ = State::chunkSize;
                if (!pass(data, taken)) return false;
                break;
            case State::body:
                // A whole answer's body has no length to count down, so this state lasts until the
                // connection ends.
                if (!pass(data, size)) return false;
                break;
            case State::ended:
            case State::malformed: return false;
        }
        data += taken;
        size -= taken;
    }
    return true;
}

std::optional<InstanceAnswerHeadWords> InstanceAnswerReader::outcome() const {
    if (state_ == State::malformed || !head_) return std::nullopt;
    return isStreamed() ? end_ : head_;
}

}  // namespace kavra
