/*
 * Edits the sidebar's width, edge and padding as drafts, and its auto-hide preference directly on
 * the model. The layout controls change a draft, and commitDraft() sends all drafts to the manager
 * as one layout, then reads back what the manager holds, so the page shows the values in force.
 * The same reading runs when the layout notification arrives and when the page is shown.
 * showDrafts() carries the drafts to the labels, sliders, chips and caption, with the sliders'
 * signals blocked so that showing a value does not count as an edit.
 */
#include "Views/Components/SidebarSettingsView.h"

#include "Models/LanguageManager.h"
#include "Services/Hotkeys/SidebarCommands.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/SettingsComponents.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kavra {

namespace {

constexpr int controlWidth = 220;

// Cuts the fraction off instead of rounding, so 319.9 reads as 319.
QString pixelText(double value) {
    return localized(QStringLiteral("%@ px"), {QString::number(static_cast<qint64>(std::trunc(value)))});
}

QLabel* makeValueLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont mono = textFont(TextStyle::caption);
    // The hint lets Qt pick another fixed-pitch font where the family name is not found. Digits of
    // equal width keep the text steady while a value changes.
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("monospace")});
    label->setFont(mono);
    return label;
}

}  // namespace

double clampSidebarWidth(double value) {
    // Answered before rounding, so that the maximum can be reached even when it is not a multiple
    // of the step: were the step 20 and the maximum 605, 605 would otherwise round down to 600.
    if (value >= SidebarLayout::maxPreferredWidth) return SidebarLayout::maxPreferredWidth;
    const double rounded = std::round(value / SidebarSettingsView::widthStep) * SidebarSettingsView::widthStep;
    return std::clamp(rounded, SidebarLayout::minPreferredWidth, SidebarLayout::maxPreferredWidth);
}

double clampSidebarPadding(double value) {
    // Rounds to the nearest step, halves away from zero: were the step 4, a value of 10 would give
    // 2.5 steps, rounded to 3, hence 12. Clamping comes last, so the result stays between 0 and
    // the maximum.
    const double rounded = std::round(value / SidebarSettingsView::paddingStep) * SidebarSettingsView::paddingStep;
    return std::clamp(rounded, 0.0, SidebarLayout::maxPreferredEdgePadding);
}

