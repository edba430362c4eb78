#pragma once

#include <QPixmap>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

namespace kavra {

// How a screen comes in or goes out.
enum class ScreenTransitionStyle {
    none,            // at once
    fade,            // opacity
    moveTrailing,    // in from, or out to, the trailing edge
    moveBottom,      // in from, or out to, the bottom edge
    fadeMoveBottom,  // in from, or out to, the bottom edge while fading
};

// The picture of one change of screen, drawn over its host while it plays:
// the outgoing screen's picture leaves by its style while the incoming one
// arrives by its own. The real screen is already in place underneath, so the
// overlay passes every mouse event through and only covers it visually.
// Main thread.
class ScreenTransition final : public QWidget {
    Q_OBJECT

public:
    // The length of every screen change, eased in and out: the app's standard change.
    static constexpr std::chrono::milliseconds duration{350};

    // Covers `host` (its parent) while playing; hidden otherwise.
    explicit ScreenTransition(QWidget* host);

    // Starts a change from one picture to the other; a change still playing
    // is finished first. With both styles none nothing plays.
    void play(QPixmap from, ScreenTransitionStyle removal, QPixmap to, ScreenTransitionStyle insertion);
    bool isRunning() const;
    // Jumps to the end: the overlay goes and the host's own screen shows.
    void finish();
    // Moves a playing change to `fraction` (0…1) of its length.
    void seek(double fraction);

    ScreenTransitionStyle removal() const { return removal_; }
    ScreenTransitionStyle insertion() const { return insertion_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawPicture(QPainter& painter, const QPixmap& picture, ScreenTransitionStyle style, double shown) const;

    QVariantAnimation* animation_ = nullptr;
    QPixmap from_;
    QPixmap to_;
    ScreenTransitionStyle removal_ = ScreenTransitionStyle::none;
    ScreenTransitionStyle insertion_ = ScreenTransitionStyle::none;
    double progress_ = 1.0;  // eased, 0 at the start
};

}  // namespace kavra
