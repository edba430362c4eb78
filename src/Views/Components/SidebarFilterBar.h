#pragma once

#include "Models/ClipModels.h"
#include "Views/Components/Binding.h"

#include <QPushButton>
#include <QScrollArea>

class QToolButton;

namespace kavra {

// One filter pill: selected while the bound mode equals its own; a click sets
// the bound mode to its own, also when it already holds it. Main thread.
class FilterButton final : public QPushButton {
    Q_OBJECT

public:
    FilterButton(const QString& title, ClipFilterMode mode, Binding<ClipFilterMode> current, QWidget* parent = nullptr);

    bool isSelected() const;
    // Redraws from the binding and the theme.
    void refresh();

private:
    ClipFilterMode mode_;
    Binding<ClipFilterMode> current_;
};

// The row under a search field that narrows its list: "All", "Text",
// "Images", a divider, the "Collapse" toggle and the delete-actions toggle.
// It has no state: every control follows its binding, and the host calls
// refresh() when a bound value changes elsewhere. Too narrow a host scrolls
// the row sideways. Main thread.
class SidebarFilterBar final : public QScrollArea {
    Q_OBJECT

public:
    struct Bindings {
        Binding<ClipFilterMode> filterMode;
        Binding<bool> dedupeAdjacentEnabled;
        Binding<bool> deleteUnlocked;
    };

    explicit SidebarFilterBar(Bindings bindings, QWidget* parent = nullptr);

    void refresh();

protected:
    bool event(QEvent* event) override;

private:
    Bindings bindings_;
    QList<FilterButton*> filterButtons_;
    QPushButton* collapseToggle_ = nullptr;
    QToolButton* deleteToggle_ = nullptr;
    QFrame* divider_ = nullptr;
};

}  // namespace kavra
