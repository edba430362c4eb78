#pragma once

#include <QFont>
#include <QRegion>
#include <QString>
#include <QWidget>

namespace kavra {

// What one feature card of the search tutorial shows; the texts already
// translated, `icon` a symbol name of SymbolIcons.
struct FeatureCardContent {
    QString icon;
    QString title;
    QString description;
};

// One feature card: a round icon badge, the title and the description on the
// theme's panel. The highlighted card tints its badge and icon and draws a
// 2 px accent outline; the others a 1 px border. Painted; takes no input.
// Main thread.
class FeatureCard : public QWidget {
    Q_OBJECT

public:
    explicit FeatureCard(FeatureCardContent content, QWidget* parent = nullptr);

    const FeatureCardContent& content() const { return content_; }

    bool isHighlighted() const { return isHighlighted_; }
    void setHighlighted(bool highlighted);
    // How far the look has gone towards the highlighted one: 0 plain, 1
    // highlighted (a spring may pass 1 for a moment).
    qreal highlightAmount() const { return highlightAmount_; }
    // Repaints only for a visible step (isVisibleStep).
    void setHighlightAmount(qreal amount);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textWidth(int width) const;
    QRectF badgeRect() const;
    // What a change of the highlight amount repaints.
    QRegion highlightRegion() const;
    int descriptionHeight(int width) const;

    FeatureCardContent content_;
    bool isHighlighted_ = false;
    qreal highlightAmount_ = 0.0;
    // The amount of the last repaint asked for.
    qreal drawnAmount_ = 0.0;
    // The texts' layout at a card width, for the fonts it was made with.
    struct TextExtent {
        int width = -1;
        QFont titleFont;
        QFont descriptionFont;
        int descriptionHeight = 0;
        // The widest of the texts, from the texts' left edge.
        int widest = 0;
    };
    const TextExtent& textExtent(int width) const;
    mutable TextExtent measured_;
};

}  // namespace kavra
