/*
 * Turns JSON text into either a syntax error with line and column, or a sorted, indented copy of
 * itself. Parser walks the text once as a state machine, and when asked to build also records each
 * value as a Node that points back into the input by offset. Printer then follows those nodes,
 * first to add up the exact output length and then to write it. Nodes and keys are offsets and
 * views, so the input text and the Parser must outlive the Printer. A tree may be printed only
 * after Parser::run reported no failure, because the printer starts at node 0 unconditionally.
 */
#include "Views/Components/TextPreview/StrictJson.h"

#include "Models/LanguageManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace kavra {
namespace {

// Shared by parser and printer: the kind picks the brackets, and decides whether children carry
// keys and get sorted.
enum class NodeKind : std::uint8_t { object, array, scalar };

// One value of the parsed text. Scalars keep their literal as a slice of the
// input; members keep their key as written (with quotes) and, when it holds
// escapes, its decoded form in Parser::decodedKeys.
// Offsets and indexes are 32-bit (texts longer than that are refused): a
// large text has millions of nodes, and their memory is most of the work.
// A container's last child is known only while it is open (Parser::openNodes_).
struct Node {
    std::int32_t start = 0;  // the scalar's literal
    // Exclusive. A container has start == end at its opening bracket, so the kind, not an empty
    // range, tells the two apart.
    std::int32_t end = 0;
    std::int32_t keyStart = 0;  // the member's key, quotes included
    std::int32_t keyEnd = 0;
    // Index into decodedKeys, or -1 when the key has no escapes or the value has no key; keyOf
    // then reads the key from the input.
    std::int32_t decodedKey = -1;
    // Index of the first child in input order; -1 for a scalar and for an empty container, which
    // is how the printer recognises {} and [].
    std::int32_t firstChild = -1;
    // The next sibling under the same parent, -1 for the last. Children form a linked list by
    // index, so growth of the node vector cannot break the links.
    std::int32_t next = -1;
    NodeKind kind = NodeKind::scalar;
};

// A raw UTF-16 offset into the text. syntaxError turns it into a line and column once, after
// parsing has stopped, so the parser keeps no line count.
struct Failure {
    JsonProblem problem;
    qsizetype at;
};

// Just the four characters JSON allows between tokens. A wider test such as QChar::isSpace would
// let a no-break space through.
bool isJsonSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which readHex4
// reports as an invalid escape.
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads the whole text without recursion: open containers are a stack of
// their nodes, so hostile nesting costs memory bounded by kMaxJsonDepth.
class Parser {
public:
    // validateOnly runs the same checks but leaves nodes and decoded keys empty; tree records
    // both. Acceptance must not depend on this choice, or a text could pass checkJson and then
    // fail to format.
    enum class Build { validateOnly, tree };

    // A value takes at least one character and a separator, so (size + 1) / 2
    // nodes always suffice: reserved at once, as address space that is only
    // touched as it fills, instead of copied at every growth.
    Parser(QStringView text, Build build) : s_(text), build_(build == Build::tree) {
        if (build_) nodes_.reserve(static_cast<std::size_t>(text.size() / 2 + 1));
    }

    // Good for one call per Parser: the position and the stacks are not reset. None means the
    // whole text was consumed.
    std::optional<Failure> run();

    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<QString>& decodedKeys() const { return decodedKeys_; }

private:
    // What the grammar allows next. The first* states differ from their plain forms in also
    // accepting the closing bracket, which is how [] passes while [1,] does not.
    enum class Expect { value, firstMember, member, firstElement, afterValue };

    bool atEnd() const { return pos_ >= s_.size(); }
    // Needs !atEnd(); it does not check.
    char16_t peek() const { return s_[pos_].unicode(); }
    void skipSpace() {
        while (!atEnd() && isJsonSpace(peek())) ++pos_;
    }
    // Blames the current position, so callers must not have moved past the offending character.
    Failure fail(JsonProblem problem) const { return {problem, pos_}; }
    Failure failAtEnd() const { return fail(JsonProblem::unexpectedEnd); }

