/*
 * Measures and paints one row of the history list. The height and the picture both start from the
 * configuration and state that the source gives for a row, turned into a layout of elements with
 * their rects. Painting then looks for a finished row pixmap under a key built from what the row
 * shows, and on a miss draws the frame first and the elements over it in layout order. Heights,
 * prepared texts, frames, shadows and rows are kept in caches that const methods fill while
 * painting. Their keys describe content and look rather than row position, so scrolling reuses
 * them, while a new base font has to clear those that depend on it.
 */
#include "Views/Components/ClipRowDelegate.h"

#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/Motion.h"

#include <QApplication>
#include <QDataStream>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavra {

// Reports the end points of the motion, 0 or 1, straight from the state. paint compares the motion
// with the same two expressions, so with these values a row counts as at rest and takes the cached
// route.
ClipRowMotion ClipRowSource::rowMotion(qint64 eventId) const {
    const ClipRowState& state = rowState(eventId);
    return {.hover = state.isHovering ? 1.0 : 0.0, .blink = state.isBlinking ? 1.0 : 0.0};
}

ClipRowPalette ClipRowPalette::fromTheme(const Theme& theme) {
    return ClipRowPalette{.panel = theme.panel,
                          .accentSubtle = theme.accentSubtle,
                          .surface = theme.surface,
                          .border = theme.border,
                          .textPrimary = theme.textPrimary,
                          .textSecondary = theme.textSecondary,
                          .textTertiary = theme.textTertiary,
                          .accent = theme.accent,
                          .accentText = theme.accentText,
                          .shadow = theme.shadow};
}

namespace {
// The drawn rows kept: a few screens of them.
constexpr qsizetype maxRowPixmapKiB = 12 * 1024;
}  // namespace

ClipRowDelegate::ClipRowDelegate(ClipRowSource& source, QObject* parent)
    : QStyledItemDelegate(parent), source_(source), fonts_(ClipRowFonts::fromBase(QApplication::font())) {
    // The budget is counted in KiB, the unit in which paint states the cost of each pixmap it
    // inserts; the two must stay in the same unit.
    rows_.setMaxCost(maxRowPixmapKiB);
}

// Neither the height keys nor the row keys contain the font, so entries kept across this call
// would show old sizes and glyphs. Text keys do contain it; clearing them just drops entries for
// the old fonts. Frames and shadows hold no text and stay valid.
void ClipRowDelegate::setBaseFont(const QFont& font) {
    fonts_ = ClipRowFonts::fromBase(font);
    heights_.clear();
    texts_.clear();
    rows_.clear();
}

// Takes the width as given, without the choice made in measuredWidth. Its rects match the painted
// ones only if the caller passes the width the row is painted at.
ClipRowLayout ClipRowDelegate::layoutFor(int row, int width) const {
    const ClipRowConfiguration configuration = source_.rowConfiguration(row);
    return ClipRowLayout::make(configuration, source_.rowState(configuration.item.id), width, fonts_);
}

namespace {

// One width for a row's height and its painting: a height measured at another
// width than the one painted leaves the text running into the next row.
int measuredWidth(const ClipRowSource& source, const QStyleOptionViewItem& option) {
    // The source's width wins over the option's rect, which may still be empty when a size is
    // asked for. With neither positive, 480 is used, so the layout gets a width above zero.
    if (const int width = source.rowWidth(); width > 0) return width;
    return option.rect.width() > 0 ? option.rect.width() : 480;
}

}  // namespace

QSize ClipRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = measuredWidth(source_, option);
    const ClipRowConfiguration configuration = source_.rowConfiguration(index.row());
    const ClipRowState& state = source_.rowState(configuration.item.id);
    const ClipListItem& shown = displayedItem(configuration, state);
    // The key lists what is taken to change the height. The item enters by its id and not by its
    // text, with a separate flag for hydration, since the hydrated item can be longer under the
    // same id. Hover, selection and cursor are left out, so they must not affect the height.
    // Anything new that does affect it has to join the key, or a height measured earlier is
    // returned and the text no longer fits its row.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                            .arg(shown.id)
                            .arg(width)
                            .arg(state.hydratedItem.has_value())
                            .arg(configuration.activeSearchQuery())
                            .arg(configuration.isSensitiveLocked)
                            .arg(shown.duplicateCount)
                            .arg(configuration.showDelete)
                            .arg(configuration.hasShowHistory);
    if (const auto found = heights_.constFind(key); found != heights_.constEnd()) return QSize(width, *found);
    const int height = ClipRowLayout::make(configuration, state, width, fonts_).height;
    heights_.insert(key, height);
    return QSize(width, height);
}

