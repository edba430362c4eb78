/*
 * Lays out a clip's copy and paste events under a title, with three stacked pages for loading,
 * empty and list. setState stores the entries and the loading flag, and rebuild turns them into
 * texts, colours and rows using the current theme and language. New state, a language change and a
 * theme change all end in rebuild, so rows are replaced as a whole and not patched. makeRow builds
 * the widgets of one entry, whose button passes a copy of that entry to the callback given at
 * construction.
 */
#include "Views/Components/PreviewActivityLogView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/PreviewDetailRules.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra {

namespace {

// A one-line label that elides its text in the middle at any width.
class MiddleElidedLabel final : public QLabel {
public:
    // The Ignored horizontal policy keeps a long text from widening the row: the layout disregards
    // the label's size hint and gives it what space there is. The tooltip keeps the uncut text
    // within reach.
    MiddleElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(full_);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Elides from full_ and not from the text on show, so widening the label brings back what
        // a narrower width cut. This runs on resize alone, so a font set later would not be
        // measured until the next resize.
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
    }

private:
    QString full_;
};

}  // namespace

PreviewActivityLogView::PreviewActivityLogView(std::function<void(const ClipActivityLogItem&)> onShowContext,
                                               QWidget* parent)
    : QWidget(parent), onShowContext_(std::move(onShowContext)) {
    setObjectName(QStringLiteral("PreviewActivityLog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    title_ = plainTextLabel(this, textFont(TextStyle::headline, QFont::DemiBold));
    column->addWidget(title_);

    // The pages must be added in the order of DisplayState (loading 0, empty 1, list 2), because
    // rebuild uses the state's value as the page index.
    states_ = new QStackedLayout;
    auto* loading = new QWidget(this);
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new BusyIndicator(16, loading));
    loadingText_ = plainTextLabel(loading, textFont(TextStyle::caption));
    loadingText_->setObjectName(QStringLiteral("ActivityLoadingText"));
    loadingRow->addWidget(loadingText_);
    loadingRow->addStretch();
    auto* loadingPage = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    loadingColumn->addWidget(loading);
    loadingColumn->addStretch();
    states_->addWidget(loadingPage);

    auto* emptyPage = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyText_ = plainTextLabel(emptyPage, textFont(TextStyle::caption));
    emptyText_->setObjectName(QStringLiteral("ActivityEmptyText"));
    emptyColumn->addWidget(emptyText_);
    emptyColumn->addStretch();
    states_->addWidget(emptyPage);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ActivityList"));
    // Together with the hidden horizontal bar this ties the rows to the viewport's width, so long
    // source names get elided instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the surface colour painted by paintEvent show behind the rows.
    scroll_->viewport()->setAutoFillBackground(false);
    states_->addWidget(scroll_);
    column->addLayout(states_, 1);

    connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this, [this] { rebuild(); });
    // With no items and isLoading_ false, this first pass shows the empty page until setState is
    // called.
    rebuild();
}

// Rebuilds on every call, even with equal input. Items passed while loading are kept, though no
// rows are made for them until a call with isLoading false.
void PreviewActivityLogView::setState(const QList<ClipActivityLogItem>& items, bool isLoading) {
    items_ = items;
    isLoading_ = isLoading;
    rebuild();
}

PreviewActivityLogView::DisplayState PreviewActivityLogView::displayState() const {
    if (isLoading_) return DisplayState::loading;
    return items_.isEmpty() ? DisplayState::empty : DisplayState::list;
}

bool PreviewActivityLogView::event(QEvent* event) {
    // Text colours and icon pixmaps are fixed when a row is made, so a new theme needs new rows.
    if (event->type() == ThemeChangeEvent::eventType()) rebuild();
    return QWidget::event(event);
}

// Colours through the palette and painting, not style sheets: the view is
// built with every preview and rebuilt with each answer, and style sheets
// re-polished every row each time.
void PreviewActivityLogView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeOf(this).surface); }

