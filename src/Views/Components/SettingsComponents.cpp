/*
 * Builds the widgets of the settings pages: tab buttons, headers, titled cards of rows, segmented
 * pickers, switches, combo boxes and chips. Colours follow one path: a theme change event makes a
 * widget ask themeOf(this) again, then it either rewrites its style sheet or stores the theme for
 * its next paintEvent. The subtitle label does not listen for that event; its SettingsRow pushes
 * the colour into it. Titles passed to headers, groups and rows are translation keys, used
 * untranslated in object names and localized for display. Tab buttons and chips do not select
 * themselves on a click, so the host must call setSelected.
 */
#include "Views/Components/SettingsComponents.h"

#include "Models/LanguageManager.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kavra {

namespace {

// The event type is compared at run time because ThemeChangeEvent supplies its number through a
// function. Callers still pass the event on to their base class afterwards.
bool isThemeChange(const QEvent* event) { return event->type() == ThemeChangeEvent::eventType(); }

QString selectionValue(bool selected) {
    return selected ? localized(QStringLiteral("selected")) : localized(QStringLiteral("unselected"));
}

// There is no default label, so a compiler that warns about unhandled enumerators can point at a
// newly added tab. The empty string after the switch is reached only by a value outside the listed
// cases.
QString tabSymbol(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general: return QStringLiteral("gearshape");
        case SettingsTab::privacy: return QStringLiteral("lock.shield");
        case SettingsTab::keyboard: return QStringLiteral("keyboard");
        case SettingsTab::sidebar: return QStringLiteral("sidebar.right");
        case SettingsTab::data: return QStringLiteral("externaldrive");
    }
    return {};
}

}  // namespace

// The object name is built from the key, so it stays the same in every language while the label
// shows the translation.
SectionHeader::SectionHeader(const QString& title, const Theme& theme, QWidget* parent)
    : QLabel(localized(title), parent) {
    setObjectName(QStringLiteral("SettingsSectionHeader_") + title);
    // QLabel guesses the format by default and would render a text that looks like markup as rich
    // text.
    setTextFormat(Qt::PlainText);
    setFont(systemFont(24, QFont::DemiBold));
    setContentsMargins(0, 0, 0, 24);
    restyle(theme);
}

bool SectionHeader::event(QEvent* event) {
    if (isThemeChange(event)) restyle(themeOf(this));
    return QLabel::event(event);
}

void SectionHeader::restyle(const Theme& theme) {
    setStyleSheetIfChanged(this,
                           QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.textPrimary)));
}

// The selection lives in selected_, not in the checked state of QAbstractButton, because the
// button is not checkable. A click only runs the action.
SettingsSidebarButton::SettingsSidebarButton(SettingsTab tab, bool isSelected, const Theme& theme,
                                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), tab_(tab), selected_(isSelected), theme_(theme) {
    setObjectName(QStringLiteral("SettingsTab_") + rawValue(tab));
    setText(localized(rawValue(tab)));
    setAccessibleName(text());
    // Assistive tools get no checked state from this button, so the selection is put into words in
    // the description. setSelected must keep the two in step.
    setAccessibleDescription(selectionValue(selected_));
    setFocusPolicy(Qt::TabFocus);
    kavraCursor(this);
    // The action may be empty, hence the test before the call.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

// Setting the current value again returns early, so neither a repaint nor an accessibility event
// follows.
void SettingsSidebarButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleDescription(selectionValue(selected_));
    // The event is built only while an assistive client is listening. The new description is
    // already set at this point, so a client that reads it back gets the new value.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    update();
}

// Measured in the semibold face even when unselected, so selecting a tab does not change its hint.
// The terms are left margin, symbol box, gap, text and right margin: a text 80 pixels wide gives
// 12 + 20 + 10 + 80 + 12 = 134. The height is at least 20 + 16 = 36.
QSize SettingsSidebarButton::sizeHint() const {
    const QFontMetrics metrics(systemFont(13, QFont::DemiBold));
    return {12 + 20 + 10 + metrics.horizontalAdvance(text()) + 12, std::max(20, metrics.height()) + 16};
}

