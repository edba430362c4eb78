/*
 * Builds a search box with a rich/plain switch, a clear button, a busy indicator and an optional
 * list of app suggestions below it. The query and mode live with the host and are reached through
 * the callbacks in configuration_; edits and clicks write through the setters, then refresh()
 * reads the values back and brings the widgets in line. While the field is unfocused in rich mode,
 * its text is coloured by syntax. Theme changes go through restyle(), which redraws every part. In
 * UI test mode, hidden marker labels expose the internal state as accessible descriptions.
 */
#include "Views/Components/SearchFieldWithModeView.h"

#include "Models/LanguageManager.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/RichSegments.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra {
namespace {

constexpr int kSymbolSize = 16;

// Colours the line edit's own text run by run (empty: its plain text again).
void setTextFormats(QLineEdit* edit, const QList<RichSegment>& segments) {
    // Works by sending the edit an input method event that carries only formats. The runs must
    // follow the text in order and without gaps, because each start is the sum of the lengths
    // before it.
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = edit->cursorPosition();
    int position = 0;
    for (const RichSegment& segment : segments) {
        QTextCharFormat format;
        format.setForeground(segment.color);
        // Format positions in an input method event count from the cursor. With the cursor at 10,
        // runs of 4 and 6 characters start at -10 and -6.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, position - cursor,
                                                   static_cast<int>(segment.text.size()), format);
        position += static_cast<int>(segment.text.size());
    }
    // The preedit string is empty and no commit string is set, so the event changes the look of
    // the text but not the text itself.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(edit, &event);
}

// One suggestion: a button sized by its own row of labels, highlighted by a
// rounded fill while selected.
class SuggestionRow final : public QAbstractButton {
public:
    SuggestionRow(const QColor& highlight, QWidget* parent) : QAbstractButton(parent), highlight_(highlight) {}

protected:
    // Paints just the highlight. The icon and texts are child labels that draw themselves on top,
    // and an unselected row leaves its background to the list.
    void paintEvent(QPaintEvent*) override {
        if (!highlight_.isValid()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlight_);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    QColor highlight_;  // invalid: not selected
};

bool launchedInUITestMode() { return QCoreApplication::arguments().contains(QStringLiteral("--uitest-mode")); }

}  // namespace

// Creates the fixed widgets once; later calls only update them, except for the suggestion list,
// which is rebuilt. An explicit uiTestMode in the configuration wins over the command line switch.
// Every callback in the configuration may be empty, so each is tested before it is called.
SearchFieldWithModeView::SearchFieldWithModeView(Configuration configuration, QWidget* parent)
    : QFrame(parent),
      configuration_(std::move(configuration)),
      uiTestMode_(configuration_.uiTestMode.value_or(launchedInUITestMode())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("SearchFieldBox"));
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);

    magnifier_ = new QLabel(box_);
    row->addWidget(magnifier_);

    edit_ = new QLineEdit(box_);
    edit_->setObjectName(configuration_.fieldIdentifier);
    edit_->setAccessibleName(configuration_.fieldIdentifier);
    edit_->setFrame(false);
    edit_->setFont(systemFont(16));
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    // textEdited fires for the user's edits but not for setText(), so the text that refresh()
    // writes into the field does not come back here as a new query.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (configuration_.query.set) configuration_.query.set(text);
        refresh();
    });
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (configuration_.onSubmit) configuration_.onSubmit();
    });

    loadingIndicator_ = new BusyIndicator(14, box_);
    loadingIndicator_->setObjectName(
        configuration_.loadingIndicatorIdentifier.value_or(QStringLiteral("SearchLoadingIndicator")));
    loadingIndicator_->hide();
    row->addWidget(loadingIndicator_);

    clearButton_ = new QToolButton(box_);
    clearButton_->setObjectName(configuration_.clearButtonIdentifier.value_or(QStringLiteral("ClearSearchButton")));
    clearButton_->setAutoRaise(true);
    clearButton_->setFocusPolicy(Qt::NoFocus);
    kavraCursor(clearButton_);
    connect(clearButton_, &QToolButton::clicked, this, [this] {
        if (configuration_.query.set) configuration_.query.set(QString());
        refresh();
    });
    row->addWidget(clearButton_);

    toggle_ = new QFrame(box_);
    toggle_->setObjectName(configuration_.modeToggleIdentifier);
    auto* toggleRow = new QHBoxLayout(toggle_);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(0);
    const auto makeSegment = [&](SearchExperienceMode value) {
        auto* button = new QPushButton(toggle_);
        button->setObjectName(configuration_.modeToggleIdentifier + QLatin1Char('_') + rawValue(value));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        kavraCursor(button);
        // The value is captured by copy because the connection outlives this constructor, while
        // makeSegment itself captures by reference and is used only within it.
        connect(button, &QPushButton::clicked, this, [this, value] { clickMode(value); });
        toggleRow->addWidget(button);
        return button;
    };
    richButton_ = makeSegment(SearchExperienceMode::rich);
    plainButton_ = makeSegment(SearchExperienceMode::plain);
    row->addWidget(toggle_);

    column->addWidget(box_);

    if (uiTestMode_)
        loadingMarker_ = makeMarker(QStringLiteral("SearchLoadingState_"), QStringLiteral("SearchLoadingState"));
    restyle();
    refresh();
}

