#pragma once

#include "Services/Search/SearchText.h"
#include "ViewModels/ClipRowConfiguration.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <optional>

namespace kavra {

// The text styles of a row, derived from one base font.
struct ClipRowFonts {
    QFont body{};
    QFont caption{};
    QFont captionBold{};
    QFont caption2{};
    QFont caption2Bold{};
    QFont caption2Semibold{};
    QFont headline{};
    QFont badge{};  // 9 points, bold

    static ClipRowFonts fromBase(const QFont& base);
};

enum class ClipRowElementKind {
    thumbnail,
    fileIcon,
    appIcon,
    title,
    duplicateBadge,
    timestamp,
    lockSymbol,
    sensitiveNotice,
    snippetBlock,
    originalLine,
    ocrBadge,
    snippet,
    overflowCount,
    text,
    subtitle,
    button,
};

// The row's action buttons, in the order of the cluster.
enum class ClipRowButton { remove, reveal, queue, copy, history, preview };

// One drawn element of a row, in row coordinates.
struct ClipRowElement {
    ClipRowElementKind kind = ClipRowElementKind::text;
    QString identifier{};  // accessibility identifier; "" for none
    QRect rect{};
    QString text{};                       // drawn as plain text, never markup
    QList<SearchTextRange> highlights{};  // UTF-16 ranges of `text` drawn bold in the match colour
    int maxLines = 1;
    Qt::TextElideMode elide = Qt::ElideRight;
    std::optional<ClipRowButton> button{};
    QString accessibleLabel{};
    QString tooltip{};
};

// Where everything of one row goes at one width: what painting, size hints,
// hit tests, tooltips and accessibility all read. Text is measured from a
// bounded prefix, so a long clip costs what a short one does. Pure; main
// thread (fonts).
struct ClipRowLayout {
    static constexpr int insetVertical = 6;
    static constexpr int insetHorizontal = 16;
    static constexpr int padding = 12;
    static constexpr int pictureSize = 80;
    static constexpr int actionColumnWidth = 40;
    static constexpr int buttonSize = 22;
    // The longest text measured or drawn, in UTF-16 units.
    static constexpr qsizetype textPrefixLength = 1024;

    QRect frame{};  // the rounded background
    int height = 0;
    QList<ClipRowElement> elements{};

    static ClipRowLayout make(const ClipRowConfiguration& configuration, const ClipRowState& state, int width,
                              const ClipRowFonts& fonts);

    // The element with that identifier; none when absent.
    const ClipRowElement* find(const QString& identifier) const;
    const ClipRowElement* find(ClipRowElementKind kind) const;
    // The button under a point, else none.
    const ClipRowElement* buttonAt(QPoint point) const;
    QList<const ClipRowElement*> buttons() const;
};

// How one highlighted text splits into plain and matched pieces: ranges at
// "not found" or empty are ignored, the rest sorted by location, cut to the
// text and drawn in order. Pure.
struct HighlightSegment {
    qsizetype start = 0;
    qsizetype length = 0;
    bool matched = false;
    friend bool operator==(const HighlightSegment&, const HighlightSegment&) = default;
};
QList<HighlightSegment> highlightedSegments(qsizetype textLength, const QList<SearchTextRange>& ranges);

// The first `limit` UTF-16 units of a text, never ending inside a surrogate pair.
QString boundedPrefix(const QString& text, qsizetype limit);

// A row's text as it is laid out, measured and drawn: line ends become line
// separators, one UTF-16 unit for one, so highlight ranges still hold.
QString clipRowLineText(const QString& text);

// Lays `layout` (text, font and options set) out in at most maxLines lines of
// `width`, each under the one before. Returns whether text is left over. The
// one line breaking that both a row's height and its painting use.
bool layOutClipRowLines(QTextLayout& layout, int width, int maxLines);

// The event time in the system locale's short date and time.
QString formattedTimestamp(qint64 eventTimeMillis);

// The title a file row shows: the count of a clip of several files in the
// display language, else the store's title ("Untitled File" for none).
QString fileRowTitle(const ClipListItem& item);

}  // namespace kavra
