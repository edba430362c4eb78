#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace kavra {

// A page header's badge: a 100 px circle of `circleColor` behind a symbol
// drawn through the gradient from `from` to `to`. The circle alone can be
// scaled about its centre (the hot-key page's pulse), and a change of scale
// repaints only the circle's room. Main thread.
class SymbolBadge final : public QWidget {
    Q_OBJECT
public:
    static constexpr int circleDiameter = 100;
    // Room for the circle at its largest scale.
    static constexpr double maximumScale = 1.1;

    SymbolBadge(const QString& symbol, int symbolSize, const QColor& from, const QColor& to, const QColor& circleColor,
                QWidget* parent = nullptr);

    void setCircleScale(double scale);
    double circleScale() const { return circleScale_; }
    // The circle as drawn now.
    QRectF circleRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap symbol_;
    QColor circleColor_;
    double circleScale_ = 1.0;
};

}  // namespace kavra
