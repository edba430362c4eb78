/*
 * Puts together the walkthrough's frame and moves between its pages. The view model holds the
 * current step: the bar's buttons only ask it to move, and its currentStepChanged signal then
 * updates the dots and the buttons and makes showStep build the new page. StepArea takes over that
 * page, disposes of the old one and runs the slide. A theme change takes the same showStep path
 * without animation, after theme_ has been replaced, because each page is given the theme when it
 * is made.
 */
#include "Views/Onboarding/OnboardingView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/AppModel.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Onboarding/OnboardingHotkeyStep.h"
#include "Views/Onboarding/OnboardingMultiSelectStep.h"
#include "Views/Onboarding/OnboardingNavigationTutorialStep.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Onboarding/OnboardingPermissionStep.h"
#include "Views/Onboarding/OnboardingSearchTutorialStep.h"
#include "Views/Onboarding/OnboardingSidebarBehaviorStep.h"
#include "Views/Onboarding/OnboardingSoundStep.h"
#include "Views/Onboarding/OnboardingWelcomeStep.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kavra {
namespace {

constexpr double currentDotDiameter = 12.0;
constexpr double otherDotDiameter = 8.0;
constexpr int dotSpacing = 12;

// The page change's spring (also the view model's move).
AnimationCurve stepSpring() { return AnimationCurve::spring(0.5, 0.8); }

}  // namespace

OnboardingPage* makeOnboardingPage(OnboardingStep step, const OnboardingPageEnvironment& environment, QWidget* parent) {
    switch (step) {
        case OnboardingStep::welcome: return new OnboardingWelcomeStep(environment, parent);
        case OnboardingStep::permissions: return new OnboardingPermissionStep(environment, parent);
        case OnboardingStep::searchTutorial: return new OnboardingSearchTutorialStep(environment, parent);
        case OnboardingStep::navigationTutorial: return new OnboardingNavigationTutorialStep(environment, parent);
        case OnboardingStep::multiSelectTutorial: return new OnboardingMultiSelectStep(environment, parent);
        case OnboardingStep::soundSetup: return new OnboardingSoundStep(environment, parent);
        case OnboardingStep::hotkeySetup: return new OnboardingHotkeyStep(environment, parent);
        case OnboardingStep::sidebarBehavior: return new OnboardingSidebarBehaviorStep(environment, parent);
    }
    // Reached by a value with no case above; StepArea::setPage uses the page without a null check,
    // so there must be one.
    return new OnboardingWelcomeStep(environment, parent);
}

// --- Step indicator ---