bool SettingsSidebarButton::event(QEvent* event) {
    if (isThemeChange(event)) {
        theme_ = themeOf(this);
        update();
    }
    return QAbstractButton::event(event);
}

void SettingsSidebarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(fill, theme_.accent);
    }
    const QColor ink = selected_ ? theme_.accentText : theme_.textPrimary;
    const int symbolSize = 16;
    // The box covers x 12 to 31, and QRect::center() rounds down to 21. The symbol therefore
    // starts at 21 - 8 + 1 = 14 and ends at 29, leaving two pixels on both sides; without the + 1
    // it would sit one pixel to the left.
    const QRect symbolBox(12, 0, 20, height());
    const QPixmap symbol = symbolPixmap(tabSymbol(tab_), ink, symbolSize, devicePixelRatioF());
    painter.drawPixmap(
        QRect(symbolBox.center().x() - symbolSize / 2 + 1, (height() - symbolSize) / 2, symbolSize, symbolSize),
        symbol);
    painter.setPen(ink);
    painter.setFont(systemFont(13, selected_ ? QFont::DemiBold : QFont::Medium));
    // QRect::right() is the last column inside the box, 31, so the + 1 is needed to reach its
    // outer edge. The text starts at 42 and stops 12 before the right edge: a button 200 wide
    // leaves 200 - 54 = 146. These offsets must match those in sizeHint(), or the text is elided
    // at its preferred width.
    const QRect textBox(symbolBox.right() + 1 + 10, 0, width() - symbolBox.right() - 1 - 10 - 12, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    // keyboardFocus_ keeps its value after the focus leaves, so hasFocus() has to be tested as
    // well.
    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(theme_.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

// Remembers how the focus arrived, for the ring in paintEvent. Any other reason, such as the
// window becoming active again, clears the flag.
void SettingsSidebarButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

SettingsGroup::SettingsGroup(const QString& title, const Theme& theme, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsGroup_") + title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    title_ = new QLabel(this);
    // QLocale::toUpper follows the language of the label's locale, while QString::toUpper ignores
    // it.
    title_->setText(title_->locale().toUpper(localized(title)));
    title_->setObjectName(QStringLiteral("SettingsGroupTitle"));
    title_->setTextFormat(Qt::PlainText);
    QFont font = systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    title_->setFont(font);
    title_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(title_);
    card_ = new QFrame(this);
    // The style sheet in restyle() selects the card by this name. A plain QFrame selector would
    // also put the border on the labels inside the rows, since QLabel derives from QFrame.
    card_->setObjectName(QStringLiteral("SettingsGroupCard"));
    rows_ = new QVBoxLayout(card_);
    // One pixel on each side keeps the rows from covering the card's border.
    rows_->setContentsMargins(1, 1, 1, 1);
    rows_->setSpacing(0);
    column->addWidget(card_);
    restyle(theme);
}

// Rows stack in the order of the calls. The layout makes the card the row's parent, so the card
// deletes it.
void SettingsGroup::addRow(QWidget* row) { rows_->addWidget(row); }

bool SettingsGroup::event(QEvent* event) {
    if (isThemeChange(event)) restyle(themeOf(this));
    return QWidget::event(event);
}

void SettingsGroup::restyle(const Theme& theme) {
    setStyleSheetIfChanged(title_,
                           QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.textSecondary)));
    setStyleSheetIfChanged(card_, QStringLiteral("QFrame#SettingsGroupCard { background: %1; border: 1px solid %2; "
                                                 "border-radius: 10px; }")
                                      .arg(cssColor(theme.surface), cssColor(theme.border)));
}

// The height depends on the width through wrapping. Layouts ask heightForWidth() only when the
// size policy carries this flag, so the override alone would not be enough.
SettingsSubtitleLabel::SettingsSubtitleLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setFont(systemFont(11));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The cached lines must go before updateGeometry(), because the layout may then ask for sizes that
// are computed from them.
void SettingsSubtitleLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    forgetLayout();
    updateGeometry();
    update();
}

