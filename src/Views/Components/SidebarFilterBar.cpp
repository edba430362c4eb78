/*
 * Draws a row of filter pills and two toggles from bindings and writes clicks back through them. A
 * click on a pill or on the collapse toggle runs through applyClick(), which raises clickMoves_
 * around the write and the refresh() after it, so that what changes in between may animate.
 * refresh() compares the bound values and the theme with what was last drawn, restyles on a
 * difference and then fits the row to the width. That record of the last look also tells a change
 * of selection from a first drawing.
 */
#include "Views/Components/SidebarFilterBar.h"

#include "Models/LanguageManager.h"
#include "Views/Components/Animation.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/Motion.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace kavra {
namespace {

// Around the row of controls, inside the bar.
constexpr int kRowPadding = 4;

// The pill of a filter button and of the collapse toggle, `selection` of the
// way from its plain look (0) to its selected one (1).
QString pillStyle(const Theme& theme, double selection) {
    const QColor text = mixedColor(theme.textPrimary, theme.accentText, selection);
    const QColor fill = mixedColor(theme.panel, theme.accent, selection);
    return QStringLiteral(
               "QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
               "padding: 6px 12px; }")
        .arg(cssColor(text), cssColor(fill), cssColor(theme.border));
}

}  // namespace

FilterButton::FilterButton(const QString& title, ClipFilterMode mode, Binding<ClipFilterMode> current, QWidget* parent)
    : QPushButton(title, parent), mode_(mode), current_(std::move(current)) {
    setObjectName(QStringLiteral("SidebarFilter_") + rawValue(mode));
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    kavraCursor(this);
    // Qt calls slots in the order they were connected, so this write comes before any slot a host
    // connects later; the bar's refresh() on the same click reads the mode already written.
    connect(this, &QPushButton::clicked, this, [this] {
        if (current_.set) current_.set(mode_);
    });
}

// Read from the binding each time, so a mode written by another pill deselects this one at its
// next refresh(). Without a getter the pill is never selected.
bool FilterButton::isSelected() const { return current_.get && current_.get() == mode_; }

void FilterButton::refresh(Motion motion) {
    const bool selected = isSelected();
    // Style sheets are costly to apply; the host refreshes on every change of its list.
    if (drawnSelected_ == selected && drawnTheme_ == themeOf(this)) return;
    // Only a change of selection on screen moves; a new theme or a first look is at once.
    const bool moves = motion == Motion::spring && animator_ && drawnSelected_ && *drawnSelected_ != selected &&
                       drawnTheme_ == themeOf(this) && isVisible();
    // Recorded before the spring starts: a refresh() arriving halfway finds nothing changed,
    // returns early and leaves the animation running.
    drawnSelected_ = selected;
    drawnTheme_ = themeOf(this);
    setFont(systemFont(13, selected ? QFont::DemiBold : QFont::Medium));
    const double target = selected ? 1.0 : 0.0;
    if (moves) {
        // Starts from the current selection_, not from the opposite end: a pill deselected at 0.4
        // on its way to 1 goes from 0.4 back to 0. The theme is read again for each value.
        animator_->play(this, motion::filterPill(), selection_, target, [this](double value) {
            selection_ = value;
            setStyleSheet(pillStyle(themeOf(this), value));
        });
    } else {
        // A spring still running would write its next value over the final look, for instance when
        // the theme changes halfway, so it is stopped before selection_ is set to 0 or 1.
        if (animator_) animator_->stop(this);
        selection_ = target;
        setStyleSheet(pillStyle(themeOf(this), target));
    }
    // The font weight changes with the selection and the width with it, so the minimum is measured
    // again once the new font is set; a stale one could let the row squeeze the title.
    setMinimumWidth(sizeHint().width());
}