namespace {

QPainterPath roundedPath(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Half the height as corner radius makes both ends semicircles. The painter is left without a pen,
// so a caller that draws text on the capsule must set one afterwards, or the text stays invisible.
void drawCapsule(QPainter* painter, const QRect& rect, const QColor& fill) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
}

// Our own button symbols, drawn as strokes in a square.
void drawButtonSymbol(QPainter* painter, ClipRowButton button, const QRectF& box, const QColor& color) {
    painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    // The offsets below are fixed points within this inset square, not fractions of it. A box of
    // 24 leaves 16, in which the three queue lines lie 2, 6 and 10 below the top; a much smaller
    // box would let the strokes run over each other.
    const QRectF r = box.adjusted(4, 4, -4, -4);
    switch (button) {
        case ClipRowButton::remove:
            painter->drawLine(QPointF(r.left(), r.top() + 2), QPointF(r.right(), r.top() + 2));
            painter->drawRect(QRectF(r.left() + 2, r.top() + 4, r.width() - 4, r.height() - 4));
            break;
        case ClipRowButton::reveal:
            painter->drawRect(QRectF(r.left(), r.top() + 3, r.width(), r.height() - 3));
            painter->drawLine(QPointF(r.left(), r.top() + 3), QPointF(r.left() + r.width() / 3, r.top()));
            break;
        case ClipRowButton::queue:
            for (int i = 0; i < 3; ++i)
                painter->drawLine(QPointF(r.left(), r.top() + 2 + i * 4), QPointF(r.center().x(), r.top() + 2 + i * 4));
            painter->drawLine(QPointF(r.right() - 4, r.center().y()), QPointF(r.right() - 4, r.bottom()));
            painter->drawLine(QPointF(r.right() - 7, r.bottom() - 3), QPointF(r.right() - 1, r.bottom() - 3));
            break;
        case ClipRowButton::copy:
            painter->drawRect(QRectF(r.left(), r.top(), r.width() * 0.65, r.height() * 0.75));
            painter->drawRect(
                QRectF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.25, r.width() * 0.65, r.height() * 0.75));
            break;
        case ClipRowButton::history:
            painter->drawEllipse(r);
            painter->drawLine(r.center(), QPointF(r.center().x(), r.top() + 3));
            painter->drawLine(r.center(), QPointF(r.right() - 3, r.center().y()));
            break;
        case ClipRowButton::preview:
            painter->drawEllipse(QRectF(r.left(), r.center().y() - r.height() / 4, r.width(), r.height() / 2));
            painter->drawEllipse(r.center(), 2, 2);
            break;
    }
}

}  // namespace

// --- Texts and frames kept between frames ---

namespace {
// Enough for the rows of a few screens; past it the caches start again.
constexpr qsizetype maxPreparedTexts = 256;
constexpr qsizetype maxFramePixmaps = 64;
// paintFrame rounds blur radii to eighths and ClipRowShadow::at keeps them from 4 to 8, which
// gives 33 different radii. A full hover sweep for two pairs of pixel ratio and colour takes 66
// entries and fits.
constexpr qsizetype maxShadowImages = 96;
// The shadow mask, the patch size and the background, border and blink paths all use this one
// radius; with different values the shadow's corners would no longer follow the row's.
constexpr double rowCornerRadius = 12;

// Each value is a bit of its own, as they are combined with | in FrameKey::flags: a selected row
// under the cursor has 2 | 4 = 6.
enum FrameFlag { hovering = 1, selected = 2, cursor = 4, blinking = 8 };
}  // namespace

// Equal keys must hash alike, so a field may go in here only if it also counts for equality. The
// match colour is part of the key because it is baked into the layout's formats. The base colour
// is not, since drawText sets it as the pen for each draw.
size_t qHash(const ClipRowDelegate::TextKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.text, key.font, key.width, key.maxLines, static_cast<int>(key.elide), key.highlights,
                      key.match);
}

size_t qHash(const ClipRowDelegate::FrameKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.rowSize.width(), key.rowSize.height(), key.frame.x(), key.frame.y(), key.frame.width(),
                      key.frame.height(), key.pixelRatio, key.flags, key.shadow, key.panel, key.accentSubtle,
                      key.accent, key.shadowLook.radius, key.shadowLook.opacity);
}

// Either one elided line, or the text laid out in up to maxLines lines with
// its highlights, the last line elided when more text follows.
struct ClipRowDelegate::PreparedText {
    // Set only for one-line text wider than its rect. drawText tests it first, and the layout
    // below then stays empty.
    std::optional<QString> elidedLine;
    QTextLayout layout;
    bool truncated = false;
    // Top of the last line, relative to the element's top. It serves both as the height of the
    // clip for the lines above and as the offset at which elidedRest is drawn.
    int lastTop = 0;
    QString elidedRest;
    int lineHeight = 0;
};

