/*
 * Builds the welcome page, where the user picks a display language and how clips marked sensitive
 * are handled. A click on a tile or card writes to AppPreferences and leaves the look alone; the
 * model's change signals then run updateSelection, which sets the tiles and cards from the model.
 * The tiles animate their scale and hover through the page, while the cards switch at once. The
 * constructor prepares an entrance for the logo, titles, languages and markers, and pageAppeared
 * plays them later.
 */
#include "Views/Onboarding/OnboardingWelcomeStep.h"

#include "Models/LanguageManager.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextStyle.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace kavra {
namespace {

// Leaves its font and pen set on the painter, so a caller that draws on must set its own. Text
// wraps at the box's width, and what is taller than the box is clipped, as Qt::TextDontClip is not
// passed.
void drawCentredText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                     const QColor& colour) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// One of the two marker-handling cards, 180 by 70 points. No hover effect and
// no animation of its own.
class SensitiveMarkerChoiceButton final : public QAbstractButton {
public:
    SensitiveMarkerChoiceButton(const Theme& theme, QString title, QString subtitle, QWidget* parent)
        : QAbstractButton(parent), theme_(theme), title_(std::move(title)), subtitle_(std::move(subtitle)) {
        // Checked is the model's choice; a click does not toggle it.
        setCheckable(true);
        setFixedSize(180, 70);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title_);
        setAccessibleDescription(subtitle_);
    }

    void setSelected(bool selected) { setChecked(selected); }

protected:
    // QAbstractButton calls this on a click and would flip the checked state here. With an empty
    // body the state changes only through setSelected, so a click on the card already chosen
    // cannot uncheck it.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        const bool selected = isChecked();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The selected outline is 2 points wide and centred on the path, so it reaches 1 point
        // outwards. The inset keeps it inside the widget: 180 by 70 leaves a box of 178 by 68.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        painter.fillPath(shape, selected ? theme_.accent : theme_.panel);
        painter.setPen(QPen(selected ? theme_.accent : theme_.border, selected ? 2.0 : 1.0));
        painter.drawPath(shape);
        const QFont titleFont = onboardingFont(OnboardingTextStyle::subheadline, QFont::DemiBold);
        const QFont subtitleFont = onboardingFont(OnboardingTextStyle::caption2);
        const QFontMetricsF titleMetrics(titleFont);
        const QFontMetricsF subtitleMetrics(subtitleFont);
        const QRectF textBox = box.adjusted(10, 0, -10, 0);
        // Measured after wrapping at the text box's width, which is 158 points: 178 less 10 on
        // each side.
        const double subtitleHeight =
            subtitleMetrics.boundingRect(textBox, Qt::AlignCenter | Qt::TextWordWrap, subtitle_).height();
        // The subtitle counts for two lines at most, so a longer one cannot push the title up.
        // With a title 18 high and one subtitle line of 14 the total is 38; the box's centre is at
        // 35, so the title starts at 35 - 19 = 16.
        const double total = titleMetrics.height() + 6 + std::min(subtitleHeight, 2 * subtitleMetrics.lineSpacing());
        double y = box.center().y() - total / 2;
        drawCentredText(painter, QRectF(textBox.left(), y, textBox.width(), titleMetrics.height()), title_, titleFont,
                        selected ? theme_.accentText : theme_.textPrimary);
        y += titleMetrics.height() + 6;
        drawCentredText(painter, QRectF(textBox.left(), y, textBox.width(), 2 * subtitleMetrics.lineSpacing()),
                        subtitle_, subtitleFont, selected ? withOpacity(theme_.accentText, 0.9) : theme_.textSecondary);
    }

private:
    // Held by reference and read at each paint, so the theme must outlive the card.
    const Theme& theme_;
    QString title_;
    QString subtitle_;
};

// The tile's selected look grows it by 5 %: room around the 100 by 80 points.
constexpr int tileWidth = 100;
constexpr int tileHeight = 80;
// At scale 1.05 the tile gains 2.5 points on its left and right and 2 at top and bottom, which
// this margin takes up. The widget is thus 108 by 88, and its size stays the same while the tile
// grows.
constexpr int tileMargin = 4;

}  // namespace

