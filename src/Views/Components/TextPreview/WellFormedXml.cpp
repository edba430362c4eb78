#include "Views/Components/TextPreview/WellFormedXml.h"

#include "Models/LanguageManager.h"

#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace kavra {
namespace {

constexpr qsizetype kMinExpansionBound = 1024 * 1024;
constexpr qsizetype kLongestEntityName = 1024;
constexpr qsizetype kFeedLength = 64 * 1024;

bool isXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

bool isAllSpace(QStringView text) { return std::all_of(text.begin(), text.end(), isXmlSpace); }

// Calls visit(name, referenceLength) for every "&name;" in text (character
// references excluded), until it returns false. Looks at text as written, also inside comments and
// CDATA, where nothing expands: it can only count too much.
template <typename Visit>
void forEachEntityReference(QStringView text, Visit visit) {
    for (qsizetype amp = text.indexOf(u'&'); amp >= 0; amp = text.indexOf(u'&', amp + 1)) {
        if (amp + 1 < text.size() && text[amp + 1] == u'#') continue;
        const qsizetype limit = std::min(text.size(), amp + 2 + kLongestEntityName);
        qsizetype end = amp + 1;
        while (end < limit && text[end] != u';' && text[end] != u'&' && text[end] != u'<' && !isXmlSpace(text[end]))
            ++end;
        if (end >= limit || text[end] != u';' || end == amp + 1) continue;
        if (!visit(text.sliced(amp + 1, end - amp - 1), end - amp + 1)) return;
    }
}

// Whether the document's general entities, expanded wherever they are
// referenced after the internal subset, keep it within bound characters.
// Sizes saturate just past the bound, so nothing overflows; a cycle counts as
// past it. Iterative, as entities may reference each other thousands deep.
bool expansionWithinBound(QStringView text, qsizetype contentStart, const QXmlStreamEntityDeclarations& declarations) {
    if (declarations.isEmpty()) return true;
    const std::int64_t bound = std::max<std::int64_t>(kMinExpansionBound, 4 * std::int64_t(text.size()));
    const std::int64_t past = bound + 1;
    const auto add = [&](std::int64_t a, std::int64_t b) { return std::min(past, a + b); };

    QHash<QStringView, qsizetype> index;  // the first declaration of a name binds
    for (qsizetype i = 0; i < declarations.size(); ++i) index.insert(declarations[i].name(), i);

    struct Reference {
        qsizetype entity;
        qsizetype length;
    };
    std::vector<std::vector<Reference>> references(declarations.size());
    std::vector<std::int64_t> literalLength(declarations.size(), 0);
    for (qsizetype i = 0; i < declarations.size(); ++i) {
        const QStringView value = declarations[i].value();
        literalLength[i] = value.size();
        forEachEntityReference(value, [&](QStringView name, qsizetype length) {
            const auto found = index.constFind(name);
            if (found == index.cend()) return true;
            references[i].push_back({*found, length});
            literalLength[i] -= length;
            return true;
        });
    }

    enum class State : std::uint8_t { unvisited, inProgress, done };
    std::vector<State> state(declarations.size(), State::unvisited);
    std::vector<std::int64_t> size(declarations.size(), 0);
    std::vector<qsizetype> stack;
    for (qsizetype root = 0; root < declarations.size(); ++root) {
        if (state[root] != State::unvisited) continue;
        stack.push_back(root);
        while (!stack.empty()) {
            const qsizetype e = stack.back();
            if (state[e] == State::unvisited) {
                state[e] = State::inProgress;
                for (const Reference& r : references[e])
                    if (state[r.entity] == State::unvisited) stack.push_back(r.entity);
                continue;
            }
            stack.pop_back();
            if (state[e] == State::done) continue;
            std::int64_t total = literalLength[e];
            for (const Reference& r : references[e]) {
                // A reference to an entity still being expanded is a cycle.
                total = add(total, state[r.entity] == State::done && r.entity != e ? size[r.entity] : past);
            }
            size[e] = total;
            state[e] = State::done;
        }
    }

    std::int64_t expanded = text.size();
    forEachEntityReference(text.sliced(contentStart), [&](QStringView name, qsizetype length) {
        const auto found = index.constFind(name);
        if (found != index.cend()) expanded = add(expanded, size[*found] > length ? size[*found] - length : 0);
        return expanded <= bound;
    });
    return expanded <= bound;
}

// "<?xml" and white space; "<?xml-stylesheet" is a processing instruction.
// Without a declaration the reader's offset after StartDocument lies somewhere
// in the first tag, so it gives no token.
bool hasDeclaration(QStringView text) { return text.startsWith(u"<?xml") && text.size() > 5 && isXmlSpace(text[5]); }

enum class TokenKind : std::uint8_t { markup, elementStart, elementEnd };

// Offsets and indexes are 32-bit (longer texts are refused): a large document
// has millions of tokens, and their memory is most of the printer's work.
struct Token {
    std::int32_t start;
    std::int32_t end;
    std::int32_t element;  // for elementStart and elementEnd
    TokenKind kind;
};

struct Element {
    std::int32_t endToken = -1;
    std::int32_t sourceEnd = 0;
    bool mixed = false;          // holds text that is not white space, CDATA or a reference
    bool hasChildNodes = false;  // holds an element, a comment or a processing instruction
};

// One reading of a document. Markup tokens end exactly at characterOffset()
// while text tokens may end past the next "<" (the reader looks ahead), so
// each markup token starts at the first "<" after the previous one's end, and
// text is what lies between two markup tokens.
class Reading {
public:
    enum class Collect { nothing, tokens };