    qsizetype addNode(NodeKind kind, qsizetype start, qsizetype end);
    std::optional<Failure> openContainer(NodeKind kind);
    std::optional<Failure> scanString(QString* decoded, bool* escaped);
    std::optional<Failure> scanEscape(QString* decoded);
    std::optional<Failure> scanNumber();
    std::optional<Failure> scanLiteral();
    std::optional<Failure> readHex4(char16_t& unit);

    QStringView s_;
    bool build_;
    qsizetype pos_ = 0;
    // The last child is kept here rather than in Node, so appending a child is constant time
    // without making every node larger.
    struct OpenNode {
        std::int32_t node;
        std::int32_t lastChild;
    };
    // Both stacks are pushed and popped together when building; when only validating, openNodes_
    // stays empty and open_ alone tells which closing bracket fits.
    std::vector<NodeKind> open_;       // kinds of the open containers
    std::vector<OpenNode> openNodes_;  // and their nodes, when building
    std::vector<Node> nodes_;
    std::vector<QString> decodedKeys_;
    // The key read for the next value of an object.
    qsizetype keyStart_ = 0;
    // Exclusive, just past the closing quote. The three key fields hold one key only, so addNode
    // must copy them before a nested object reads its own.
    qsizetype keyEnd_ = 0;
    qsizetype decodedKey_ = -1;
};

// Appends a value and links it as the last child of the innermost open container. It returns the
// index, or -1 when only validating. The first node has no open parent and becomes the root at
// index 0.
qsizetype Parser::addNode(NodeKind kind, qsizetype start, qsizetype end) {
    if (!build_) return -1;
    Node node{.start = static_cast<std::int32_t>(start), .end = static_cast<std::int32_t>(end), .kind = kind};
    // open_.back() is still the parent here, as openContainer pushes the new kind only after this
    // call. Array elements keep the zero key range, even if an earlier key is still stored.
    if (!openNodes_.empty() && open_.back() == NodeKind::object) {
        node.keyStart = static_cast<std::int32_t>(keyStart_);
        node.keyEnd = static_cast<std::int32_t>(keyEnd_);
        node.decodedKey = static_cast<std::int32_t>(decodedKey_);
    }
    const auto index = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(node);
    if (!openNodes_.empty()) {
        OpenNode& parent = openNodes_.back();
        // With [1,2], node 1 becomes the array's firstChild, then node 2 becomes node 1's next;
        // lastChild goes from -1 to 1 to 2.
        if (parent.lastChild >= 0) {
            nodes_[parent.lastChild].next = index;
        } else {
            nodes_[parent.node].firstChild = index;
        }
        parent.lastChild = index;
    }
    return index;
}

// Called at the opening bracket. The 512th nested container still opens; the 513th fails at its
// own bracket. The node is added before either stack is pushed, otherwise it would be linked as a
// child of itself.
std::optional<Failure> Parser::openContainer(NodeKind kind) {
    if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return fail(JsonProblem::tooDeep);
    const qsizetype node = addNode(kind, pos_, pos_);
    open_.push_back(kind);
    if (build_) openNodes_.push_back({static_cast<std::int32_t>(node), -1});
    ++pos_;
    return std::nullopt;
}

// Each pass skips space, looks at one character and acts on what is expected. Every continue goes
// on with the outer loop, not the switch, so a state either consumes input or hands the same
// character to another state.
std::optional<Failure> Parser::run() {
    skipSpace();
    if (atEnd()) return failAtEnd();
    // Refuses a bare scalar such as 42 at the top level. It also means open_ is empty again only
    // once the root has closed.
    if (peek() != u'{' && peek() != u'[') return fail(JsonProblem::notObjectOrArray);
    Expect expect = Expect::value;
    while (true) {
        skipSpace();
        // Tested before the end-of-text check, since here the end is success. Anything left after
        // the root, such as the second pair in {}{}, is an unexpected character.
        if (expect == Expect::afterValue && open_.empty()) {
            if (!atEnd()) return fail(JsonProblem::unexpectedCharacter);
            return std::nullopt;
        }
        if (atEnd()) return failAtEnd();
        const char16_t c = peek();
        switch (expect) {
            case Expect::firstMember:
            case Expect::firstElement:
                if (c == (expect == Expect::firstMember ? u'}' : u']')) {
                    ++pos_;
                    open_.pop_back();
                    if (build_) openNodes_.pop_back();
                    expect = Expect::afterValue;
                    continue;
                }
                // The character is not consumed: the next pass reads it as an ordinary value. A
                // first member instead falls through to the key handling below.
                if (expect == Expect::firstElement) {
                    expect = Expect::value;
                    continue;
                }
                [[fallthrough]];
            case Expect::member: {
                // After a comma only a quote will do, so {"a":1,} fails at the closing brace.
                if (c != u'"') return fail(JsonProblem::unexpectedCharacter);
                keyStart_ = pos_;
                QString decoded;
                bool escaped = false;
                // The decoded key is needed only for sorting, so validation passes null and builds
                // no string.
                if (auto failure = scanString(build_ ? &decoded : nullptr, &escaped)) return failure;
                keyEnd_ = pos_;
                decodedKey_ = -1;
                // A key without escapes is not stored: its slice of the input already is the
                // decoded key.
                if (build_ && escaped) {
                    decodedKey_ = static_cast<qsizetype>(decodedKeys_.size());
                    decodedKeys_.push_back(std::move(decoded));
                }
                skipSpace();
                if (atEnd()) return failAtEnd();
                if (peek() != u':') return fail(JsonProblem::unexpectedCharacter);
                ++pos_;
                expect = Expect::value;
                continue;
            }
            case Expect::value: {
                if (c == u'{' || c == u'[') {
                    const NodeKind kind = c == u'{' ? NodeKind::object : NodeKind::array;
                    if (auto failure = openContainer(kind)) return failure;
                    expect = kind == NodeKind::object ? Expect::firstMember : Expect::firstElement;
                    continue;
                }
                const qsizetype start = pos_;
                std::optional<Failure> failure;
                if (c == u'"') {
                    // Values are checked but not decoded, because the printer copies them exactly
                    // as written.
                    failure = scanString(nullptr, nullptr);
                } else if (c == u'-' || isDigit(c)) {
                    failure = scanNumber();
                } else {
                    failure = scanLiteral();
                }
                if (failure) return failure;
                // pos_ now stands just past the literal, so [start, pos_) is its exact slice,
                // quotes included for a string.
                addNode(NodeKind::scalar, start, pos_);
                expect = Expect::afterValue;
                continue;
            }
            case Expect::afterValue: {
                // open_ cannot be empty here; that case returned at the top of the loop.
                const NodeKind top = open_.back();
                if (c == u',') {
                    ++pos_;
                    // After a comma in an array a value must follow, so the ] in [1,] reaches
                    // scanLiteral and fails there.
                    expect = top == NodeKind::object ? Expect::member : Expect::value;
                } else if ((c == u'}' && top == NodeKind::object) || (c == u']' && top == NodeKind::array)) {
                    ++pos_;
                    // The state stays afterValue, since the closed container is itself a finished
                    // value of its parent.
                    open_.pop_back();
                    if (build_) openNodes_.pop_back();
                } else {
                    return fail(JsonProblem::unexpectedCharacter);
                }
                continue;
            }
        }
    }
}

// Starts at the opening quote and stops just past the closing one. Both pointers may be null. When
// *escaped comes back false, *decoded is empty and the caller must use the input slice.
std::optional<Failure> Parser::scanString(QString* decoded, bool* escaped) {
    ++pos_;  // the opening quote
    const qsizetype start = pos_;
    bool hasEscape = false;
    while (true) {
        if (atEnd()) return failAtEnd();
        const char16_t c = peek();
        if (c == u'"') {
            if (decoded && !hasEscape) decoded->clear();
            ++pos_;
            if (escaped) *escaped = hasEscape;
            return std::nullopt;
        }
        if (c < 0x20) return fail(JsonProblem::controlCharacter);
        if (c == u'\\') {
            if (decoded && !hasEscape) *decoded = s_.sliced(start, pos_ - start).toString();
            hasEscape = true;
            if (auto failure = scanEscape(decoded)) return failure;
            continue;
        }
        if (QChar::isLowSurrogate(c)) return fail(JsonProblem::loneSurrogate);
        // A valid surrogate pair is taken as a whole, so its low half is never met alone by the
        // check above.
        const qsizetype width = QChar::isHighSurrogate(c) ? 2 : 1;
        if (width == 2 && (pos_ + 1 >= s_.size() || !s_[pos_ + 1].isLowSurrogate()))
            return fail(JsonProblem::loneSurrogate);
        if (decoded && hasEscape) decoded->append(s_.sliced(pos_, width));
        pos_ += width;
    }
}

// Reads exactly four digits, most significant first: 00e9 gives 14 * 16 + 9 = 233. Four hex digits
// always fit in 16 bits. On failure pos_ stays at the bad digit.
std::optional<Failure> Parser::readHex4(char16_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        if (atEnd()) return failAtEnd();
        const int digit = hexValue(peek());
        if (digit < 0) return fail(JsonProblem::invalidEscape);
        unit = static_cast<char16_t>(unit * 16 + digit);
        ++pos_;
    }
    return std::nullopt;
}

