// The text preview, offscreen, with its jobs run inline unless a test holds
// them: what it shows for each item, the find bar, the language menu, Format
// and Reset, taking up new items, and the worker's generations.
#include "Views/Components/PreviewTextView.h"

#include "Models/LanguageManager.h"
#include "Views/Components/HighlightedTextView.h"
#include "Views/Theming.h"
#include "support/PumpEvents.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kavra;

namespace {

using L = TextPreviewLanguage;

// The content id decides whether a later item counts as the same clip: setItem() with an equal id
// keeps the query and language, and a different id clears them. Passing false for hydrated gives
// an item on which Format is disabled.
ClipListItem previewTextItem(qint64 contentId, const QString& text, bool hydrated = true) {
    ClipListItem item;
    item.id = item.contentId = contentId;
    item.displayTitle = text.left(40);
    item.textContent = text;
    item.isFullyHydrated = hydrated;
    return item;
}

// Each job runs inside the call that starts it, so a test can check the outcome on the next line.
// Tests about the order of jobs replace the executor with one that stores them, and the test about
// focus replaces the other two callbacks.
PreviewTextViewOptions inlineJobs() {
    return {.executor = [](std::function<void()> job) { job(); },
            .isApplicationActive = [] { return true; },
            .focusForUserInteraction = [] {}};
}

// A test calls make() before any other helper, since they all go through view. Calling make()
// again replaces the view with a fresh one, which drops the query, language and formatting of the
// last.
class PreviewTextViewTest : public ::testing::Test {
protected:
    void make(const ClipListItem& item, PreviewTextViewOptions options = inlineJobs()) {
        view = std::make_unique<PreviewTextView>(item, nullptr, std::move(options));
        view->resize(700, 400);
        // The view must be shown, because isVisible() is false for any child of a hidden window
        // and the visibility checks would then fail.
        view->show();
    }
    template <typename T = QWidget>
    T* part(const QString& name) const {
        // A wrong name is logged here and null is returned. The helpers below dereference the
        // result at once, so the logged name is the clue to look for if a test then crashes.
        T* found = view->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString label(const char* name) const { return part<QLabel>(QString::fromLatin1(name))->text(); }
    void click(const char* name) { part<QToolButton>(QString::fromLatin1(name))->click(); }
    // Replaces the whole query in a single change, so typing "xy" counts as one edit and starts
    // one search, not two.
    void type(const QString& query) { part<QLineEdit>(QStringLiteral("PreviewTextFindField"))->setText(query); }
    void choose(L language) {
        // The action's name ends in the language's raw value, as in
        // PreviewTextLanguageOption_json. Triggering it selects the language without opening the
        // menu.
        part<QAction>(QStringLiteral("PreviewTextLanguageOption_") + rawValue(language))->trigger();
    }
    bool enabled(const char* name) const { return part<QToolButton>(QString::fromLatin1(name))->isEnabled(); }
    bool visible(const char* name) const { return part<QToolButton>(QString::fromLatin1(name))->isVisible(); }
    // Runs are half-open: one that starts at 4 with length 3 covers offsets 4 to 6 and not 7.
    // Gives nullopt when no run covers the offset.
    std::optional<TextPreviewColourRole> roleAt(qsizetype offset) const {
        for (const TextColourRun& run : view->textView()->colourRuns())
            if (offset >= run.start && offset < run.start + run.length) return run.role;
        return std::nullopt;
    }

    // Outlives the locals of a test body, so callbacks that capture such locals by reference must
    // not be called once the body has ended.
    std::unique_ptr<PreviewTextView> view;
};

TEST_F(PreviewTextViewTest, TheTextOfEachItemAndTheEmptyState) {
    ClipListItem item;
    item.displayTitle = QStringLiteral("Title");
    item.displaySubtitle = QStringLiteral("/home/me/file.txt");
    // Text content wins whenever it is set, even if empty. Without it a file falls back to its
    // subtitle and anything else to its title, and a file with no subtitle gives an empty string.
    struct Case {
        const char* name;
        std::optional<QString> textContent;
        bool isFile;
        std::optional<QString> subtitle;
        QString expected;
    } cases[] = {
        {"text content, even empty", QString(), false, {}, QString()},
        {"text content", QStringLiteral("body"), true, {}, QStringLiteral("body")},
        {"no text content: the title", std::nullopt, false, QStringLiteral("sub"), QStringLiteral("Title")},
        {"a file: the subtitle", std::nullopt, true, QStringLiteral("sub"), QStringLiteral("sub")},
        {"a file without subtitle", std::nullopt, true, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item.textContent = c.textContent;
        item.isFile = c.isFile;
        item.displaySubtitle = c.subtitle;
        EXPECT_EQ(PreviewTextView::previewText(item), c.expected);
    }
    // The text is set but empty, which is enough for the empty state. The title is not used in its
    // place.
    item.textContent = QString();
    item.isFile = false;
    make(item);
    EXPECT_TRUE(part(QStringLiteral("PreviewTextEmptyState"))->isVisible());
    EXPECT_EQ(label("PreviewTextEmptyLabel"), QStringLiteral("No Preview"));
    view->setItem(previewTextItem(2, QStringLiteral("now text")));
    EXPECT_FALSE(part(QStringLiteral("PreviewTextEmptyState"))->isVisible());
}

TEST_F(PreviewTextViewTest, ColouringStopsPastTheLimitInUtf8Bytes) {
    // The limit itself is still coloured: 131,072 times two bytes is exactly 262,144, and one byte
    // more turns colouring off. The last case has only 100,002 characters, but 100,000 of them
    // take three bytes each, so a count of characters would wrongly let it through.
    const struct {
        QString text;
        bool coloured;
    } cases[] = {
        {QStringLiteral("1 ").repeated(131'072), true},                         // 262,144 bytes
        {QStringLiteral("1 ").repeated(131'072) + QStringLiteral("1"), false},  // 262,145
        {QStringLiteral("1 ") + QString(100'000, QChar(0x4E00)), false},        // 300,002
    };
    for (const auto& c : cases) {
        make(previewTextItem(1, c.text));
        // Picking JSON fixes the role expected for the leading digit, whatever detection would say
        // of such text. Past the limit the digit has the plain text's role instead.
        choose(L::json);
        EXPECT_EQ(roleAt(0), c.coloured ? TextPreviewColourRole::textTertiary : TextPreviewColourRole::textPrimary);
        EXPECT_EQ(view->textView()->text(), c.text);
    }
}

TEST_F(PreviewTextViewTest, FindLabelsNavigationAndTheClearButton) {
    make(previewTextItem(1, QStringLiteral("ab ab ab ab ab")));
    // A dash means that there is no query, while "0/0" further down means a query without matches.
    // A query of nothing but white space counts as none.
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("\u2014"));
    EXPECT_FALSE(enabled("PreviewTextSearchPrevButton"));
    for (const QString& blank : {QStringLiteral("   "), QStringLiteral(" \n ")}) {
        type(blank);
        EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("\u2014"));
    }
    type(QStringLiteral("zz"));
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("0/0"));
    EXPECT_FALSE(enabled("PreviewTextSearchNextButton"));

    type(QStringLiteral("ab"));
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("1/5"));
    EXPECT_TRUE(enabled("PreviewTextSearchPrevButton"));
    click("PreviewTextSearchPrevButton");  // wraps to the last
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("5/5"));
    // The matches start at 0, 3, 6, 9 and 12. The request has to be read before events are
    // processed, since the next turn clears it.
    EXPECT_EQ(view->scrollToRange(), (TextRange{12, 2}));
    EXPECT_EQ(view->textView()->selectedText(), QStringLiteral("ab"));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->scrollToRange(), std::nullopt);  // served, cleared on the next turn
    click("PreviewTextSearchNextButton");            // wraps to the first
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("1/5"));
    click("PreviewTextSearchNextButton");
    click("PreviewTextSearchNextButton");
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("3/5"));
    QCoreApplication::processEvents();

