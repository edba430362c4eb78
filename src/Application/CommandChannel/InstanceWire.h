#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kavra {

// The single-instance channel's lines, without Qt (the command line's front
// program speaks them too; InstanceProtocol wraps them for the application):
//   request: "kavra/1 <command>[ <name>=<value>]...\n"
//   answer:  "<status> <message>\n" <body bytes>
// An answer made a piece at a time (a listing's) is streamed instead, so that
// one cut short is never taken for a whole one: its head has the status
// `streamed` and no message, its body goes in chunks "<size in hex>\n" <size
// bytes>, and the chunk of size 0 ends it, followed by the answer's own head
// line (its status and message: "0\n0 \n" when it is whole). The instance
// streams only to a request of this version, whose client reads it.
// Names are plain words; values and the message are percent-encoded, so a
// line never holds a blank, a tab or a line break of its own. Nothing in a
// request is executed: its command is looked up among the known ones.
namespace instanceProtocol {

inline constexpr const char* prefix = "kavra/1";
// A request line, its "\n" included, is never longer.
inline constexpr std::ptrdiff_t maxRequestSize = 64 * 1024;
// The argument that carries the launching desktop's activation token (any
// command may have it; those that bring up a window use it).
inline constexpr const char* activationTokenArgument = "activation-token";
// The one fixed line a plain second launch sent, before it sent a show and
// read the answer, which asks the running instance to bring its window
// back; still taken, never answered.
inline constexpr const char* reopenLine = "reopen\n";

// Whether `command` brings up a window or quits: answered at once, it holds
// its connection no longer than its answer's few bytes take, and the
// instance serves it whatever the other requests hold.
bool isWindowCommand(std::string_view command);

// The statuses of an answer, which the command line exits with.
enum Status : int {
    done = 0,
    failed = 1,  // and: no instance runs (a quit)
    usage = 2,
    vaultLocked = 3,
};
// The head's status of a streamed answer; never an exit status.
inline constexpr int streamed = 100;

// A streamed answer's chunk size line and its end (the final head line included).
std::string chunkSizeLine(std::size_t size);
std::string streamEnd(int status, std::string_view message);

}  // namespace instanceProtocol

// A request as words: the command and its arguments by name.
struct InstanceRequestWords {
    std::string command;
    std::map<std::string, std::string> arguments;

    std::string encode() const;
    // None for anything but a well-formed line of this version ("\n" included).
    static std::optional<InstanceRequestWords> decode(std::string_view line);
};

struct InstanceAnswerHeadWords {
    int status = instanceProtocol::done;
    std::string message;

    std::string encode() const;
    // None for anything but a well-formed head line ("\n" included).
    static std::optional<InstanceAnswerHeadWords> decode(std::string_view line);
};

// RFC 3986 percent-encoding: every byte but letters, digits, "-._~" and those
// in `kept` as "%XX"; the decoding takes "%" and two hex digits back and
// leaves any other "%" as it is.
std::string percentEncode(std::string_view bytes, std::string_view kept = {});
std::string percentDecode(std::string_view text);

}  // namespace kavra
