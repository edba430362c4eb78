/*
 * Works out where each part of a history row goes, without painting it. ClipRowLayout::make runs
 * top down through picture, title line, body and subtitle with a running y, then places the button
 * cluster beside them and takes the row's height from the tallest of the three. The helpers before
 * it derive fonts, shorten text, normalise line ends and count wrapped lines; the counts sit in a
 * process-wide table, which ties make to the main thread. The search methods at the end walk the
 * finished element list and hand out pointers into it.
 */
#include "Views/Components/ClipRowLayout.h"

#include "Models/LanguageManager.h"
#include "ViewModels/ClipRowHydration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace kavra {

ClipRowFonts ClipRowFonts::fromBase(const QFont& base) {
    // pointSizeF is -1 for a font sized in pixels; 10 points stand in for it then.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    auto sized = [&](qreal delta, QFont::Weight weight) {
        QFont font = base;
        // The floor keeps small text legible: from a 7-point base, caption2 would come to 5 and is
        // raised to 6. From an 11-point base the captions are 10 and 9.
        font.setPointSizeF(std::max<qreal>(6.0, size + delta));
        font.setWeight(weight);
        return font;
    };
    ClipRowFonts fonts;
    fonts.body = sized(0, QFont::Normal);
    fonts.caption = sized(-1, QFont::Normal);
    fonts.captionBold = sized(-1, QFont::Bold);
    fonts.caption2 = sized(-2, QFont::Normal);
    fonts.caption2Bold = sized(-2, QFont::Bold);
    fonts.caption2Semibold = sized(-2, QFont::DemiBold);
    fonts.headline = sized(0, QFont::DemiBold);
    fonts.badge = base;
    // The badge stays at 9 points whatever the base size; only its family and style follow the
    // base font.
    fonts.badge.setPointSizeF(9);
    fonts.badge.setWeight(QFont::Bold);
    return fonts;
}

QString boundedPrefix(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype cut = limit;
    // Never ends between the halves of a surrogate pair, which would leave a broken character.
    // With a limit of 4 and a pair at indexes 3 and 4, the result has 3 units.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

QString fileRowTitle(const ClipListItem& item) {
    // A clip of several files without a single URL has no one name to show, so its count becomes
    // the title.
    if (!item.fileURL && item.fileCount >= 2)
        return localized(QStringLiteral("%@ files"), {QString::number(item.fileCount)});
    return item.displayTitle.isEmpty() ? localized(QStringLiteral("Untitled File")) : item.displayTitle;
}

QString clipRowLineText(const QString& text) {
    // QTextLayout breaks lines at U+2028, not at "\n", so line ends are replaced. Each replacement
    // is one unit for one unit: the length stays the same and highlight ranges computed on the
    // original text still fit.
    QString lines = text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QChar c = lines.at(i);
        if (c == u'\n' || c == QChar::ParagraphSeparator || c == u'\v' || c == u'\f') {
            lines[i] = QChar::LineSeparator;
        } else if (c == u'\r') {
            // "\r\n" is one line end.
            const bool pair = i + 1 < lines.size() && lines.at(i + 1) == u'\n';
            // In a pair the "\r" turns into a zero-width space and the "\n" after it into the
            // separator on the next pass. "a\r\nb" thus stays four units long and breaks once.
            lines[i] = pair ? QChar(0x200B) : QChar::LineSeparator;
        }
    }
    return lines;
}

