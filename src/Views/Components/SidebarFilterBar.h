#pragma once

#include "Models/ClipModels.h"
#include "ViewModels/Theme.h"
#include "Views/Components/Binding.h"

#include <QPushButton>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QToolButton;

namespace kavra {

class Animator;
class TimerSource;

// One filter pill: selected while the bound mode equals its own; a click sets
// the bound mode to its own, also when it already holds it. With an animator,
// a pill on screen asked to move changes its colours with a spring. Main thread.
class FilterButton final : public QPushButton {
    Q_OBJECT

public:
    FilterButton(const QString& title, ClipFilterMode mode, Binding<ClipFilterMode> current, QWidget* parent = nullptr);

    bool isSelected() const;
    // Redraws from the binding and the theme; with `Motion::spring` a change of
    // selection on screen moves instead of showing at once.
    enum class Motion { none, spring };
    void refresh(Motion motion = Motion::none);
    void setAnimator(Animator* animator) { animator_ = animator; }
    // How selected the pill looks: 0 not, 1 selected (a spring may pass 1).
    double selection() const { return selection_; }

private:
    ClipFilterMode mode_;
    Binding<ClipFilterMode> current_;
    Animator* animator_ = nullptr;
    double selection_ = 0.0;
    std::optional<bool> drawnSelected_;
    std::optional<Theme> drawnTheme_;
};

// The row under a search field that narrows its list: "All", "Text",
// "Images", a divider, the "Collapse" toggle and the delete-actions toggle.
// It has no state: every control follows its binding, and the host calls
// refresh() when a bound value changes elsewhere. Only a click on a pill or on
// "Collapse" animates the change it makes; a change made elsewhere shows at
// once. A host may hand its side padding to the bar, which gives up what the
// row needs of it at a narrow width; a host too narrow even then scrolls the
// row sideways. Main thread.
class SidebarFilterBar final : public QScrollArea {
    Q_OBJECT

public:
    struct Bindings {
        Binding<ClipFilterMode> filterMode;
        Binding<bool> dedupeAdjacentEnabled;
        Binding<bool> deleteUnlocked;
        // The clock the pills' colour changes play on (must outlive the bar); none: at once.
        TimerSource* clock = nullptr;
    };

    explicit SidebarFilterBar(Bindings bindings, QWidget* parent = nullptr);
    ~SidebarFilterBar() override;

    void refresh();
    bool isAnimating() const;
    // The host's padding at either side of the row; 0 by default.
    void setSideInset(int inset);
    // How far the "Collapse" pill looks on: 0 off, 1 on.
    double collapseSelection() const { return collapseSelection_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyleToggles(bool collapsed, bool unlocked);
    // Runs a click's write; the refreshes it causes animate.
    void applyClick(const std::function<void()>& write);
    void fitRow();

    // What the two toggles show, so that an unchanged refresh restyles nothing.
    struct DrawnToggles {
        bool collapsed = false;
        bool deleteUnlocked = false;
        Theme theme;
        friend bool operator==(const DrawnToggles&, const DrawnToggles&) = default;
    };

    Bindings bindings_;
    std::optional<DrawnToggles> drawnToggles_;
    QList<FilterButton*> filterButtons_;
    QPushButton* collapseToggle_ = nullptr;
    QToolButton* deleteToggle_ = nullptr;
    QFrame* divider_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    int sideInset_ = 0;
    double collapseSelection_ = 0.0;
    bool clickMoves_ = false;
    std::unique_ptr<Animator> animator_;
};

}  // namespace kavra
