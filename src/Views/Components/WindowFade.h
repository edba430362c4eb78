#pragma once

#include "Platform/WindowCompositing.h"
#include "Views/Components/Animation.h"

#include <QColor>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace kavra {

// A top-level window's opacity, shown the way the desktop can show it: as
// the window's own opacity where a compositor draws windows, else painted
// inside the window (an overlay in the window's background colour over the
// content, as opaque as the window is meant to be transparent), so the
// window never turns black. When the desktop cannot tell, the window stays
// fully opaque. Input is never held: the content takes clicks and keys
// throughout a fade. Owned by its window; nothing runs after its
// destruction. Main thread.
class WindowFade {
public:
    enum class Rendering {
        windowOpacity,  // the window's own opacity (a compositor)
        painted,        // the overlay (no compositor)
        opaque,         // fully opaque (the desktop cannot tell)
    };

    // `background` is the colour the overlay paints; none: the window's
    // palette's window colour.
    WindowFade(QWidget& window, TimerSource& timers, std::shared_ptr<WindowCompositing> compositing,
               std::function<QColor()> background = {});
    ~WindowFade();
    WindowFade(const WindowFade&) = delete;
    WindowFade& operator=(const WindowFade&) = delete;

    // The opacity the window stands at, 0 to 1 (what a fade moves).
    double opacity() const { return opacity_; }
    // Stops a fade where it is (its `finished` never runs) and shows `value`.
    void setOpacity(double value);
    // Fades from where the window stands to `target` on `curve`; a fade
    // already running is replaced from its current value and its `finished`
    // never runs. `finished` runs once the target is shown.
    void fadeTo(double target, AnimationCurve curve, std::function<void()> finished = {});
    // Shows the running fade's target at once and runs its `finished`.
    void finish();
    bool isFading() const { return tick_.isPending(); }

    Rendering rendering() const { return rendering_; }
    // The painted overlay; hidden unless painting a fade.
    QWidget* overlay() const;

private:
    class Overlay;
    void step();
    void show(double value);
    void stop();
    Rendering askDesktop() const;

    QWidget& window_;
    TimerSource& timers_;
    std::shared_ptr<WindowCompositing> compositing_;
    std::function<QColor()> background_;
    QPointer<Overlay> overlay_;
    RepeatingTimer tick_;
    AnimationCurve curve_ = AnimationCurve::defaultAnimation();
    std::int64_t startMillis_ = 0;
    double from_ = 1.0;
    double opacity_ = 1.0;
    double target_ = 1.0;
    Rendering rendering_ = Rendering::opaque;
    Rendering desktop_ = Rendering::opaque;  // how the desktop shows a see-through window
    std::function<void()> finished_;
};

}  // namespace kavra