// At a backslash; reads one escape (two for a surrogate pair).
std::optional<Failure> Parser::scanEscape(QString* decoded) {
    // Kept so that surrogate errors point at the backslash of the first escape, although pos_ has
    // already moved past it.
    const qsizetype escapeStart = pos_;
    ++pos_;
    if (atEnd()) return failAtEnd();
    const char16_t e = peek();
    char16_t plain = 0;
    switch (e) {
        case u'"': plain = u'"'; break;
        case u'\\': plain = u'\\'; break;
        case u'/': plain = u'/'; break;
        case u'b': plain = u'\b'; break;
        case u'f': plain = u'\f'; break;
        case u'n': plain = u'\n'; break;
        case u'r': plain = u'\r'; break;
        case u't': plain = u'\t'; break;
        case u'u': break;
        default: return fail(JsonProblem::invalidEscape);
    }
    ++pos_;
    if (plain) {
        if (decoded) decoded->append(QChar(plain));
        return std::nullopt;
    }
    char16_t unit = 0;
    if (auto failure = readHex4(unit)) return failure;
    if (QChar::isLowSurrogate(unit)) return Failure{JsonProblem::loneSurrogate, escapeStart};
    if (!QChar::isHighSurrogate(unit)) {
        if (decoded) decoded->append(QChar(unit));
        return std::nullopt;
    }
    if (pos_ + 1 >= s_.size() || s_[pos_] != u'\\' || s_[pos_ + 1] != u'u')
        return Failure{JsonProblem::loneSurrogate, escapeStart};
    pos_ += 2;
    char16_t low = 0;
    if (auto failure = readHex4(low)) return failure;
    if (!QChar::isLowSurrogate(low)) return Failure{JsonProblem::loneSurrogate, escapeStart};
    if (decoded) decoded->append(QChar(unit)).append(QChar(low));
    return std::nullopt;
}

