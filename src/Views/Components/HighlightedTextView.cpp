#include "Views/Components/HighlightedTextView.h"


#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace kavra {
namespace {

bool isBreak(char16_t c) { return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029'; }

// Marks are laid for matches this far (in document positions) around the
// visible part, so that a short scroll finds them already in place. Each mark
// costs Qt a layout and a repaint rectangle at every change of the marks, and
// a scroll lays them again anyway: about a screenful.
constexpr int kMarkMargin = 4 * 1024;

}  // namespace

HighlightedTextView::HighlightedTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("PreviewTextContent"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    document()->setDocumentMargin(12);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(QApplication::font().pointSizeF());
    setFont(font);
    setWordWrap(WordWrap::off);
    setTheme(Theme::light());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateMarks(); });
    // A zero timer, not a posted call: Qt lets posted events go ahead of
    // timers, and slices posted one from the next ran several at a stretch,
    // every other timer waiting behind them.
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, [this] { buildNextSlice(); });
}

void HighlightedTextView::setContent(const QString& text, std::vector<TextColourRun> runs) {
    if (text == text_ && !display_.isNull()) {
        if (runs == runs_) return;
        runs_ = std::move(runs);
        recolourAll();
        return;
    }
    text_ = text;
    runs_ = std::move(runs);
    const qsizetype size = text_.size();
    display_.clear();
    display_.reserve(size + size / kLongLineUnits + 1);
    anchors_.assign(1, Anchor{0, 0});
    converted_ = 0;
    lineLength_ = 0;
    sliceTimer_.stop();
    document()->clear();
    document()->setDocumentMargin(12);
    built_ = 0;
    buildNextSlice();
}

void HighlightedTextView::setTheme(const Theme& theme) {
    theme_ = theme;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, theme.textPrimary);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    recolourAll();
    updateMarks();
}

void HighlightedTextView::setSearchMatches(std::shared_ptr<const std::vector<TextRange>> matches,
                                           std::optional<TextRange> current) {
    matches_ = std::move(matches);
    currentMatch_ = current;
    updateMarks();
}

void HighlightedTextView::setWordWrap(WordWrap wrap) {
    // The line at the top stays there: while slices still arrive the layout
    // knows only part of the line counts, and Qt's relayout lands elsewhere.
    const int top = firstVisibleBlock().blockNumber();
    wrap_ = wrap;
    setLineWrapMode(wrap == WordWrap::on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wrap == WordWrap::on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (firstVisibleBlock().blockNumber() != top)
        verticalScrollBar()->setValue(document()->findBlockByNumber(top).firstLineNumber());
    updateMarks();
}

void HighlightedTextView::setScrollRequest(std::optional<TextRange> range) {
    if (!range || range->location < 0 || range->length < 1) return;
    pendingScroll_ = range;
    serveScrollRequest();
}

int HighlightedTextView::documentPosition(qsizetype textOffset) const {
    textOffset = std::clamp<qsizetype>(textOffset, 0, text_.size());
    const auto after = std::upper_bound(anchors_.begin(), anchors_.end(), textOffset,
                                        [](qsizetype t, const Anchor& a) { return t < a.text; });
    const Anchor& anchor = *std::prev(after);
    return static_cast<int>(std::min<qsizetype>(anchor.document + (textOffset - anchor.text), display_.size()));
}

qsizetype HighlightedTextView::textOffset(int documentPosition) const {
    documentPosition = std::clamp<int>(documentPosition, 0, static_cast<int>(display_.size()));
    const auto after = std::upper_bound(anchors_.begin(), anchors_.end(), documentPosition,
                                        [](int d, const Anchor& a) { return d < a.document; });
    const Anchor& anchor = *std::prev(after);
    return std::min<qsizetype>(anchor.text + (documentPosition - anchor.document), text_.size());
}

QString HighlightedTextView::selectedText() const {
    const QTextCursor cursor = textCursor();
    const qsizetype from = textOffset(cursor.selectionStart());
    const qsizetype to = textOffset(cursor.selectionEnd());
    return text_.mid(from, to - from);
}

QMimeData* HighlightedTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(selectedText());
    return data;
}

bool HighlightedTextView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pressed_ = mouse->button() == Qt::LeftButton;
            pressAt_ = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressed_ &&
                (mouse->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance())
                pressed_ = false;
            break;
        }
        case QEvent::MouseButtonRelease:
            if (pressed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                pressed_ = false;
                emit contentClicked();
            }
            break;
        case QEvent::MouseButtonDblClick: pressed_ = false; break;
        default: break;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void HighlightedTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    updateMarks();
}

