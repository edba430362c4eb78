#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

namespace kavra {

// One sample clip of the navigation tutorial's list; the text is sample data
// and is not translated.
struct DemoClip {
    QString text;
    // A symbol name of SymbolIcons.
    QString icon;
};

// Where the parts of one demo row go inside the row's rectangle.
struct DemoClipRowLayout {
    QRect icon;
    // The text, limited to one line (elided to fit).
    QRect text;
    QString shownText;
    // The pasted mark, at the trailing edge.
    QRect mark;
};

// One row of the demo list: the clip's symbol in a 20 px column, its text on
// one line and, while pasting, the pasted mark at the trailing edge; padded
// 16 px left and right and 12 px top and bottom. Pure; main thread (fonts).
struct DemoClipRow {
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 12;
    static constexpr int iconColumn = 20;
    static constexpr int spacing = 12;

    // The height of a row for the callout text style's metrics.
    static int height(const QFontMetrics& metrics);
    static DemoClipRowLayout layout(const QRect& row, const QFontMetrics& metrics, const QString& text);
};

// The navigation tutorial's small history list: three fixed sample clips in a
// rounded box, the one at selectedIndex highlighted (tinted background, accent
// bar and symbol) and, while showPasteAnimation is set, marked as pasted. It
// only draws what the page sets; a change repaints only the rows it changes.
// Painted; takes no focus or input; at most 350 px wide. Main thread.
class DemoClipList : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumListWidth = 350;
    static constexpr int clipCount = 3;
    static const std::array<DemoClip, clipCount>& demoClips();

    explicit DemoClipList(QWidget* parent = nullptr);

    int selectedIndex() const { return selectedIndex_; }
    // Any index; one outside 0 to 2 highlights nothing.
    void setSelectedIndex(int index);
    bool showPasteAnimation() const { return showPasteAnimation_; }
    void setShowPasteAnimation(bool show);

    // What row `index` shows.
    bool isRowHighlighted(int index) const { return index == selectedIndex_; }
    bool isMarkShown(int index) const { return showPasteAnimation_ && index == selectedIndex_; }
    QRect rowRect(int index) const;

    // How far row `index` has gone towards its highlighted look, and its mark
    // towards shown (scaled and faded in): 0 to 1, a spring may pass 1. The
    // two setters above jump them to their targets; the page animates them.
    qreal selectionAmount(int index) const;
    void setSelectionAmount(int index, qreal amount);
    qreal markAmount(int index) const;
    void setMarkAmount(int index, qreal amount);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The rows' height and layouts for the font and width they were made
    // for: every frame of a row's spring paints the row again, and eliding
    // its text shapes the text afresh each time.
    struct RowLayouts {
        QFont font;
        int width = -1;
        int rowHeight = 0;
        std::array<DemoClipRowLayout, clipCount> rows;
    };
    const RowLayouts& rowLayouts() const;

    void updateRow(int index);
    void resetAmounts();

    mutable RowLayouts rowLayouts_;
    int selectedIndex_ = 0;
    bool showPasteAnimation_ = false;
    std::array<qreal, clipCount> selectionAmounts_{1.0, 0.0, 0.0};
    std::array<qreal, clipCount> markAmounts_{};
    // The amounts of the last repaints asked for.
    std::array<qreal, clipCount> drawnSelection_{1.0, 0.0, 0.0};
    std::array<qreal, clipCount> drawnMark_{};
};

}  // namespace kavra