// The colour does not affect wrapping, so the cached lines stay and a repaint is enough.
void SettingsSubtitleLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

// The line cache is keyed by width alone. Whatever else shapes the lines, now the text and the
// font, must call this when it changes, or old lines are drawn.
void SettingsSubtitleLabel::forgetLayout() {
    linesByWidth_.clear();
    naturalWidth_.reset();
}

void SettingsSubtitleLabel::changeEvent(QEvent* event) {
    // Cleared before the base class runs, since QWidget reacts to a font change by asking for a
    // new layout.
    if (event->type() == QEvent::FontChange) forgetLayout();
    QWidget::changeEvent(event);
}

// Breaks the text into at most two lines. The first comes from the text layout; the second is
// everything left over, elided to the width. A text that would need three lines at 200 pixels thus
// returns two strings, the second ending in an ellipsis. Empty text or a width of zero or less
// returns no lines and is not cached.
QStringList SettingsSubtitleLabel::linesFor(int width) const {
    QStringList lines;
    if (text_.isEmpty() || width <= 0) return lines;
    for (const auto& [knownWidth, knownLines] : linesByWidth_)
        if (knownWidth == width) return knownLines;
    const QFontMetrics metrics(font());
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The line has no extent until its width is set, so textLength() may be read only after
        // this. Creating the next line continues where this one ended.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // The second line holds the rest, elided when it does not fit.
            QString rest = text_.mid(line.textStart()).trimmed();
            // The rest is drawn as a single line, so line breaks inside it become spaces.
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    constexpr std::size_t keptWidths = 8;
    // The cache keeps eight widths, and a ninth pushes out the one added first, however recently
    // it was used. Layouts tend to ask for a few widths repeatedly, and each miss costs a full
    // text layout.
    if (linesByWidth_.size() == keptWidths) linesByWidth_.erase(linesByWidth_.begin());
    linesByWidth_.emplace_back(width, lines);
    return lines;
}

QStringList SettingsSubtitleLabel::displayedLines() const { return linesFor(width()); }

// The result is 0, 1 or 2 times the line spacing: at a spacing of 14 that is 0 for empty text, 14
// or 28.
int SettingsSubtitleLabel::heightForWidth(int width) const {
    return int(linesFor(width).size()) * QFontMetrics(font()).lineSpacing();
}

// Prefers one line up to 420 pixels. A text 300 wide asks for 300 and one line; one 700 wide asks
// for 420 and the height of its two lines. The natural width is kept until forgetLayout().
QSize SettingsSubtitleLabel::sizeHint() const {
    if (!naturalWidth_) naturalWidth_ = QFontMetrics(font()).horizontalAdvance(text_);
    const int width = std::min(*naturalWidth_, 420);
    return {width, heightForWidth(std::max(width, 1))};
}

QSize SettingsSubtitleLabel::minimumSizeHint() const { return {40, QFontMetrics(font()).lineSpacing()}; }

// A new width can change the number of lines, so the parent layout is told to ask for the height
// again.
void SettingsSubtitleLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateGeometry();
}

void SettingsSubtitleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // drawText with a point takes the baseline, not the top, so the first line starts one ascent
    // down.
    int y = metrics.ascent();
    for (const QString& line : displayedLines()) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