// The greetings are not passed through localized(), so each tile speaks its own language whatever
// the display language is. A value outside the listed ones falls through to the empty string.
QString greeting(AppLanguage language) {
    switch (language) {
        case AppLanguage::system: return QStringLiteral("Auto");
        case AppLanguage::english: return QStringLiteral("Hello");
        case AppLanguage::simplifiedChinese: return QStringLiteral("你好");
        case AppLanguage::traditionalChinese: return QStringLiteral("哈囉");
        case AppLanguage::japanese: return QStringLiteral("こんにちは");
    }
    return {};
}

// Like the greeting, the name stays untranslated, so users can find their own language while the
// page shows another. It also serves as the tile's accessible name.
QString languageName(AppLanguage language) {
    switch (language) {
        case AppLanguage::system: return QStringLiteral("System");
        case AppLanguage::english: return QStringLiteral("English");
        case AppLanguage::simplifiedChinese: return QStringLiteral("简体中文");
        case AppLanguage::traditionalChinese: return QStringLiteral("繁體中文");
        case AppLanguage::japanese: return QStringLiteral("日本語");
    }
    return {};
}

// --- Language tile ---

LanguageButton::LanguageButton(OnboardingPage& page, AppLanguage language, QWidget* parent)
    : QAbstractButton(parent), page_(page), language_(language) {
    setObjectName(QStringLiteral("OnboardingLanguageButton_") + rawValue(language));
    setFixedSize(tileWidth + 2 * tileMargin, tileHeight + 2 * tileMargin);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(languageName(language));
}

QSize LanguageButton::sizeHint() const { return {tileWidth + 2 * tileMargin, tileHeight + 2 * tileMargin}; }

// A call with the state the tile already has does nothing. updateSelection relies on this, as it
// calls every tile after either preference changes, and a change of the marker handling must not
// restart a tile's spring.
void LanguageButton::setSelected(bool selected, SelectionChange change) {
    if (selected_ == selected) return;
    selected_ = selected;
    if (change == SelectionChange::immediate) {
        scale_ = selected ? 1.05 : 1.0;
        update();
        return;
    }
    // Starts from the scale shown now, not from the end value of the old state. A tile deselected
    // while growing, say at 1.03, shrinks from 1.03 to 1.0 without a jump.
    const double from = scale_;
    page_.animate(&scale_, AnimationCurve::spring(0.3, 0.7), from, selected ? 1.05 : 1.0, [this](double value) {
        scale_ = value;
        update();
    });
    // Fill, outline and name colour follow selected_ and change at once, so the repaint does not
    // wait for the first step of the spring.
    update();
}

// Selection wins over hover. An unselected tile goes from the theme's border colour towards a
// half-strength accent as hover_ runs from 0 to 1.
QColor LanguageButton::borderColor() const {
    if (selected_) return page_.theme().accent;
    return mixedColor(page_.theme().border, withOpacity(page_.theme().accent, 0.5), hover_);
}

// hovered_ is the state aimed for and hover_ the animated amount between 0 and 1. Starting from
// the current hover_ lets a pointer that leaves halfway fade back from there.
void LanguageButton::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    page_.animate(&hover_, AnimationCurve::easeInOut(0.2), hover_, hovered ? 1.0 : 0.0, [this](double value) {
        hover_ = value;
        update();
    });
}

void LanguageButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void LanguageButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void LanguageButton::paintEvent(QPaintEvent*) {
    const Theme& theme = page_.theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the widget's centre, scales, then moves back by half a tile, so the tile
    // grows about its centre. Everything below is drawn in tile coordinates, 0 to 100 by 0 to 80,
    // whatever the scale.
    painter.translate(rect().center());
    painter.scale(scale_, scale_);
    painter.translate(-QPointF(tileWidth / 2.0, tileHeight / 2.0));
    // The half-point inset puts a one-point outline on whole points at scale 1, so its straight
    // edges stay sharp.
    const QRectF box(0.5, 0.5, tileWidth - 1, tileHeight - 1);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, selected_ ? theme.accent : theme.panel);
    painter.setPen(QPen(borderColor(), selected_ ? 2.0 : 1.0));
    painter.drawPath(shape);

    const QFont greetingFont = textFont(TextStyle::title2);
    const QFont nameFont = textFont(TextStyle::caption);
    const QFontMetricsF greetingMetrics(greetingFont);
    const QFontMetricsF nameMetrics(nameFont);
    // Greeting, a gap of 8 and the name are centred as one block. With heights of 24 and 14 the
    // total is 46, so the greeting starts at 17 and the name at 17 + 24 + 8 = 49.
    const double total = greetingMetrics.height() + 8 + nameMetrics.height();
    double y = (tileHeight - total) / 2;
    drawCentredText(painter, QRectF(0, y, tileWidth, greetingMetrics.height()), greeting(language_), greetingFont,
                    theme.textPrimary);
    y += greetingMetrics.height() + 8;
    drawCentredText(painter, QRectF(0, y, tileWidth, nameMetrics.height()), languageName(language_), nameFont,
                    selected_ ? theme.accentText : theme.textSecondary);
}

// --- Page ---

OnboardingWelcomeStep::OnboardingWelcomeStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingWelcomeStep"), parent) {
    // The click handlers below keep a reference to this object, so the preferences must outlive
    // the page.
    AppPreferences& model = environment.preferences;
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(40);

    // Header: logo and title block.
    auto* header = new QVBoxLayout;
    header->setSpacing(20);
    auto* logo = new QLabel(this);
    QColor faded = theme().accent;
    // Scales the accent's own alpha instead of replacing it, so an accent that is already
    // translucent still fades: 0.5 becomes 0.3.
    faded.setAlphaF(faded.alphaF() * 0.6f);
    const int logoPixels = onboardingSymbolPixels(80);
    logo->setPixmap(gradientSymbolPixmap(QStringLiteral("doc.on.clipboard.fill"), theme().accent, faded, logoPixels,
                                         devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);
    logo_ = logo;
    header->addWidget(logo, 0, Qt::AlignHCenter);
    titleBlock_ = new QWidget(this);
    auto* titles = new QVBoxLayout(titleBlock_);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(8);
    titles->addWidget(makeOnboardingLabel(localized(QStringLiteral("Welcome to Kavra")),
                                          textFont(TextStyle::largeTitle, QFont::Bold), theme().textPrimary, 0,
                                          titleBlock_));
    titles->addWidget(makeOnboardingLabel(localized(QStringLiteral("Your clipboard, organized.")),
                                          onboardingFont(OnboardingTextStyle::title3), theme().textSecondary, 0,
                                          titleBlock_));
    header->addWidget(titleBlock_, 0, Qt::AlignHCenter);
    column->addLayout(header);

    // Languages.
    languages_ = new QWidget(this);
    auto* languageColumn = new QVBoxLayout(languages_);
    languageColumn->setContentsMargins(0, 0, 0, 0);
    languageColumn->setSpacing(16);
    languageColumn->addWidget(makeOnboardingLabel(localized(QStringLiteral("Choose your language")),
                                                  textFont(TextStyle::headline), theme().textSecondary, 0, languages_),
                              0, Qt::AlignHCenter);
    auto* tileRow = new QHBoxLayout;
    // The tiles' own margins make up the rest of the 12 points between them.
    tileRow->setSpacing(12 - 2 * tileMargin);
    for (AppLanguage language : allAppLanguages) {
        // The system choice gets no tile. While it is the model's language, updateSelection finds
        // no match and leaves all tiles unselected.
        if (language == AppLanguage::system) continue;
        auto* tile = new LanguageButton(*this, language, languages_);
        // The language is captured by value because the loop variable is gone by the time of a
        // click.
        connect(tile, &QAbstractButton::clicked, this, [&model, language] {
            // Every click switches, the tile already chosen included.
            model.setAppLanguage(language);
        });
        tileRow->addWidget(tile);
        tiles_.append(tile);
    }
    languageColumn->addLayout(tileRow);
    column->addWidget(languages_, 0, Qt::AlignHCenter);

    // Sensitive marker handling.
    markers_ = new QWidget(this);
    auto* markerColumn = new QVBoxLayout(markers_);
    markerColumn->setContentsMargins(0, 0, 0, 0);
    markerColumn->setSpacing(12);
    markerColumn->addWidget(makeOnboardingLabel(localized(QStringLiteral("Sensitive Clipboard Marker")),
                                                textFont(TextStyle::headline), theme().textSecondary, 0, markers_),
                            0, Qt::AlignHCenter);
    markerColumn->addWidget(
        makeOnboardingLabel(localized(QStringLiteral("Some apps mark copied content as sensitive. Choose whether to "
                                                     "keep or ignore those clips.")),
                            textFont(TextStyle::caption), theme().textSecondary, 460, markers_),
        0, Qt::AlignHCenter);
    auto* cardRow = new QHBoxLayout;
    cardRow->setSpacing(12);
    auto* keep = new SensitiveMarkerChoiceButton(theme(), localized(QStringLiteral("Keep")),
                                                 localized(QStringLiteral("Save marked sensitive clips.")), markers_);
    keep->setObjectName(QStringLiteral("OnboardingSensitiveMarkerKeep"));
    auto* ignore = new SensitiveMarkerChoiceButton(theme(), localized(QStringLiteral("Ignore")),
                                                   localized(QStringLiteral("Skip marked sensitive clips.")), markers_);
    ignore->setObjectName(QStringLiteral("OnboardingSensitiveMarkerIgnore"));
    connect(keep, &QAbstractButton::clicked, this,
            [&model] { model.setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling::keep); });
    connect(ignore, &QAbstractButton::clicked, this,
            [&model] { model.setSensitiveMarkerHandling(SensitiveClipboardMarkerHandling::ignore); });
    keep_ = keep;
    ignore_ = ignore;
    cardRow->addWidget(keep);
    cardRow->addWidget(ignore);
    markerColumn->addLayout(cardRow);
    column->addWidget(markers_, 0, Qt::AlignHCenter);

    // Sets up the entrances once the blocks exist. Each widget here has its playEntrance call in
    // pageAppeared, and a new block needs an entry in both places.
    prepareEntrance(logo_, {.rise = 0, .fromScale = 0.5});
    prepareEntrance(titleBlock_, {.rise = 20});
    prepareEntrance(languages_, {.rise = 30});
    prepareEntrance(markers_, {.rise = 30});

    // The selection is the model's, wherever it changes.
    for (auto signal : {&AppPreferences::appLanguageChanged, &AppPreferences::sensitiveMarkerHandlingChanged})
        connect(&model, signal, this, [this] { updateSelection(SelectionChange::animated); });
    // The first state is set without animation. It must come after the tiles and cards are made,
    // since updateSelection goes through tiles_, keep_ and ignore_.
    updateSelection(SelectionChange::immediate);
}