    Reading(QStringView text, Collect collect) : text_(text), collect_(collect == Collect::tokens) {}

    std::optional<XmlSyntaxError> run() {
        QXmlStreamReader reader;
        qsizetype fed = 0;
        feed(reader, fed);
        while (true) {
            const QXmlStreamReader::TokenType type = reader.readNext();
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < text_.size()) {
                feed(reader, fed);
                continue;
            }
            if (reader.hasError() || type == QXmlStreamReader::EndDocument) break;
            const qsizetype offset = reader.characterOffset();
            switch (type) {
                case QXmlStreamReader::StartDocument:
                    if (hasDeclaration(text_)) addMarkup(TokenKind::markup, offset);
                    break;
                case QXmlStreamReader::DTD:
                    addMarkup(TokenKind::markup, offset);
                    if (!expansionWithinBound(text_, offset, reader.entityDeclarations())) {
                        return XmlSyntaxError{
                            localized(QStringLiteral("its entities would expand it past the allowed size")),
                            reader.lineNumber(), reader.columnNumber()};
                    }
                    break;
                case QXmlStreamReader::Comment:
                case QXmlStreamReader::ProcessingInstruction:
                    if (!open_.empty()) elements_[open_.back()].hasChildNodes = true;
                    addMarkup(TokenKind::markup, offset);
                    break;
                case QXmlStreamReader::StartElement: {
                    if (!collect_) break;
                    if (!open_.empty()) elements_[open_.back()].hasChildNodes = true;
                    const auto element = static_cast<qsizetype>(elements_.size());
                    addMarkup(TokenKind::elementStart, offset, element);
                    elements_.emplace_back();
                    open_.push_back(element);
                    break;
                }
                case QXmlStreamReader::EndElement: {
                    if (!collect_) break;
                    const qsizetype element = open_.back();
                    if (offset == markupEnd_) {  // the end of "<empty/>"
                        addToken(TokenKind::elementEnd, offset, offset, element);
                    } else {
                        addMarkup(TokenKind::elementEnd, offset, element);
                    }
                    elements_[element].endToken = static_cast<std::int32_t>(tokens_.size()) - 1;
                    elements_[element].sourceEnd = static_cast<std::int32_t>(offset);
                    open_.pop_back();
                    break;
                }
                case QXmlStreamReader::Characters:
                    if (reader.isCDATA()) {
                        if (!open_.empty()) elements_[open_.back()].mixed = true;
                        markupEnd_ = offset;
                    }
                    break;
                case QXmlStreamReader::EntityReference:
                    if (!open_.empty()) elements_[open_.back()].mixed = true;
                    break;
                default: break;
            }
        }
        if (reader.hasError()) return XmlSyntaxError{reader.errorString(), reader.lineNumber(), reader.columnNumber()};
        return std::nullopt;
    }