    type(QStringLiteral("ab a"));  // typing goes back to the first match, scrolled to
    // Matches do not overlap. "ab a" is found at 0 and the search goes on from 4, so the next is
    // at 6. Overlapping ones at 3 and 9 would have made it four.
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("1/2"));
    EXPECT_EQ(view->scrollToRange(), (TextRange{0, 4}));

    EXPECT_TRUE(visible("PreviewTextClearSearchButton"));
    click("PreviewTextClearSearchButton");
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("PreviewTextFindField"))->text(), QString());
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("\u2014"));
    EXPECT_TRUE(view->searchRanges().empty());
    // No events ran since the last query asked for a scroll, so that request was still pending,
    // and clearing the query has to drop it too.
    EXPECT_EQ(view->scrollToRange(), std::nullopt);
    EXPECT_FALSE(visible("PreviewTextClearSearchButton"));
}

TEST_F(PreviewTextViewTest, ASingleMatchIsScrolledToAgain) {
    make(previewTextItem(1, QStringLiteral("one needle here")));
    type(QStringLiteral("needle"));
    // Serves the scroll that typing asked for, so the spy set up next counts only the one from the
    // click.
    QCoreApplication::processEvents();
    QSignalSpy served(view->textView(), &HighlightedTextView::scrollRequestServed);
    click("PreviewTextSearchNextButton");
    // With one match Next wraps to the same match, so the label stays as it is, but a scroll is
    // still requested. This brings the match back if the user has scrolled away.
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("1/1"));
    EXPECT_EQ(view->scrollToRange(), (TextRange{4, 6}));
    QCoreApplication::processEvents();
    EXPECT_EQ(served.count(), 1);
}

