#pragma once

#include "Platform/RepeatingTimer.h"
#include "Platform/TimerSource.h"
#include "ViewModels/Theme.h"
#include "Views/Components/Animation.h"

#include <QGraphicsEffect>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace kavra {

class AppPreferences;
class OnboardingViewModel;
class SidebarHotkeyManaging;
class SidebarManager;

// What the walkthrough's frame hands each page, all as references that
// outlive the page. Main thread.
struct OnboardingPageEnvironment {
    // The settings the pages choose.
    AppPreferences& preferences;
    OnboardingViewModel& viewModel;
    // The theme drawn now; the frame builds the page anew when it changes.
    Theme theme;
    // Every timer, delay and animation of a page runs on this clock.
    TimerSource& timers;
    // The global shortcut's manager; null when the model has none.
    SidebarHotkeyManaging* hotkeyManager;
    SidebarManager& sidebarManager;
    // The walkthrough's completion action.
    std::function<void()> onComplete;
};

// Draws its widget's picture moved, scaled about its centre and faded: what a
// page group looks like while it enters or slides. Main thread.
class MotionEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit MotionEffect(QObject* parent = nullptr);

    void setMotion(double opacity, QPointF offset, double scale);
    double opacity() const { return opacity_; }
    QPointF offset() const { return offset_; }
    double scale() const { return scale_; }

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double opacity_ = 1.0;
    QPointF offset_;
    double scale_ = 1.0;
};

// Draws `widget` through its MotionEffect (made when it has none) at
// `progress` opacity, moved by `offset` and scaled by `scale`; at rest
// (progress exactly 1) drops the effect, so a settled widget carries none.
void applyMotion(QWidget* widget, double progress, QPointF offset, double scale);

// How a group enters: from transparent, `rise` points lower and at
// `fromScale` of its size, to its place.
struct Entrance {
    double rise = 0.0;
    double fromScale = 1.0;
};

// A page of the walkthrough: a widget that starts its entrance and timers
// when it comes on screen (its show event, also when the window returns from
// the tray) and stops them when it leaves (its hide event); timers and
// animations started through it are cancelled on hide and in its destructor,
// so no callback reaches a gone page. Its objectName is its view type's name.
// Main thread.
class OnboardingPage : public QWidget {
    Q_OBJECT

public:
    OnboardingPage(const OnboardingPageEnvironment& environment, const QString& viewTypeName,
                   QWidget* parent = nullptr);
    ~OnboardingPage() override;

    const OnboardingPageEnvironment& environment() const { return environment_; }
    const Theme& theme() const { return environment_.theme; }
    // Between its show and hide events.
    bool isOnScreen() const { return onScreen_; }
    // Timers and frame ticks the page holds now.
    int pendingTimerCount() const;
    // Whether an entrance or other animation plays.
    bool isAnimating() const { return animator_.isAnimating(); }

    // A single-shot or repeating timer on the page's clock, for the page and
    // its companion widgets; the page's hide and destruction cancel it.
    TimerHandle after(std::chrono::milliseconds delay, std::function<void()> callback);
    RepeatingTimer every(std::chrono::milliseconds interval, std::function<void()> callback);
    // Plays an animated value on the page's clock (see Animator); on hide it
    // lands on its target, on destruction it stops.
    void animate(const void* key, AnimationCurve curve, double from, double to, std::function<void(double)> apply);

protected:
    // The page came on screen. Start the entrance and timers here.
    virtual void pageAppeared() {}
    // The page left the screen; its timers and animations are already stopped.
    virtual void pageDisappeared() {}

    // Makes `group` wait for its entrance: drawn transparent, moved and
    // scaled by `entrance`. Call it while building the page.
    void prepareEntrance(QWidget* group, Entrance entrance);
    // Sets the group's entrance flag: it moves to its place along `curve`
    // and drops its effect at rest. Nothing when already entered.
    void playEntrance(QWidget* group, AnimationCurve curve);
    // Whether the group's entrance flag is set.
    bool hasEntered(QWidget* group) const;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct EntranceState {
        Entrance entrance;
        bool entered = false;
    };
    void applyEntrance(QWidget* group, const Entrance& entrance, double progress);
    void cancelTimers();

    OnboardingPageEnvironment environment_;
    Animator animator_;
    std::vector<TimerHandle> timers_;
    std::vector<RepeatingTimer> repeating_;
    std::map<QWidget*, EntranceState> entrances_;
    bool onScreen_ = false;
};

// The text styles the walkthrough uses beyond TextStyle, sized for a 13-point body.
enum class OnboardingTextStyle { title, title3, subheadline, caption2 };
QFont onboardingFont(OnboardingTextStyle style, QFont::Weight weight = QFont::Normal);

// The page header: a large symbol filled with the accent gradient (accent to
// accent at 0.6, top-leading to bottom-trailing), a bold title and a
// subtitle, 12 points apart and centred. Returns the parts so that a page can
// give each its own entrance. Main thread.
struct OnboardingHeader {
    QLabel* symbol = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
};
OnboardingHeader addOnboardingHeader(QVBoxLayout* column, const Theme& theme, const QString& symbolName, int symbolSize,
                                     const QString& title, const QString& subtitle);

// The symbol drawn through a linear gradient from `from` (top-leading) to `to`
// (bottom-trailing), the SVG as its mask; a null pixmap for an unknown name.
QPixmap gradientSymbolPixmap(const QString& name, const QColor& from, const QColor& to, int size,
                             qreal devicePixelRatio = 1.0);

// The pixel size of a symbol drawn in the system font of `pointSize` (a
// size for a 13-point body, scaled like the text).
int onboardingSymbolPixels(double pointSize);

// A label in `font` and `color`, centred; when `maxWidth` > 0 it wraps
// within that width and takes the height its lines need.
QLabel* makeOnboardingLabel(const QString& text, const QFont& font, const QColor& color, int maxWidth, QWidget* parent);
// Sets the colour `label` draws its text in.
void setLabelColor(QLabel* label, const QColor& color);

// `colour` at `opacity` times its own alpha.
QColor withOpacity(QColor colour, qreal opacity);

}  // namespace kavra
