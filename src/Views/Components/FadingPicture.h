#pragma once

#include <QPixmap>
#include <QWidget>

namespace kavra {

// A picture of what was shown, drawn centred over its parent's new content at
// an opacity while it fades; the mouse passes through to the content, which
// is already in place underneath. Hidden until shown. Main thread.
class FadingPicture final : public QWidget {
    Q_OBJECT

public:
    explicit FadingPicture(QWidget* parent);

    QPixmap picture;
    double opacity = 1.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kavra
