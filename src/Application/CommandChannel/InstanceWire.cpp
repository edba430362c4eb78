/*
 * Writes and reads the channel's lines: requests, answer heads, and the size lines and end of a
 * streamed body. Percent-encoding keeps the separators out of values, so the request decoder can
 * split a line at its blanks first and decode the pieces afterwards. The decoders return nothing
 * for a malformed line rather than a partial result, while the encoders write what they are given
 * without checking it.
 */
#include "Application/CommandChannel/InstanceWire.h"

#include <charconv>
#include <vector>

namespace kavra {

namespace {

// Neither a blank nor '=' is accepted, so a name can't be confused with the separators around it.
bool isName(std::string_view word) {
    if (word.empty() || word.size() > 64) return false;
    for (const char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty words are kept: two blanks in a row give an empty word between them, which makes the
// request decoder refuse the line. The views point into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        words.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return words;
        start = end + 1;
    }
}

}  // namespace

std::string percentEncode(std::string_view bytes, std::string_view kept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || kept.find(c) != std::string_view::npos;
        if (plain) {
            text += c;
            continue;
        }
        // Where char is signed, a byte above 0x7F would be negative and index outside kHex without
        // this cast; 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        text += '%';
        text += kHex[byte >> 4];
        text += kHex[byte & 0xf];
    }
    return text;
}

std::string percentDecode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the '%', so a final "%4" stays as it is. "%41" gives 4 * 16 +
        // 1 = 65, an 'A'.
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low < 0) {
            bytes += text[i];
            continue;
        }
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

// The command and the names go out unencoded, so they must already satisfy isName for decode() to
// take the line back.
std::string InstanceRequestWords::encode() const {
    std::string line = std::string(instanceProtocol::prefix) + ' ' + command;
    for (const auto& [name, value] : arguments) line += ' ' + name + '=' + percentEncode(value);
    return line + '\n';
}

std::optional<InstanceRequestWords> InstanceRequestWords::decode(std::string_view line) {
    if (static_cast<std::ptrdiff_t>(line.size()) > instanceProtocol::maxRequestSize || line.empty() ||
        line.back() != '\n')
        return std::nullopt;
    const std::vector<std::string_view> words = split(line.substr(0, line.size() - 1), ' ');
    if (words.size() < 2 || words[0] != instanceProtocol::prefix || !isName(words[1])) return std::nullopt;
    InstanceRequestWords request{.command = std::string(words[1]), .arguments = {}};
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::size_t equals = words[i].find('=');
        if (equals == std::string_view::npos || !isName(words[i].substr(0, equals))) return std::nullopt;
        // emplace keeps an existing entry and reports it, so a repeated name refuses the whole
        // request instead of one value silently winning.
        const auto [at, added] = request.arguments.emplace(std::string(words[i].substr(0, equals)),
                                                           percentDecode(words[i].substr(equals + 1)));
        if (!added) return std::nullopt;
    }
    return request;
}

namespace instanceProtocol {

bool isWindowCommand(std::string_view command) {
    return command == "toggle-sidebar" || command == "show-sidebar" || command == "show" || command == "settings" ||
           command == "quit";
}

std::string chunkSizeLine(std::size_t size) {
    // Two hex digits for each byte of size_t are enough for its largest value, so `error` needs no
    // check. to_chars writes no terminator, hence the string ends at `end`; 255 gives "ff\n".
    char digits[2 * sizeof(std::size_t) + 1];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, size, 16);
    return std::string(digits, end) + '\n';
}

std::string streamEnd(int status, std::string_view message) {
    return chunkSizeLine(0) + InstanceAnswerHeadWords{.status = status, .message = std::string(message)}.encode();
}

}  // namespace instanceProtocol

std::string InstanceAnswerHeadWords::encode() const {
    // Blanks in the message stay readable, because decode() splits at the first blank, the one
    // after the status.
    return std::to_string(status) + ' ' + percentEncode(message, " ") + '\n';
}

std::optional<InstanceAnswerHeadWords> InstanceAnswerHeadWords::decode(std::string_view line) {
    if (line.empty() || line.back() != '\n') return std::nullopt;
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return std::nullopt;
    int status = -1;
    const auto [end, error] = std::from_chars(line.data(), line.data() + blank, status);
    // The digits must reach exactly to the blank: "1x" stops early and a number too big for int
    // sets an error, so both are refused.
    if (error != std::errc() || end != line.data() + blank || status < 0 || status > 255) return std::nullopt;
    // Leaves out the status, its blank and the line break: "1 no\n" has size 5 and its blank at 1,
    // so 5 - 1 - 2 = 2 bytes remain, "no".
    return InstanceAnswerHeadWords{.status = status,
                                   .message = percentDecode(line.substr(blank + 1, line.size() - blank - 2))};
}

}  // namespace kavra
