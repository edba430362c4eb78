#pragma once

#include "ViewModels/Theme.h"
#include "Views/Components/TextPreview/TextPreviewSearch.h"
#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include <QPlainTextEdit>
#include <QPoint>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace kavra {

enum class WordWrap { off, on };

// The text preview's text on screen: a read-only, selectable QPlainTextEdit
// without frame or background, document margin 12, in the fixed-pitch system
// font at the application font's size (objectName "PreviewTextContent").
//
// The document is not the text: a CR LF is one break, CR, VT, FF, U+0085 and
// U+2029 are breaks too, and lines longer than kLongLineUnits are broken for
// display (Qt lays out one long line in super-linear time). One map between
// text offsets and document positions serves search marks, scroll requests and
// selections, and a copied or dragged selection holds the clip's own
// characters. The document is built in slices, one per event-loop turn, each
// turn turning the next slice of the text into document text and inserting
// it, so an 8 MiB text never blocks the GUI thread for long; it is replaced
// only when the text changes, and recoloured when its colours do. Search
// marks are extra selections for the matches in and near the visible part
// plus the current one, recomputed on scroll. Main thread.
class HighlightedTextView final : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr qsizetype kLongLineUnits = 4096;
    static constexpr qsizetype kSliceUnits = 64 * 1024;

    explicit HighlightedTextView(QWidget* parent = nullptr);

    // The text and its foreground runs (UTF-16 offsets of text). Rebuilds the
    // document only when either differs from what is shown.
    void setContent(const QString& text, std::vector<TextColourRun> runs);
    // The theme the roles resolve to; recolours without rebuilding.
    void setTheme(const Theme& theme);
    // The search's matches (text offsets, in text order; shared, not copied)
    // and the current one. Those in and near the visible part are marked with
    // TextPreviewSearch::applyHighlights, the current one laid last.
    void setSearchMatches(std::shared_ptr<const std::vector<TextRange>> matches, std::optional<TextRange> current);
    void setWordWrap(WordWrap wrap);
    WordWrap wordWrap() const { return wrap_; }

    // A request to select a range of the text and scroll it into view. A range
    // of length 1 or more is served (once the document holds it) and
    // scrollRequestServed() follows one event-loop turn later; none, a
    // negative location or length 0 is left alone.
    void setScrollRequest(std::optional<TextRange> range);

    const QString& text() const { return text_; }
    const std::vector<TextColourRun>& colourRuns() const { return runs_; }
    // Whether the whole text is in the document.
    bool isContentShown() const { return converted_ >= text_.size() && built_ >= display_.size(); }
    // Map between text offsets and document positions.
    int documentPosition(qsizetype textOffset) const;
    qsizetype textOffset(int documentPosition) const;
    // The text of the current selection, as in the clip.
    QString selectedText() const;
    // What a copy or a drag of the selection carries (tests).
    QMimeData* createMimeDataFromSelectionForTest() const { return createMimeDataFromSelection(); }

signals:
    void contentClicked();
    void scrollRequestServed();
    void contentShown();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchor {
        qsizetype text;
        int document;
    };

    void convertNextSlice();
    // Whether the text up to textEnd is in the document.
    bool holds(qsizetype textEnd) const;
    void buildNextSlice();
    // Lets the blocks of the first screenful, from fromBlock on, keep their shaped glyphs.
    void keepShapesOfFirstScreen(int fromBlock);
    void colourBlocks(int fromBlock, int toBlock);
    void recolourAll();
    void updateMarks();
    // The document position just past the last block on screen.
    int lastVisiblePosition() const;
    void serveScrollRequest();
    QColor colourOf(TextPreviewColourRole role, double alpha = 1.0) const;

    QString text_;
    std::vector<TextColourRun> runs_;
    QString display_;
    std::vector<Anchor> anchors_;
    qsizetype converted_ = 0;   // text offset up to which display_ is made
    qsizetype lineLength_ = 0;  // of the last display line made
    qsizetype built_ = 0;       // display offset up to which the document holds it
    QTimer sliceTimer_;
    Theme theme_ = Theme::light();
    std::shared_ptr<const std::vector<TextRange>> matches_;
    std::optional<TextRange> currentMatch_;
    std::optional<TextRange> pendingScroll_;
    WordWrap wrap_ = WordWrap::off;
    QPoint pressAt_;
    bool pressed_ = false;
};

}  // namespace kavra