// Looks the text up by content, font, width and highlights, and lays it out on a miss. The
// position of the rect is not in the key, so the same text elsewhere reuses the entry. The
// returned reference points into texts_ and ends when that cache is cleared, which a later call
// may do once it is full, so use it before asking for another text.
const ClipRowDelegate::PreparedText& ClipRowDelegate::preparedText(const ClipRowElement& element, const QFont& font,
                                                                   const QColor& match) const {
    TextKey key{.text = element.text,
                .font = font,
                .width = element.rect.width(),
                .maxLines = element.maxLines,
                .elide = element.elide,
                .highlights = {},
                .match = match.rgba()};
    // Each range is flattened into two numbers: ranges at 3 of length 4 and at 10 of length 2
    // become 3, 4, 10, 2. The pairs keep their order, so different lists give different keys.
    for (const SearchTextRange& range : element.highlights) key.highlights << range.location << range.length;
    if (const auto found = texts_.constFind(key); found != texts_.constEnd()) return **found;
    if (texts_.size() >= maxPreparedTexts) texts_.clear();

    auto prepared = std::make_shared<PreparedText>();
    const QFontMetrics metrics(font);
    prepared->lineHeight = metrics.height();
    // An elided line is kept as a plain string without highlights: their ranges count positions in
    // the full text, which an ellipsis at the start or in the middle would shift.
    if (element.maxLines == 1 && metrics.horizontalAdvance(element.text) > element.rect.width()) {
        prepared->elidedLine = metrics.elidedText(element.text, element.elide, element.rect.width());
    } else {
        const QString text = clipRowLineText(element.text);
        QTextLayout& layout = prepared->layout;
        // Keeps the shaped glyphs for the draws to come.
        layout.setCacheEnabled(true);
        layout.setText(text);
        layout.setFont(font);
        QTextOption option;
        // Several lines break between words where they can and inside a word where it is wider
        // than the rect, so a long unbroken string does not run out of the row.
        option.setWrapMode(element.maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const HighlightSegment& segment : highlightedSegments(text.size(), element.highlights)) {
            // Unmatched segments get no format and so take the painter's pen, which lets one
            // prepared layout serve different base colours.
            if (!segment.matched) continue;
            QTextCharFormat format;
            format.setForeground(match);
            format.setFontWeight(QFont::Bold);
            formats.append({static_cast<int>(segment.start), static_cast<int>(segment.length), format});
        }
        // Formats have to be set before the lines are broken: bold glyphs are usually wider, and
        // lines broken for the normal weight could overflow the rect.
        layout.setFormats(formats);
        // The same breaking as the row's height was measured with.
        prepared->truncated = layOutClipRowLines(layout, element.rect.width(), element.maxLines);
        if (prepared->truncated && layout.lineCount() > 0) {
            // The replacement for the last line starts at that line's first character and takes in
            // the rest of the text, so the ellipsis shows that more follows. Line separators
            // become spaces because the result is drawn as one line, and zero-width spaces are
            // dropped. With three lines of 16 points, lastTop is 32.
            const QTextLine last = layout.lineAt(layout.lineCount() - 1);
            prepared->lastTop = static_cast<int>(last.y());
            prepared->elidedRest = metrics.elidedText(
                text.mid(last.textStart()).replace(QChar::LineSeparator, u' ').remove(QChar(0x200B)), Qt::ElideRight,
                element.rect.width());
        }
    }
    return **texts_.insert(key, std::move(prepared));
}

// Draws text in up to maxLines lines with its highlights; the last line is
// elided when more text follows. Plain text always: no markup is read.
void ClipRowDelegate::drawText(QPainter* painter, const ClipRowElement& element, const QFont& font, const QColor& base,
                               const QColor& match) const {
    if (element.text.isEmpty() || element.rect.width() <= 0) return;
    const PreparedText& prepared = preparedText(element, font, match);
    painter->setFont(font);
    painter->setPen(base);
    if (prepared.elidedLine) {
        painter->drawText(element.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *prepared.elidedLine);
        return;
    }
    // When the text fits, the layout is drawn whole, with its highlights in place.
    if (!prepared.truncated) {
        prepared.layout.draw(painter, element.rect.topLeft());
        return;
    }
    // The lines before the last as laid out; the last one elided.
    painter->save();
    // QTextLayout draws its lines together, so the clip hides the last one and leaves its place
    // free for elidedRest. With lastTop 32 and an element at 100, the layout shows from 100 to 132
    // and the elided line starts at 132. Without the clip both versions of the last line would lie
    // on top of each other.
    painter->setClipRect(QRect(element.rect.left(), element.rect.top(), element.rect.width(), prepared.lastTop));
    prepared.layout.draw(painter, element.rect.topLeft());
    painter->restore();
    painter->drawText(
        QRect(element.rect.left(), element.rect.top() + prepared.lastTop, element.rect.width(), prepared.lineHeight),
        Qt::AlignLeft | Qt::TextSingleLine, prepared.elidedRest);
}

ClipRowShadow ClipRowShadow::at(double hover) {
    // A spring may carry the hover past 1: the blur stays within the room
    // drawn under the row, the depth follows the spring.
    return {.radius = 4 + 4 * std::clamp(hover, 0.0, 1.0), .opacity = std::clamp(0.05 + 0.10 * hover, 0.0, 1.0)};
}