TEST_F(PreviewTextViewTest, LanguageMenuAndLabels) {
    make(previewTextItem(1, QStringLiteral("{\"a\": 1}")));
    EXPECT_EQ(label("PreviewTextEffectiveLanguageLabel"), QStringLiteral("Auto (JSON)"));
    EXPECT_TRUE(part<QAction>(QStringLiteral("PreviewTextLanguageOption_auto"))->isChecked());
    // QMenu holds separators as actions too, so adding one changes this count just as a new
    // language does.
    EXPECT_EQ(part<QToolButton>(QStringLiteral("PreviewTextLanguageMenu"))->menu()->actions().size(), 23);
    choose(L::python);
    EXPECT_EQ(label("PreviewTextEffectiveLanguageLabel"), QStringLiteral("Python"));
    EXPECT_TRUE(part<QAction>(QStringLiteral("PreviewTextLanguageOption_python"))->isChecked());
    EXPECT_FALSE(part<QAction>(QStringLiteral("PreviewTextLanguageOption_auto"))->isChecked());
    EXPECT_EQ(part<QToolButton>(QStringLiteral("PreviewTextLanguageMenu"))->text(), QStringLiteral("Python"));
}

TEST_F(PreviewTextViewTest, FormatResetAndTheirRules) {
    const QString json = QStringLiteral("{\"b\": [1, 2], \"a\": null}");
    make(previewTextItem(1, json));
    EXPECT_FALSE(visible("PreviewTextResetButton"));
    EXPECT_TRUE(enabled("PreviewTextFormatButton"));
    click("PreviewTextFormatButton");
    // The exact text fixes the layout: "a" comes before "b" although the input has them the other
    // way round, each level is indented by four spaces, and no line break follows the last brace.
    EXPECT_EQ(view->displayText(),
              QStringLiteral("{\n    \"a\": null,\n    \"b\": [\n        1,\n        2\n    ]\n}"));
    EXPECT_TRUE(visible("PreviewTextResetButton"));
    click("PreviewTextResetButton");
    // Reset brings back the item's own text, with its key order and spacing, not a compact form of
    // the formatted one.
    EXPECT_EQ(view->displayText(), json);
    EXPECT_FALSE(visible("PreviewTextResetButton"));

    choose(L::plainText);
    EXPECT_FALSE(enabled("PreviewTextFormatButton"));
    // The same JSON in a new view, so the missing hydration is what keeps Format disabled here,
    // not the language chosen above.
    make(previewTextItem(2, json, /*hydrated=*/false));
    EXPECT_FALSE(enabled("PreviewTextFormatButton"));
}