// A marker stays hidden and takes no mouse input; its state is read from its accessible
// description. The field's identifier ends its object name, so that two search fields in one
// window can be told apart.
QLabel* SearchFieldWithModeView::makeMarker(const QString& identifier, const QString& label) {
    auto* marker = new QLabel(this);
    marker->setObjectName(identifier + configuration_.fieldIdentifier);
    marker->setAccessibleName(label);
    marker->setFixedSize(1, 1);
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    marker->hide();
    return marker;
}

bool SearchFieldWithModeView::isFieldFocused() const { return edit_->hasFocus(); }

void SearchFieldWithModeView::focusField() { edit_->setFocus(Qt::OtherFocusReason); }

QString SearchFieldWithModeView::placeholder() const {
    const bool rich = configuration_.mode.get && configuration_.mode.get() == SearchExperienceMode::rich;
    return rich ? localized(QStringLiteral("Search clips... (use @app, AND/OR, \"quotes\")"))
                : localized(QStringLiteral("Search clips... (plain mode)"));
}

// The order matters. The placeholder is set before fitFieldFont(), which measures it, and the text
// before updateOverlay() and updateMarkers(), which read it from the field. Calling this again
// with nothing changed is cheap, as the costly steps compare first.
void SearchFieldWithModeView::refresh() {
    const QString query = configuration_.query.get ? configuration_.query.get() : QString();
    // setText() moves the cursor to the end and clears the undo history, so it is called only when
    // the host's query differs from what the field shows. During normal typing the two agree and
    // the cursor stays put.
    if (edit_->text() != query) edit_->setText(query);
    edit_->setPlaceholderText(placeholder());
    fitFieldFont();
    clearButton_->setVisible(!query.isEmpty());
    rebuildToggle();
    updateOverlay();
    updateMarkers();
}

void SearchFieldWithModeView::setLoading(bool loading) {
    loading_ = loading;
    loadingIndicator_->setVisible(loading);
    updateMarkers();
}

void SearchFieldWithModeView::setSuggestions(const QList<SearchAppSuggestion>& suggestions, bool visible,
                                             qsizetype selectedIndex) {
    // Rebuilding replaces every row widget, so a repeated call with the same list, visibility and
    // selection stops here.
    if (suggestions == suggestions_ && visible == suggestionsVisible_ && selectedIndex == selectedSuggestion_) return;
    suggestions_ = suggestions;
    suggestionsVisible_ = visible;
    selectedSuggestion_ = selectedIndex;
    rebuildSuggestionList();
}

// onModeSelection, when given, replaces the plain setter; the two are never both called. The host
// is then responsible for changing the mode, and refresh() shows whatever mode.get reports
// afterwards.
void SearchFieldWithModeView::clickMode(SearchExperienceMode value) {
    if (configuration_.onModeSelection) {
        configuration_.onModeSelection(value);
    } else if (configuration_.mode.set) {
        configuration_.mode.set(value);
    }
    refresh();
    // After the click is handled, so the toggle does not keep the focus.
    QMetaObject::invokeMethod(
        this, [this] { focusField(); }, Qt::QueuedConnection);
}

void SearchFieldWithModeView::updateOverlay() {
    const bool rich = configuration_.mode.get && configuration_.mode.get() == SearchExperienceMode::rich;
    // Colouring is limited to an unfocused field, so the text is plain while the user edits it.
    const bool show = rich && !edit_->text().isEmpty() && !edit_->hasFocus();
    if (show) {
        // Sent again on every call while shown, since the text or the theme may have changed since
        // the last one.
        setTextFormats(edit_, richSegments(edit_->text(), themeOf(this)));
    } else if (overlayShown_) {
        // Clears the colours once, on the change from shown to hidden. Without the overlayShown_
        // test, each refresh of a plain or focused field would send a needless event.
        setTextFormats(edit_, {});
    }
    overlayShown_ = show;
    updateMarkers();
}

