/*
 * Builds the layout panel and keeps its sliders, edge buttons, value labels and preview in step
 * with three bindings, which hold the only copy of the settings. A user's move goes from a
 * control's signal into its binding, and refresh() then reads all three bindings back into the
 * controls. refresh() blocks the sliders' signals while it moves them, so the path never loops.
 * Colours take a separate route: restyle() puts them on the labels at construction and on each
 * ThemeChangeEvent, while painting looks the theme up anew.
 */
#include "Views/Onboarding/SidebarLayoutConfigurator.h"

#include "Models/LanguageManager.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Onboarding/SidebarPlacementPreview.h"
#include "Views/Theming.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kavra {
namespace {

// One edge button: accent-filled while its edge is chosen. Its checked state
// mirrors the binding; a click never toggles it by itself.
class EdgeButton final : public QAbstractButton {
public:
    // Checkable is required: QAbstractButton ignores setChecked() on a button that is not, and
    // refresh() marks the chosen edge that way.
    EdgeButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Measured in the selected, heavier font whatever the state, so the button keeps its size and
    // its neighbour does not shift when the choice changes. The 20 by 12 px added are the room
    // around the text.
    QSize sizeHint() const override {
        QFont font = labelFont(true);
        return QFontMetrics(font).size(Qt::TextSingleLine, text()) + QSize(20, 12);
    }

protected:
    // QAbstractButton calls this on a click, before it emits clicked, and its own version would
    // flip the check. With an empty body, a second press on the chosen edge leaves it checked, and
    // only setChecked() changes the look.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        const Theme& theme = themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset centres the 1 px outline on whole pixels; on the bare rectangle
        // half of the stroke would fall outside the widget and be cut.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, isChecked() ? theme.accent : theme.surface);
        painter.setPen(QPen(theme.border, 1));
        painter.drawPath(shape);
        painter.setFont(labelFont(isChecked()));
        painter.setPen(isChecked() ? theme.accentText : theme.textPrimary);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static QFont labelFont(bool selected) { return systemFont(12, selected ? QFont::DemiBold : QFont::Normal); }
};

// The fixed-pitch font gives every digit the same width, so the right-aligned number does not
// jitter while a slider is dragged. Only its size is taken from the caption style.
QLabel* makeValueLabel(const QString& id, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(id);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(textFont(TextStyle::caption).pointSizeF());
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

// The order matters: the controls are created first, then the signals connected, then the padding
// range set, and refresh() comes last because it writes to every control made here.
SidebarLayoutConfigurator::SidebarLayoutConfigurator(Binding<double> preferredWidth,
                                                     Binding<SidebarPlacementEdge> preferredEdge,
                                                     Binding<double> preferredEdgePadding, double maxPadding,
                                                     QWidget* parent)
    : QWidget(parent),
      preferredWidth_(std::move(preferredWidth)),
      preferredEdge_(std::move(preferredEdge)),
      preferredEdgePadding_(std::move(preferredEdgePadding)) {
    setObjectName(QStringLiteral("OnboardingSidebarLayoutConfigurator"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    heading_ = new QLabel(localized(QStringLiteral("Sidebar Layout")), this);
    heading_->setFont(textFont(TextStyle::headline));
    column->addWidget(heading_);

    // Keeps each title in rowTitles_ as well, since restyle() needs to reach the titles again when
    // the theme changes.
    const auto addValueRow = [&](const QString& title, QLabel* value) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(title, this);
        label->setFont(textFont(TextStyle::callout));
        rowTitles_ << label;
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(value);
        column->addLayout(row);
    };

    widthValue_ = makeValueLabel(QStringLiteral("OnboardingSidebarWidthValue"), this);
    addValueRow(localized(QStringLiteral("Width")), widthValue_);
    widthSlider_ = new QSlider(Qt::Horizontal, this);
    widthSlider_->setObjectName(QStringLiteral("OnboardingSidebarWidthSlider"));
    // The slider counts steps, not pixels: position 0 is 360, position 5 is 360 + 10 × 5 = 410,
    // and position 16 is 520. widthSliderPosition() is the way back, so both must use the same
    // constants.
    widthSlider_->setRange(0, widthPositions - 1);
    widthSlider_->setSingleStep(1);
    // QSlider's default page step is 10 positions, which would be 100 px here.
    widthSlider_->setPageStep(1);
    column->addWidget(widthSlider_);

    auto* edges = new QWidget(this);
    edges->setObjectName(QStringLiteral("OnboardingSidebarEdgeSelector"));
    auto* edgeRow = new QHBoxLayout(edges);
    edgeRow->setContentsMargins(0, 0, 0, 0);
    edgeRow->setSpacing(8);
    leftButton_ = makeEdgeButton(localized(QStringLiteral("Left")), SidebarPlacementEdge::left,
                                 QStringLiteral("OnboardingSidebarEdgeLeftButton"));
    rightButton_ = makeEdgeButton(localized(QStringLiteral("Right")), SidebarPlacementEdge::right,
                                  QStringLiteral("OnboardingSidebarEdgeRightButton"));
    edgeRow->addWidget(leftButton_);
    edgeRow->addWidget(rightButton_);
    edgeRow->addStretch(1);
    column->addWidget(edges);

    paddingValue_ = makeValueLabel(QStringLiteral("OnboardingSidebarPaddingValue"), this);
    addValueRow(localized(QStringLiteral("Edge Padding")), paddingValue_);
    paddingSlider_ = new QSlider(Qt::Horizontal, this);
    paddingSlider_->setObjectName(QStringLiteral("OnboardingSidebarPaddingSlider"));
    paddingSlider_->setSingleStep(1);
    column->addWidget(paddingSlider_);

    preview_ = new SidebarPlacementPreview(this);
    column->addWidget(preview_);

    // valueChanged comes only from the user: every programmatic move is blocked.
    connect(widthSlider_, &QSlider::valueChanged, this, [this](int position) {
        // The binding is written before refresh(), which reads it back; the other way round the
        // labels and preview would lag one move behind.
        preferredWidth_.set(minimumWidth + widthStep * position);
        refresh();
    });
    connect(paddingSlider_, &QSlider::valueChanged, this, [this](int padding) {
        preferredEdgePadding_.set(double(padding));
        refresh();
    });

    // The range has to be in place before refresh() sets the value: a QSlider starts with 0 to 99
    // and would hold a stored padding of 150 at 99.
    setMaxPadding(maxPadding);
    restyle();
    refresh();
}

QAbstractButton* SidebarLayoutConfigurator::makeEdgeButton(const QString& title, SidebarPlacementEdge edge,
                                                           const QString& id) {
    auto* button = new EdgeButton(title, this);
    button->setObjectName(id);
    // The handler captures its own edge, so it need not look at the button's checked state, which
    // a click leaves alone.
    connect(button, &QAbstractButton::clicked, this, [this, edge] {
        // The chosen edge pressed again changes nothing, so nothing is written.
        if (preferredEdge_.get() == edge) return;
        preferredEdge_.set(edge);
        refresh();
    });
    return button;
}

// Any edge other than left gives the right button.
QAbstractButton* SidebarLayoutConfigurator::edgeButton(SidebarPlacementEdge edge) const {
    return edge == SidebarPlacementEdge::left ? leftButton_ : rightButton_;
}

// The signals are blocked because narrowing the range can move the slider, and valueChanged would
// then write the clamped padding into the binding. The value is read from the binding, not from
// the slider, so a stored 200 shown at 180 returns to 200 once the range reaches 240. A fractional
// maximum is cut: 240.7 gives 240.
void SidebarLayoutConfigurator::setMaxPadding(double maxPadding) {
    const QSignalBlocker blocker(paddingSlider_);
    paddingSlider_->setRange(0, static_cast<int>(std::max(maxPadding, minimumPaddingRange)));
    paddingSlider_->setValue(static_cast<int>(std::lround(preferredEdgePadding_.get())));
}

// The labels and the preview get the stored values, not the sliders' positions. For a stored width
// of 800 the slider stands at its end, 16, while the label reads "800 px".
void SidebarLayoutConfigurator::refresh() {
    const double width = preferredWidth_.get();
    const SidebarPlacementEdge edge = preferredEdge_.get();
    const double padding = preferredEdgePadding_.get();
    {
        // The blockers last only to the end of this scope; without them setValue() would emit
        // valueChanged and its handler would write a rounded or clamped value to the binding.
        const QSignalBlocker widthBlocker(widthSlider_);
        const QSignalBlocker paddingBlocker(paddingSlider_);
        widthSlider_->setValue(widthSliderPosition(width));
        paddingSlider_->setValue(static_cast<int>(std::lround(padding)));
    }
    widthValue_->setText(valueLabelText(width));
    paddingValue_->setText(valueLabelText(padding));
    leftButton_->setChecked(edge == SidebarPlacementEdge::left);
    rightButton_->setChecked(edge == SidebarPlacementEdge::right);
    preview_->setValues(width, edge, padding);
}

// Cuts instead of rounding: 359.9 reads "359 px", and -0.5 reads "0 px" because the integer has no
// negative zero.
QString SidebarLayoutConfigurator::valueLabelText(double value) {
    return QString::number(static_cast<qlonglong>(std::trunc(value))) + QStringLiteral(" px");
}

// Halves round away from zero: 364 gives 0.4 and position 0, 365 gives 0.5 and position 1. A width
// of 800 gives 44, clamped to 16, and 300 gives -6, clamped to 0. The clamp is done in double,
// before the cast, so a huge width cannot overflow the int.
int SidebarLayoutConfigurator::widthSliderPosition(double width) {
    const double position = std::round((width - minimumWidth) / widthStep);
    return static_cast<int>(std::clamp(position, 0.0, double(widthPositions - 1)));
}

// The labels hold the colour they were given, so each one has to be set again for a new theme.
// update() repaints the panel behind them, whose colours paintEvent() looks up itself.
void SidebarLayoutConfigurator::restyle() {
    const Theme& theme = themeOf(this);
    setLabelColor(heading_, theme.textPrimary);
    for (QLabel* label : std::as_const(rowTitles_)) setLabelColor(label, theme.textSecondary);
    setLabelColor(widthValue_, theme.textSecondary);
    setLabelColor(paddingValue_, theme.textSecondary);
    update();
}

void SidebarLayoutConfigurator::paintEvent(QPaintEvent*) {
    const Theme& theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, theme.panel);
    painter.setPen(QPen(theme.border, 1));
    painter.drawPath(shape);
}

// The event still goes on to QWidget after the restyle, so the base class's handling is kept.
bool SidebarLayoutConfigurator::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QWidget::event(event);
}

}  // namespace kavra