TEST_F(PreviewTextViewTest, AFailingFormatShowsItsAlertUntilClosed) {
    make(previewTextItem(1, QStringLiteral("not { json")));
    // Format needs a language that it can handle, and this text might not be detected as JSON, so
    // it is chosen by hand.
    choose(L::json);
    ASSERT_TRUE(enabled("PreviewTextFormatButton"));
    click("PreviewTextFormatButton");
    ASSERT_TRUE(view->formatErrorMessage().has_value());
    EXPECT_TRUE(view->formatErrorMessage()->startsWith(QStringLiteral("Invalid JSON at line 1, column 1")));
    // A failed format leaves the shown text as it was.
    EXPECT_EQ(view->displayText(), QStringLiteral("not { json"));
    auto* alert = view->findChild<QMessageBox*>(QStringLiteral("PreviewTextFormatFailedAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Format Failed"));
    EXPECT_EQ(alert->text(), *view->formatErrorMessage());
    // The message lasts as long as the alert does: closing the alert by its button clears it.
    alert->buttons().first()->click();
    EXPECT_FALSE(view->formatErrorMessage().has_value());

    click("PreviewTextFormatButton");  // closed another way
    alert = view->findChild<QMessageBox*>(QStringLiteral("PreviewTextFormatFailedAlert"));
    ASSERT_NE(alert, nullptr);
    // reject() is how a dialog ends on Escape, without any button being clicked. The message has
    // to be cleared on this path as well.
    alert->reject();
    EXPECT_FALSE(view->formatErrorMessage().has_value());
}

TEST_F(PreviewTextViewTest, NewItemsInPlace) {
    // Starts with an item that is not hydrated, then sets a query, a language and wrapping, so
    // that the items that follow show which of these survive.
    make(previewTextItem(1, QStringLiteral("{\"x\": 1, \"y\": 2}"), false));
    type(QStringLiteral("x"));
    choose(L::javascript);
    click("PreviewTextWrapToggle");
    ASSERT_TRUE(view->wordWrapEnabled());

    // The full text of the same clip keeps the query and the language.
    view->setItem(previewTextItem(1, QStringLiteral("{\"x\": 1, \"y\": 2, \"z\": 3}")));
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("PreviewTextFindField"))->text(), QStringLiteral("x"));
    EXPECT_EQ(view->languageSelection(), L::javascript);
    // ... and a formatted view stays formatted.
    choose(L::json);
    click("PreviewTextFormatButton");
    const QString formatted = view->displayText();
    view->setItem(previewTextItem(1, QStringLiteral("{\"x\": 1, \"y\": 2, \"z\": 3, \"w\": 4}")));
    // The formatted text was made from the item before, so the new "w" key does not appear in it.
    EXPECT_EQ(view->displayText(), formatted);
    EXPECT_TRUE(visible("PreviewTextResetButton"));

    // Another clip clears the query, the match and the language; wrap stays.
    view->setItem(previewTextItem(2, QStringLiteral("other text")));
    EXPECT_EQ(part<QLineEdit>(QStringLiteral("PreviewTextFindField"))->text(), QString());
    EXPECT_EQ(view->selectedMatchIndex(), 0);
    // The content id went from 1 to 2, so the choice of JSON is gone and detection decides again.
    // Wrapping belongs to the view and not to the clip, so it stays on, both in the view and in
    // its text widget.
    EXPECT_EQ(view->languageSelection(), L::automatic);
    EXPECT_EQ(view->displayText(), QStringLiteral("other text"));
    EXPECT_TRUE(view->wordWrapEnabled());
    EXPECT_EQ(view->textView()->wordWrap(), WordWrap::on);
}

