/*
 * Drives the search field, the colouring of rich queries, the sidebar filter bar and the error
 * toast through real widgets found by object name. The host structs own the state and lend it to
 * the widgets through get and set bindings: a click writes through set, while a change made
 * straight on the host needs refresh() before it shows. Focus and layout are checked after the
 * event loop has turned. Animations are stepped by a manual clock, so values part way through a
 * movement can be checked without real waiting.
 */
#include "Views/Components/RichSegments.h"
#include "Views/Components/SearchFieldWithModeView.h"
#include "Views/Components/SidebarFilterBar.h"
#include "Views/Components/TransientErrorToast.h"
#include "Views/Theming.h"
#include "fakes/ManualTimerSource.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QToolButton>

#include <memory>

namespace kavra::test {
namespace {

// Several turns, because handling one event can post another, as focus and layout changes do.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A host that owns the query, the mode and a focus target, as the windows do.
struct FieldHost {
    QString query;
    SearchExperienceMode mode = SearchExperienceMode::rich;
    QList<SearchExperienceMode> modeSelections;
    QList<int> selectedSuggestions;
    // Declared after the state above, so it is destroyed first: the field, a child of this window,
    // goes while the values its bindings reach still exist.
    QWidget window;
    // Somewhere else for the focus to be, so a test can take it from the search field. The window
    // owns it as its parent.
    QLineEdit* other = new QLineEdit(&window);
    SearchFieldWithModeView* field = nullptr;

    FieldHost() {
        // The bindings capture this host, so it must stay at one address for as long as the field
        // lives.
        field = new SearchFieldWithModeView(
            {
                .query = {.get = [this] { return query; }, .set = [this](QString q) { query = q; }},
                .mode = {.get = [this] { return mode; }, .set = [this](SearchExperienceMode m) { mode = m; }},
                .fieldIdentifier = QStringLiteral("SearchField"),
                .clearButtonIdentifier = std::nullopt,
                .modeToggleIdentifier = QStringLiteral("SearchModeToggleMain"),
                .loadingIndicatorIdentifier = std::nullopt,
                .onSubmit = {},
                .onSelectSuggestion = [this](int index) { selectedSuggestions << index; },
                .onModeSelection =
                    [this](SearchExperienceMode m) {
                        // Records each call, even one that names the current mode, so a test can
                        // tell a repeated selection from none.
                        modeSelections << m;
                        mode = m;
                    },
                .uiTestMode = true,
            },
            &window);
        field->move(0, 40);
        field->resize(600, 60);
        window.resize(640, 400);
        // The window has to be shown before its children can really hold the focus.
        window.show();
    }