SidebarSettingsView::SidebarSettingsView(AppPreferences& model, SidebarManager& sidebar, const Theme& theme,
                                         QWidget* parent)
    : QWidget(parent),
      model_(&model),
      sidebar_(sidebar),
      theme_(theme),
      draftWidth_(sidebar_.preferredWidthValue()),
      draftEdge_(sidebar_.preferredEdgeValue()),
      draftEdgePadding_(sidebar_.preferredEdgePaddingValue()) {
    setObjectName(QStringLiteral("SidebarSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* behavior = new SettingsGroup(QStringLiteral("Behavior"), theme, this);
    column->addWidget(behavior);
    autoHideToggle_ = new SettingsToggle(this);
    autoHideToggle_->setObjectName(QStringLiteral("SidebarAutoHideToggle"));
    // Only the preference: re-applying the key capture here would let a
    // pinned sidebar take the keyboard while the user types in the settings.
    connect(autoHideToggle_, &SettingsToggle::clicked, this, [this](bool on) {
        if (model_) model_->setSidebarAutoHide(on);
    });
    behavior->addRow(new SettingsRow(QStringLiteral("Auto Hide"),
                                     QStringLiteral("Hide sidebar when clicking outside or switching apps."), theme,
                                     autoHideToggle_, behavior));

    auto* appearance = new SettingsGroup(QStringLiteral("Appearance"), theme, this);
    column->addWidget(appearance);
    // This call puts the width's decrease and increase buttons at nudgeButtons_[0] and [1]; the
    // padding column built further down adds [2] and [3]. The connections go by these indexes, so
    // the order of the two calls must not change.
    QWidget* widthColumn = makeValueColumn(
        QStringLiteral("SidebarWidthPreset"), QStringLiteral("SidebarWidthValue"), QStringLiteral("SidebarWidthSlider"),
        QStringLiteral("SidebarWidthDecreaseButton"), QStringLiteral("SidebarWidthIncreaseButton"),
        SidebarLayout::maxPreferredWidth, widthPresets, widthChips_);
    // makeValueColumn() returns just the holder, so its label and slider are found by the names
    // passed in above. A name changed in one of the two places would give null here, and the
    // slider is used right away.
    widthValue_ = widthColumn->findChild<QLabel*>(QStringLiteral("SidebarWidthValue"));
    widthSlider_ = widthColumn->findChild<QSlider*>(QStringLiteral("SidebarWidthSlider"));
    // Set before valueChanged is connected: raising the minimum can lift the slider from 0, which
    // would otherwise pass for an edit and be committed while the page is still being built.
    widthSlider_->setMinimum(int(SidebarLayout::minPreferredWidth));
    // A key moves the width by its step; a smaller move would round back.
    widthSlider_->setSingleStep(int(widthStep));
    widthSlider_->setPageStep(int(5 * widthStep));
    connect(widthSlider_, &QSlider::valueChanged, this, &SidebarSettingsView::editWidth);
    // While the handle is held, editWidth() changes the draft alone. The release commits it, so a
    // drag sends the manager one layout and not one for each position passed.
    connect(widthSlider_, &QSlider::sliderReleased, this, &SidebarSettingsView::commitDraft);
    connect(nudgeButtons_[0], &QToolButton::clicked, this, [this] { nudgeWidth(-widthStep); });
    connect(nudgeButtons_[1], &QToolButton::clicked, this, [this] { nudgeWidth(widthStep); });
    // makeValueColumn() adds the chips in the order of the presets, so index i means the same
    // entry in both lists; showDrafts() relies on this too.
    for (std::size_t i = 0; i < widthChips_.size(); ++i)
        connect(widthChips_[i], &SettingsChip::clicked, this, [this, i] { setWidthPreset(widthPresets[i]); });
    appearance->addRow(new SettingsRow(QStringLiteral("Sidebar Width"), QStringLiteral("Adjust the overlay width."),
                                       theme, widthColumn, appearance));
    appearance->addRow(new SettingsDivider(theme, appearance));

    auto* edges = new QWidget(this);
    edges->setObjectName(QStringLiteral("SidebarEdgeSelector"));
    auto* edgeRow = new QHBoxLayout(edges);
    edgeRow->setContentsMargins(0, 0, 0, 0);
    edgeRow->setSpacing(8);
    const SettingsChipStyle edgeStyle{
        .pointSize = 12, .horizontalPadding = 10, .verticalPadding = 6, .cornerRadius = 8};
    leftButton_ = new SettingsChip(localized(QStringLiteral("Left")), edgeStyle, edges);
    leftButton_->setObjectName(QStringLiteral("SidebarEdgeLeftButton"));
    rightButton_ = new SettingsChip(localized(QStringLiteral("Right")), edgeStyle, edges);
    rightButton_->setObjectName(QStringLiteral("SidebarEdgeRightButton"));
    connect(leftButton_, &SettingsChip::clicked, this, [this] { chooseEdge(SidebarPlacementEdge::left); });
    connect(rightButton_, &SettingsChip::clicked, this, [this] { chooseEdge(SidebarPlacementEdge::right); });
    edgeRow->addWidget(leftButton_);
    edgeRow->addWidget(rightButton_);
    appearance->addRow(new SettingsRow(QStringLiteral("Sidebar Side"),
                                       QStringLiteral("Choose the edge where the sidebar snaps."), theme, edges,
                                       appearance));
    appearance->addRow(new SettingsDivider(theme, appearance));

    QWidget* paddingColumn =
        makeValueColumn(QStringLiteral("SidebarPaddingPreset"), QStringLiteral("SidebarEdgePaddingValue"),
                        QStringLiteral("SidebarEdgePaddingSlider"), QStringLiteral("SidebarEdgePaddingDecreaseButton"),
                        QStringLiteral("SidebarEdgePaddingIncreaseButton"), SidebarLayout::maxPreferredEdgePadding,
                        paddingPresets, paddingChips_);
    paddingValue_ = paddingColumn->findChild<QLabel*>(QStringLiteral("SidebarEdgePaddingValue"));
    paddingSlider_ = paddingColumn->findChild<QSlider*>(QStringLiteral("SidebarEdgePaddingSlider"));
    paddingSlider_->setSingleStep(int(paddingStep));
    paddingSlider_->setPageStep(16);
    connect(paddingSlider_, &QSlider::valueChanged, this, &SidebarSettingsView::editPadding);
    connect(paddingSlider_, &QSlider::sliderReleased, this, &SidebarSettingsView::commitDraft);
    connect(nudgeButtons_[2], &QToolButton::clicked, this, [this] { nudgePadding(-paddingStep); });
    connect(nudgeButtons_[3], &QToolButton::clicked, this, [this] { nudgePadding(paddingStep); });
    for (std::size_t i = 0; i < paddingChips_.size(); ++i)
        connect(paddingChips_[i], &SettingsChip::clicked, this, [this, i] { setPaddingPreset(paddingPresets[i]); });
    appearance->addRow(new SettingsRow(QStringLiteral("Edge Padding"),
                                       QStringLiteral("Distance from the selected screen edge."), theme, paddingColumn,
                                       appearance));
    appearance->addRow(new SettingsDivider(theme, appearance));

    auto* captionRow = new QWidget(appearance);
    auto* captionLine = new QHBoxLayout(captionRow);
    captionLine->setContentsMargins(16, 16, 16, 16);
    caption_ = new QLabel(captionRow);
    caption_->setObjectName(QStringLiteral("SidebarVisibleMaxCaption"));
    caption_->setTextFormat(Qt::PlainText);
    caption_->setFont(textFont(TextStyle::caption));
    caption_->setWordWrap(true);
    captionLine->addWidget(caption_, 1);
    appearance->addRow(captionRow);

    // setChecked() does not emit clicked, so following the model here does not write the value
    // back to it.
    connect(&model, &AppPreferences::sidebarAutoHideChanged, this, [this] {
        if (model_) autoHideToggle_->setChecked(model_->sidebarAutoHide());
    });
    autoHideToggle_->setChecked(model.sidebarAutoHide());
    // Picks up layouts set elsewhere while this page exists.
    layoutObserver_ = NotificationCenter::shared().addObserver(sidebarCommand::sidebarPreferredLayoutDidChange,
                                                               [this] { refreshDraftFromManager(); });
    // Both calls touch widgets from every part of the page, so they come after all of it is built.
    // The caption's maximum is not asked for here; showEvent() does that.
    restyle(theme);
    showDrafts();
}

// The observer's callback holds a bare `this` and must not outlive the view.
SidebarSettingsView::~SidebarSettingsView() { NotificationCenter::shared().removeObserver(layoutObserver_); }

// Stacks the value with its two nudge buttons, the slider and the preset chips, all aligned to the
// right. Besides returning the holder, it appends to nudgeButtons_ and to `chips`; connecting
// their signals is left to the caller, as the two columns edit different drafts.
QWidget* SidebarSettingsView::makeValueColumn(const QString& prefix, const QString& valueName,
                                              const QString& sliderName, const QString& decreaseName,
                                              const QString& increaseName, double maximum,
                                              const std::vector<double>& presets, std::vector<SettingsChip*>& chips) {
    auto* holder = new QWidget(this);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(8);
    valueRow->addStretch(1);
    valueRow->addWidget(makeValueLabel(valueName, holder));
    auto* nudges = new QHBoxLayout;
    nudges->setSpacing(6);
    for (const QString& name : {decreaseName, increaseName}) {
        auto* button = new QToolButton(holder);
        button->setObjectName(name);
        button->setAutoRaise(true);
        // Reached with Tab, while a click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        kavraCursor(button);
        nudgeButtons_.push_back(button);
        nudges->addWidget(button);
    }
    valueRow->addLayout(nudges);
    stack->addLayout(valueRow);

    auto* slider = new QSlider(Qt::Horizontal, holder);
    slider->setObjectName(sliderName);
    slider->setRange(0, int(maximum));
    slider->setFixedWidth(controlWidth);
    // Strong focus takes Tab and clicks but not the wheel. With Qt::WheelFocus, scrolling over the
    // slider would give it the very focus that lets the wheel change its value.
    slider->setFocusPolicy(Qt::StrongFocus);
    passWheelToPageUnlessFocused(slider);
    stack->addWidget(slider, 0, Qt::AlignRight);

    // The presets in as many right-aligned rows as the control's width needs:
    // every chip whole, none behind a scroll that only Tab could reach.
    auto* strip = new QWidget(holder);
    strip->setObjectName(prefix + QStringLiteral("Strip"));
    strip->setFixedWidth(controlWidth);
    auto* rows = new QVBoxLayout(strip);
    rows->setContentsMargins(0, 1, 0, 1);
    rows->setSpacing(6);
    constexpr int chipSpacing = 6;
    QHBoxLayout* row = nullptr;
    int rowWidth = 0;
    for (const double value : presets) {
        const QString number = QString::number(static_cast<qint64>(std::trunc(value)));
        auto* chip = new SettingsChip(number, SettingsChipStyle{}, strip);
        chip->setObjectName(prefix + QLatin1Char('_') + number);
        chips.push_back(chip);
        const int chipWidth = chip->sizeHint().width();
        // With chips 40 wide, four take 4 * 40 + 3 * 6 = 178; a fifth would need 178 + 6 + 40 =
        // 224, more than 220, and opens a new row. A chip wider than the control still gets a row
        // of its own.
        if (!row || rowWidth + chipSpacing + chipWidth > controlWidth) {
            row = new QHBoxLayout;
            row->setSpacing(chipSpacing);
            row->addStretch(1);
            rows->addLayout(row);
            rowWidth = chipWidth;
        } else {
            rowWidth += chipSpacing + chipWidth;
        }
        row->addWidget(chip);
    }
    stack->addWidget(strip, 0, Qt::AlignRight);
    return holder;
}

// --- Drafts ---

void SidebarSettingsView::editWidth(int sliderValue) {
    const double clamped = clampSidebarWidth(sliderValue);
    // The slider moves in whole units, finer than the step, so positions that round to the current
    // draft redraw nothing.
    if (clamped != draftWidth_) {
        draftWidth_ = clamped;
        // The room left for padding depends on the width, so the maximum is asked again with the
        // draft, and the caption follows a drag before anything is committed. editPadding() has no
        // need of this.
        refreshEffectiveMaxPadding();
        showDrafts();
    }
    // A change made without the handle (keys, a click on the groove, the
    // wheel) is an edit that ends at once.
    if (!widthSlider_->isSliderDown()) commitDraft();
}

void SidebarSettingsView::editPadding(int sliderValue) {
    const double clamped = clampSidebarPadding(sliderValue);
    if (clamped != draftEdgePadding_) {
        draftEdgePadding_ = clamped;
        showDrafts();
    }
    if (!paddingSlider_->isSliderDown()) commitDraft();
}

void SidebarSettingsView::nudgeWidth(double delta) {
    // A draft read from the manager may lie off the step's grid, and a nudge brings it back on:
    // were the step 20, 333 + 20 = 353 would become 360. At either limit the clamp holds the
    // value.
    draftWidth_ = clampSidebarWidth(draftWidth_ + delta);
    refreshEffectiveMaxPadding();
    // No showDrafts() is needed here, because commitDraft() ends in one.
    commitDraft();
}

void SidebarSettingsView::nudgePadding(double delta) {
    draftEdgePadding_ = clampSidebarPadding(draftEdgePadding_ + delta);
    commitDraft();
}

void SidebarSettingsView::setWidthPreset(double preset) {
    draftWidth_ = clampSidebarWidth(preset);
    refreshEffectiveMaxPadding();
    commitDraft();
}

void SidebarSettingsView::setPaddingPreset(double preset) {
    draftEdgePadding_ = clampSidebarPadding(preset);
    commitDraft();
}

void SidebarSettingsView::chooseEdge(SidebarPlacementEdge edge) {
    // The chip of the current edge is already shown as selected and a click does not change its
    // look, so there is nothing to commit or redraw.
    if (draftEdge_ == edge) return;
    draftEdge_ = edge;
    commitDraft();
}

void SidebarSettingsView::commitDraft() {
    // The manager takes the three values together, so an edit of one sends the other drafts along.
    // They are clamped again because a draft read from the manager has not been through these
    // limits.
    sidebar_.setPreferredLayout(clampSidebarWidth(draftWidth_), draftEdge_, clampSidebarPadding(draftEdgePadding_));
    // Replaces the drafts with what the manager now holds, in case it differs from what was sent.
    refreshDraftFromManager();
}

void SidebarSettingsView::refreshDraftFromManager() {
    draftWidth_ = sidebar_.preferredWidthValue();
    draftEdge_ = sidebar_.preferredEdgeValue();
    draftEdgePadding_ = sidebar_.preferredEdgePaddingValue();
    refreshEffectiveMaxPadding();
    showDrafts();
}

void SidebarSettingsView::refreshEffectiveMaxPadding() {
    // Held at 0 or more, so the caption shows no negative number when the width leaves no room.
    // The value feeds the caption alone: the padding draft may exceed it, being limited by
    // clampSidebarPadding().
    effectiveMaxPadding_ = std::max(0.0, sidebar_.maxEdgePaddingForCurrentScreen(draftWidth_));
}

void SidebarSettingsView::showDrafts() {
    widthValue_->setText(pixelText(draftWidth_));
    paddingValue_->setText(pixelText(draftEdgePadding_));
    // The sliders follow the drafts without reporting it; a slider being
    // dragged keeps its handle where the pointer is.
    if (!widthSlider_->isSliderDown()) {
        // Unblocked, setValue() would emit valueChanged, and editWidth() would commit again from
        // within the refresh that ends a commit. The handle still moves, as the slider repaints
        // without its signals.
        const QSignalBlocker blocker(widthSlider_);
        widthSlider_->setValue(int(std::lround(draftWidth_)));
    }
    if (!paddingSlider_->isSliderDown()) {
        const QSignalBlocker blocker(paddingSlider_);
        paddingSlider_->setValue(int(std::lround(draftEdgePadding_)));
    }
    // Compared with a tolerance, since the drafts are doubles: 319.6 selects a preset of 320,
    // 319.5 does not. A value between the presets leaves every chip unselected.
    for (std::size_t i = 0; i < widthChips_.size(); ++i)
        widthChips_[i]->setSelected(std::abs(draftWidth_ - widthPresets[i]) < 0.5);
    for (std::size_t i = 0; i < paddingChips_.size(); ++i)
        paddingChips_[i]->setSelected(std::abs(draftEdgePadding_ - paddingPresets[i]) < 0.5);
    leftButton_->setSelected(draftEdge_ == SidebarPlacementEdge::left);
    rightButton_->setSelected(draftEdge_ == SidebarPlacementEdge::right);
    caption_->setText(localized(QStringLiteral("Visible max on this screen at current width: %@ px"),
                                {QString::number(static_cast<qint64>(std::trunc(effectiveMaxPadding_)))}));
}

void SidebarSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The layout or the screen may have changed while the page was hidden, and the caption's
    // maximum depends on both.
    refreshDraftFromManager();
}

bool SidebarSettingsView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) {
        theme_ = themeOf(this);
        restyle(theme_);
    }
    return QWidget::event(event);
}

// Colours the labels and nudge buttons this view makes itself; the groups, rows, dividers and
// chips follow the theme on their own.
void SidebarSettingsView::restyle(const Theme& theme) {
    const QString secondary = QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary));
    setStyleSheetIfChanged(widthValue_, secondary);
    setStyleSheetIfChanged(paddingValue_, secondary);
    setStyleSheetIfChanged(caption_, secondary);
    const QStringList symbols{QStringLiteral("minus.circle.fill"), QStringLiteral("plus.circle.fill")};
    // makeValueColumn() adds the buttons in pairs, decrease first, so the even indexes 0 and 2 get
    // the minus and the odd ones 1 and 3 the plus.
    for (std::size_t i = 0; i < nudgeButtons_.size(); ++i) {
        nudgeButtons_[i]->setIcon(symbolIcon(symbols[int(i % 2)], theme.textSecondary, 16));
        nudgeButtons_[i]->setIconSize(QSize(16, 16));
        setStyleSheetIfChanged(nudgeButtons_[i],
                               QStringLiteral("QToolButton { border: none; background: transparent; }"));
    }
}

}  // namespace kavra
