#pragma once

#include "Application/CommandChannel/InstanceWire.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kavra {

// Reads the running instance's answer as it comes (InstanceWire: a whole
// answer, or a streamed one in chunks) and hands the body's bytes on at once,
// without holding them. At the connection's end it says whether the answer
// was whole: a streamed one without its end chunk was cut short, whatever
// its body held. Without Qt: the command line's client.
class InstanceAnswerReader {
public:
    // Takes the body's next bytes; false when they could not be passed on.
    using BodySink = std::function<bool(const char* data, std::size_t size)>;

    explicit InstanceAnswerReader(BodySink body);

    // The answer's next bytes; false once no more are wanted (the answer is
    // whole, it cannot be read, or the sink refused).
    bool read(const char* data, std::size_t size);

    bool hasHead() const { return head_.has_value(); }
    bool isStreamed() const { return head_ && head_->status == instanceProtocol::streamed; }
    // Neither a head line nor a chunk of this version.
    bool isMalformed() const { return state_ == State::malformed; }
    // The body's bytes passed on so far.
    std::size_t bodySize() const { return bodySize_; }
    // The sink refused the body's bytes: the rest was not read.
    bool isBodyRefused() const { return bodyRefused_; }

    // The answer's status and message: a whole answer's head, a streamed
    // one's end; none before, and for a streamed one cut short.
    std::optional<InstanceAnswerHeadWords> outcome() const;

private:
    enum class State { head, body, chunkSize, chunk, end, ended, malformed };

    // Adds to the line being read up to its "\n"; the bytes taken.
    std::size_t takeLine(const char* data, std::size_t size, std::size_t bound, bool& whole);
    bool pass(const char* data, std::size_t size);

    BodySink body_;
    State state_ = State::head;
    std::string line_;
    std::optional<InstanceAnswerHeadWords> head_;
    std::optional<InstanceAnswerHeadWords> end_;
    std::size_t chunkLeft_ = 0;
    std::size_t bodySize_ = 0;
    bool bodyRefused_ = false;
};

}  // namespace kavra