TEST_F(PreviewTextViewTest, ThemeRecoloursAndDisplayLanguageRelabels) {
    make(previewTextItem(1, QStringLiteral("{\"a\": 1}")));
    // Reads the colour from the block's layout, in the range that starts at offset 1, which is the
    // opening quote of the key in {"a": 1}. If no range starts there, an invalid colour is
    // returned.
    const auto accentShown = [&] {
        const QTextBlock block = view->textView()->document()->firstBlock();
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.start == 1) return range.format.foreground().color();
        return QColor();
    };
    applyTheme(view.get(), Theme::dark());
    EXPECT_EQ(accentShown(), Theme::dark().accent);
    applyTheme(view.get(), Theme::light());
    EXPECT_EQ(accentShown(), Theme::light().accent);

    LanguageManager::shared().setLanguage(AppLanguage::japanese);
    // Both strings are read while Japanese is set and compared later, after the switch back.
    const QString japanese = label("PreviewTextEffectiveLanguageLabel");
    const QString find = part<QLineEdit>(QStringLiteral("PreviewTextFindField"))->placeholderText();
    // The manager is shared by the whole process, and other tests compare English labels, so
    // English has to be set again before this test ends.
    LanguageManager::shared().setLanguage(AppLanguage::english);
    EXPECT_NE(japanese, QStringLiteral("Auto (JSON)"));
    EXPECT_NE(find, QStringLiteral("Find…"));
    EXPECT_EQ(label("PreviewTextEffectiveLanguageLabel"), QStringLiteral("Auto (JSON)"));
}

TEST_F(PreviewTextViewTest, AClickInTheTextClearsAPendingScroll) {
    make(previewTextItem(1, QStringLiteral("ab ab ab")));
    type(QStringLiteral("ab"));
    click("PreviewTextSearchNextButton");
    // No events are processed between Next and the mouse click. Otherwise the request would be
    // served and cleared by itself, and the test would prove nothing about the click.
    ASSERT_TRUE(view->scrollToRange().has_value());
    // The click goes to the viewport because a scroll area gets its mouse input there.
    QTest::mouseClick(view->textView()->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(view->scrollToRange(), std::nullopt);
}

TEST_F(PreviewTextViewTest, AFindFieldClickWhileInactiveAsksTheCoordinator) {
    int asked = 0;
    PreviewTextViewOptions options = inlineJobs();
    options.isApplicationActive = [] { return false; };
    options.focusForUserInteraction = [&] { ++asked; };
    make(previewTextItem(1, QStringLiteral("text")), std::move(options));
    QWidget* frame = part(QStringLiteral("PreviewTextFindFrame"));
    // Sent to the frame itself, near its left edge, so a click beside the field counts like one in
    // it.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(3, frame->height() / 2));
    EXPECT_EQ(asked, 1);
    auto* field = part<QLineEdit>(QStringLiteral("PreviewTextFindField"));
    // A widget has focus only in an active window, and activation may arrive some turns later, so
    // the test waits for it.
    view->activateWindow();
    EXPECT_TRUE(test::pumpUntil([&] { return field->hasFocus(); }));
}

TEST_F(PreviewTextViewTest, NextAndPreviousStepFromTheMatchShownAfterFormat) {
    make(previewTextItem(1, QStringLiteral("{\"a\":[1,2],\"b\":[1,2],\"c\":\"1,2,1,2,1,2\"}")));
    type(QStringLiteral("1,2"));
    // One match in each of the two arrays and three in the string make five. Formatting puts the
    // array items on separate lines, which breaks up the first two.
    ASSERT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("1/5"));
    click("PreviewTextSearchPrevButton");
    ASSERT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("5/5"));
    click("PreviewTextFormatButton");  // three matches are left, all in the string
    ASSERT_EQ(view->searchRanges().size(), 3u);
    // The fifth match no longer exists, so the last of those left is shown as current.
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("3/3"));
    click("PreviewTextSearchPrevButton");  // the one before the third, not the first
    // Stepping back from the old index, 4 counted from zero, would give 3, which wraps round to 0
    // among three matches and would show "1/3".
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("2/3"));
    EXPECT_EQ(view->scrollToRange(), view->searchRanges()[1]);
}