void SearchFieldWithModeView::updateMarkers() {
    if (!uiTestMode_) return;
    const bool rich = configuration_.mode.get && configuration_.mode.get() == SearchExperienceMode::rich;
    // These two markers exist only in rich mode, so their mere presence tells the mode. They are
    // created and deleted together, which is why testing tokensMarker_ is enough for both.
    if (rich && !tokensMarker_) {
        tokensMarker_ = makeMarker(QStringLiteral("RichSyntaxTokens_"), QStringLiteral("RichSyntaxTokens"));
        overlayMarker_ = makeMarker(QStringLiteral("RichOverlayVisibility_"), QStringLiteral("RichOverlayVisibility"));
    } else if (!rich && tokensMarker_) {
        delete tokensMarker_;
        delete overlayMarker_;
        tokensMarker_ = overlayMarker_ = nullptr;
    }
    if (tokensMarker_) {
        tokensMarker_->setAccessibleDescription(richSyntaxTokenSummary(edit_->text()));
        overlayMarker_->setAccessibleDescription(overlayShown_ ? QStringLiteral("visible") : QStringLiteral("hidden"));
    }
    if (loadingMarker_)
        loadingMarker_->setAccessibleDescription(loading_ ? QStringLiteral("loading") : QStringLiteral("idle"));
}

void SearchFieldWithModeView::rebuildToggle() {
    const Theme& theme = themeOf(this);
    const SearchExperienceMode current =
        configuration_.mode.get ? configuration_.mode.get() : SearchExperienceMode::rich;
    // Style sheets are costly to apply; the host refreshes on every change of its list.
    if (drawnToggleMode_ == current && drawnToggleTheme_ == theme) return;
    drawnToggleMode_ = current;
    drawnToggleTheme_ = theme;
    const auto style = [&](QPushButton* button, const QString& title, SearchExperienceMode value) {
        const bool selected = current == value;
        button->setText(title);
        QFont font = systemFont(11, selected ? QFont::DemiBold : QFont::Medium);
        button->setFont(font);
        setStyleSheetIfChanged(button, QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                                                      "border-radius: 7px; padding: 5px 8px; }")
                                           .arg(cssColor(selected ? theme.accentText : theme.textSecondary),
                                                selected ? cssColor(theme.accent) : QStringLiteral("transparent")));
    };
    style(richButton_, localized(QStringLiteral("Rich")), SearchExperienceMode::rich);
    style(plainButton_, localized(QStringLiteral("Plain")), SearchExperienceMode::plain);
}

void SearchFieldWithModeView::restyle() {
    const Theme& theme = themeOf(this);
    setStyleSheetIfChanged(box_, QStringLiteral("QFrame#SearchFieldBox { background: %1; border: 1px solid %2; "
                                                "border-radius: 10px; }")
                                     .arg(cssColor(theme.panel, 0.5), cssColor(theme.border)));
    magnifier_->setPixmap(
        symbolPixmap(QStringLiteral("magnifyingglass"), theme.textTertiary, kSymbolSize, devicePixelRatioF()));
    clearButton_->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), theme.textTertiary, kSymbolSize));
    // The box is the field's background. The sheet names the text colours: a sheet's polish puts back the
    // palette the field had before, so a palette set ahead of it would be lost; the placeholder, which a
    // sheet cannot name, is set after it.
    setStyleSheetIfChanged(edit_,
                           QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; "
                                          "selection-background-color: %2; selection-color: %3; }")
                               .arg(cssColor(theme.textPrimary), cssColor(theme.accent), cssColor(theme.accentText)));
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, theme.textPrimary);
    palette.setColor(QPalette::PlaceholderText, theme.textTertiary);
    palette.setColor(QPalette::Highlight, theme.accent);
    edit_->setPalette(palette);
    setStyleSheetIfChanged(
        toggle_, QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                     .arg(configuration_.modeToggleIdentifier, cssColor(theme.surface), cssColor(theme.border)));
    rebuildToggle();
    rebuildSuggestionList();
    overlayShown_ = false;
    // The segment colours come from the theme, so text that is already coloured has to be
    // formatted again after a theme change.
    updateOverlay();
}

