/*
 * Builds the page that picks the copy sound, and draws its option buttons. A click reaches
 * selectSound, which sets the page's own soundEnabled_ and selectedSound_, writes the choice to
 * the preferences and refreshes the marks; pageAppeared goes the other way and loads both fields
 * from the preferences before the entrances play. isSelected derives the marks from those two
 * fields. The login check box stays outside this state and is tied to the preferences in both
 * directions.
 */
#include "Views/Onboarding/OnboardingSoundStep.h"

#include "Models/LanguageManager.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Components/Motion.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/TutorialDrawing.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kavra {
namespace {

QColor secondaryText(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

// Takes the point size as a pixel count, so a 17-point font gives a 17-pixel symbol. pointSizeF()
// is -1 for a font sized in pixels, so the font must carry a point size.
int symbolPixels(const QFont& font) { return static_cast<int>(std::lround(font.pointSizeF())); }

}  // namespace

// Serves as a key in comparisons and stays untranslated; the text on screen comes from
// displayName(), so the language doesn't affect which option is which.
const QString OnboardingSoundStep::offOption = QStringLiteral("Off");

// --- Option ---

SoundOptionButton::SoundOptionButton(QString name, QWidget* parent) : QAbstractButton(parent), name_(std::move(name)) {
    setObjectName(QStringLiteral("SoundOption_") + name_);
    setCursor(Qt::PointingHandCursor);
    // The name is painted by hand and text() is never set, so assistive tools need it given here.
    setAccessibleName(displayName());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An unchanged choice returns early and leaves look_ alone, so a spring still on its way isn't
// snapped to its end.
void SoundOptionButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    setLook(selected ? 1.0 : 0.0);
}

void SoundOptionButton::setLook(double look) {
    if (look_ == look) return;
    look_ = look;
    update();
}

QString SoundOptionButton::iconName() const {
    return name_ == OnboardingSoundStep::offOption ? QStringLiteral("speaker.slash.fill")
                                                   : QStringLiteral("speaker.wave.2.fill");
}

QString SoundOptionButton::displayName() const {
    // Sound names are never translated.
    return name_ == OnboardingSoundStep::offOption ? localized(QStringLiteral("Off")) : name_;
}

QSize SoundOptionButton::sizeHint() const {
    const QFontMetrics title(textFont(TextStyle::title2));
    const QFontMetrics headline(textFont(TextStyle::headline));
    // Margin 16, symbol 32, gap 12, name, gap 12, check mark 20, margin 16: a name 60 wide gives
    // 168. The check mark counts even when absent, so choosing an option doesn't resize it. The
    // last 4 of the height is the card's inset, 1 above and 3 below.
    return {16 + 32 + 12 + headline.horizontalAdvance(displayName()) + 12 + 20 + 16,
            std::max(title.height(), headline.height()) + 2 * 14 + 4};
}

void SoundOptionButton::paintEvent(QPaintEvent*) {
    const QPalette colours = palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Room for the shadow under the card.
    const QRectF card = QRectF(rect()).adjusted(3, 1, -3, -3);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    // Colours and opacity need a value from 0 to 1, but the shadow takes the raw look_, so it
    // swells with the spring: at 1.1 its radius is 4.2 and its offset 2.1.
    const double look = std::clamp(look_, 0.0, 1.0);
    const double shadowRadius = 2.0 + 2.0 * look_;
    const double shadowOffset = 1.0 + look_;
    // Three faint shapes, each a third of the radius larger than the last, overlap into a soft
    // edge that is darkest near the card.
    for (int i = 1; i <= 3; ++i) {
        QPainterPath blur;
        const double grow = shadowRadius * i / 3.0;
        blur.addRoundedRect(card.translated(0, shadowOffset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                            12 + grow, 12 + grow);
        painter.fillPath(blur, QColor(0, 0, 0, static_cast<int>(255 * 0.1 / 3)));
    }
    painter.fillPath(shape, mixedColor(colours.color(QPalette::Window), colours.color(QPalette::Highlight), look));
    // The border fades as the fill takes over: alpha 76 at look 0, 38 at 0.5, none at 1.
    if (look < 1.0) {
        painter.setPen(QPen(QColor(142, 142, 147, static_cast<int>(255 * 0.3 * (1.0 - look))), 1.0));
        painter.drawPath(shape);
    }
    const QColor ink = mixedColor(colours.color(QPalette::WindowText), QColor(Qt::white), look);
    const QFont symbolFont = textFont(TextStyle::title2);
    const int symbolSize = symbolPixels(symbolFont);
    double x = card.left() + 16;
    const double centreY = card.center().y();
    painter.drawPixmap(QPointF(x + (32 - symbolSize) / 2.0, centreY - symbolSize / 2.0),
                       symbolPixmap(iconName(), ink, symbolSize, devicePixelRatioF()));
    x += 32 + 12;
    painter.setFont(textFont(TextStyle::headline));
    painter.setPen(ink);
    // Follows selected_, not look, so the name's room changes once per click and not at each
    // frame.
    const double checkRoom = selected_ ? 20 + 12 : 0;
    painter.drawText(QRectF(x, card.top(), card.right() - 16 - checkRoom - x, card.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, displayName());
    if (look > 0.0) {
        const int check = 18;
        painter.setOpacity(look);
        painter.drawPixmap(
            QPointF(card.right() - 16 - check, centreY - check / 2.0),
            symbolPixmap(QStringLiteral("checkmark.circle.fill"), Qt::white, check, devicePixelRatioF()));
        painter.setOpacity(1.0);
    }
}

// --- Page ---

OnboardingSoundStep::OnboardingSoundStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingSoundStep"), parent) {
    // The lambdas below keep a reference to the preferences themselves, which must therefore
    // outlive the page.
    AppPreferences& model = environment.preferences;
    auto* column = new QVBoxLayout(this);
    column->setSpacing(32);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    header->setContentsMargins(0, 20, 0, 0);
    auto* icon = new QLabel(this);
    const int iconSize = onboardingSymbolPixels(48);
    icon->setPixmap(gradientSymbolPixmap(QStringLiteral("speaker.wave.3.fill"), QColor(0, 122, 255),
                                         QColor(175, 82, 222), iconSize, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    headerIcon_ = icon;
    header->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(localized(QStringLiteral("Sound Feedback")), this);
    title->setFont(onboardingFont(OnboardingTextStyle::title, QFont::Bold));
    auto* subtitle =
        makeOnboardingLabel(localized(QStringLiteral("Choose a sound to play when copying")),
                            onboardingFont(OnboardingTextStyle::subheadline), secondaryText(palette()), 600, this);
    const QPalette secondary = subtitle->palette();
    header->addWidget(title, 0, Qt::AlignHCenter);
    header->addWidget(subtitle, 0, Qt::AlignHCenter);
    headerTexts_ = {title, subtitle};
    column->addLayout(header);

    // Options, two to a row.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 20, 0);
    grid->setVerticalSpacing(12);
    QStringList names{offOption};
    names += AppPreferences::availableCopySounds();
    // "Off" comes first, then the sounds in the order given; index 3 lands in row 1, column 1.
    // options_ keeps the same order, which pageAppeared uses for its timing.
    for (int i = 0; i < names.size(); ++i) {
        auto* option = new SoundOptionButton(names[i], this);
        // The click comes long after `names` is gone, so the lambda captures its own copy.
        const QString name = names[i];
        connect(option, &QAbstractButton::clicked, this, [this, name] { selectSound(name); });
        grid->addWidget(option, i / 2, i % 2);
        options_.append(option);
        prepareEntrance(option, {.rise = 20});
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    // Launch at login, noted in the model for the completion.
    launchAtLogin_ = new QCheckBox(localized(QStringLiteral("Start Kavra at login")), this);
    launchAtLogin_->setObjectName(QStringLiteral("OnboardingLaunchAtLoginToggle"));
    launchAtLogin_->setFont(textFont(TextStyle::callout));
    launchAtLogin_->setChecked(model.onboardingStartAtLogin());
    connect(launchAtLogin_, &QCheckBox::toggled, this, [&model](bool on) { model.setOnboardingStartAtLogin(on); });
    connect(&model, &AppPreferences::onboardingStartAtLoginChanged, this, [this, &model] {
        // setChecked would emit toggled, which writes to the preferences; blocking it keeps a
        // change that came from there from being written back.
        const QSignalBlocker quiet(launchAtLogin_);
        launchAtLogin_->setChecked(model.onboardingStartAtLogin());
    });
    column->addWidget(launchAtLogin_, 0, Qt::AlignHCenter);

    column->addStretch(1);

    // Tip.
    tip_ = new QWidget(this);
    auto* tipRow = new QHBoxLayout(tip_);
    tipRow->setContentsMargins(0, 0, 0, 8);
    tipRow->setSpacing(8);
    auto* info = new QLabel(tip_);
    info->setPixmap(symbolPixmap(QStringLiteral("info.circle"), secondaryText(palette()), 14, devicePixelRatioF()));
    auto* tipText = new QLabel(localized(QStringLiteral("Tip: You can change this anytime in Settings")), tip_);
    tipText->setFont(textFont(TextStyle::caption));
    tipText->setPalette(secondary);
    tipRow->addWidget(info);
    tipRow->addWidget(tipText);
    column->addWidget(tip_, 0, Qt::AlignHCenter);

    // Each widget prepared here or in the loop above has its matching playEntrance call in
    // pageAppeared; keep the two lists in step.
    prepareEntrance(headerIcon_, {.rise = 0, .fromScale = 0.5});
    for (QWidget* text : headerTexts_) prepareEntrance(text, {});
    prepareEntrance(launchAtLogin_, {});
    prepareEntrance(tip_, {});
    // Until pageAppeared loads the preferences, sound counts as on with no name chosen, so no
    // option is marked.
    updateMarks();
}

// selectedSound_ can still hold the last sound after a switch to "Off", so soundEnabled_ is
// checked before any name is compared.
bool OnboardingSoundStep::isSelected(const QString& name) const {
    if (name == offOption) return !soundEnabled_;
    if (!soundEnabled_ || !selectedSound_) return false;
    return *selectedSound_ == name;
}

void OnboardingSoundStep::selectSound(const QString& name) {
    AppPreferences& model = environment().preferences;
    // Turning sound off leaves the stored sound name as it was, and returns before the preview.
    if (name == offOption) {
        soundEnabled_ = false;
        model.setCopySoundEnabled(false);
        updateMarks(true);
        return;
    }
    soundEnabled_ = true;
    selectedSound_ = name;
    model.setCopySoundEnabled(true);
    model.setCopySoundName(name);
    updateMarks(true);
    // The preview takes no name, so the new choice must be written first. Clicking the chosen
    // sound again plays it again without moving the marks.
    model.previewCopySound();
}

void OnboardingSoundStep::updateMarks(bool animated) {
    for (SoundOptionButton* option : options_) {
        const bool selected = isSelected(option->name());
        if (!animated || selected == option->isSelected()) {
            option->setSelected(selected);
            continue;
        }
        // Read before setSelected, which snaps the look to its end: an option dropped while at 0.4
        // springs from 0.4 to 0, not from 0.
        const double from = option->look();
        option->setSelected(selected);
        animate(option, motion::choiceSpring(), from, selected ? 1.0 : 0.0,
                [option](double look) { option->setLook(look); });
    }
}

void OnboardingSoundStep::pageAppeared() {
    const AppPreferences& model = environment().preferences;
    soundEnabled_ = model.copySoundEnabled();
    selectedSound_ = soundEnabled_ ? model.copySoundName() : offOption;
    updateMarks();
    const AnimationCurve appear = AnimationCurve::spring(0.6, 0.8);
    playEntrance(headerIcon_, appear);
    for (QWidget* text : headerTexts_) playEntrance(text, appear);
    playEntrance(launchAtLogin_, appear);
    playEntrance(tip_, appear);
    // The last argument grows with the option's index: 0.2 for the first, 0.35 for the fourth.
    for (int i = 0; i < options_.size(); ++i)
        playEntrance(options_[i], AnimationCurve::spring(0.5, 0.7, 0.2 + 0.05 * i));
}

}  // namespace kavra
