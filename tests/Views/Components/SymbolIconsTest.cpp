// The tinted symbols and their cache: one entry per name, tint, size and ratio.
#include "Views/Components/SymbolIcons.h"

#include <gtest/gtest.h>
#include <QImage>

#include <optional>

namespace kavra::test {
namespace {

// The colour of the first pixel the symbol covers fully.
std::optional<QRgb> inkOf(const QPixmap& pixmap) {
    // ARGB32 holds colours that are not premultiplied by alpha. Edge pixels are partly
    // transparent, so only a pixel with alpha 255 is taken, and its alpha bits are masked off
    // before comparing. A pixmap without such a pixel gives nullopt, which equals no colour.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) return image.pixel(x, y) & RGB_MASK;
    return std::nullopt;
}

TEST(SymbolIcons, EachNameTintSizeAndRatioHasItsOwnPixmap) {
    const QPixmap red = symbolPixmap(QStringLiteral("xmark.circle.fill"), Qt::red, 22);
    ASSERT_FALSE(red.isNull());
    // Equal cache keys mean that both calls returned the same pixmap, not two that merely look
    // alike.
    EXPECT_EQ(symbolPixmap(QStringLiteral("xmark.circle.fill"), Qt::red, 22).cacheKey(), red.cacheKey());
    EXPECT_EQ(inkOf(red), QColor(Qt::red).rgb() & RGB_MASK);

    const QPixmap blue = symbolPixmap(QStringLiteral("xmark.circle.fill"), Qt::blue, 22);
    EXPECT_EQ(inkOf(blue), QColor(Qt::blue).rgb() & RGB_MASK);
    EXPECT_EQ(symbolPixmap(QStringLiteral("xmark.circle.fill"), Qt::red, 14).size(), QSize(14, 14));
    // The size is in logical units: 22 at ratio 2 makes 44 device pixels a side.
    const QPixmap sharp = symbolPixmap(QStringLiteral("xmark.circle.fill"), Qt::red, 22, 2.0);
    EXPECT_EQ(sharp.size(), QSize(44, 44));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_NE(symbolPixmap(QStringLiteral("lock.fill"), Qt::red, 22).cacheKey(), red.cacheKey());
    // An unknown name gives a null pixmap, not a placeholder image.
    EXPECT_TRUE(symbolPixmap(QStringLiteral("no.such.symbol"), Qt::red, 22).isNull());
}

}  // namespace
}  // namespace kavra::test