SettingsRow::SettingsRow(const QString& title, const QString& subtitle, const Theme& theme, QWidget* control,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsRow_") + title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(localized(title), this);
    title_->setObjectName(QStringLiteral("SettingsRowTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(systemFont(13, QFont::Medium));
    texts->addWidget(title_);
    // Without a subtitle no label is created and subtitle_ stays null. It is not added later, so a
    // row whose subtitle will change needs a non-empty one here.
    if (!subtitle.isEmpty()) {
        subtitle_ = new SettingsSubtitleLabel(localized(subtitle), this);
        subtitle_->setObjectName(QStringLiteral("SettingsRowSubtitle"));
        texts->addWidget(subtitle_);
    }
    // The stretch of 1 gives spare width to the texts, which keeps the control at the right edge.
    row->addLayout(texts, 1);
    if (control) row->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    restyle(theme);
}

// Takes a translation key, whereas setSubtitleText shows its argument as it is. Both do nothing on
// a row built without a subtitle.
void SettingsRow::setSubtitle(const QString& subtitle) { setSubtitleText(localized(subtitle)); }

void SettingsRow::setSubtitleText(const QString& text) {
    if (subtitle_) subtitle_->setText(text);
}

bool SettingsRow::event(QEvent* event) {
    if (isThemeChange(event)) restyle(themeOf(this));
    return QWidget::event(event);
}

void SettingsRow::restyle(const Theme& theme) {
    setStyleSheetIfChanged(title_,
                           QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.textPrimary)));
    if (subtitle_) subtitle_->setColor(theme.textSecondary);
}

SettingsDivider::SettingsDivider(const Theme& theme, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("SettingsDivider"));
    setFixedHeight(1);
    restyle(theme);
}

bool SettingsDivider::event(QEvent* event) {
    if (isThemeChange(event)) restyle(themeOf(this));
    return QFrame::event(event);
}

void SettingsDivider::restyle(const Theme& theme) {
    setStyleSheetIfChanged(
        this, QStringLiteral("QFrame#SettingsDivider { background: %1; border: none; }").arg(cssColor(theme.border)));
}

// Builds one checkable button per key. The buttons are not auto-exclusive; setCurrentIndex alone
// keeps a single one checked.
SettingsSegmentedPicker::SettingsSegmentedPicker(const QString& objectName, const QStringList& keys,
                                                 const QStringList& labels, int width, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    setFixedWidth(width);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        auto* segment = new QToolButton(this);
        segment->setObjectName(objectName + QLatin1Char('_') + keys[i]);
        // value() gives an empty text when there are fewer labels than keys.
        segment->setText(labels.value(i));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kavraCursor(segment);
        // A checkable button has already toggled itself when clicked arrives. Clicking the checked
        // segment 1 therefore unchecks it, and setCurrentIndex(1) checks it again. The picker's
        // own clicked signal follows, also when the index did not change, and listeners already
        // see the new currentIndex().
        connect(segment, &QToolButton::clicked, this, [this, i] {
            setCurrentIndex(int(i));
            emit clicked(int(i));
        });
        segments_ << segment;
        line->addWidget(segment);
    }
    restyle(themeOf(parent));
}

// An index outside the list, such as -1, unchecks all segments. This does not emit the picker's
// clicked signal, so a host can set the stored value without hearing it back; the blocker also
// silences the segments' toggled signals.
void SettingsSegmentedPicker::setCurrentIndex(int index) {
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        const QSignalBlocker blocker(segments_[i]);
        segments_[i]->setChecked(i == index);
    }
}

int SettingsSegmentedPicker::currentIndex() const {
    for (qsizetype i = 0; i < segments_.size(); ++i)
        if (segments_[i]->isChecked()) return int(i);
    return -1;
}

// Returns null for an index outside the list.
QAbstractButton* SettingsSegmentedPicker::segment(int index) const { return segments_.value(index); }

bool SettingsSegmentedPicker::event(QEvent* event) {
    if (isThemeChange(event)) restyle(themeOf(this));
    return QWidget::event(event);
}

// The sheet is set on the picker and reaches the segments as its children. The accent, %5, fills
// both the background and the border of the checked one.
void SettingsSegmentedPicker::restyle(const Theme& theme) {
    setStyleSheetIfChanged(
        this, QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; padding: 3px 6px; }"
                             "QToolButton:checked { color: %4; background: %5; border-color: %5; }")
                  .arg(cssColor(theme.textPrimary), cssColor(theme.surface), cssColor(theme.border),
                       cssColor(theme.accentText), cssColor(theme.accent)));
}