SidebarFilterBar::SidebarFilterBar(Bindings bindings, QWidget* parent)
    : QScrollArea(parent), bindings_(std::move(bindings)) {
    setObjectName(QStringLiteral("SidebarFilterBar"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The host's background shows through.
    viewport()->setAutoFillBackground(false);

    // Made before the pills, which are handed its pointer below. The bar owns it; without a clock
    // it stays null and each change is drawn at its target.
    if (bindings_.clock) animator_ = std::make_unique<Animator>(*bindings_.clock, this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("SidebarFilterBarRow"));
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row_ = row;
    row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    row->setSpacing(8);

    // The titles are marked here and looked up in the display language when drawn.
    const std::array<std::pair<const char*, ClipFilterMode>, 3> filters{{
        {QT_TRANSLATE_NOOP("Kavra", "All"), ClipFilterMode::all},
        {QT_TRANSLATE_NOOP("Kavra", "Text"), ClipFilterMode::text},
        {QT_TRANSLATE_NOOP("Kavra", "Images"), ClipFilterMode::images},
    }};
    // A pill's click writes through the bar, which animates what that write changes.
    const Binding<ClipFilterMode> pillBinding{
        .get = bindings_.filterMode.get,
        .set =
            [this](ClipFilterMode mode) {
                applyClick([this, mode] {
                    if (bindings_.filterMode.set) bindings_.filterMode.set(mode);
                });
            },
    };
    for (const auto& [title, mode] : filters) {
        auto* button = new FilterButton(localized(QString::fromUtf8(title)), mode, pillBinding, content);
        button->setAnimator(animator_.get());
        // The bar redraws after every set, so a re-click shows the same pill.
        connect(button, &QPushButton::clicked, this, &SidebarFilterBar::refresh);
        filterButtons_ << button;
        row->addWidget(button);
    }

    divider_ = new QFrame(content);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setFixedHeight(18);
    row->addWidget(divider_);

    collapseToggle_ = new QPushButton(content);
    collapseToggle_->setObjectName(QStringLiteral("SidebarCollapseToggle"));
    collapseToggle_->setFlat(true);
    collapseToggle_->setFocusPolicy(Qt::NoFocus);
    collapseToggle_->setLayoutDirection(Qt::RightToLeft);  // the checkmark after the text
    kavraCursor(collapseToggle_);
    connect(collapseToggle_, &QPushButton::clicked, this, [this] {
        // The new value is the opposite of what the binding holds now, not of what the pill shows,
        // so both the getter and the setter are needed.
        applyClick([this] {
            if (bindings_.dedupeAdjacentEnabled.get && bindings_.dedupeAdjacentEnabled.set)
                bindings_.dedupeAdjacentEnabled.set(!bindings_.dedupeAdjacentEnabled.get());
        });
    });
    row->addWidget(collapseToggle_);

    deleteToggle_ = new QToolButton(content);
    deleteToggle_->setObjectName(QStringLiteral("SidebarDeleteToggle"));
    deleteToggle_->setCheckable(true);
    deleteToggle_->setAutoRaise(true);
    deleteToggle_->setFocusPolicy(Qt::NoFocus);
    deleteToggle_->setIconSize(QSize(18, 18));
    kavraCursor(deleteToggle_);
    // Written without applyClick(), so clickMoves_ stays false and the new symbol shows at once.
    connect(deleteToggle_, &QToolButton::clicked, this, [this] {
        if (bindings_.deleteUnlocked.get && bindings_.deleteUnlocked.set)
            bindings_.deleteUnlocked.set(!bindings_.deleteUnlocked.get());
        refresh();
    });
    row->addWidget(deleteToggle_);
    row->addStretch(1);

    // Set before refresh(), whose last step, fitRow(), does nothing while the scroll area has no
    // widget. The height is fixed after it, when the fonts, texts and styles that decide the size
    // hint are in place.
    setWidget(content);
    refresh();
    setFixedHeight(content->sizeHint().height());
}

SidebarFilterBar::~SidebarFilterBar() {
    // The pills outlive the animator by a moment: they must not reach for it.
    for (FilterButton* button : filterButtons_) button->setAnimator(nullptr);
}

bool SidebarFilterBar::isAnimating() const { return animator_ && animator_->isAnimating(); }

void SidebarFilterBar::applyClick(const std::function<void()>& write) {
    // Raised before the write, because a host may answer the write with its own refresh(). That
    // inner call then starts the springs, and the one below finds the pills and toggles already up
    // to date.
    clickMoves_ = true;
    write();
    refresh();
    // Lowered before the pill's clicked connection calls refresh() once more; that call finds the
    // drawn state unchanged and does not cut the springs short.
    clickMoves_ = false;
}

void SidebarFilterBar::refresh() {
    const Theme& theme = themeOf(this);
    for (FilterButton* button : filterButtons_)
        button->refresh(clickMoves_ ? FilterButton::Motion::spring : FilterButton::Motion::none);

    const bool collapsed = bindings_.dedupeAdjacentEnabled.get && bindings_.dedupeAdjacentEnabled.get();
    const bool unlocked = bindings_.deleteUnlocked.get && bindings_.deleteUnlocked.get();
    const DrawnToggles drawn{.collapsed = collapsed, .deleteUnlocked = unlocked, .theme = theme};
    if (drawnToggles_ != drawn) {
        // Both toggles share one drawn record, so a change of the delete toggle alone also gets
        // here. The collapse pill then does not move: it is stopped and set to its target, even in
        // the middle of a spring.
        const bool moves = clickMoves_ && animator_ && drawnToggles_ && drawnToggles_->collapsed != collapsed &&
                           drawnToggles_->theme == theme && isVisible();
        drawnToggles_ = drawn;
        // Gives the collapse pill its final look; when it moves, the spring's values then replace
        // that style sheet, starting from the old collapseSelection_.
        restyleToggles(collapsed, unlocked);
        const double target = collapsed ? 1.0 : 0.0;
        if (moves) {
            animator_->play(collapseToggle_, motion::standard(), collapseSelection_, target, [this](double value) {
                collapseSelection_ = value;
                collapseToggle_->setStyleSheet(pillStyle(themeOf(this), value));
            });
        } else {
            if (animator_) animator_->stop(collapseToggle_);
            collapseSelection_ = target;
        }
    }
    // Done even when the toggles are unchanged, since a pill that changed its weight above has
    // changed the width of the row.
    fitRow();
}

void SidebarFilterBar::setSideInset(int inset) {
    sideInset_ = std::max(0, inset);
    fitRow();
}

// The host's side padding, as much of it as leaves every control whole.
void SidebarFilterBar::fitRow() {
    if (!widget()) return;
    const QMargins margins = row_->contentsMargins();
    // The current margins are taken out so that the result does not depend on the inset set last
    // time: a hint of 424 with margins of 24 on both sides gives 424 - 48 + 8 = 384.
    const int bare = row_->sizeHint().width() - margins.left() - margins.right() + 2 * kRowPadding;
    // With a bare width of 384, a viewport of 400 cuts an inset of 20 to (400 - 384) / 2 = 8. At
    // 380 there is no room left, the inset is 0 and the row scrolls.
    const int inset = std::min(sideInset_, std::max(0, viewport()->width() - bare) / 2);
    if (margins.left() != kRowPadding + inset)
        row_->setContentsMargins(kRowPadding + inset, kRowPadding, kRowPadding + inset, kRowPadding);
    // The scroll area resizes its content to the viewport but not below this minimum, which is
    // what keeps the controls whole and makes the row scroll.
    widget()->setMinimumWidth(bare + 2 * inset);
}

void SidebarFilterBar::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitRow();
}

void SidebarFilterBar::restyleToggles(bool collapsed, bool unlocked) {
    const Theme& theme = themeOf(this);
    divider_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.border)));
    collapseToggle_->setText(localized(QStringLiteral("Collapse")));
    collapseToggle_->setFont(systemFont(13, collapsed ? QFont::DemiBold : QFont::Medium));
    collapseToggle_->setIcon(collapsed ? symbolIcon(QStringLiteral("checkmark"), theme.accentText, 10) : QIcon());
    collapseToggle_->setIconSize(QSize(10, 10));
    collapseToggle_->setStyleSheet(pillStyle(theme, collapsed ? 1.0 : 0.0));
    // Measured after the text, font and icon are set: the checkmark and the heavier font of the
    // collapsed look both change the width.
    collapseToggle_->setMinimumWidth(collapseToggle_->sizeHint().width());

    deleteToggle_->setChecked(unlocked);
    const QColor label = palette().color(QPalette::WindowText);
    deleteToggle_->setIcon(
        symbolIcon(unlocked ? QStringLiteral("trash.circle.fill") : QStringLiteral("trash.slash.circle"), label, 18));
    deleteToggle_->setToolTip(unlocked ? localized(QStringLiteral("Hide delete actions"))
                                       : localized(QStringLiteral("Show delete actions")));
}

bool SidebarFilterBar::event(QEvent* event) {
    const bool handled = QScrollArea::event(event);
    // The delete toggle's symbol takes the palette's label colour, which a
    // theme switch may set after its own event: both redraw it.
    if (event->type() == QEvent::PaletteChange) drawnToggles_.reset();
    // With the record emptied above, refresh() rebuilds the icons although neither the bound
    // values nor the theme changed, and it does so without animation, since there is no earlier
    // look to move from.
    if (event->type() == ThemeChangeEvent::eventType() || event->type() == QEvent::PaletteChange) refresh();
    return handled;
}

}  // namespace kavra