// Checks the form without computing a value, so size and precision do not matter. It stops at the
// first character that cannot continue the number: 12a scans as 12, and run then rejects the a.
std::optional<Failure> Parser::scanNumber() {
    const auto digits = [&] {
        const qsizetype from = pos_;
        while (!atEnd() && isDigit(peek())) ++pos_;
        return pos_ > from;
    };
    if (peek() == u'-') ++pos_;
    if (atEnd()) return failAtEnd();
    // A leading zero must stand alone: 0 and 0.5 pass, 01 fails at the 1.
    if (peek() == u'0') {
        ++pos_;
        if (!atEnd() && isDigit(peek())) return fail(JsonProblem::invalidNumber);
    } else if (!digits()) {
        return fail(JsonProblem::invalidNumber);
    }
    if (!atEnd() && peek() == u'.') {
        ++pos_;
        // A text that stops after the point is reported as cut short, any other character as a
        // malformed number. The exponent below does the same.
        if (!digits()) return atEnd() ? failAtEnd() : fail(JsonProblem::invalidNumber);
    }
    if (!atEnd() && (peek() == u'e' || peek() == u'E')) {
        ++pos_;
        if (!atEnd() && (peek() == u'+' || peek() == u'-')) ++pos_;
        if (!digits()) return atEnd() ? failAtEnd() : fail(JsonProblem::invalidNumber);
    }
    return std::nullopt;
}

