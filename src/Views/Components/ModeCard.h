#pragma once

#include "ViewModels/Theme.h"
#include "Views/Components/Motion.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

class QVariantAnimation;

namespace kavra {

// What one card of the storage mode picker shows; the texts already localized.
struct ModeCardContent {
    QString title;
    // May hold a line break.
    QString description;
    // A symbol name of SymbolIcons.
    QString icon;
    QColor color;
};

// One clickable card of the storage mode picker: the symbol, the title and the
// description on the theme's panel colour. The whole card is the click
// target and runs `action` once per click; the pointer over it turns its
// border from the theme's border colour to its accent over 0.2 s. Its only
// state is the hover flag. Main thread.
class ModeCard : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int hoverAnimationMilliseconds = motion::cardHoverMilliseconds;

    ModeCard(ModeCardContent content, std::function<void()> action, Theme theme, QWidget* parent = nullptr);

    bool isHovered() const { return isHovered_; }
    // The border colour drawn now (between border and accent while animating).
    QColor currentBorderColor() const { return borderColor_; }
    const ModeCardContent& content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    ModeCardContent content_;
    Theme theme_;
    bool isHovered_ = false;
    QColor borderColor_;
    QVariantAnimation* borderAnimation_ = nullptr;
};

}  // namespace kavra