// The document's text for the next slice of the text: every break one "\n"
// (a CR LF too), and a break before each kLongLineUnits units of a line, never
// inside a surrogate pair. An anchor starts each stretch where text and
// document advance together.
void HighlightedTextView::convertNextSlice() {
    const qsizetype size = text_.size();
    const qsizetype to = std::min(converted_ + kSliceUnits, size);
    const qsizetype start = display_.size();
    // At most one break more than units: a long-line break per kLongLineUnits.
    display_.resize(start + (to - converted_) + (to - converted_) / kLongLineUnits + 1);
    const char16_t* in = reinterpret_cast<const char16_t*>(text_.constData());
    char16_t* const begin = reinterpret_cast<char16_t*>(display_.data());
    char16_t* out = begin + start;
    qsizetype i = converted_;
    for (; i < to; ++i) {
        const char16_t c = in[i];
        if (isBreak(c)) {
            *out++ = u'\n';
            lineLength_ = 0;
            // A CR LF across the slice's end is taken whole.
            if (c == u'\r' && i + 1 < size && in[i + 1] == u'\n') {
                ++i;
                anchors_.push_back({i + 1, static_cast<int>(out - begin)});
            }
            continue;
        }
        if (lineLength_ >= kLongLineUnits && !QChar::isLowSurrogate(c)) {
            *out++ = u'\n';
            anchors_.push_back({i, static_cast<int>(out - begin)});
            lineLength_ = 0;
        }
        *out++ = c;
        ++lineLength_;
    }
    converted_ = i;
    display_.truncate(out - begin);
}

bool HighlightedTextView::holds(qsizetype textEnd) const {
    return textEnd <= converted_ && documentPosition(textEnd) <= document()->characterCount() - 1;
}

void HighlightedTextView::buildNextSlice() {
    if (isContentShown()) return;
    if (converted_ < text_.size()) convertNextSlice();
    qsizetype end = display_.size();
    // Whole lines while more text follows; the rest of the last one comes
    // with the next slice.
    if (converted_ < text_.size()) {
        const qsizetype lineEnd = QStringView(display_).sliced(built_).lastIndexOf(u'\n');
        if (lineEnd >= 0) end = built_ + lineEnd + 1;
    }
    const int firstBlock = std::max(0, document()->blockCount() - 1);
    // The layout asks for the whole viewport to be repainted at each change;
    // with long lines on screen that costs more than the slice itself. The
    // slice repaints only when it starts on screen; the scroll bars follow
    // the new size either way.
    const bool startsOnScreen = document()->findBlockByNumber(firstBlock).position() <= lastVisiblePosition();
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const bool first = built_ == 0;
    {
        const QSignalBlocker quiet(layout);
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringView(display_).sliced(built_, end - built_).toString());
        built_ = end;
        colourBlocks(firstBlock, document()->blockCount() - 1);
        keepShapesOfFirstScreen(firstBlock);
    }
    emit layout->documentSizeChanged(layout->documentSize());
    if (startsOnScreen) viewport()->update();
    // The caret, at the end of an empty document, would follow every slice;
    // set once here, it stays where the reader puts it while the rest comes.
    if (first) setTextCursor(QTextCursor(document()));
    if (!isContentShown()) {
        sliceTimer_.start();
        return;
    }
    updateMarks();
    serveScrollRequest();
    emit contentShown();
}

// Qt lays a line out whole and then drops its shapes, so each paint shapes
// every line on screen again from its start: for a screenful of 4,096-unit
// lines some 160,000 characters, and the first slices repaint the screen
// several times as they come in. The lines of the first screenful keep
// theirs; only those, as a line keeps them for as long as it lives.
void HighlightedTextView::keepShapesOfFirstScreen(int fromBlock) {
    const QScreen* screen = this->screen();
    const int rows = (screen ? screen->availableGeometry().height() : 1080) / std::max(1, fontMetrics().lineSpacing());
    for (QTextBlock block = document()->findBlockByNumber(fromBlock); block.isValid() && block.blockNumber() <= rows;
         block = block.next())
        block.layout()->setCacheEnabled(true);
}