// Matches by prefix only. In truex the word passes and run rejects the x as it looks for a comma
// or bracket. A shortened word such as tru fails at its first letter.
std::optional<Failure> Parser::scanLiteral() {
    for (QStringView literal : {u"true", u"false", u"null"}) {
        if (s_.sliced(pos_).startsWith(literal)) {
            pos_ += literal.size();
            return std::nullopt;
        }
    }
    return fail(JsonProblem::unexpectedCharacter);
}

JsonSyntaxError syntaxError(QStringView text, const Failure& failure) {
    JsonSyntaxError error{.problem = failure.problem};
    const qsizetype end = std::min(failure.at, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        // In a CR LF pair only the LF adds a line, so the pair counts once; the CR adds no column
        // either. The low half of a surrogate pair is skipped to count it as one character.
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            ++error.line;
            error.column = 1;
        } else if (c != u'\r' && !(QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate())) {
            ++error.column;
        }
    }
    return error;
}

QString problemText(JsonProblem problem) {
    switch (problem) {
        case JsonProblem::unexpectedEnd: return localized(QStringLiteral("unexpected end of text"));
        case JsonProblem::unexpectedCharacter: return localized(QStringLiteral("unexpected character"));
        case JsonProblem::notObjectOrArray:
            return localized(QStringLiteral("the top level must be an object or an array"));
        case JsonProblem::controlCharacter: return localized(QStringLiteral("unescaped control character in a string"));
        case JsonProblem::invalidEscape: return localized(QStringLiteral("invalid escape sequence"));
        case JsonProblem::loneSurrogate: return localized(QStringLiteral("unpaired surrogate"));
        case JsonProblem::invalidNumber: return localized(QStringLiteral("invalid number"));
        // The number is part of the message and its catalog key, so it must change together with
        // kMaxJsonDepth.
        case JsonProblem::tooDeep: return localized(QStringLiteral("nested more than 512 levels deep"));
    }
    return {};
}

// The key as sorting sees it, without quotes. The view borrows from the decoded keys or from the
// input. For an undecoded key, one unit is dropped at each end: range 1 to 4 for "a" gives offset
// 2, length 1.
std::u16string_view keyOf(QStringView text, const Node& node, const std::vector<QString>& decodedKeys) {
    if (node.decodedKey >= 0) {
        const QString& key = decodedKeys[node.decodedKey];
        return {reinterpret_cast<const char16_t*>(key.utf16()), static_cast<std::size_t>(key.size())};
    }
    const QStringView key = text.sliced(node.keyStart + 1, node.keyEnd - node.keyStart - 2);
    return {reinterpret_cast<const char16_t*>(key.utf16()), static_cast<std::size_t>(key.size())};
}

