#pragma once

#include "ViewModels/ClipRowConfiguration.h"
#include "ViewModels/Theme.h"
#include "Views/Components/ClipRowLayout.h"

#include <QByteArray>
#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <memory>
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

// How far a row's hover look (0 resting, 1 hovered; a spring may pass 1) and
// its blink overlay (0 none, 1 shown) have come while they animate.
struct ClipRowMotion {
    double hover = 0;
    double blink = 0;
    friend bool operator==(const ClipRowMotion&, const ClipRowMotion&) = default;
};

// The shadow under a row's frame as far as its hover has come (0 resting,
// 1 hovered): it deepens and spreads together.
struct ClipRowShadow {
    double radius = 4;  // blur radius, points
    double opacity = 0.05;
    static ClipRowShadow at(double hover);
    friend bool operator==(const ClipRowShadow&, const ClipRowShadow&) = default;
};

// The blurred coverage of a rounded rectangle in device pixels: the shape,
// `cornerRadius` round and just large enough for its corners, blurred by
// `blurRadius` (a Gaussian of half that deviation, cut at the radius) and
// framed by the radius on every side. Its corners are drawn as they are and
// its middle rows and columns stretched to any larger rectangle. Pure.
QImage clipRowShadowMask(double cornerRadius, double blurRadius, double pixelRatio);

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
    // The width every row is measured and painted at; 0: the width the view offers.
    virtual int rowWidth() const { return 0; }
    // Where the row's hover and blink stand; by default where its state puts them.
    virtual ClipRowMotion rowMotion(qint64 eventId) const;
};

// Paints every row of a history list from its ClipRowLayout: frame, blink
// and hover drawn directly (no effect per row). A hovered row is drawn
// scaled about its frame's centre; a row whose hover or blink is on its way
// is drawn afresh each frame, at its rest it comes from the kept drawings. Heights are cached per row,
// width and what changes them. A row scrolls past in many frames, so each
// recent row is drawn once into a pixmap, kept (bounded) under a key of
// everything its drawing reads, and copied again while it looks the same;
// the shaped texts and frames behind those drawings are kept too. Main thread.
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

    // A text element shaped for drawing; its key says everything it depends on.
    struct PreparedText;
    struct TextKey {
        QString text;
        QFont font;
        int width = 0;
        int maxLines = 1;
        Qt::TextElideMode elide = Qt::ElideRight;
        QList<qsizetype> highlights;  // location, length, …
        QRgb match = 0;

        friend bool operator==(const TextKey&, const TextKey&) = default;
    };
    // A row's frame (shadow, panel, selection, border, blink) in a pixmap.
    struct FrameKey {
        QSize rowSize;
        QRect frame;
        qreal pixelRatio = 1;
        int flags = 0;  // hovering, selected, cursor, blinking
        QRgb shadow = 0, panel = 0, accentSubtle = 0, accent = 0;
        ClipRowShadow shadowLook{};

        friend bool operator==(const FrameKey&, const FrameKey&) = default;
    };

private:
    struct RowPictures;
    void paintRow(QPainter* painter, const ClipRowConfiguration& configuration, const ClipRowState& state,
                  const ClipRowLayout& layout, const RowPictures& pictures, QSize rowSize, qreal pixelRatio,
                  const ClipRowMotion* moving) const;
    void drawText(QPainter* painter, const ClipRowElement& element, const QFont& font, const QColor& base,
                  const QColor& match) const;
    const PreparedText& preparedText(const ClipRowElement& element, const QFont& font, const QColor& match) const;
    const QPixmap& framePixmap(const FrameKey& key) const;
    void paintFrame(QPainter& painter, const FrameKey& key, ClipRowShadow shadow, double blink) const;
    const QImage& shadowImage(double radius, double pixelRatio, QRgb color) const;

    ClipRowSource& source_;
    ClipRowFonts fonts_;
    mutable QHash<QString, int> heights_;
    mutable QHash<TextKey, std::shared_ptr<const PreparedText>> texts_;
    mutable QHash<FrameKey, QPixmap> frames_;
    mutable QHash<QByteArray, QImage> shadows_;  // coloured shadow masks by radius, ratio and colour
    mutable QCache<QByteArray, QPixmap> rows_;  // cost in KiB
};

size_t qHash(const ClipRowDelegate::TextKey& key, size_t seed = 0) noexcept;
size_t qHash(const ClipRowDelegate::FrameKey& key, size_t seed = 0) noexcept;

}  // namespace kavra