TEST_F(PreviewTextViewTest, OnlyTheLatestJobAppliesAndFormatWaitsForItsDetection) {
    std::vector<std::function<void()>> held;
    PreviewTextViewOptions options = inlineJobs();
    // Stores the jobs so that the test decides when, and in which order, they run.
    options.executor = [&](std::function<void()> job) { held.push_back(std::move(job)); };
    make(previewTextItem(1, QStringLiteral("{\"a\": 1}"), true), std::move(options));
    // Until detection has finished, the automatic choice counts as plain text, so Format is
    // disabled too.
    EXPECT_EQ(label("PreviewTextEffectiveLanguageLabel"), QStringLiteral("Auto (Plain Text)"));
    EXPECT_FALSE(enabled("PreviewTextFormatButton"));
    EXPECT_EQ(roleAt(1), TextPreviewColourRole::textPrimary);  // plain until colours land

    view->setItem(previewTextItem(1, QStringLiteral("<r><a/></r>")));
    // One job comes from building the view and one from setItem(). The search adds none, because a
    // text this short is searched without the executor.
    ASSERT_EQ(held.size(), 2u);
    // This job belongs to the JSON text that has since been replaced. Had its result been applied,
    // the label would read "Auto (JSON)" and Format would be enabled for the wrong text.
    held[0]();  // stale: skipped
    EXPECT_EQ(label("PreviewTextEffectiveLanguageLabel"), QStringLiteral("Auto (Plain Text)"));
    EXPECT_FALSE(enabled("PreviewTextFormatButton"));
    held[1]();
    EXPECT_EQ(label("PreviewTextEffectiveLanguageLabel"), QStringLiteral("Auto (XML/HTML)"));
    EXPECT_TRUE(enabled("PreviewTextFormatButton"));
    EXPECT_EQ(roleAt(0), TextPreviewColourRole::accent);
}

TEST_F(PreviewTextViewTest, OnlyTheLatestSearchOverTheLimitApplies) {
    std::vector<std::function<void()>> held;
    PreviewTextViewOptions options = inlineJobs();
    options.executor = [&](std::function<void()> job) { held.push_back(std::move(job)); };
    // Five characters times 60,000 is past the 262,144-byte limit, and above it searches go
    // through the executor as well.
    make(previewTextItem(1, QStringLiteral("xy x ").repeated(60'000)), std::move(options));  // 300,000 bytes
    type(QStringLiteral("x"));
    type(QStringLiteral("xy"));
    ASSERT_EQ(held.size(), 4u);  // colours, the empty query's search, then one per keystroke
    // The newest search runs before the older one, as can happen with real workers. "xy" occurs
    // once in each repeat and "x" twice, so 60,000 matches and not 120,000 show which result is in
    // place.
    held[3]();
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("1/60000"));
    held[2]();  // stale: skipped, and its result would not apply
    EXPECT_EQ(label("PreviewTextSearchIndexLabel"), QStringLiteral("1/60000"));
    EXPECT_EQ(view->searchRanges().size(), 60'000u);
}

}  // namespace