class Printer {
public:
    Printer(QStringView text, const std::vector<Node>& nodes, const std::vector<QString>& decodedKeys)
        : text_(text), nodes_(nodes), decodedKeys_(decodedKeys) {}

    // Without recursion: each open container is a frame with its children in
    // output order. The output is sized once and written through a cursor:
    // an 8 MiB text is millions of small pieces.
    // None once the output passes kMaxFormattedLength.
    std::optional<QString> print() {
        const std::int64_t length = printedLength();
        if (length > kMaxFormattedLength) return std::nullopt;
        QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
        cursor_ = reinterpret_cast<char16_t*>(out.data());
        end_ = cursor_ + length;
        // Writes the root's opening bracket. An empty root is written whole and adds no frame, so
        // the loop does not run.
        openValue(0);
        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            const Node& parent = nodes_[frame.node];
            if (frame.nextChild < frame.childrenEnd) {
                if (frame.nextChild != frame.childrenBegin) put(u',');
                put(u'\n');
                // The number of open frames is the depth of a child; the closing bracket sits one
                // level less.
                indent(frames_.size());
                // nextChild advances before openValue, which may push a frame and move the vector
                // that `frame` refers to.
                const Node& child = nodes_[children_[frame.nextChild++]];
                if (parent.kind == NodeKind::object) {
                    put(text_.sliced(child.keyStart, child.keyEnd - child.keyStart));
                    put(u':');
                    put(u' ');
                }
                openValue(&child - nodes_.data());  // may add a frame and invalidate `frame`
                continue;
            }
            put(u'\n');
            indent(frames_.size() - 1);
            put(parent.kind == NodeKind::object ? u'}' : u']');
            // Gives this container's part of the shared stack back. It must come before pop_back,
            // which ends the life of `frame`.
            children_.resize(frame.childrenBegin);
            frames_.pop_back();
        }
        Q_ASSERT(cursor_ == end_);
        // In builds where Q_ASSERT is compiled out, a short write is cut off here so that no
        // uninitialised characters are returned.
        if (cursor_ != end_) out.truncate(cursor_ - reinterpret_cast<const char16_t*>(out.constData()));
        return out;
    }