// Builds a small alpha mask of a blurred rounded square, which drawStretchedShadow can stretch to
// the size of a row. Sizes are in device pixels: corner 12 and blur 4 at ratio 2 give margin 8,
// corner 24, side 68 and a mask of 84 by 84. Its outer margin is empty before the blur and takes
// up what spreads outward.
QImage clipRowShadowMask(double cornerRadius, double blurRadius, double pixelRatio) {
    const int margin = static_cast<int>(std::ceil(std::max(0.0, blurRadius) * pixelRatio));
    const int corner = static_cast<int>(std::ceil(cornerRadius * pixelRatio));
    // Corners, the blur on either side of every edge, and a flat middle.
    const int side = 2 * (corner + margin) + 4;
    QImage mask(side + 2 * margin, side + 2 * margin, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's pixels are read below.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(margin, margin, side, side), cornerRadius * pixelRatio, cornerRadius * pixelRatio);
        painter.fillPath(shape, Qt::black);
    }
    // A blur radius of zero or less gives margin 0. Returning here also keeps sigma above zero, by
    // which the kernel divides.
    if (margin == 0) return mask;
    // A Gaussian of half the radius's deviation, cut at the radius: one pass
    // along each axis.
    const double sigma = blurRadius * pixelRatio / 2;
    // Holds the weights for offsets -margin to margin, stored at offset + margin. With blur 4 at
    // ratio 1, sigma is 2 and the outermost weight is exp(-2), about 0.14 of the middle one,
    // before the sum is brought to 1.
    std::vector<float> kernel(static_cast<size_t>(2 * margin + 1));
    float total = 0;
    for (int i = -margin; i <= margin; ++i) {
        kernel[static_cast<size_t>(i + margin)] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
        total += kernel[static_cast<size_t>(i + margin)];
    }
    // With weights that add up to 1, a fully covered area keeps its 255, so the depth of the
    // shadow is set by the painter's opacity alone.
    for (float& weight : kernel) weight /= total;
    const int w = mask.width();
    const int h = mask.height();
    std::vector<float> values(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Rows are read through constScanLine because QImage pads each line to a multiple of four
        // bytes; `values` has no padding.
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) values[static_cast<size_t>(y) * w + x] = line[x];
    }
    std::vector<float> pass(values.size());
    const auto blur = [&](const std::vector<float>& from, std::vector<float>& to, int step, int along, int count) {
        // `step` between neighbours, `along` lines of `count` values each.
        const int lineStep = step == 1 ? w : 1;
        for (int line = 0; line < along; ++line) {
            for (int i = 0; i < count; ++i) {
                float sum = 0;
                for (int k = -margin; k <= margin; ++k) {
                    const int j = i + k;
                    // Neighbours beyond the image count as transparent. Their weights are not
                    // shared out among the others, which would brighten the rim.
                    if (j < 0 || j >= count) continue;
                    sum += kernel[static_cast<size_t>(k + margin)] * from[static_cast<size_t>(line) * lineStep + j * step];
                }
                to[static_cast<size_t>(line) * lineStep + i * step] = sum;
            }
        }
    };
    // A Gaussian can be split by axis: a pass along the rows and one down the columns give the
    // two-dimensional blur. At margin 8 that is 2 * 17 = 34 products per pixel instead of 289.
    // Source and target must be different buffers, as later pixels still need the unblurred
    // neighbours; the second pass ends back in `values`.
    blur(values, pass, 1, h, w);
    blur(pass, values, w, w, h);
    for (int y = 0; y < h; ++y) {
        uchar* line = mask.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>(std::clamp(std::lround(values[static_cast<size_t>(y) * w + x]), 0L, 255L));
    }
    return mask;
}

// Returns the mask in the shadow's colour, kept per radius, pixel ratio and colour. The reference
// points into shadows_ and may end with the next call that inserts, so draw it at once.
const QImage& ClipRowDelegate::shadowImage(double radius, double pixelRatio, QRgb color) const {
    QByteArray key;
    {
        QDataStream stream(&key, QIODevice::WriteOnly);
        stream << radius << pixelRatio << color;
    }
    if (const auto found = shadows_.constFind(key); found != shadows_.constEnd()) return *found;
    if (shadows_.size() >= maxShadowImages) shadows_.clear();
    const QImage mask = clipRowShadowMask(rowCornerRadius, radius, pixelRatio);
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    // The image is filled opaque, then DestinationIn multiplies it by the mask's alpha, so a mask
    // value of 128 leaves the colour about half covered. The colour's own alpha is not used; the
    // strength comes from the opacity set in paintFrame.
    image.fill(QColor::fromRgb(qRed(color), qGreen(color), qBlue(color)));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    painter.end();
    return *shadows_.insert(key, image);
}