    // None when the output would pass kMaxFormattedLength. Its length is
    // worked out first, so that a hostile document is refused before anything
    // is written and the output is allocated once.
    std::optional<QString> print() const {
        std::int64_t length = 0;
        forEachLine([&](qsizetype depth, qsizetype start, qsizetype end) {
            length += (length > 0 ? 1 : 0) + 4 * std::int64_t(depth) + (end - start);
        });
        if (length > kMaxFormattedLength) return std::nullopt;
        QString out;
        out.reserve(static_cast<qsizetype>(length));
        forEachLine([&](qsizetype depth, qsizetype start, qsizetype end) {
            if (!out.isEmpty()) out.append(u'\n');
            appendIndent(out, depth);
            out.append(QStringView(text_).sliced(start, end - start));
        });
        return out;
    }

private:
    // The reader takes the text in slices as it asks for more, so that a
    // document refused early (a bomb, an error near the top) is never
    // converted whole; offsets still count from the start of the text.
    void feed(QXmlStreamReader& reader, qsizetype& fed) const {
        qsizetype end = std::min(text_.size(), fed + kFeedLength);
        if (end < text_.size() && text_[end - 1].isHighSurrogate()) ++end;  // keep a surrogate pair whole
        reader.addData(text_.sliced(fed, end - fed).toString());
        fed = end;
    }

    // Calls line(depth, start, end) for each output line: its indentation
    // level and its source text.
    template <typename Line>
    void forEachLine(Line line) const {
        qsizetype depth = 0;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const Token& token = tokens_[i];
            switch (token.kind) {
                case TokenKind::markup: line(depth, token.start, token.end); break;
                case TokenKind::elementStart: {
                    const Element& element = elements_[token.element];
                    if (element.mixed || !element.hasChildNodes) {
                        line(depth, token.start, element.sourceEnd);
                        i = static_cast<std::size_t>(element.endToken);
                    } else {
                        line(depth, token.start, token.end);
                        ++depth;
                    }
                    break;
                }
                case TokenKind::elementEnd:
                    --depth;
                    line(depth, token.start, token.end);
                    break;
            }
        }
    }

    void addToken(TokenKind kind, qsizetype start, qsizetype end, qsizetype element) {
        tokens_.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(end),
                           static_cast<std::int32_t>(element), kind});
    }

    // Only when collecting: a check needs no token.
    void addMarkup(TokenKind kind, qsizetype end, qsizetype element = -1) {
        if (!collect_) return;
        qsizetype start = text_.indexOf(u'<', markupEnd_);
        if (start < 0 || start > end) start = end;
        if (!open_.empty() && !isAllSpace(QStringView(text_).sliced(markupEnd_, start - markupEnd_)))
            elements_[open_.back()].mixed = true;
        addToken(kind, start, end, element);
        markupEnd_ = end;
    }

    QStringView text_;
    bool collect_;
    qsizetype markupEnd_ = 0;
    std::vector<Token> tokens_;
    std::vector<Element> elements_;
    std::vector<qsizetype> open_;
};

}  // namespace

QString describe(const XmlSyntaxError& error) {
    return localized(QStringLiteral("Invalid XML at line %@, column %@: %@."),
                     {QString::number(error.line), QString::number(error.column), error.reason});
}

std::optional<XmlSyntaxError> checkXml(QStringView text) { return Reading(text, Reading::Collect::nothing).run(); }

std::variant<QString, XmlSyntaxError, FormattedTooLarge> prettyPrintXml(QStringView text) {
    if (text.size() > std::numeric_limits<std::int32_t>::max()) return FormattedTooLarge{};
    Reading reading(text, Reading::Collect::tokens);
    if (std::optional<XmlSyntaxError> error = reading.run()) return *error;
    std::optional<QString> printed = reading.print();
    if (!printed) return FormattedTooLarge{};
    return *std::move(printed);
}

}  // namespace kavra