private:
    // The length of the output, which does not depend on the order of keys,
    // worked out first so that a hostile text is refused before anything is
    // written and the output is allocated once.
    std::int64_t printedLength() const {
        // What a value adds on its own line: a scalar its literal, an empty container both
        // brackets, a filled one just the opening bracket.
        const auto opening = [&](const Node& node) -> std::int64_t {
            if (node.kind == NodeKind::scalar) return node.end - node.start;
            return node.firstChild < 0 ? 2 : 1;
        };
        // For {"a":1}: 1 for the brace, 2 for the last newline and brace, 1 + 4 + 1 for the
        // member's newline, indentation and digit, and 3 + 2 for the key, colon and space, 14 in
        // all. The sum is 64-bit because millions of values at 2048 spaces each pass 32 bits.
        std::int64_t length = opening(nodes_[0]);
        std::vector<std::pair<std::int32_t, std::int64_t>> open{{0, 0}};  // container, depth
        while (!open.empty()) {
            const auto [index, depth] = open.back();
            open.pop_back();
            const Node& container = nodes_[index];
            if (container.firstChild < 0) continue;
            length += 2 + 4 * depth;  // "\n", the indentation, the closing bracket
            for (std::int32_t c = container.firstChild; c >= 0; c = nodes_[c].next) {
                const Node& child = nodes_[c];
                // The first child is preceded by a newline alone, later ones by a comma and a
                // newline. This must mirror what print writes.
                length += (c == container.firstChild ? 1 : 2) + 4 * (depth + 1) + opening(child);
                if (container.kind == NodeKind::object) length += child.keyEnd - child.keyStart + 2;
                if (child.kind != NodeKind::scalar) open.push_back({c, depth + 1});
            }
        }
        return length;
    }

    // An open container; its children, in output order, are
    // children_[childrenBegin, childrenEnd), a stack shared by all frames.
    struct Frame {
        std::int32_t node;
        std::size_t childrenBegin;
        std::size_t childrenEnd;
        std::size_t nextChild;
    };

    // Writes a scalar or an empty container completely. A filled container gets just its opening
    // bracket and a frame, and print does the rest.
    void openValue(qsizetype index) {
        const Node& node = nodes_[index];
        if (node.kind == NodeKind::scalar) {
            put(text_.sliced(node.start, node.end - node.start));
            return;
        }
        put(node.kind == NodeKind::object ? u'{' : u'[');
        if (node.firstChild < 0) {
            put(node.kind == NodeKind::object ? u'}' : u']');
            return;
        }
        const std::size_t begin = children_.size();
        for (std::int32_t child = node.firstChild; child >= 0; child = nodes_[child].next) children_.push_back(child);
        if (node.kind == NodeKind::object) {
            const auto byKey = [&](std::int32_t a, std::int32_t b) {
                return keyOf(text_, nodes_[a], decodedKeys_) < keyOf(text_, nodes_[b], decodedKeys_);
            };
            const auto first = children_.begin() + static_cast<std::ptrdiff_t>(begin);
            // Keys already in order skip the sort. The sort must be stable, so that duplicate keys
            // keep their input order.
            if (!std::is_sorted(first, children_.end(), byKey)) std::stable_sort(first, children_.end(), byKey);
        }
        frames_.push_back({static_cast<std::int32_t>(index), begin, children_.size(), begin});
    }

    // Every write is checked against the end, so that a length worked out
    // wrong gives a shorter text, never a write past the buffer.
    bool fits(std::size_t units) const { return static_cast<std::size_t>(end_ - cursor_) >= units; }
    void put(char16_t c) {
        if (fits(1)) *cursor_++ = c;
    }
    // A piece is written whole or not at all.
    void put(QStringView piece) {
        const auto units = static_cast<std::size_t>(piece.size());
        if (!fits(units)) return;
        std::memcpy(cursor_, piece.utf16(), units * sizeof(char16_t));
        cursor_ += units;
    }
    void indent(std::size_t depth) {
        if (fits(4 * depth)) cursor_ = std::fill_n(cursor_, 4 * depth, u' ');
    }

    QStringView text_;
    const std::vector<Node>& nodes_;
    const std::vector<QString>& decodedKeys_;
    std::vector<Frame> frames_;
    std::vector<std::int32_t> children_;
    char16_t* cursor_ = nullptr;
    const char16_t* end_ = nullptr;
};

}  // namespace

QString describe(const JsonSyntaxError& error) {
    return localized(QStringLiteral("Invalid JSON at line %@, column %@: %@."),
                     {QString::number(error.line), QString::number(error.column), problemText(error.problem)});
}

// Builds no nodes, so its memory is little more than the stack of open containers.
std::optional<JsonSyntaxError> checkJson(QStringView text) {
    Parser parser(text, Parser::Build::validateOnly);
    if (const std::optional<Failure> failure = parser.run()) return syntaxError(text, *failure);
    return std::nullopt;
}

std::variant<QString, JsonSyntaxError, FormattedTooLarge> prettyPrintJson(QStringView text) {
    // Also keeps every offset and node index well within the 32-bit fields of Node.
    if (text.size() > kMaxFormattedLength) return FormattedTooLarge{};  // the output is never shorter
    Parser parser(text, Parser::Build::tree);
    if (const std::optional<Failure> failure = parser.run()) return syntaxError(text, *failure);
    // The temporary Printer holds references into parser and text, both alive until the string is
    // returned.
    std::optional<QString> printed = Printer(text, parser.nodes(), parser.decodedKeys()).print();
    if (!printed) return FormattedTooLarge{};
    return *std::move(printed);
}

}  // namespace kavra