void SearchFieldWithModeView::rebuildSuggestionList() {
    // Later: a row's own click may be what rebuilds the list.
    if (suggestionList_) {
        // Hiding and detaching take effect at once, so the old list leaves the layout and can no
        // longer be found by its object name beside the new one. Only the deletion waits for the
        // event loop.
        suggestionList_->hide();
        suggestionList_->setParent(nullptr);
        suggestionList_->deleteLater();
    }
    suggestionList_ = nullptr;
    // suggestionList_ stays null while the suggestions are hidden. An empty list that is visible
    // still gets a frame, with a message in place of rows.
    if (!suggestionsVisible_) return;
    const Theme& theme = themeOf(this);
    suggestionList_ = new QFrame(this);
    suggestionList_->setObjectName(QStringLiteral("SearchAppSuggestionList"));
    setStyleSheetIfChanged(suggestionList_,
                           QStringLiteral("QFrame#SearchAppSuggestionList { background: %1; border: 1px "
                                          "solid %2; border-radius: 10px; }")
                               .arg(cssColor(theme.panel), cssColor(theme.border)));
    auto* rows = new QVBoxLayout(suggestionList_);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(0);
    if (suggestions_.isEmpty()) {
        auto* empty = new QLabel(localized(QStringLiteral("No matching apps")), suggestionList_);
        empty->setObjectName(QStringLiteral("SearchAppSuggestionEmpty"));
        empty->setFont(textFont(TextStyle::caption));
        setStyleSheetIfChanged(empty,
                               QStringLiteral("color: %1; padding: 8px 10px;").arg(cssColor(theme.textSecondary)));
        rows->addWidget(empty);
    }
    for (qsizetype i = 0; i < suggestions_.size(); ++i) {
        const SearchAppSuggestion& suggestion = suggestions_[i];
        // Stays invalid unless this row is the selected one, which SuggestionRow takes as no
        // highlight. A selectedSuggestion_ outside the list simply highlights nothing.
        QColor highlight;
        if (i == selectedSuggestion_) {
            highlight = theme.accent;
            highlight.setAlphaF(0.18);
        }
        auto* row = new SuggestionRow(highlight, suggestionList_);
        row->setObjectName(QStringLiteral("SearchAppSuggestion_%1").arg(i));
        row->setFocusPolicy(Qt::NoFocus);
        kavraCursor(row);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setPixmap(symbolPixmap(QStringLiteral("app"), theme.textSecondary, 12, devicePixelRatioF()));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(suggestion.appName, row);
        name->setObjectName(QStringLiteral("SearchAppSuggestionName"));
        // A label guesses its format by default, so an app name containing something like <b>
        // would be rendered as markup instead of being shown literally.
        name->setTextFormat(Qt::PlainText);
        name->setFont(systemFont(12, QFont::Medium));
        setStyleSheetIfChanged(name, QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
        texts->addWidget(name);
        const QString bundle = suggestion.appBundle.value_or(QString());
        // The second line appears only when it adds something. An app named "Notes" whose bundle
        // is also "Notes", or that has no bundle, gets a single line.
        if (!bundle.isEmpty() && bundle != suggestion.appName) {
            auto* bundleLabel = new QLabel(bundle, row);
            bundleLabel->setObjectName(QStringLiteral("SearchAppSuggestionBundle"));
            bundleLabel->setTextFormat(Qt::PlainText);
            bundleLabel->setFont(systemFont(10));
            setStyleSheetIfChanged(bundleLabel, QStringLiteral("color: %1;").arg(cssColor(theme.textTertiary)));
            texts->addWidget(bundleLabel);
        }
        line->addLayout(texts);
        line->addStretch(1);
        // The index refers to suggestions_ as it was when the row was built. It stays valid
        // because setSuggestions() rebuilds the rows whenever the list changes.
        const int index = static_cast<int>(i);
        connect(row, &QAbstractButton::clicked, this, [this, index] {
            if (configuration_.onSelectSuggestion) configuration_.onSelectSuggestion(index);
        });
        rows->addWidget(row);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(suggestionList_);
}

// The event is still passed on to QFrame after restyling, so the base class handles it as usual.
bool SearchFieldWithModeView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QFrame::event(event);
}

// The placeholder whole: a field too narrow for it at the usual size (the
// sidebar's) takes the largest smaller size it fits at, typed text too.
void SearchFieldWithModeView::fitFieldFont() {
    const QMargins margins = edit_->textMargins();
    // A line edit keeps 2 px on either side of its text.
    const int room = edit_->contentsRect().width() - margins.left() - margins.right() - 4;
    // Without usable width there is nothing to fit, so the font is left alone; the Resize event
    // that brings a real width calls this again.
    if (room <= 0) return;
    const QString text = edit_->placeholderText();
    for (int size = 16; size >= 12; --size) {
        const QFont font = systemFont(size);
        // If the placeholder needs 230 px at size 16, 214 at 15 and 199 at 14, a room of 200 gives
        // size 14. Size 12 is accepted even when the text does not fit, so the loop always ends
        // with a font chosen.
        if (size == 12 || QFontMetrics(font).horizontalAdvance(text) <= room) {
            if (edit_->font() != font) edit_->setFont(font);
            return;
        }
    }
}

// Watches the line edit without consuming anything, since the result comes from the base class. A
// filter runs before the edit handles the event itself, so the overlay update is queued to run
// once the focus change has been dealt with.
bool SearchFieldWithModeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::Resize) fitFieldFont();
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QMetaObject::invokeMethod(
            this, [this] { updateOverlay(); }, Qt::QueuedConnection);
    return QFrame::eventFilter(watched, event);
}

}  // namespace kavra