OnboardingStepIndicator::OnboardingStepIndicator(TimerSource& timers, OnboardingStep currentStep, Theme theme,
                                                 QWidget* parent)
    : QWidget(parent),
      theme_(std::move(theme)),
      previous_(currentStep),
      current_(currentStep),
      animator_(timers, this) {
    // Both steps start equal and progress_ at 1, so the dots appear settled, without an opening
    // animation.
    setObjectName(QStringLiteral("OnboardingStepIndicator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingStepIndicator::setCurrentStep(OnboardingStep step) {
    if (step == current_) return;
    // Both steps are set before the animation starts, because dotDiameter and dotColor read them
    // at each repaint; the callback itself only moves progress_.
    previous_ = current_;
    current_ = step;
    animator_.play(this, AnimationCurve::spring(0.3, 0.6), 0.0, 1.0, [this](double p) {
        progress_ = p;
        update();
    });
}

void OnboardingStepIndicator::setTheme(Theme theme) {
    theme_ = std::move(theme);
    update();
}

// A quarter of the way through a change the old dot measures 11, the new one 9 and the others stay
// at 8.
double OnboardingStepIndicator::dotDiameter(OnboardingStep step) const {
    const double from = step == previous_ ? currentDotDiameter : otherDotDiameter;
    const double to = step == current_ ? currentDotDiameter : otherDotDiameter;
    return from + (to - from) * progress_;
}

// Blends the colour the dot had under the old step with the one it has under the new. Moving one
// step forward changes only the new step's dot, from border to accent; the dots before it blend
// accent with accent.
QColor OnboardingStepIndicator::dotColor(OnboardingStep step) const {
    const auto colour = [this, step](OnboardingStep current) {
        return rawValue(step) <= rawValue(current) ? theme_.accent : theme_.border;
    };
    return mixedColor(colour(previous_), colour(current_), progress_);
}

QSize OnboardingStepIndicator::sizeHint() const {
    const int count = static_cast<int>(allOnboardingSteps.size());
    // One large dot, the small ones, the gaps and 4 to spare: eight steps give 12 + 56 + 84 + 4 =
    // 156 by 16.
    return {static_cast<int>(currentDotDiameter + (count - 1) * otherDotDiameter) + (count - 1) * dotSpacing + 4,
            static_cast<int>(currentDotDiameter) + 4};
}

void OnboardingStepIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Summed from the diameters of this very frame, so the row stays centred while the dots grow
    // and shrink.
    double total = 0.0;
    for (OnboardingStep step : allOnboardingSteps) total += dotDiameter(step);
    total += dotSpacing * (static_cast<double>(allOnboardingSteps.size()) - 1);
    double x = (width() - total) / 2.0;
    const double centreY = height() / 2.0;
    for (OnboardingStep step : allOnboardingSteps) {
        const double d = std::max(0.0, dotDiameter(step));
        painter.setBrush(dotColor(step));
        painter.drawEllipse(QRectF(x, centreY - d / 2.0, d, d));
        x += d + dotSpacing;
    }
}

// --- Navigation bar ---

namespace {

QPushButton* makeBarButton(const QString& objectName, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    // No default button: Return and Space press the focused button only.
    button->setAutoDefault(true);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

OnboardingNavigationBar::OnboardingNavigationBar(OnboardingViewModel& viewModel, std::function<void()> onComplete,
                                                 QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    back_ = makeBarButton(QStringLiteral("OnboardingBackButton"), localized(QStringLiteral("Back")), this);
    // Stands in for the hidden back button on the first step; update() shows one or the other.
    backSpace_ = new QWidget(this);
    backSpace_->setFixedWidth(80);
    next_ = makeBarButton(QStringLiteral("OnboardingNextButton"), localized(QStringLiteral("Next")), this);
    complete_ =
        makeBarButton(QStringLiteral("OnboardingCompleteButton"), localized(QStringLiteral("Get Started")), this);
    // The symbol after the text.
    next_->setLayoutDirection(Qt::RightToLeft);
    complete_->setLayoutDirection(Qt::RightToLeft);
    row->addWidget(back_);
    row->addWidget(backSpace_);
    row->addStretch(1);
    row->addWidget(next_);
    row->addWidget(complete_);
    connect(back_, &QPushButton::clicked, this, [this] { viewModel_.previousStep(); });
    connect(next_, &QPushButton::clicked, this, [this] { viewModel_.nextStep(); });
    // An empty callback is allowed and makes the press do nothing. The parameter is moved from
    // here, so it can't be used further down.
    connect(complete_, &QPushButton::clicked, this, [onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    });
    connect(&viewModel_, &OnboardingViewModel::currentStepChanged, this, [this] { update(viewModel_.currentStep()); });
    updateSymbols();
    // The signal reports only later changes, so the starting step is applied by hand.
    update(viewModel_.currentStep());
}

// Icons and style sheets hold fixed colours and don't follow a theme by themselves, so this must
// run again after each theme change.
void OnboardingNavigationBar::updateSymbols() {
    const Theme& theme = themeOf(this);
    back_->setIcon(symbolIcon(QStringLiteral("chevron.left"), theme.textPrimary, 14));
    next_->setIcon(symbolIcon(QStringLiteral("chevron.right"), theme.accentText, 14));
    complete_->setIcon(symbolIcon(QStringLiteral("arrow.right"), theme.accentText, 14));
    // The prominent buttons: filled with the accent, named here because a sheet's palette() is read once,
    // when the button is first polished, often before its window is themed.
    const QString prominent =
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 6px; padding: 6px 14px; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(cssColor(theme.accent), cssColor(theme.accentText), cssColor(theme.accent.darker(120)));
    next_->setStyleSheet(prominent);
    complete_->setStyleSheet(prominent);
}

// Each pair is decided by one test, so exactly one of back_ and backSpace_ and one of next_ and
// complete_ is shown. This method hides QWidget::update() inside the class; a plain repaint has to
// name the base class.
void OnboardingNavigationBar::update(OnboardingStep step) {
    back_->setVisible(!isFirst(step));
    backSpace_->setVisible(isFirst(step));
    next_->setVisible(!isLast(step));
    complete_->setVisible(isLast(step));
}

// --- Step area ---

// Holds the current page at its place; during a change it slides the page in
// and draws the old page's picture leaving.
class OnboardingView::StepArea final : public QWidget {
public:
    StepArea(TimerSource& timers, QWidget* parent) : QWidget(parent), animator_(timers, this) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    OnboardingPage* page() const { return page_; }
    bool isRunning() const { return animator_.isAnimating(); }

    // Replaces the page; the old one leaves as a picture when `animated`.
    void setPage(OnboardingPage* page, Edge from, bool animated) {
        // A running slide is stopped first, so its callback can't move the new page. When one
        // change interrupts another, the earlier picture is dropped and the page that was arriving
        // becomes the one that leaves.
        animator_.stopAll();
        leaving_ = QPixmap();
        if (OnboardingPage* old = page_) {
            // A hidden or empty page gives no picture, and the change then takes the unanimated
            // path below.
            if (animated && old->isVisible() && !old->size().isEmpty()) {
                // Removes any effect before the picture is taken, so it shows the plain page. The
                // grab has to come before the page is hidden.
                old->setGraphicsEffect(nullptr);
                leaving_ = old->grab();
            }
            // The leaving page takes no more input.
            old->setEnabled(false);
            old->hide();
            // Pages are given the view model, so the change may have begun in this page's own
            // handler; deletion waits until control is back in the event loop.
            old->deleteLater();
        }
        page_ = page;
        page->setParent(this);
        // No layout sizes the page, so it gets its geometry before it is shown. A child added to a
        // visible parent stays hidden until show().
        place(QPointF());
        page->show();
        // The size hints now come from the new page, so the frame's layout has to ask again.
        updateGeometry();
        if (!animated || leaving_.isNull()) {
            leaving_ = QPixmap();
            update();
            return;
        }
        // The sign gives the side the new page comes from: -1 for the leading edge, 1 otherwise.
        // The picture leaves on the opposite side.
        const double sign = from == Edge::leading ? -1.0 : 1.0;
        animator_.play(this, stepSpring(), 0.0, 1.0, [this, sign](double p) { step(p, sign); });
    }

    QSize sizeHint() const override { return page_ ? page_->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return page_ ? page_->minimumSizeHint() : QSize(); }

protected:
    bool event(QEvent* event) override {
        // The area has no layout of its own: a page that grows asks the frame's.
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent*) override {
        // During a slide nothing is needed here: step() reads the area's size at each frame and
        // places the page with it.
        if (page_ && !animator_.isAnimating()) place(QPointF());
    }

    // The picture is painted on the area itself, so the page, a child widget, is drawn over it
    // where the two overlap.
    void paintEvent(QPaintEvent*) override {
        if (leaving_.isNull() || leavingOpacity_ <= 0.0) return;
        QPainter painter(this);
        painter.setOpacity(leavingOpacity_);
        painter.drawPixmap(QPointF(leavingX_, 0.0), leaving_);
    }

private:
    void place(QPointF offset) {
        if (page_) page_->setGeometry(QRect(offset.toPoint(), size()));
    }

    void step(double p, double sign) {
        if (!page_) return;
        const double w = width();
        applyMotion(page_, p, QPointF(), 1.0);
        // Only exactly 1.0 ends the change and drops the picture. A spring value of 1.05 is one
        // more frame, with the page 5 percent of the width past its place and the picture's
        // opacity held at 0.
        if (p == 1.0) {
            place(QPointF());
            leaving_ = QPixmap();
            update();
            return;
        }
        // With a width of 640, sign 1 and p at 0.25, the page stands at 480 and the picture at
        // -160, so they move together, one width apart.
        place(QPointF((1.0 - p) * w * sign, 0.0));
        leavingX_ = -p * w * sign;
        leavingOpacity_ = std::clamp(1.0 - p, 0.0, 1.0);
        update();
    }

    Animator animator_;
    // Turns null by itself if the page is deleted elsewhere, which is why the methods here test it
    // before use.
    QPointer<OnboardingPage> page_;
    QPixmap leaving_;
    double leavingX_ = 0.0;
    double leavingOpacity_ = 0.0;
};

// --- Frame ---

OnboardingView::OnboardingView(AppModel& model, OnboardingViewModel& viewModel, Theme theme,
                               std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent),
      model_(model),
      viewModel_(viewModel),
      theme_(std::move(theme)),
      onComplete_(std::move(onComplete)) {
    setObjectName(QStringLiteral("OnboardingView"));
    setMinimumSize(700, 550);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(60, 0, 60, 0);
    column->setSpacing(0);
    indicator_ = new OnboardingStepIndicator(model_.timerSource(), viewModel_.currentStep(), theme_, this);
    column->addSpacing(40);
    column->addWidget(indicator_, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    // This stretch and the one after the area take equal shares of spare height.
    column->addStretch(1);
    area_ = new StepArea(model_.timerSource(), this);
    column->addWidget(area_);
    column->addStretch(1);
    bar_ = new OnboardingNavigationBar(viewModel_, onComplete_, this);
    column->addWidget(bar_);
    column->addSpacing(40);

    connect(&viewModel_, &OnboardingViewModel::currentStepChanged, this, [this] {
        indicator_->setCurrentStep(viewModel_.currentStep());
        showStep(true);
    });
    // Needs area_, so it comes after the layout is built; there is no earlier page to slide away
    // from.
    showStep(false);
}

OnboardingView::~OnboardingView() = default;

bool OnboardingView::isTransitionRunning() const { return area_->isRunning(); }

// Built afresh for each page, so a page made after a theme change gets the new theme_. get() hands
// over a plain pointer, which gives the page no share in the hotkey manager's ownership.
OnboardingPageEnvironment OnboardingView::environment() const {
    return {.preferences = model_.preferences(),
            .viewModel = viewModel_,
            .theme = theme_,
            .timers = model_.timerSource(),
            .hotkeyManager = model_.hotkeyManager().get(),
            .sidebarManager = model_.sidebarManager(),
            .onComplete = onComplete_};
}

void OnboardingView::showStep(bool animated) {
    OnboardingPage* page = makeOnboardingPage(viewModel_.currentStep(), environment(), area_);
    // Step and direction are both read from the view model at this point, so the direction must
    // already be set when currentStepChanged is emitted.
    area_->setPage(page, viewModel_.animationDirection(), animated);
    page_ = page;
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_.background);
}

bool OnboardingView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) {
        const Theme& theme = themeOf(this);
        // The bar was styled when it was made, before any theme reached it.
        bar_->updateSymbols();
        // The event can arrive with an equal theme; rebuilding then would throw away the page's
        // state for nothing. theme_ is replaced before showStep because environment() reads it.
        if (!(theme == theme_)) {
            theme_ = theme;
            update();
            indicator_->setTheme(theme_);
            // Pages draw with the theme they were made with.
            showStep(false);
        }
    }
    return QWidget::event(event);
}

}  // namespace kavra