void PreviewActivityLogView::rebuild() {
    const Theme& theme = themeOf(this);
    // The background comes from paintEvent, so a theme change needs a repaint besides the new
    // label colours.
    update();
    title_->setText(localized(QStringLiteral("Activity")));
    setTextColor(title_, theme.textPrimary);
    loadingText_->setText(localized(QStringLiteral("Loading activity...")));
    emptyText_->setText(localized(QStringLiteral("No activity yet")));
    for (QLabel* label : {loadingText_, emptyText_}) setTextColor(label, theme.textSecondary);

    const DisplayState state = displayState();
    states_->setCurrentIndex(static_cast<int>(state));
    // Rows exist only while the list shows; a language change builds them anew.
    // The old ones go later: a theme change may be walking over them now.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    // Cleared before the early return, so that rows_ does not point at a widget already due for
    // deletion when the loading or empty page shows.
    rows_ = nullptr;
    if (state != DisplayState::list) return;
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it and
    // the rows inside.
    rows_ = new QWidget;
    auto* column = new QVBoxLayout(rows_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const ClipActivityLogItem& item : items_) column->addWidget(makeRow(item, rows_));
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch();
    // Called once the rows and their layout are in place, as QScrollArea expects of the widget it
    // is given.
    scroll_->setWidget(rows_);
    rows_->setAutoFillBackground(false);  // the scroll area turned it on
}

// Builds one row from left to right: event icon, event name above the source, time, and the
// context button. The row belongs to the given parent, and its colours are those of the theme at
// this moment.
QWidget* PreviewActivityLogView::makeRow(const ClipActivityLogItem& item, QWidget* parent) {
    const Theme& theme = themeOf(this);
    auto* row = new QWidget(parent);
    // The name joins the event id and the language refresh token, so the same event gets a new
    // name after a language change: id 7 under token 2 is "activity-row-7-2".
    row->setObjectName(QStringLiteral("activity-row-%1-%2").arg(item.id).arg(LanguageManager::shared().refreshToken()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // Any type other than paste gets the copy icon and the "Copied" text.
    const bool pasted = item.type == ClipEventType::paste;
    auto* icon = new QLabel(row);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignCenter);
    icon->setObjectName(QStringLiteral("ActivityEventIcon"));
    // The symbol's name stays on the label as a property, since the finished pixmap no longer
    // tells which symbol it shows.
    icon->setProperty("symbol", pasted ? QStringLiteral("arrow.turn.down.right") : QStringLiteral("doc.on.doc"));
    icon->setPixmap(symbolPixmap(icon->property("symbol").toString(), theme.textSecondary, 14, devicePixelRatioF()));
    line->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* event = plainTextLabel(row, textFont(TextStyle::callout));
    event->setObjectName(QStringLiteral("ActivityEventLabel"));
    event->setText(pasted ? localized(QStringLiteral("Pasted")) : localized(QStringLiteral("Copied")));
    setTextColor(event, theme.textPrimary);
    texts->addWidget(event);
    auto* source = new MiddleElidedLabel(activitySourceLabel(item), row);
    source->setObjectName(QStringLiteral("ActivitySourceLabel"));
    // Set before the layout first gives the label its width, so the elision measures with the
    // caption font.
    source->setFont(textFont(TextStyle::caption));
    setTextColor(source, theme.textSecondary);
    texts->addWidget(source);
    // The stretch gives the text column the spare width; the time and the button keep their own,
    // and the source label is what shrinks in a narrow view.
    line->addLayout(texts, 1);

    auto* time = plainTextLabel(row, textFont(TextStyle::caption));
    time->setObjectName(QStringLiteral("ActivityTime"));
    time->setText(activityTimeText(item.time));
    // Unlike the other texts, the tertiary colour goes through readableInk together with the
    // surface it is drawn on.
    setTextColor(time, readableInk(theme.textTertiary, theme.surface));
    line->addWidget(time);

    auto* button = new QToolButton(row);
    button->setObjectName(QStringLiteral("ActivityShowContext_%1").arg(item.id));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(symbolIcon(QStringLiteral("clock.arrow.circlepath"), theme.textSecondary, 14));
    const QString tip = localized(QStringLiteral("Show history around this occurrence"));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // The entry is captured by value, because items_ may be replaced while this button still
    // exists. With an empty callback the click does nothing.
    connect(button, &QToolButton::clicked, this, [this, item] {
        if (onShowContext_) onShowContext_(item);
    });
    line->addWidget(button);
    return row;
}

}  // namespace kavra
