// Draws the text preview in both schemes: coloured JSON under "Auto (JSON)",
// code with a query and its current match, formatted JSON with Reset, "No
// Preview", a text over the colouring limit shown plain and wrapped, the
// language menu open and the "Format Failed" alert (each popup drawn over
// the view where it opened). With KAVRA_SCREENSHOT_DIR set
// (scripts/screenshots) the pictures are saved there.
#include "Views/Components/PreviewTextView.h"

#include "Views/Theming.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

using namespace kavra;
using kavra::test::expectDrawnRight;
using kavra::test::saveScreenshot;

namespace {

// The one id serves as both item and content id, and the title keeps just the first 40 characters.
// The item is marked fully hydrated because Format stays disabled on one that isn't, and two of
// the states click Format.
ClipListItem screenshotTextItem(qint64 id, const QString& text) {
    ClipListItem item;
    item.id = item.contentId = id;
    item.displayTitle = text.left(40);
    item.textContent = text;
    item.isFullyHydrated = true;
    return item;
}

// Has a string, a whole number, a decimal, a boolean, null, an array and a nested object, so each
// kind of JSON value is drawn. It is all on one line, so the formatted picture clearly differs
// from the automatic one.
const QString kJson = QStringLiteral(
    "{\"name\": \"Kavra\", \"version\": 3, \"tags\": [\"clipboard\", \"history\"], \"beta\": false, "
    "\"limits\": {\"items\": 5000, \"days\": 30.5}, \"owner\": null}");

// "item" occurs six times here, counting those inside "items", which leaves several matches around
// the current one in the search picture.
const QString kCode = QStringLiteral(
    "// Returns the total of the order, with tax.\n"
    "function total(order) {\n"
    "    const items = order.items;\n"
    "    let sum = 0;\n"
    "    for (const item of items) {\n"
    "        sum += item.price * item.count;\n"
    "    }\n"
    "    return sum * 1.2; /* tax */\n"
    "}\n");

// Builds a fresh view for each scheme, so nothing that arrange does in the light pass carries over
// to the dark one. A null picture ends the whole call, not just that pass.
void shoot(const std::function<void(PreviewTextView&)>& arrange, const ClipListItem& item, const QString& name) {
    for (const auto& [theme, scheme] : {std::pair{&Theme::light(), "light"}, std::pair{&Theme::dark(), "dark"}}) {
        // Jobs finish before the executor returns, so the picture does not depend on a worker's
        // timing.
        PreviewTextView view(item, nullptr,
                             {.executor = [](std::function<void()> job) { job(); },
                              .isApplicationActive = [] { return true; },
                              .focusForUserInteraction = [] {}});
        // The view is shown without a parent, so it has to fill its own background, and the
        // palette set below supplies the theme's colour for that.
        view.setAutoFillBackground(true);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, theme->background);
        view.setPalette(palette);
        applyTheme(&view, *theme);
        view.resize(720, 420);
        view.show();
        // Runs after show(), because placing the menu needs a window that already has its position
        // on screen.
        arrange(view);
        QCoreApplication::processEvents();
        QPixmap picture = view.grab();
        ASSERT_FALSE(picture.isNull());
        expectDrawnRight(&view, name);
        // An open menu or alert is a window of its own: drawn where it opened.
        QList<QWidget*> popups;
        for (QWidget* popup : QApplication::topLevelWidgets())
            if (popup != &view && popup->isVisible() &&
                (qobject_cast<QMenu*>(popup) || qobject_cast<QMessageBox*>(popup)))
                popups.append(popup);
        if (!popups.isEmpty()) {
            const QPoint origin = view.mapToGlobal(QPoint(0, 0));
            // The area is in the view's coordinates and grows to hold each popup, so its corner
            // can be negative. With a popup starting 60 pixels above the view, the top is -60 and
            // the view's picture is drawn at y = 60.
            QRect area(QPoint(0, 0), view.size());
            for (QWidget* popup : popups) area |= popup->frameGeometry().translated(-origin);
            // The pixmap is sized in device pixels, while the painter works in logical ones once
            // the ratio is set: 720 by 420 at a ratio of 2 needs 1440 by 840.
            QPixmap composed(area.size() * picture.devicePixelRatio());
            composed.setDevicePixelRatio(picture.devicePixelRatio());
            composed.fill(theme->background);
            QPainter painter(&composed);
            painter.drawPixmap(-area.topLeft(), picture);
            for (QWidget* popup : popups) painter.drawPixmap(popup->pos() - origin - area.topLeft(), popup->grab());
            painter.end();
            picture = composed;
            for (QWidget* popup : popups) expectDrawnRight(popup, name);
            // Closed here so that no menu or alert is still open when the view goes out of scope
            // at the end of the pass.
            for (QWidget* popup : popups) popup->close();
        }
        saveScreenshot(picture, QStringLiteral("text-preview-%1-%2").arg(name, QString::fromLatin1(scheme)));
    }
}

// Seven states in two schemes give fourteen pictures. Controls are found by object name and used
// without a null check, so renaming one in the view means renaming it here.
TEST(PreviewTextScreenshot, States) {
    shoot([](PreviewTextView&) {}, screenshotTextItem(1, kJson), QStringLiteral("json-auto"));
    shoot(
        [](PreviewTextView& view) {
            // Setting the query makes the first match current, and Next then moves on to the
            // second.
            view.findChild<QLineEdit*>(QStringLiteral("PreviewTextFindField"))->setText(QStringLiteral("item"));
            view.findChild<QToolButton*>(QStringLiteral("PreviewTextSearchNextButton"))->click();
        },
        screenshotTextItem(2, kCode), QStringLiteral("code-search"));
    shoot(
        [](PreviewTextView& view) { view.findChild<QToolButton*>(QStringLiteral("PreviewTextFormatButton"))->click(); },
        screenshotTextItem(3, kJson), QStringLiteral("json-formatted"));
    ClipListItem empty = screenshotTextItem(4, QString());
    shoot([](PreviewTextView&) {}, empty, QStringLiteral("no-preview"));
    QString large;
    // The text is ASCII, so 300,000 characters are as many bytes, past the 262,144 up to which
    // text is coloured. Both %1 marks in a line take the same number.
    for (int i = 0; large.size() < 300'000; ++i)
        large += QStringLiteral(
                     "Line %1 of a long log: request finished with status 200 after 12 ms, "
                     "cache warm, {\"id\": %1} and nothing else to report here.\n")
                     .arg(i);
    shoot([](PreviewTextView& view) { view.findChild<QToolButton*>(QStringLiteral("PreviewTextWrapToggle"))->click(); },
          screenshotTextItem(5, large), QStringLiteral("over-limit-wrapped"));
    shoot(
        [](PreviewTextView& view) {
            auto* button = view.findChild<QToolButton*>(QStringLiteral("PreviewTextLanguageMenu"));
            // popup() returns at once, where exec() would wait for a choice and hold up the test.
            button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
        },
        screenshotTextItem(6, kCode), QStringLiteral("language-menu"));
    shoot(
        [](PreviewTextView& view) {
            // JSON is picked by hand so that the failure does not hang on what detection makes of
            // broken text: the array ends in a comma and the closing brace is absent.
            view.findChild<QAction*>(QStringLiteral("PreviewTextLanguageOption_json"))->trigger();
            view.findChild<QToolButton*>(QStringLiteral("PreviewTextFormatButton"))->click();
            QCoreApplication::processEvents();
        },
        screenshotTextItem(7, QStringLiteral("{\"name\": \"Kavra\", \"tags\": [\"clipboard\",]")),
        QStringLiteral("format-failed"));
}

}  // namespace