namespace {

// Draws a shadow mask's corners as they are and stretches its middle over
// `target` (device pixels of the painter's device, at `pixelRatio`).
void drawStretchedShadow(QPainter& painter, const QImage& image, const QRectF& target, int patch, qreal pixelRatio) {
    const QRectF device(target.topLeft() * pixelRatio, target.size() * pixelRatio);
    // Below two patches in either direction the corners would overlap, so the whole image is
    // scaled to the target instead.
    if (device.width() < 2 * patch || device.height() < 2 * patch) {
        painter.drawImage(target, image);
        return;
    }
    // Source and target are cut into three columns and three rows at `patch` pixels from each
    // edge. An image 44 wide with patch 20, drawn 488 device pixels wide, keeps 20 pixels at each
    // end and stretches its 4 middle ones, less one on either side, over 448.
    const qreal xs[] = {0, qreal(patch), qreal(image.width() - patch), qreal(image.width())};
    const qreal ys[] = {0, qreal(patch), qreal(image.height() - patch), qreal(image.height())};
    const qreal xt[] = {device.left(), device.left() + patch, device.right() - patch, device.right()};
    const qreal yt[] = {device.top(), device.top() + patch, device.bottom() - patch, device.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF source(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            // Stretched parts are read from their middle: every pixel there is alike.
            const QRectF from = source.adjusted(column == 1 ? 1 : 0, row == 1 ? 1 : 0, column == 1 ? -1 : 0,
                                                row == 1 ? -1 : 0);
            // The cuts were made in device pixels so that corners map one to one; the painter
            // expects points, hence the division by the ratio.
            const QRectF to(xt[column] / pixelRatio, yt[row] / pixelRatio, (xt[column + 1] - xt[column]) / pixelRatio,
                            (yt[row + 1] - yt[row]) / pixelRatio);
            painter.drawImage(to, image, from);
        }
    }
}

}  // namespace

// Shadow, background, border and blink of a row; `blink` runs from 0 (none)
// to 1 (overlay shown).
void ClipRowDelegate::paintFrame(QPainter& painter, const FrameKey& key, ClipRowShadow look, double blink) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = key.frame;
    // Blur radii in steps of an eighth of a point: a moving hover reuses its masks.
    const double radius = std::round(look.radius * 8) / 8;
    // Margin and corner are rounded up just as in clipRowShadowMask and from the same rounded
    // radius. The patch then covers the corner plus the blur on both sides of the edge: at radius
    // 4 and ratio 2 it is 24 + 16 = 40, which leaves the flat 4 pixels in the middle of a mask of
    // 84. A smaller patch would stretch part of the curve.
    const int margin = static_cast<int>(std::ceil(radius * key.pixelRatio));
    const int patch = static_cast<int>(std::ceil(rowCornerRadius * key.pixelRatio)) + 2 * margin;
    painter.save();
    // The opacity applies to the shadow alone; restore() takes it back before the background is
    // filled.
    painter.setOpacity(look.opacity);
    drawStretchedShadow(painter, shadowImage(radius, key.pixelRatio, key.shadow),
                        frame.translated(0, 2).adjusted(-margin / key.pixelRatio, -margin / key.pixelRatio,
                                                        margin / key.pixelRatio, margin / key.pixelRatio),
                        patch, key.pixelRatio);
    painter.restore();
    // The subtle accent is translucent: it is laid over the panel.
    painter.fillPath(roundedPath(frame, rowCornerRadius), QColor::fromRgba(key.panel));
    if (key.flags & selected) painter.fillPath(roundedPath(frame, rowCornerRadius), QColor::fromRgba(key.accentSubtle));
    // The cursor takes precedence over selection: 2 points in full accent, against 1.5 points at
    // 0.6 for a row that is only selected. The path is inset by half the pen width, so the stroke
    // stays inside the frame.
    if (key.flags & (cursor | selected)) {
        QColor border = QColor::fromRgba(key.accent);
        if (!(key.flags & cursor)) border.setAlphaF(0.6);
        const qreal width = (key.flags & cursor) ? 2 : 1.5;
        painter.setPen(QPen(border, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedPath(frame.adjusted(width / 2, width / 2, -width / 2, -width / 2), rowCornerRadius));
    }
    if (blink > 0) {
        // Comes last so that it tints the border too. Half way through, at blink 0.5, the overlay
        // has alpha 0.15; the clamp keeps an overshooting value within the range setAlphaF
        // accepts.
        QColor overlay = QColor::fromRgba(key.accent);
        overlay.setAlphaF(std::clamp(0.3 * blink, 0.0, 1.0));
        painter.fillPath(roundedPath(frame, rowCornerRadius), overlay);
    }
}