    // The field publishes its inner state as the accessible description of labels named after a
    // prefix and the field identifier. A missing label gives "<absent>", which keeps it apart from
    // a label whose value is empty or "none".
    QString marker(const QString& prefix) {
        auto* label = window.findChild<QLabel*>(prefix + QStringLiteral("_SearchField"));
        return label ? label->accessibleDescription() : QStringLiteral("<absent>");
    }
    QWidget* child(const QString& name) { return window.findChild<QWidget*>(name); }
};

TEST(SearchField, ModeEmptinessAndFocusGiveThePlaceholderClearButtonAndColouring) {
    struct Case {
        SearchExperienceMode mode;
        const char* query;
        bool focused;
        // An empty text means the placeholder is not checked for that case.
        const char* placeholder;
        bool clearShown;
        const char* overlay;  // the overlay marker's value, "<absent>" in plain mode
        const char* tokens;
    };
    // The second and third cases differ only in focus: the coloured overlay gives way to the line
    // edit while the user types, yet the tokens stay the same. In the fourth, the quote is never
    // closed and still counts as quoted text. Plain mode has no overlay or token marker at all,
    // even for a query with an operator word in it.
    const Case cases[] = {
        {SearchExperienceMode::rich, "", false, "Search clips... (use @app, AND/OR, \"quotes\")", false, "hidden",
         "none"},
        {SearchExperienceMode::rich, "a and b", false, "", true, "visible", "logicalAnd"},
        {SearchExperienceMode::rich, "a and b", true, "", true, "hidden", "logicalAnd"},
        {SearchExperienceMode::rich, "@saf \"x", false, "", true, "visible", "appToken,quotedText"},
        {SearchExperienceMode::plain, "", false, "Search clips... (plain mode)", false, "<absent>", "<absent>"},
        {SearchExperienceMode::plain, "a and b", false, "", true, "<absent>", "<absent>"},
    };
    FieldHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + (c.focused ? " focused" : ""));
        host.mode = c.mode;
        host.query = QString::fromUtf8(c.query);
        if (c.focused) {
            host.field->focusField();
        } else {
            // Focusing the other edit is what takes the focus from the search field left by the
            // case before.
            host.other->setFocus();
        }
        // The mode and query were changed behind the field's back, so it has to read its bindings
        // again.
        host.field->refresh();
        settle();
        if (*c.placeholder) {
            EXPECT_EQ(host.field->lineEdit()->placeholderText(), QString::fromUtf8(c.placeholder));
        }
        // isHidden() tells whether the button itself was hidden, whatever the state of the windows
        // around it.
        EXPECT_EQ(!host.child(QStringLiteral("ClearSearchButton"))->isHidden(), c.clearShown);
        EXPECT_EQ(host.marker(QStringLiteral("RichOverlayVisibility")), QString::fromUtf8(c.overlay));
        EXPECT_EQ(host.marker(QStringLiteral("RichSyntaxTokens")), QString::fromUtf8(c.tokens));
        EXPECT_EQ(host.field->isRichOverlayShown(), QString::fromUtf8(c.overlay) == QStringLiteral("visible"));
        EXPECT_EQ(host.field->lineEdit()->text(), host.query);
    }
    host.field->setLoading(true);
    EXPECT_EQ(host.marker(QStringLiteral("SearchLoadingState")), QStringLiteral("loading"));
    EXPECT_FALSE(host.child(QStringLiteral("SearchLoadingIndicator"))->isHidden());

    // The clear button empties the query and leaves the focus where it was.
    host.other->setFocus();
    settle();
    static_cast<QAbstractButton*>(host.child(QStringLiteral("ClearSearchButton")))->click();
    // A null and an empty QString compare equal, so either counts as cleared.
    EXPECT_EQ(host.query, QString());
    EXPECT_TRUE(host.other->hasFocus());
}

TEST(SearchField, ClickingTheSelectedSegmentStillCallsBackAndTheFocusReturnsAfterOneTurn) {
    FieldHost host;
    host.other->setFocus();
    settle();
    auto* rich = static_cast<QAbstractButton*>(host.child(QStringLiteral("SearchModeToggleMain_rich")));
    ASSERT_NE(rich, nullptr);
    ASSERT_NE(host.child(QStringLiteral("SearchModeToggleMain_plain")), nullptr);
    // Rich is the mode the host starts with, so this click changes nothing and must still be
    // reported.
    rich->click();
    EXPECT_EQ(host.modeSelections, QList<SearchExperienceMode>{SearchExperienceMode::rich});
    // The focus is handed back by a later event, not inside the click.
    EXPECT_FALSE(host.field->isFieldFocused());
    // A single turn instead of settle(), which would hide a return that takes longer.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.field->isFieldFocused());
}

TEST(SearchField, ASuggestionShowsItsBundleOnlyWhenItSaysMoreThanTheName) {
    FieldHost host;
    // The bundle is left out when it is missing, empty or equal to the name; only the last entry
    // has something to add. Its name carries markup to show that names are not read as rich text.
    const QList<SearchAppSuggestion> suggestions{
        {.appName = QStringLiteral("Editor"), .appBundle = std::nullopt},
        {.appName = QStringLiteral("Editor"), .appBundle = QString()},
        {.appName = QStringLiteral("Editor"), .appBundle = QStringLiteral("Editor")},
        {.appName = QStringLiteral("<b>Term</b>"), .appBundle = QStringLiteral("org.example.term")},
    };
    host.field->setSuggestions(suggestions, true, 9);
    const bool expectBundle[] = {false, false, false, true};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QWidget* row = host.child(QStringLiteral("SearchAppSuggestion_%1").arg(i));
        ASSERT_NE(row, nullptr);
        // The label is not created at all when there is no bundle to show, so its absence is the
        // test.
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("SearchAppSuggestionBundle")) != nullptr, expectBundle[i]);
    }
    auto* name = host.child(QStringLiteral("SearchAppSuggestion_3"))
                     ->findChild<QLabel*>(QStringLiteral("SearchAppSuggestionName"));
    // As plain text, the tags in "<b>Term</b>" appear as written.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    static_cast<QAbstractButton*>(host.child(QStringLiteral("SearchAppSuggestion_2")))->click();
    EXPECT_EQ(host.selectedSuggestions, QList<int>{2});

    // An open list with no entries shows a row saying so; a closed one, as in the next call, has
    // no list widget left.
    host.field->setSuggestions({}, true, 0);
    settle();
    EXPECT_NE(host.child(QStringLiteral("SearchAppSuggestionEmpty")), nullptr);
    host.field->setSuggestions({}, false, 0);
    settle();
    EXPECT_EQ(host.child(QStringLiteral("SearchAppSuggestionList")), nullptr);
}

