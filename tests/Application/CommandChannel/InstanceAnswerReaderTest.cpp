// The command line's reading of the running instance's answers: a streamed
// answer is whole only with its end chunk, whatever its body held, and its
// end carries the status a failure midway has.
#include "Application/CommandChannel/InstanceAnswerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace kavra {
namespace {

// Feeds hand-built answers to InstanceAnswerReader and checks the bytes its sink receives, whether
// the answer counts as streamed, and the outcome. An answer opens with a head line; status 100
// there announces chunks, each a hexadecimal size line and that many bytes, until a size of 0 and
// a closing line with the final status. The first test joins such pieces into whole, cut and
// malformed answers, and the second has the sink refuse the body.
std::string chunk(const std::string& bytes) { return instanceProtocol::chunkSizeLine(bytes.size()) + bytes; }

const std::string kStreamedHead = "100 \n";

TEST(InstanceAnswerReader, ReadsWholeStreamedCutAndMalformedAnswers) {
    const std::string locked = "The vault is locked";
    const std::string done = instanceProtocol::streamEnd(instanceProtocol::done, {});
    // Holds a real newline between the objects and an escaped one inside a string: chunks are
    // measured by their size, so neither may be taken for the end of one.
    const std::string jsonPage = "[{\"id\":2,\"preview\":\"a\\nb\"},\n{\"id\":1}";
    const struct {
        const char* name;
        std::string bytes;
        std::string body;
        std::optional<int> status;  // none: not whole
        std::string message;
        bool streamed;
    } cases[] = {
        {"whole", "0 \nline 1\nline 2\n", "line 1\nline 2\n", 0, "", false},
        {"whole, failed", "3 The%20vault%20is%20locked\n", "", 3, locked, false},
        {"streamed", kStreamedHead + chunk("12\tfirst\n") + chunk(jsonPage) + done, "12\tfirst\n" + jsonPage, 0, "",
         true},
        {"streamed, nothing in it", kStreamedHead + done, "", 0, "", true},
        {"hex sizes in either case", kStreamedHead + "1A\n" + std::string(26, 'x') + "a\n" + std::string(10, 'y') + done,
         std::string(26, 'x') + std::string(10, 'y'), 0, "", true},
        {"a failure midway", kStreamedHead + chunk("[{\"id\":3}") + instanceProtocol::streamEnd(3, locked),
         "[{\"id\":3}", 3, locked, true},
        {"bytes after the end are not the answer's", kStreamedHead + chunk("a\n") + done + "b\n", "a\n", 0, "", true},
        {"cut within a chunk", kStreamedHead + chunk("[{\"id\":3},") + "20\n{\"id\"", "[{\"id\":3},{\"id\"", {}, "",
         true},
        {"cut between chunks", kStreamedHead + chunk("1\tone\n"), "1\tone\n", {}, "", true},
        {"cut within a size line", kStreamedHead + chunk("1\tone\n") + "1", "1\tone\n", {}, "", true},
        {"cut after the end chunk", kStreamedHead + chunk("1\tone\n") + "0\n", "1\tone\n", {}, "", true},
        {"cut within the end's line", kStreamedHead + chunk("1\tone\n") + "0\n3 The", "1\tone\n", {}, "", true},
        {"cut after the head", kStreamedHead, "", {}, "", true},
        {"a size that is no number", kStreamedHead + "1x\nab" + done, "", {}, "", true},
        {"an empty size line", kStreamedHead + "\n" + done, "", {}, "", true},
        {"a size past any", kStreamedHead + "1" + std::string(2 * sizeof(std::size_t), '0') + "\n", "", {}, "", true},
        {"an end that streams again", kStreamedHead + chunk("a") + "0\n100 \n", "a", {}, "", true},
        {"no head", "", "", {}, "", false},
        {"a head cut short", "0", "", {}, "", false},
    };
    for (const auto& c : cases) {
        // Whole, a byte at a time, and in threes: the pieces the socket gives do not matter.
        for (const std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{3}}) {
            std::string body;
            InstanceAnswerReader reader([&body](const char* data, std::size_t size) {
                body.append(data, size);
                return true;
            });
            // The last piece may be shorter: the 17 bytes of "whole" go in threes as five full
            // pieces and one of 2.
            for (std::size_t at = 0; at < c.bytes.size(); at += std::max<std::size_t>(piece, 1))
                if (!reader.read(c.bytes.data() + at, std::min(piece, c.bytes.size() - at))) break;
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(body, c.body);
            EXPECT_EQ(reader.bodySize(), c.body.size());
            EXPECT_EQ(reader.isStreamed(), c.streamed);
            const std::optional<InstanceAnswerHeadWords> outcome = reader.outcome();
            // Stops here on a mismatch, since the lines below dereference both optionals.
            ASSERT_EQ(outcome.has_value(), c.status.has_value());
            if (!outcome) continue;
            EXPECT_EQ(outcome->status, *c.status);
            EXPECT_EQ(outcome->message, c.message);
        }
    }
}

// A body the sink cannot take makes the streamed answer cut short.
TEST(InstanceAnswerReader, ABodyTheSinkRefusesIsNotWhole) {
    InstanceAnswerReader reader([](const char*, std::size_t) { return false; });
    // The answer itself is complete, end chunk included, so only the sink's refusal can be why it
    // has no outcome.
    const std::string bytes = kStreamedHead + chunk("1\tone\n") + instanceProtocol::streamEnd(0, {});
    EXPECT_FALSE(reader.read(bytes.data(), bytes.size()));
    EXPECT_FALSE(reader.outcome());
}

}  // namespace
}  // namespace kavra