// On and off are the checked state of QAbstractButton, which flips it on a click; paintEvent only
// reads it.
SettingsToggle::SettingsToggle(QWidget* parent) : QAbstractButton(parent), theme_(themeOf(parent)) {
    setCheckable(true);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    kavraCursor(this);
}

bool SettingsToggle::event(QEvent* event) {
    if (isThemeChange(event)) {
        theme_ = themeOf(this);
        update();
    }
    return QAbstractButton::event(event);
}

void SettingsToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    // Half a pixel inwards centres the one pixel outline on whole pixels, so it is neither blurred
    // nor cut at the edge.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(theme_.border, 1));
    painter.setBrush(isChecked() ? theme_.accent : theme_.border);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps two pixels from the track on every side. In a widget of 38 by 22, for
    // instance, the track runs from 0.5 to 37.5 and is 21 high, so the knob is 17 wide and starts
    // at 2.5 when off and at 37.5 - 2 - 17 = 18.5 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(theme_.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
}

namespace {

// Hands an unfocused control's wheel to the scroll area around it (a
// forwarded wheel event does not climb to parents by itself).
class WheelToPage final : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning false lets the control handle the event as usual, which covers everything but a
    // wheel over an unfocused control.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Wheel || !control || control->hasFocus()) return false;
        for (QWidget* ancestor = control->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(ancestor)) {
                // The viewport is the target because a scroll area handles the wheel events that
                // arrive there. Only the nearest area gets the event.
                QCoreApplication::sendEvent(area->viewport(), event);
                break;
            }
        }
        // The wheel is consumed even when no scroll area was found, so an unfocused control never
        // changes its value by scrolling.
        return true;
    }
};

}  // namespace

// StrongFocus accepts Tab and clicks but not the wheel. With the WheelFocus policy that a combo
// box has by default, the wheel itself would give it the focus before the filter looks, and the
// filter would let it through. The filter is a child of the control and is deleted with it.
void passWheelToPageUnlessFocused(QWidget* control) {
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelToPage(control));
}

// The picker comes back without entries; the caller adds them and connects its signals.
QComboBox* makeSettingsPicker(const QString& objectName, int width, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->setObjectName(objectName);
    picker->setFixedWidth(width);
    passWheelToPageUnlessFocused(picker);
    return picker;
}

// The text is shown as given, without localizing it. The fixed size policy makes layouts use
// sizeHint() exactly.
SettingsChip::SettingsChip(const QString& text, SettingsChipStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style), theme_(themeOf(parent)) {
    setText(text);
    setAccessibleName(text);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kavraCursor(this);
}

// paintEvent draws with this face, while sizeHint() measures with the semibold one in both states.
QFont SettingsChip::chipFont() const {
    return systemFont(style_.pointSize, selected_ ? QFont::DemiBold : QFont::Normal);
}

void SettingsChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    updateGeometry();
    update();
}

QSize SettingsChip::sizeHint() const {
    // Sized for the semibold face, so selecting does not shift its neighbours.
    const QFontMetrics metrics(systemFont(style_.pointSize, QFont::DemiBold));
    return {metrics.horizontalAdvance(text()) + 2 * style_.horizontalPadding + 2,
            metrics.height() + 2 * style_.verticalPadding};
}

bool SettingsChip::event(QEvent* event) {
    if (isThemeChange(event)) {
        theme_ = themeOf(this);
        update();
    }
    return QAbstractButton::event(event);
}

void SettingsChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Focus is shown by the colour of the outline alone, so it takes no extra room.
    painter.setPen(QPen(hasFocus() ? theme_.accent : theme_.border, 1));
    painter.setBrush(selected_ ? theme_.accent : theme_.panel);
    painter.drawRoundedRect(shape, style_.cornerRadius, style_.cornerRadius);
    painter.setFont(chipFont());
    painter.setPen(selected_ ? theme_.accentText : theme_.textPrimary);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace kavra
