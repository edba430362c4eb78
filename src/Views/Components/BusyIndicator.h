#pragma once

#include <QTimer>
#include <QWidget>

namespace kavra {

// An indeterminate spinner: a turning arc in the theme's secondary text
// colour. It turns only while visible. Main thread.
class BusyIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int diameter, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    int angle_ = 0;
    QTimer timer_;
};

}  // namespace kavra