bool layOutClipRowLines(QTextLayout& layout, int width, int maxLines) {
    layout.beginLayout();
    qreal y = 0;
    // Where the last placed line ends in the text; compared with the text's length at the end.
    int end = 0;
    // A limit of zero or less still places one line.
    for (int lines = 0; lines < std::max(maxLines, 1); ++lines) {
        QTextLine line = layout.createLine();
        // An invalid line means the text is used up.
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // True when text is left over after the last allowed line, that is, when the text was cut. If
    // three lines end at 42 of 50 characters, 42 < 50 gives true.
    return end < layout.text().size();
}

QString formattedTimestamp(qint64 eventTimeMillis) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(eventTimeMillis).toLocalTime();
    const QLocale locale = QLocale::system();
    // The short time style shows hours and minutes; some locales' short format carries seconds.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    // The separator before the seconds goes with them: "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP"
    // becomes "h:mm AP". Trimming below covers a format that had the seconds at an edge.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timeFormat.remove(seconds);
    return locale.toString(time.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(time.time(), timeFormat.trimmed());
}

// Splits a text into alternating plain and highlighted pieces in text order. For length 10 and
// ranges {8, 5} and {2, 3}, sorting puts {2, 3} first; the result is 0–2 plain, 2–5 highlighted,
// 5–8 plain and 8–10 highlighted, the last range being cut from 5 to 2.
QList<HighlightSegment> highlightedSegments(qsizetype textLength, const QList<SearchTextRange>& ranges) {
    if (textLength == 0) return {};
    QList<SearchTextRange> kept;
    for (const SearchTextRange& range : ranges) {
        if (range.location >= 0 && range.length > 0) kept.append(range);
    }
    // The walk below moves a cursor forward only, so the ranges must come in order of location;
    // ranges at the same location keep their given order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SearchTextRange& a, const SearchTextRange& b) { return a.location < b.location; });
    QList<HighlightSegment> segments;
    qsizetype cursor = 0;
    for (const SearchTextRange& range : kept) {
        const qsizetype start = std::clamp<qsizetype>(range.location, 0, textLength);
        // Compares with the room left instead of adding location and length, so a huge length
        // cannot overflow. A range starting at or past the end gets length 0 and is skipped below.
        const qsizetype length = std::min(range.length, textLength - start);
        if (length < 1) continue;
        if (cursor < start) segments.append({cursor, start - cursor, false});
        segments.append({start, length, true});
        cursor = start + length;
    }
    if (cursor < textLength) segments.append({cursor, textLength - cursor, false});
    return segments;
}

namespace {

// Everything the line count depends on; a change of font or width therefore misses the table
// instead of returning a stale count.
struct LineCountKey {
    QString text;
    QFont font;
    int width = 0;
    int maxLines = 0;

    friend bool operator==(const LineCountKey&, const LineCountKey&) = default;
};

size_t qHash(const LineCountKey& key, size_t seed = 0) noexcept {
    // Hashes the same fields the defaulted comparison uses, so equal keys hash alike. A field
    // added to the struct joins the comparison by itself but has to be added here by hand.
    return qHashMulti(seed, key.text, key.font, key.width, key.maxLines);
}

// Lines the text needs at this width, at most maxLines (a text is at least one line).
int wrappedLineCountUncached(const QString& text, const QFont& font, int width, int maxLines) {
    QTextLayout layout(clipRowLineText(text), font);
    QTextOption option;
    // A word too long for a line is broken inside, so long paths and links wrap as well.
    option.setWrapMode(maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layOutClipRowLines(layout, width, maxLines);
    return std::max(layout.lineCount(), 1);
}

// As above, remembered: every paint of a row lays it out again, and
// shaping the text was most of that. Main thread; bounded.
int wrappedLineCount(const QString& text, const QFont& font, int width, int maxLines) {
    // An empty text still takes one line, so its row keeps the height of a body line. The check
    // also keeps a width of zero or less, which very narrow rows can produce, away from the text
    // layout.
    if (text.isEmpty() || width <= 0) return 1;
    // Emptied with the application: its fonts must not outlive it.
    static QHash<LineCountKey, int>* const counts = [] {
        // The table itself is never deleted, only emptied, so no static destructor can run before
        // a late use of it.
        auto* table = new QHash<LineCountKey, int>;
        qAddPostRoutine([] { counts->clear(); });
        return table;
    }();
    // Only the prefix is shaped and kept, which bounds the cost of a huge clip. Texts that agree
    // up to the limit share an entry, rightly so, as the count reads nothing beyond it.
    LineCountKey key{boundedPrefix(text, ClipRowLayout::textPrefixLength), font, width, maxLines};
    if (const auto found = counts->constFind(key); found != counts->constEnd()) return *found;
    // The whole table goes at once when full; rows still in view are simply measured again on
    // their next layout.
    if (counts->size() >= 1024) counts->clear();
    const int lines = wrappedLineCountUncached(key.text, font, width, maxLines);
    counts->insert(std::move(key), lines);
    return lines;
}

// Ascent plus descent, without leading. Text rectangles below are this times their line count.
int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

// The buttons of the cluster and whether each shows, in cluster order.
struct ButtonSpec {
    ClipRowButton button;
    bool shown;
    QString identifier;
    QString label;
    QString tooltip;
};

// Returns the same buttons in the same order for any state, with hidden ones flagged instead of
// left out. make relies on this: it uses one index into both the resting list and the hovered
// list.
QList<ButtonSpec> buttonSpecs(const ClipRowConfiguration& configuration, const ClipRowState& state,
                              const ClipListItem& shown) {
    // UI test mode shows the buttons as if the pointer were over the row.
    const bool showActions = state.isHovering || configuration.isUITestMode;
    const QString queueLabel = localized(QStringLiteral("Add to Paste Queue"));
    return {
        {ClipRowButton::remove,
         showActions && configuration.showDelete,
         QStringLiteral("DeleteClipButton"),
         localized(QStringLiteral("Delete Clip")),
         {}},
        {ClipRowButton::reveal,
         showActions && shown.isFile && configuration.hasRevealInFinder,
         QStringLiteral("RevealInFinderButton"),
         localized(QStringLiteral("Reveal in file manager")),
         {}},
        {ClipRowButton::queue, configuration.hasAddToQueue, QStringLiteral("AddToPasteQueueButton"), queueLabel,
         queueLabel},
        {ClipRowButton::copy,
         configuration.alwaysShowCopy || showActions,
         QStringLiteral("CopyClipButton"),
         localized(QStringLiteral("Copy Clip")),
         {}},
        {ClipRowButton::history,
         configuration.hasShowHistory && (configuration.alwaysShowHistory || showActions),
         QStringLiteral("ShowHistoryAroundClipButton"),
         localized(QStringLiteral("Show history around this clip")),
         {}},
        {ClipRowButton::preview,
         configuration.alwaysShowPreview,
         configuration.previewActionAccessibilityIdentifier,
         localized(configuration.previewActionAccessibilityLabel),
         {}},
    };
}

constexpr int buttonSpacing = 6;
constexpr int lineSpacing = 4;

// The width of the cluster's horizontal line when every button that may show does.
int widestButtonLine(const ClipRowConfiguration& configuration) {
    int count = 0;
    if (configuration.hasAddToQueue) ++count;
    ++count;  // copy, shown on hover at least
    if (configuration.hasShowHistory) ++count;
    if (configuration.alwaysShowPreview) ++count;
    return count * ClipRowLayout::buttonSize + (count - 1) * buttonSpacing;
}

}  // namespace

ClipRowLayout ClipRowLayout::make(const ClipRowConfiguration& configuration, const ClipRowState& state, int width,
                                  const ClipRowFonts& fonts) {
    ClipRowLayout layout;
    const ClipListItem& shown = displayedItem(configuration, state);
    const bool locked = configuration.isSensitiveLocked;
    const int contentLeft = insetHorizontal + padding;
    const int contentRight = width - insetHorizontal - padding;
    const int contentTop = insetVertical + padding;
    // The content keeps clear of the action cluster (at least the row's 40-point column).
    const int trailingReserve = std::max(actionColumnWidth, widestButtonLine(configuration)) + 16;

    // Leading picture.
    int textLeft = contentLeft;
    // An image wins over a file icon when an item is both. A file row without a URL gets no
    // picture, and its text starts at the left edge.
    if (shown.hasImage) {
        layout.elements.append({.kind = ClipRowElementKind::thumbnail,
                                .identifier = QStringLiteral("ClipRowThumbnail"),
                                .rect = QRect(contentLeft, contentTop, pictureSize, pictureSize)});
        textLeft += pictureSize + 16;
    } else if (shown.isFile && shown.fileURL) {
        layout.elements.append({.kind = ClipRowElementKind::fileIcon,
                                .identifier = QStringLiteral("ClipRowFileIcon"),
                                .rect = QRect(contentLeft, contentTop, pictureSize, pictureSize),
                                .text = shown.fileURL->toLocalFile()});
        textLeft += pictureSize + 16;
    }
    // However narrow the row, the text column stays at least 40 points wide.
    const int textRight = std::max(textLeft + 40, contentRight - trailingReserve);
    const int textWidth = textRight - textLeft;

    // Title line: icon slot, title, badge, flexible space, timestamp.
    int y = contentTop;
    const QFont& titleFont = shown.isFile ? fonts.headline : fonts.captionBold;
    // At least as tall as the 16-point icon, and tall enough for both the title and the timestamp
    // font, so the two can share a line.
    const int titleLineHeight = std::max({16, lineHeight(titleFont), lineHeight(fonts.caption2)});
    // The slot is added whether or not an icon turns up, so titles start at the same distance from
    // the text's left edge in each row.
    layout.elements.append({.kind = ClipRowElementKind::appIcon,
                            .identifier = QStringLiteral("ClipRowAppIcon"),
                            .rect = QRect(textLeft, y + (titleLineHeight - 16) / 2, 16, 16)});
    const QString timestamp = formattedTimestamp(shown.eventTime);
    const int timestampWidth = QFontMetrics(fonts.caption2).horizontalAdvance(timestamp);
    layout.elements.append({.kind = ClipRowElementKind::timestamp,
                            .identifier = QStringLiteral("ClipRowTimestamp"),
                            .rect = QRect(textRight - timestampWidth, y, timestampWidth, titleLineHeight),
                            .text = timestamp});
    int x = textLeft + 16 + 8;
    // The badge keeps its room: the title gives way to it and to the timestamp.
    const QString duplicates = shown.duplicateCount >= 2 ? QString::number(shown.duplicateCount) : QString();
    const int badgeWidth = duplicates.isEmpty() ? 0 : QFontMetrics(fonts.badge).horizontalAdvance(duplicates) + 10;
    // With textRight at 400, a 90-point timestamp and an 18-point badge, the title must end by 400
    // - 90 - 8 - 26 = 276. Without a badge the limit is 302.
    const int titleRightLimit = textRight - timestampWidth - 8 - (badgeWidth > 0 ? badgeWidth + 8 : 0);
    std::optional<ClipRowElement> title;
    const QStringList keywords = ClipRowSearch::activeSearchKeywords(configuration);
    // A locked file row shows a neutral title in place of its name, and carries no highlights that
    // would hint at it.
    if (shown.isFile && locked) {
        title = ClipRowElement{.kind = ClipRowElementKind::title, .text = localized(QStringLiteral("Sensitive Clip"))};
    } else if (shown.isFile) {
        const QString name = fileRowTitle(shown);
        // Ranges are computed on displayTitle, so they are dropped when the title shown is a file
        // count or the untitled text. Eliding in the middle keeps the file extension in sight.
        title = ClipRowElement{.kind = ClipRowElementKind::title,
                               .text = name,
                               .highlights = keywords.isEmpty() || name != shown.displayTitle
                                                 ? QList<SearchTextRange>()
                                                 : ClipSearchSnippetBuilder::ranges(shown.displayTitle, keywords),
                               .elide = Qt::ElideMiddle};
    } else if (shown.appName) {
        title = ClipRowElement{.kind = ClipRowElementKind::title, .text = *shown.appName};
    }
    if (title) {
        // Measures 256 units at most, which bounds the work for a very long title. The extra point
        // guards against a title being elided through rounding.
        const int wanted = QFontMetrics(titleFont).horizontalAdvance(boundedPrefix(title->text, 256)) + 1;
        title->identifier = QStringLiteral("ClipRowTitle");
        title->rect = QRect(x, y, std::max(0, std::min(wanted, titleRightLimit - x)), titleLineHeight);
        // QRect::right() is the last column inside the rectangle, hence the 1 before the 8-point
        // gap: a title at 100 that is 50 wide has right() 149, and the badge starts at 158.
        x = title->rect.right() + 1 + 8;
        layout.elements.append(*title);
    }
    // Without a title the badge follows the icon slot directly, since x has not moved.
    if (!duplicates.isEmpty()) {
        const int badgeHeight = lineHeight(fonts.badge) + 4;
        layout.elements.append({.kind = ClipRowElementKind::duplicateBadge,
                                .identifier = QStringLiteral("ClipRowDuplicateCountBadge"),
                                .rect = QRect(x, y + (titleLineHeight - badgeHeight) / 2, badgeWidth, badgeHeight),
                                .text = duplicates,
                                .accessibleLabel = localized(QStringLiteral("Duplicate Count"))});
    }
    y += titleLineHeight + lineSpacing;

    // Body: lock notice, snippet block or the clip text (files have none).
    if (!shown.isFile) {
        if (locked) {
            const QString notice = localized(QStringLiteral("Sensitive content hidden. Unlock to view."));
            const int lockWidth = lineHeight(fonts.caption);
            // Wrapped at the width left beside the lock symbol, the same width the notice's
            // rectangle gets.
            const int lines = wrappedLineCount(notice, fonts.body, textWidth - lockWidth - 6, 3);
            layout.elements.append(
                {.kind = ClipRowElementKind::lockSymbol, .rect = QRect(textLeft, y, lockWidth, lockWidth)});
            layout.elements.append(
                {.kind = ClipRowElementKind::sensitiveNotice,
                 .identifier = QStringLiteral("ClipRowSensitiveNotice"),
                 .rect = QRect(textLeft + lockWidth + 6, y, textWidth - lockWidth - 6, lines * lineHeight(fonts.body)),
                 .text = notice,
                 .maxLines = 3});
            y += lines * lineHeight(fonts.body) + lineSpacing;
        } else if (const std::optional<ClipSearchSnippet> snippet =
                       ClipRowSearch::searchSnippet(shown, configuration)) {
            const int blockTop = y;
            const QString original = ClipRowSearch::searchOriginalText(shown);
            // wrappedLineCount cuts the text to textPrefixLength itself, so the height belongs to
            // the same prefix the element carries.
            const int originalLines = wrappedLineCount(original, fonts.body, textWidth, 3);
            layout.elements.append({.kind = ClipRowElementKind::originalLine,
                                    .identifier = QStringLiteral("ClipRowSearchOriginalLine"),
                                    .rect = QRect(textLeft, y, textWidth, originalLines * lineHeight(fonts.body)),
                                    .text = boundedPrefix(original, textPrefixLength),
                                    .maxLines = 3,
                                    .accessibleLabel = boundedPrefix(original, textPrefixLength)});
            y += originalLines * lineHeight(fonts.body) + lineSpacing;
            // The match line is filled from both ends: the OCR badge moves matchLeft in, the
            // overflow count moves matchRight in, and the snippet takes what remains.
            int matchLeft = textLeft;
            int matchRight = textRight;
            if (snippet->source == ClipSearchSnippetSource::ocr) {
                const QString ocr = localized(QStringLiteral("OCR"));
                const int badgeWidth = QFontMetrics(fonts.caption2Bold).horizontalAdvance(ocr) + 12;
                layout.elements.append({.kind = ClipRowElementKind::ocrBadge,
                                        .identifier = QStringLiteral("ClipRowSearchOCRBadge"),
                                        .rect = QRect(matchLeft, y, badgeWidth, lineHeight(fonts.caption2Bold) + 4),
                                        .text = ocr});
                matchLeft += badgeWidth + 6;
            }
            // Matches beyond those highlighted in the snippet: 12 in total with 5 highlighted
            // shows "+7".
            const qint64 overflow = snippet->totalMatchCount - snippet->highlightedRanges.size();
            if (overflow >= 1) {
                const QString more = QStringLiteral("+") + QString::number(overflow);
                const int moreWidth = QFontMetrics(fonts.caption2Semibold).horizontalAdvance(more) + 2;
                layout.elements.append({.kind = ClipRowElementKind::overflowCount,
                                        .identifier = QStringLiteral("ClipRowSearchOverflowCount"),
                                        .rect = QRect(matchRight - moreWidth, y, moreWidth, lineHeight(fonts.caption2)),
                                        .text = more});
                matchRight -= moreWidth + 6;
            }
            const int snippetLines = wrappedLineCount(snippet->text, fonts.body, matchRight - matchLeft, 2);
            layout.elements.append(
                {.kind = ClipRowElementKind::snippet,
                 .identifier = QStringLiteral("ClipRowSearchMatchLine"),
                 .rect = QRect(matchLeft, y, matchRight - matchLeft, snippetLines * lineHeight(fonts.body)),
                 .text = snippet->text,
                 .highlights = snippet->highlightedRanges,
                 .maxLines = 2});
            y += snippetLines * lineHeight(fonts.body);
            // Added after the elements it encloses because its height is known only now. It
            // overlaps them, so a search by position has to expect two hits here.
            layout.elements.append({.kind = ClipRowElementKind::snippetBlock,
                                    .identifier = QStringLiteral("ClipRowSearchSnippet"),
                                    .rect = QRect(textLeft, blockTop, textWidth, y - blockTop)});
            y += lineSpacing;
        } else {
            const QString text = ClipRowSearch::searchOriginalText(shown);
            const int lines = wrappedLineCount(text, fonts.body, textWidth, 3);
            layout.elements.append({.kind = ClipRowElementKind::text,
                                    .identifier = QStringLiteral("ClipRowText"),
                                    .rect = QRect(textLeft, y, textWidth, lines * lineHeight(fonts.body)),
                                    .text = boundedPrefix(text, textPrefixLength),
                                    .maxLines = 3});
            y += lines * lineHeight(fonts.body) + lineSpacing;
        }
    }

    // Subtitle line.
    if (!locked && shown.displaySubtitle) {
        QList<SearchTextRange> highlights;
        // File rows have no body and so no snippet; their matches are marked in the title and
        // here.
        if (shown.isFile && !keywords.isEmpty())
            highlights = ClipSearchSnippetBuilder::ranges(*shown.displaySubtitle, keywords);
        layout.elements.append({.kind = ClipRowElementKind::subtitle,
                                .identifier = QStringLiteral("ClipRowSubtitle"),
                                .rect = QRect(textLeft, y, textWidth, lineHeight(fonts.caption)),
                                .text = boundedPrefix(*shown.displaySubtitle, textPrefixLength),
                                .highlights = highlights,
                                .elide = Qt::ElideMiddle});
        y += lineHeight(fonts.caption) + lineSpacing;
    }
    // Each part above leaves a lineSpacing behind it, so the last one is taken off. With a title
    // line alone this is exactly titleLineHeight.
    const int columnHeight = y - lineSpacing - contentTop;

    // Action cluster: delete, reveal, then one line of the others. It is laid
    // out as the pointer over the row shows it, and a button hidden at rest
    // keeps its place, so hovering moves no button under the pointer (nor
    // the rows below).
    ClipRowState hovered = state;
    hovered.isHovering = true;
    // The resting list decides which buttons become elements, the hovered list which places are
    // set aside.
    const QList<ButtonSpec> shownSpecs = buttonSpecs(configuration, state, shown);
    const QList<ButtonSpec> hoveredSpecs = buttonSpecs(configuration, hovered, shown);
    QList<qsizetype> stacked;  // indexes into the specs, in cluster order
    QList<qsizetype> inline_;
    for (qsizetype i = 0; i < hoveredSpecs.size(); ++i) {
        const ButtonSpec& spec = hoveredSpecs.at(i);
        if (!spec.shown && !shownSpecs.at(i).shown) continue;
        (spec.button == ClipRowButton::remove || spec.button == ClipRowButton::reveal ? stacked : inline_).append(i);
    }
    // The inline buttons share one line. Delete, reveal and an inline line make 3 × buttonSize
    // plus two gaps of 4.
    const int lineCount = static_cast<int>(stacked.size()) + (inline_.isEmpty() ? 0 : 1);
    const int clusterHeight = lineCount * buttonSize + std::max(0, lineCount - 1) * lineSpacing;
    const int inlineWidth = inline_.isEmpty() ? 0
                                              : static_cast<int>(inline_.size()) * buttonSize +
                                                    (static_cast<int>(inline_.size()) - 1) * buttonSpacing;
    const int clusterWidth = std::max(inline_.isEmpty() ? 0 : inlineWidth, stacked.isEmpty() ? 0 : buttonSize);

    const bool hasPicture = layout.find(ClipRowElementKind::thumbnail) || layout.find(ClipRowElementKind::fileIcon);
    // clusterHeight counts the places of hidden buttons too, so the row has the same height at
    // rest and hovered.
    const int contentHeight = std::max({columnHeight, hasPicture ? pictureSize : 0, clusterHeight});
    layout.frame = QRect(insetHorizontal, insetVertical, width - 2 * insetHorizontal, contentHeight + 2 * padding);
    layout.height = layout.frame.height() + 2 * insetVertical;

    const int clusterLeft = contentRight - clusterWidth;
    // The cluster is centred vertically against the content. addButton captures this variable by
    // reference, so each button lands on the line reached at the time of the call.
    int buttonY = contentTop + (contentHeight - clusterHeight) / 2;
    auto addButton = [&](qsizetype index, int left) {
        const ButtonSpec& spec = shownSpecs.at(index);
        // Adds no element for a hidden button, so it can't be hit or found; the loops below still
        // step past its place.
        if (!spec.shown) return;
        ClipRowElement element{.kind = ClipRowElementKind::button,
                               .identifier = spec.identifier,
                               .rect = QRect(left, buttonY, buttonSize, buttonSize),
                               .button = spec.button,
                               .accessibleLabel = spec.label,
                               .tooltip = spec.tooltip};
        if (spec.button == ClipRowButton::queue && configuration.queuePosition)
            element.text = QString::number(*configuration.queuePosition);
        layout.elements.append(element);
    };
    for (const qsizetype index : stacked) {
        addButton(index, clusterLeft + (clusterWidth - buttonSize) / 2);
        buttonY += buttonSize + lineSpacing;
    }
    // Starts from the full line's width, hidden buttons included, so a copy button shown at rest
    // stays put when its neighbours appear.
    int buttonX = clusterLeft + (clusterWidth - inlineWidth) / 2;
    for (const qsizetype index : inline_) {
        addButton(index, buttonX);
        buttonX += buttonSize + buttonSpacing;
    }
    return layout;
}

// Returns the first match or null. The pointer leads into this layout's element list, so the
// layout must outlive it and its elements must not change; don't call this on a temporary layout
// and keep the result. The same holds for the methods below.
const ClipRowElement* ClipRowLayout::find(const QString& identifier) const {
    for (const ClipRowElement& element : elements) {
        if (element.identifier == identifier) return &element;
    }
    return nullptr;
}

const ClipRowElement* ClipRowLayout::find(ClipRowElementKind kind) const {
    for (const ClipRowElement& element : elements) {
        if (element.kind == kind) return &element;
    }
    return nullptr;
}

const ClipRowElement* ClipRowLayout::buttonAt(QPoint point) const {
    for (const ClipRowElement& element : elements) {
        // Elements without a button are passed over, so a point on text or picture gives null. A
        // hidden button has no element, and its empty place gives null too.
        if (element.button && element.rect.contains(point)) return &element;
    }
    return nullptr;
}

// In cluster order, since make appends the buttons that way: stacked ones first, then the inline
// line from left to right.
QList<const ClipRowElement*> ClipRowLayout::buttons() const {
    QList<const ClipRowElement*> result;
    for (const ClipRowElement& element : elements) {
        if (element.button) result.append(&element);
    }
    return result;
}

}  // namespace kavra