// Random rich queries built from the pieces the tokenizer treats specially.
QString generatedQuery(QRandomGenerator& random) {
    // Operator words in either case, a longer word that begins with one, quotes and backslashes
    // alone and together, and app marks with and without a quote. The emoji take more than one
    // UTF-16 unit, and U+3000 is a space outside ASCII, so cuts at the wrong index would show.
    static const QStringList pieces{
        QStringLiteral("a"),   QStringLiteral("and"), QStringLiteral("OR"),          QStringLiteral("android"),
        QStringLiteral(" "),   QStringLiteral("\""),  QStringLiteral("\\"),          QStringLiteral("@"),
        QStringLiteral("@\""), QStringLiteral("😀"),   QStringLiteral("👩‍💻"), QStringLiteral("\t"),
        QStringLiteral("é"),   QStringLiteral("x"),   QStringLiteral("\\\""),        QStringLiteral("\u3000"),
    };
    QString query;
    // The upper bound is exclusive: 0 to 11 pieces, so the empty query is among them.
    const int count = random.bounded(0, 12);
    for (int i = 0; i < count; ++i) query += pieces[random.bounded(pieces.size())];
    return query;
}

TEST(RichSegments, TheSegmentsRebuildEveryGeneratedQuery) {
    // A fixed seed gives the same queries on each run, so the number in a failure message leads
    // back to the same query.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 100000; ++i) {
        const QString query = generatedQuery(random);
        QString rebuilt;
        // The segments joined in order must equal the query. A lost, doubled or moved character
        // would put the coloured text out of step with the text being edited.
        for (const RichSegment& segment : richSegments(query, Theme::light())) rebuilt += segment.text;
        ASSERT_EQ(rebuilt, query) << "query #" << i;
    }
}

TEST(RichSegments, WordsAppTermsAndQuotesTakeTheirColours) {
    const Theme& theme = Theme::light();
    // The spaces stay with the plain text on either side; only the word itself takes the operator
    // colour.
    EXPECT_EQ(richSegments(QStringLiteral("a and b"), theme),
              (QList<RichSegment>{{QStringLiteral("a "), theme.textPrimary},
                                  {QStringLiteral("and"), richOperatorColor()},
                                  {QStringLiteral(" b"), theme.textPrimary}}));
    // The mark is coloured before a name follows it, as happens while typing.
    EXPECT_EQ(richSegments(QStringLiteral("@"), theme), (QList<RichSegment>{{QStringLiteral("@"), theme.accent}}));
    // An open quote colours everything up to the end.
    EXPECT_EQ(
        richSegments(QStringLiteral("x \"open"), theme),
        (QList<RichSegment>{{QStringLiteral("x "), theme.textPrimary}, {QStringLiteral("\"open"), richQuotedColor()}}));
    // "android" begins with "and" but is a whole word of its own, so the text stays in one plain
    // segment.
    EXPECT_EQ(richSegments(QStringLiteral("android words"), theme),
              (QList<RichSegment>{{QStringLiteral("android words"), theme.textPrimary}}));
}

// --- Filter bar ---

struct BarHost {
    ClipFilterMode filter = ClipFilterMode::all;
    // Counts calls of the setter, which the value of the filter alone cannot show when the same
    // mode is set twice.
    int filterSets = 0;
    bool collapsed = true;
    bool deleteUnlocked = false;
    // Held by pointer so that a test can destroy the window in the middle of an animation. As the
    // last owner declared, it also goes before the state the bar is bound to.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SidebarFilterBar* bar = nullptr;

