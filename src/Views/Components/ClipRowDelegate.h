#pragma once

#include "ViewModels/ClipRowConfiguration.h"
#include "ViewModels/Theme.h"
#include "Views/Components/ClipRowLayout.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>

namespace kavra {

// The row colours, derived from the window's theme.
struct ClipRowPalette {
    QColor panel{};
    QColor accentSubtle{};
    QColor surface{};
    QColor border{};
    QColor textPrimary{};
    QColor textSecondary{};
    QColor textTertiary{};
    QColor accent{};
    QColor accentText{};
    QColor shadow{};

    static ClipRowPalette fromTheme(const Theme& theme);
};

// What the delegate reads of its list for one row. Main thread.
class ClipRowSource {
public:
    virtual ~ClipRowSource() = default;
    virtual ClipRowConfiguration rowConfiguration(int row) const = 0;
    virtual const ClipRowState& rowState(qint64 eventId) const = 0;
    // The picture to draw for an image row (cached or fallback); none: the placeholder.
    virtual std::optional<QPixmap> rowThumbnail(int row) = 0;
    virtual std::optional<QPixmap> rowFileIcon(int row) = 0;
    virtual std::optional<QPixmap> rowAppIcon(int row) = 0;
    virtual const ClipRowPalette& rowPalette() const = 0;
};

// Paints every row of a history list from its ClipRowLayout: frame, blink
// and hover drawn directly (no effect per row). Heights are cached per row,
// width and what changes them. Main thread.
class ClipRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ClipRowDelegate(ClipRowSource& source, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The layout of a row at a width.
    ClipRowLayout layoutFor(int row, int width) const;
    const ClipRowFonts& fonts() const { return fonts_; }
    void setBaseFont(const QFont& font);
    void clearHeightCache() { heights_.clear(); }

private:
    ClipRowSource& source_;
    ClipRowFonts fonts_;
    mutable QHash<QString, int> heights_;
};

}  // namespace kavra