// A row's frame at rest, drawn once per look and size: antialiased fills of
// a whole row are costly in the raster engine.
const QPixmap& ClipRowDelegate::framePixmap(const FrameKey& key) const {
    // The returned reference points into frames_ and may end when a later call clears or grows the
    // cache, so paintRow draws it straight away.
    if (const auto found = frames_.constFind(key); found != frames_.constEnd()) return *found;
    if (frames_.size() >= maxFramePixmaps) frames_.clear();
    // Room below the row for the shadow's offset.
    const QSize size(key.rowSize.width(), key.rowSize.height() + 4);
    // The pixmap is sized in device pixels and then told its ratio, so paintFrame goes on working
    // in points: a row of 480 by 80 at ratio 2 becomes 960 by 168. A new pixmap's content is
    // undefined until it is filled.
    QPixmap pixmap(size * key.pixelRatio);
    pixmap.setDevicePixelRatio(key.pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintFrame(painter, key, key.shadowLook, (key.flags & blinking) ? 1.0 : 0.0);
    painter.end();
    return *frames_.insert(key, pixmap);
}

// The pictures a row shows, asked of the list once per paint.
struct ClipRowDelegate::RowPictures {
    std::optional<QPixmap> thumbnail;
    std::optional<QPixmap> fileIcon;
    std::optional<QPixmap> appIcon;
};

namespace {

// Copies a kept drawing 1:1. Without smoothing (which a 1:1 copy does not
// need) the raster engine blits it instead of filling it span by span.
void drawUnscaled(QPainter* painter, QPoint at, const QPixmap& pixmap) {
    const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawPixmap(at, pixmap);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Draws a row's picture, scaled about its frame's centre as far as its hover
// has come; at rest and unhovered a plain copy.
void drawRow(QPainter* painter, QPoint at, const QPixmap& pixmap, const QRect& frame, double hover) {
    // An exact comparison is right here, as a resting row reports precisely 0.
    if (hover == 0) {
        drawUnscaled(painter, at, pixmap);
        return;
    }
    const double scale = 1.0 + (motion::rowHoverScale - 1.0) * hover;
    // The frame is relative to the row's own origin, so the row's position is added. Moving the
    // centre to the origin, scaling and moving back leaves the centre where it was.
    const QPointF centre = QPointF(at) + QRectF(frame).center();
    painter->save();
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(at, pixmap);
    painter->restore();
}

// A picture's part of a row's key: which pixmap, or none.
qint64 pictureKey(const std::optional<QPixmap>& picture) {
    // The cache key changes when a pixmap's content does, so a row drawn with its placeholder is
    // not reused once the thumbnail has arrived.
    return picture && !picture->isNull() ? picture->cacheKey() : 0;
}

}  // namespace

// Takes one of three routes: a row in motion is drawn into a temporary pixmap, a resting row found
// in rows_ is copied, and any other is drawn, shown and then kept. They share drawRow for the
// hover scale, so a row does not jump in size when its motion ends.
void ClipRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ClipRowConfiguration configuration = source_.rowConfiguration(index.row());
    const ClipRowState& state = source_.rowState(configuration.item.id);
    const ClipRowLayout layout = ClipRowLayout::make(configuration, state, measuredWidth(source_, option), fonts_);

    RowPictures pictures;
    // The source is asked just for pictures the layout has a place for. The same pixmaps then go
    // into the key and into paintRow, so the key describes what was really drawn.
    for (const ClipRowElement& element : layout.elements) {
        if (element.kind == ClipRowElementKind::thumbnail) pictures.thumbnail = source_.rowThumbnail(index.row());
        if (element.kind == ClipRowElementKind::fileIcon) pictures.fileIcon = source_.rowFileIcon(index.row());
        if (element.kind == ClipRowElementKind::appIcon) pictures.appIcon = source_.rowAppIcon(index.row());
    }
    const qreal pixelRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    // A row on its way between looks is drawn afresh: its frames are not kept.
    const ClipRowMotion motion = source_.rowMotion(configuration.item.id);
    const ClipRowMotion resting{.hover = state.isHovering ? 1.0 : 0.0, .blink = state.isBlinking ? 1.0 : 0.0};
    // The comparison is exact: a hover of 0.4 on its way to 1 differs from the resting value and
    // skips the cache, and the frame that reaches 1 goes back to it.
    if (motion != resting) {
        QPixmap pixmap(QSize(option.rect.width(), option.rect.height() + 4) * pixelRatio);
        pixmap.setDevicePixelRatio(pixelRatio);
        pixmap.fill(Qt::transparent);
        QPainter rowPainter(&pixmap);
        paintRow(&rowPainter, configuration, state, layout, pictures, option.rect.size(), pixelRatio, &motion);
        rowPainter.end();
        drawRow(painter, option.rect.topLeft(), pixmap, layout.frame, motion.hover);
        return;
    }

    // Everything paintRow reads, so that an equal key draws an equal row.
    const ClipRowPalette& palette = source_.rowPalette();
    QByteArray key;
    {
        QDataStream stream(&key, QIODevice::WriteOnly);
        const ClipRowShadow shadow = ClipRowShadow::at(state.isHovering ? 1.0 : 0.0);
        // The rect's size goes in but not its position, so a scrolled row finds its pixmap again.
        // The file test is here because paintRow picks the title's font and colour by it; change
        // both places together.
        stream << option.rect.size() << pixelRatio << layout.frame << state.isHovering << state.isBlinking
               << shadow.radius << shadow.opacity
               << configuration.isSelected << configuration.isCursor << configuration.previewActionUsesCopyIcon
               << (configuration.item.isFile || displayedItem(configuration, state).isFile)
               << pictureKey(pictures.thumbnail) << pictureKey(pictures.fileIcon) << pictureKey(pictures.appIcon);
        // The border colour is missing because paintRow does not use it. A palette colour newly
        // used there has to be added here, or rows keep the old colour after a theme change.
        for (const QColor& color :
             {palette.panel, palette.accentSubtle, palette.surface, palette.textPrimary, palette.textSecondary,
              palette.textTertiary, palette.accent, palette.accentText, palette.shadow})
            stream << color.rgba();
        for (const ClipRowElement& element : layout.elements) {
            // A missing button is written as -1, apart from the kinds, and the number of
            // highlights precedes the ranges, so the bytes of one element cannot be read as part
            // of the next.
            stream << static_cast<int>(element.kind) << element.rect << element.text << element.maxLines
                   << static_cast<int>(element.elide) << (element.button ? static_cast<int>(*element.button) : -1)
                   << qint64(element.highlights.size());
            for (const SearchTextRange& range : element.highlights)
                stream << qint64(range.location) << qint64(range.length);
        }
    }
    // The pixmap belongs to the cache, and a later insert may delete it; it is used here before
    // anything is inserted.
    if (const QPixmap* drawn = rows_.object(key)) {
        drawRow(painter, option.rect.topLeft(), *drawn, layout.frame, motion.hover);
        return;
    }
    // Room below the row for the frame's shadow.
    QPixmap pixmap(QSize(option.rect.width(), option.rect.height() + 4) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter rowPainter(&pixmap);
    paintRow(&rowPainter, configuration, state, layout, pictures, option.rect.size(), pixelRatio, nullptr);
    rowPainter.end();
    // Drawn before it is handed over: the insert below moves the pixmap away, and QCache deletes
    // an object at once when its cost exceeds the budget.
    drawRow(painter, option.rect.topLeft(), pixmap, layout.frame, motion.hover);
    // A row larger than the whole budget is drawn each time instead (QCache refuses it).
    const qsizetype kib = std::max<qsizetype>(1, qsizetype(pixmap.width()) * pixmap.height() * 4 / 1024);
    // The cost assumes four bytes per pixel. A pixmap of 960 by 168 counts as 630 KiB, so 19 such
    // rows fit in the 12288 KiB before the least recently used one is dropped.
    rows_.insert(key, new QPixmap(std::move(pixmap)), kib);
}

// Draws in the row's own coordinates with its top left at (0, 0); the position in the list is
// applied later by drawRow. `moving` is null for a resting row, which then uses the kept frame,
// and otherwise carries the hover and blink between the end points.
void ClipRowDelegate::paintRow(QPainter* painter, const ClipRowConfiguration& configuration, const ClipRowState& state,
                               const ClipRowLayout& layout, const RowPictures& pictures, QSize rowSize,
                               qreal pixelRatio, const ClipRowMotion* moving) const {
    const ClipRowPalette& palette = source_.rowPalette();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Shadow, background, border, blink.
    const FrameKey frameKey{.rowSize = rowSize,
                            .frame = layout.frame,
                            .pixelRatio = pixelRatio,
                            .flags = (state.isHovering ? hovering : 0) | (configuration.isSelected ? selected : 0) |
                                     (configuration.isCursor ? cursor : 0) | (state.isBlinking ? blinking : 0),
                            .shadow = palette.shadow.rgba(),
                            .panel = palette.panel.rgba(),
                            .accentSubtle = palette.accentSubtle.rgba(),
                            .accent = palette.accent.rgba(),
                            .shadowLook = ClipRowShadow::at(state.isHovering ? 1.0 : 0.0)};
    // In motion, shadow and blink come from `moving`. The hovering and blinking flags and the
    // key's shadowLook still hold the end points, but paintFrame does not read them. The painter
    // is saved around it because it changes pen and brush.
    if (moving) {
        painter->save();
        paintFrame(*painter, frameKey, ClipRowShadow::at(moving->hover), moving->blink);
        painter->restore();
    } else {
        painter->drawPixmap(QPoint(0, 0), framePixmap(frameKey));
    }

    for (const ClipRowElement& element : layout.elements) {
        switch (element.kind) {
            case ClipRowElementKind::thumbnail:
            case ClipRowElementKind::fileIcon: {
                const std::optional<QPixmap>& picture =
                    element.kind == ClipRowElementKind::thumbnail ? pictures.thumbnail : pictures.fileIcon;
                painter->save();
                painter->setClipPath(roundedPath(element.rect, 8));
                painter->fillRect(element.rect, palette.surface);
                if (picture && !picture->isNull()) {
                    // The picture is fitted without distortion and centred: 400 by 200 in a square
                    // of 80 becomes 80 by 40, with the surface colour showing in the 20 points
                    // above and below.
                    const QSize fitted = picture->size().scaled(element.rect.size(), Qt::KeepAspectRatio);
                    const QRect target(element.rect.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
                    painter->drawPixmap(target, *picture);
                } else {
                    // The placeholder: a small picture frame.
                    const int side = std::max(element.rect.width() / 4, 10);
                    // A frame 80 wide gets a mark of 20 by 15; below a width of 40 the side stays
                    // at 10, so the mark remains visible.
                    const QRect mark(element.rect.center() - QPoint(side / 2, side / 2), QSize(side, side * 3 / 4));
                    painter->setPen(QPen(palette.textSecondary, 1.5));
                    painter->drawRect(mark);
                }
                painter->restore();
                break;
            }
            case ClipRowElementKind::appIcon:
                if (pictures.appIcon) painter->drawPixmap(element.rect, *pictures.appIcon);
                break;
            case ClipRowElementKind::title:
                if (configuration.item.isFile || displayedItem(configuration, state).isFile) {
                    drawText(painter, element, fonts_.headline, palette.textPrimary, palette.accent);
                } else {
                    drawText(painter, element, fonts_.captionBold, palette.textSecondary, palette.accent);
                }
                break;
            case ClipRowElementKind::duplicateBadge: {
                QColor fill = palette.textSecondary;
                fill.setAlphaF(0.7);
                drawCapsule(painter, element.rect, fill);
                painter->setPen(Qt::white);
                painter->setFont(fonts_.badge);
                painter->drawText(element.rect, Qt::AlignCenter, element.text);
                break;
            }
            case ClipRowElementKind::timestamp:
                // Passing the same colour twice leaves any highlight marked by its bold weight
                // alone; the notice and the overflow count do the same.
                drawText(painter, element, fonts_.caption2, palette.textTertiary, palette.textTertiary);
                break;
            case ClipRowElementKind::lockSymbol: {
                const QRectF r = QRectF(element.rect).adjusted(2, 0, -2, 0);
                painter->setPen(QPen(palette.textSecondary, 1.5));
                painter->setBrush(palette.textSecondary);
                painter->drawRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
                painter->setBrush(Qt::NoBrush);
                // drawArc counts in sixteenths of a degree, from three o'clock counter-clockwise,
                // so 180 * 16 is the upper half of the ellipse: the shackle above the filled body.
                painter->drawArc(QRectF(r.left() + 2, r.top() + 1, r.width() - 4, r.height() - 2), 0, 180 * 16);
                break;
            }
            case ClipRowElementKind::sensitiveNotice:
                drawText(painter, element, fonts_.body, palette.textSecondary, palette.textSecondary);
                break;
            // Paints nothing itself; the kind is listed because the switch has no default, which
            // lets compilers warn about one that is not handled.
            case ClipRowElementKind::snippetBlock: break;
            case ClipRowElementKind::originalLine:
            case ClipRowElementKind::text:
                drawText(painter, element, fonts_.body, palette.textPrimary, palette.accent);
                break;
            case ClipRowElementKind::ocrBadge:
                drawCapsule(painter, element.rect, palette.accent);
                painter->setPen(palette.accentText);
                painter->setFont(fonts_.caption2Bold);
                painter->drawText(element.rect, Qt::AlignCenter, element.text);
                break;
            case ClipRowElementKind::snippet:
                drawText(painter, element, fonts_.body, palette.textPrimary, palette.accent);
                break;
            case ClipRowElementKind::overflowCount:
                drawText(painter, element, fonts_.caption2Semibold, palette.textSecondary, palette.textSecondary);
                break;
            case ClipRowElementKind::subtitle:
                drawText(painter, element, fonts_.caption, palette.textSecondary, palette.accent);
                break;
            case ClipRowElementKind::button: {
                // An element of kind button must carry its button: reading an empty optional here
                // is undefined behaviour.
                const ClipRowButton button = *element.button;
                // A queue button with text shows that text in a tinted circle of 20 points in
                // place of its symbol; with empty text it falls through to the strokes below.
                if (button == ClipRowButton::queue && !element.text.isEmpty()) {
                    const QRect circle(element.rect.center() - QPoint(10, 10), QSize(20, 20));
                    QColor tint = palette.accent;
                    tint.setAlphaF(0.15);
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(tint);
                    painter->drawEllipse(circle);
                    QFont font = fonts_.caption;
                    font.setBold(true);
                    painter->setFont(font);
                    painter->setPen(palette.accent);
                    painter->drawText(circle, Qt::AlignCenter, element.text);
                    break;
                }
                QColor color = palette.textSecondary;
                if (button == ClipRowButton::copy) color = palette.accent;
                // This colour is a constant and not part of the palette, so the row key does not
                // need it.
                if (button == ClipRowButton::reveal) color = QColor(0xAF, 0x52, 0xDE);
                // Only the drawn symbol and its colour change; the element's button is still
                // preview. The flag is part of the row key for this reason.
                if (button == ClipRowButton::preview && configuration.previewActionUsesCopyIcon) {
                    drawButtonSymbol(painter, ClipRowButton::copy, element.rect, palette.accent);
                    break;
                }
                drawButtonSymbol(painter, button, element.rect, color);
                break;
            }
        }
    }
    painter->restore();
}

}  // namespace kavra