    explicit BarHost(TimerSource* clock = nullptr) {
        bar = new SidebarFilterBar(
            {
                .filterMode = {.get = [this] { return filter; },
                               .set =
                                   [this](ClipFilterMode mode) {
                                       filter = mode;
                                       ++filterSets;
                                   }},
                .dedupeAdjacentEnabled = {.get = [this] { return collapsed; },
                                          .set = [this](bool on) { collapsed = on; }},
                .deleteUnlocked = {.get = [this] { return deleteUnlocked; },
                                   .set = [this](bool on) { deleteUnlocked = on; }},
                .clock = clock,
            },
            window.get());
        window->show();
    }
    QAbstractButton* button(const char* name) { return window->findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    // The cast is unchecked, so the name must be that of a filter pill.
    FilterButton* pill(const char* name) { return static_cast<FilterButton*>(button(name)); }
};

TEST(FilterBar, EveryClickSetsTheModeAndOneButtonIsSelected) {
    BarHost host;
    host.button("SidebarFilter_all")->click();
    // Clicking the selected pill again still calls the setter, hence two calls below.
    host.button("SidebarFilter_all")->click();
    EXPECT_EQ(host.filterSets, 2);
    host.button("SidebarFilter_images")->click();
    EXPECT_EQ(host.filter, ClipFilterMode::images);
    int selected = 0;
    // Counting over all the pills catches one that stays selected after another took over.
    for (FilterButton* button : host.window->findChildren<FilterButton*>()) selected += button->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(static_cast<FilterButton*>(host.button("SidebarFilter_images"))->isSelected());

    host.button("SidebarCollapseToggle")->click();
    EXPECT_FALSE(host.collapsed);
    auto* trash = static_cast<QToolButton*>(host.button("SidebarDeleteToggle"));
    EXPECT_EQ(trash->toolTip(), QStringLiteral("Show delete actions"));
    trash->click();
    EXPECT_TRUE(host.deleteUnlocked);
    EXPECT_EQ(trash->toolTip(), QStringLiteral("Hide delete actions"));
}

TEST(FilterBar, ANarrowHostScrollsTheRowWithEveryControlWhole) {
    BarHost host;
    host.bar->resize(200, host.bar->height());
    host.window->resize(200, 80);
    settle();
    // A scroll range above zero means the row is wider than the 200 pixels it has.
    EXPECT_GT(host.bar->horizontalScrollBar()->maximum(), 0);
    for (const char* name : {"SidebarFilter_all", "SidebarFilter_text", "SidebarFilter_images", "SidebarCollapseToggle",
                             "SidebarDeleteToggle"}) {
        SCOPED_TRACE(name);
        QAbstractButton* control = host.button(name);
        ASSERT_NE(control, nullptr);
        // No control was squeezed below the width it asks for; the row scrolls instead.
        EXPECT_GE(control->width(), control->sizeHint().width());
    }
}

// A pill on screen takes and loses the selection with a spring, from where
// it stands; the binding changes at once, and at rest a pill looks as one
// drawn without motion.
TEST(FilterBar, PillsChangeTheirColoursWithASpringFromWhereTheyStand) {
    using namespace std::chrono_literals;
    // Declared before the hosts, so the clock outlives the bar that has timers on it.
    ManualTimerSource clock;
    BarHost host(&clock);
    BarHost still;
    settle();
    FilterButton* all = host.pill("SidebarFilter_all");
    FilterButton* images = host.pill("SidebarFilter_images");
    // The first selection is in place without any movement.
    ASSERT_EQ(all->selection(), 1.0);
    EXPECT_FALSE(host.bar->isAnimating());

    images->click();
    EXPECT_EQ(host.filter, ClipFilterMode::images);
    EXPECT_TRUE(host.bar->isAnimating());
    // The click starts the movement but does not move the pill yet; that takes time on the clock.
    EXPECT_EQ(images->selection(), 0.0);
    clock.advance(60ms);
    const double rising = images->selection();
    EXPECT_GT(rising, 0.0);
    EXPECT_LT(all->selection(), 1.0);
    host.pill("SidebarFilter_text")->click();  // acts at once, mid-way
    EXPECT_EQ(host.filter, ClipFilterMode::text);
    // Turning back starts from the height reached so far. A jump to 1 or 0 here would be seen as a
    // flicker.
    EXPECT_EQ(images->selection(), rising);
    // Long enough for the spring to come to rest. The exact comparisons below need it to end on 0
    // and 1 themselves, not merely close to them.
    clock.advance(1s);
    EXPECT_FALSE(host.bar->isAnimating());
    EXPECT_EQ(images->selection(), 0.0);
    EXPECT_EQ(host.pill("SidebarFilter_text")->selection(), 1.0);
    // This bar has no clock, so its pills take their final look with the click and serve as the
    // pattern.
    still.pill("SidebarFilter_text")->click();
    EXPECT_EQ(host.pill("SidebarFilter_text")->styleSheet(), still.pill("SidebarFilter_text")->styleSheet());
    EXPECT_EQ(all->styleSheet(), still.pill("SidebarFilter_all")->styleSheet());

    host.button("SidebarCollapseToggle")->click();
    EXPECT_FALSE(host.collapsed);
    // As with the pills, the bound value has changed while the drawn one still stands at its old
    // place.
    EXPECT_EQ(host.bar->collapseSelection(), 1.0);
    clock.advance(170ms);
    EXPECT_GT(host.bar->collapseSelection(), 0.0);
    EXPECT_LT(host.bar->collapseSelection(), 1.0);
    host.window.reset();  // mid-way: nothing runs on
    // The bar must withdraw its timer when it is destroyed. One left behind would fire in the
    // advance below and reach a bar that is gone.
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(1s);
}

// Only a click moves: the same changes made elsewhere (a shortcut, the other
// window, a restored setting) show at once.
TEST(FilterBar, AChangeMadeElsewhereShowsAtOnce) {
    ManualTimerSource clock;
    BarHost host(&clock);
    settle();
    host.filter = ClipFilterMode::images;
    host.collapsed = false;
    // The bar compares nothing by itself here: the new values reach it through this call, and it
    // shows them without a spring.
    host.bar->refresh();
    EXPECT_FALSE(host.bar->isAnimating());
    EXPECT_EQ(host.pill("SidebarFilter_images")->selection(), 1.0);
    EXPECT_EQ(host.pill("SidebarFilter_all")->selection(), 0.0);
    EXPECT_EQ(host.bar->collapseSelection(), 0.0);

    // Showing a change at once does not switch the motion off for later clicks.
    host.pill("SidebarFilter_text")->click();
    EXPECT_TRUE(host.bar->isAnimating());
}

// The delete toggle's symbol is drawn in the window's label colour, also when
// that colour changes after the bar was drawn (a live theme switch sets the
// palette after its own event).
TEST(FilterBar, TheDeleteSymbolFollowsThePalettesLabelColour) {
    BarHost host;
    settle();
    // Takes the first fully opaque pixel, because the soft edges of the symbol are only partly
    // covered. With no such pixel the result is black, as rgb() drops the transparency, and black
    // matches neither colour tried below.
    const auto symbolColour = [&] {
        const QImage image =
            static_cast<QToolButton*>(host.button("SidebarDeleteToggle"))->icon().pixmap(18, 18).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor colour = image.pixelColor(x, y); colour.alpha() == 255) return colour.rgb();
        return QColor(Qt::transparent).rgb();
    };
    // The second colour is set after the symbol was drawn in the first, so a symbol kept from
    // before would fail.
    for (const QColor label : {QColor(200, 30, 30), QColor(30, 30, 200)}) {
        QPalette palette = host.window->palette();
        palette.setColor(QPalette::WindowText, label);
        host.window->setPalette(palette);
        settle();
        EXPECT_EQ(symbolColour(), label.rgb());
    }
}

// --- Toast ---

TEST(Toast, TheCloseButtonCallsDismissOnceAndAnEmptyMessageKeepsSymbolAndClose) {
    int dismissed = 0;
    // The second argument becomes the object name; the empty first one must not take the close
    // button away.
    TransientErrorToast toast(QString(), QStringLiteral("MainTransientErrorToast"), [&] { ++dismissed; });
    toast.show();
    EXPECT_EQ(toast.objectName(), QStringLiteral("MainTransientErrorToast"));
    auto* close = toast.findChild<QToolButton*>(QStringLiteral("TransientErrorToastClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    close->click();
    EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace kavra::test