void HighlightedTextView::colourBlocks(int fromBlock, int toBlock) {
    if (runs_.empty()) return;
    QTextBlock block = document()->findBlockByNumber(fromBlock);
    const int firstPosition = block.position();
    int lastPosition = firstPosition;
    for (; block.isValid() && block.blockNumber() <= toBlock; block = block.next()) {
        const int position = block.position();
        const int length = block.length() - 1;
        lastPosition = position + block.length();
        const qsizetype textStart = textOffset(position);
        const qsizetype textEnd = textStart + length;
        QList<QTextLayout::FormatRange> formats;
        auto run = std::upper_bound(runs_.begin(), runs_.end(), textStart,
                                    [](qsizetype t, const TextColourRun& r) { return t < r.start; });
        if (run != runs_.begin()) --run;
        for (; run != runs_.end() && run->start < textEnd; ++run) {
            if (run->role == TextPreviewColourRole::textPrimary) continue;
            const qsizetype from = std::max(run->start, textStart);
            const qsizetype to = std::min(run->start + run->length, textEnd);
            if (to <= from) continue;
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(from - textStart);
            range.length = static_cast<int>(to - from);
            range.format.setForeground(colourOf(run->role));
            formats.append(range);
        }
        if (!formats.isEmpty() || !block.layout()->formats().isEmpty()) block.layout()->setFormats(formats);
    }
    document()->markContentsDirty(firstPosition, lastPosition - firstPosition);
}

void HighlightedTextView::recolourAll() {
    if (document()->isEmpty()) return;
    if (runs_.empty()) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            if (!block.layout()->formats().isEmpty()) block.layout()->clearFormats();
        document()->markContentsDirty(0, document()->characterCount());
        return;
    }
    colourBlocks(0, document()->blockCount() - 1);
}

void HighlightedTextView::updateMarks() {
    QList<QTextEdit::ExtraSelection> selections;
    if (((!matches_ || matches_->empty()) && !currentMatch_) || document()->isEmpty()) {
        setExtraSelections(selections);
        return;
    }
    const int firstVisible = firstVisibleBlock().position();
    const int lastVisible = lastVisiblePosition();
    const qsizetype from = textOffset(std::max(0, firstVisible - kMarkMargin));
    const qsizetype to = textOffset(lastVisible + kMarkMargin);
    std::vector<TextRange> near;
    if (matches_) {
        auto match = std::lower_bound(matches_->begin(), matches_->end(), from,
                                      [](const TextRange& m, qsizetype t) { return m.end() <= t; });
        for (; match != matches_->end() && match->location <= to; ++match) near.push_back(*match);
    }
    // Matches first, in text order; the current one, laid last, follows them.
    for (const TextBackgroundRun& mark : TextPreviewSearch::applyHighlights(near, currentMatch_)) {
        if (!holds(mark.range.end())) continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(documentPosition(mark.range.location));
        selection.cursor.setPosition(documentPosition(mark.range.end()), QTextCursor::KeepAnchor);
        selection.format.setBackground(colourOf(mark.role, mark.alpha));
        selections.append(selection);
    }
    setExtraSelections(selections);
}

void HighlightedTextView::serveScrollRequest() {
    if (!pendingScroll_) return;
    const TextRange range = *pendingScroll_;
    if (!isContentShown() && !holds(range.end())) return;  // served once that slice is in
    const int end = documentPosition(range.end());
    pendingScroll_.reset();
    QTextCursor cursor(document());
    cursor.setPosition(documentPosition(range.location));
    cursor.setPosition(std::min(end, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
    updateMarks();
    QTimer::singleShot(0, this, [this] { emit scrollRequestServed(); });
}

int HighlightedTextView::lastVisiblePosition() const {
    const QTextCursor bottom = cursorForPosition(QPoint(viewport()->width() - 1, viewport()->height() - 1));
    return bottom.block().position() + bottom.block().length();
}

QColor HighlightedTextView::colourOf(TextPreviewColourRole role, double alpha) const {
    QColor colour;
    switch (role) {
        case TextPreviewColourRole::textPrimary: colour = theme_.textPrimary; break;
        case TextPreviewColourRole::textSecondary: colour = theme_.textSecondary; break;
        case TextPreviewColourRole::textTertiary: colour = theme_.textTertiary; break;
        case TextPreviewColourRole::accent: colour = theme_.accent; break;
        case TextPreviewColourRole::accentSubtle: colour = theme_.accentSubtle; break;
    }
    if (alpha < 1.0) colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

}  // namespace kavra