// Reads both preferences whichever signal arrived, as the setters ignore a state that has not
// changed. The change argument reaches the tiles alone; the cards have no animation.
void OnboardingWelcomeStep::updateSelection(SelectionChange change) {
    const AppPreferences& model = environment().preferences;
    for (LanguageButton* tile : tiles_) tile->setSelected(model.appLanguage() == tile->language(), change);
    // Any handling other than keep selects the ignore card, so exactly one of the two is checked.
    const bool keeps = model.sensitiveMarkerHandling() == SensitiveClipboardMarkerHandling::keep;
    // The card class is local to this file, hence the casts from the members' type. They hold
    // because the constructor assigns nothing but SensitiveMarkerChoiceButton objects to keep_ and
    // ignore_.
    static_cast<SensitiveMarkerChoiceButton*>(keep_)->setSelected(keeps);
    static_cast<SensitiveMarkerChoiceButton*>(ignore_)->setSelected(!keeps);
}

// Plays the entrances in page order. The logo has a spring of its own, while the other three share
// their first two values and differ in the third, which rises from 0.3 to 0.65 down the page.
void OnboardingWelcomeStep::pageAppeared() {
    playEntrance(logo_, AnimationCurve::spring(0.6, 0.7, 0.1));
    playEntrance(titleBlock_, AnimationCurve::spring(0.5, 0.8, 0.3));
    playEntrance(languages_, AnimationCurve::spring(0.5, 0.8, 0.5));
    playEntrance(markers_, AnimationCurve::spring(0.5, 0.8, 0.65));
}

}  // namespace kavra
