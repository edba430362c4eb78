// The pasteboard inspector sheet over scripted snapshots: rows by position,
// expansion, each kind of preview, the empty state, closing, masking and
// revealing, and the main window's presenting of captures.
#include "Views/Components/ClipboardContentView.h"

#include "Views/Components/ClipboardSnapshots.h"
#include "Views/MainWindowFixture.h"
#include "fakes/FakeDeviceOwnerAuthenticator.h"
#include "support/ImageBytes.h"
#include "support/PumpEvents.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace kavra::test {
namespace {

using namespace std::chrono_literals;

using Target = FakePasteboard::OwnerTarget;

// Every text the sheet puts where a user or assistive tool can read it.
QStringList visibleTexts(const QWidget& root) {
    // Gathers from the descendants, not from the root itself, and does not ask whether a widget is
    // visible. Text kept in a hidden child therefore counts as shown, which makes the masking
    // checks strict: a secret may not sit in a tooltip or an accessible name either.
    QStringList texts;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) texts << label->text();
        if (const auto* area = qobject_cast<const QPlainTextEdit*>(widget)) texts << area->toPlainText();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) texts << button->text();
    }
    return texts;
}

// A plain, case-sensitive substring search in one text at a time, so a needle split over two
// labels is not found.
bool showsAnywhere(const QWidget& root, const QString& needle) {
    for (const QString& text : visibleTexts(root))
        if (text.contains(needle)) return true;
    return false;
}

// Sends just the release, in the widget's own and in global coordinates. The event is delivered
// before this returns, so the caller can check the result at once.
void click(QWidget* widget) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

class ClipboardContentViewTest : public MainWindowTest {
protected:
    // Builds the model over the fixture's own pasteboard and authenticator, so a test can still
    // change what they answer after the model exists.
    AppModel& makeInspectingModel() {
        SecurityModeManager::set(SecurityMode::plain);
        AppModelOptions given = options();
        given.pasteboard = pasteboard;
        given.deviceOwnerAuthenticator = authenticator;
        return makeModel(std::move(given));
    }

    // Makes the model on first use and keeps one a test has set up already. The sheet is given the
    // model by reference and its close callback reaches into the fixture, so the sheet must go
    // before both; as a local of the test body it does.
    std::unique_ptr<ClipboardContentView> sheetFor(ClipboardContentSnapshot snapshot) {
        if (!model) makeInspectingModel();
        return std::make_unique<ClipboardContentView>(
            std::move(snapshot), [this] { ++closes; }, *model);
    }

    std::shared_ptr<FakeDeviceOwnerAuthenticator> authenticator = std::make_shared<FakeDeviceOwnerAuthenticator>();
    int closes = 0;
};

TEST_F(ClipboardContentViewTest, ShowsEachEntryInARowByPositionWithItsPreview) {
    // One hundred characters more than the preview shows: 4100 go in and 4000 come out below,
    // while the size label still counts all 4100 bytes, 4100 / 1024 = 4.0 KB.
    const QString longText = QString(4100, QLatin1Char('w'));
    auto sheet = sheetFor(snapshotOf({
        {QStringLiteral("UTF8_STRING"), longText.toUtf8()},
        {QStringLiteral("text/plain"), QByteArray("\xC3\x28\x00", 3)},
        {QStringLiteral("application/x-empty"), QByteArray()},
        {QStringLiteral("image/png"), solidPng(Qt::blue, QSize(900, 600))},
        {QStringLiteral("<b>x</b><img src=\"file:a.png\">"), QByteArray("\x01\x02", 2)},
    }));
    EXPECT_EQ(sheet->size(), QSize(720, 540));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("ClipboardContentItemCount"))->text(), QStringLiteral("1 item"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("ClipboardContentTypeCount"))->text(),
              QStringLiteral("5 types"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("ClipboardContentChangeCount"))->text(),
              QStringLiteral("Change Count: 7"));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("PasteboardType_%1").arg(i)));

    QWidget* first = sheet->findChild<QWidget*>(QStringLiteral("PasteboardType_0"));
    EXPECT_EQ(first->findChild<QPlainTextEdit*>(QStringLiteral("PasteboardTypeText"))->toPlainText(),
              QString(4000, QLatin1Char('w')));
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("PasteboardTypeSize"))->text(), QStringLiteral("4.0 KB"));
    // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so these bytes are no valid
    // text and the row shows the no-data line in place of a broken preview.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("PasteboardType_1"))
                  ->findChild<QLabel*>(QStringLiteral("PasteboardTypeNoData"))
                  ->text(),
              QStringLiteral("No data available for this type."));
    auto* dump = sheet->findChild<QWidget*>(QStringLiteral("PasteboardType_2"))
                     ->findChild<QPlainTextEdit*>(QStringLiteral("PasteboardTypeDump"));
    // An empty type without a text or image preview still gets its dump, which is then blank, and
    // not the no-data line.
    ASSERT_TRUE(dump);
    EXPECT_TRUE(dump->toPlainText().isEmpty());
    QWidget* image = sheet->findChild<QWidget*>(QStringLiteral("PasteboardType_3"));
    EXPECT_EQ(image->findChild<QLabel*>(QStringLiteral("PasteboardTypeImageSize"))->text(),
              QStringLiteral("900 x 600 px"));
    const QLabel* picture = image->findChild<QLabel*>(QStringLiteral("PasteboardTypeImage"));
    // The size line keeps the picture's real 900 x 600, while the pixmap is limited to a height of
    // 200 in device-independent units, so the check holds on a scaled display too.
    EXPECT_LE(picture->pixmap().deviceIndependentSize().height(), 200);
    QLabel* hostileName = sheet->findChild<QWidget*>(QStringLiteral("PasteboardType_4"))
                              ->findChild<QLabel*>(QStringLiteral("PasteboardTypeIdentifier"));
    // By default a QLabel guesses the format and would render this name as markup. Plain text
    // keeps the tags readable and the image reference unloaded.
    EXPECT_EQ(hostileName->textFormat(), Qt::PlainText);
    EXPECT_EQ(hostileName->text(), QStringLiteral("<b>x</b><img src=\"file:a.png\">"));
}

TEST_F(ClipboardContentViewTest, ATypeNotReadInTimeSaysSoInsteadOfAPreview) {
    ClipboardContentSnapshot snapshot = snapshotOf({{QStringLiteral("UTF8_STRING"), QByteArray("read")}});
    // Appended by hand because snapshotOf leaves the extent at its default. The entry belongs to
    // item 0 as well, so only the type count grows.
    snapshot.entries.append(buildPasteboardTypeEntry({.typeIdentifier = QStringLiteral("application/x-big"),
                                                      .data = {},
                                                      .extent = PasteboardTypeEntry::Extent::notReadInTime,
                                                      .itemIndex = 0,
                                                      .imageBox = QSize(1320, 400)}));
    auto sheet = sheetFor(std::move(snapshot));
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("ClipboardContentEmptyState")));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("ClipboardContentTypeCount"))->text(),
              QStringLiteral("2 types"));
    QWidget* late = sheet->findChild<QWidget*>(QStringLiteral("PasteboardType_1"));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->findChild<QLabel*>(QStringLiteral("PasteboardTypeNotRead"))->text(),
              QStringLiteral("Not read in time: the copying app was too slow to send this type."));
    EXPECT_FALSE(late->findChild<QLabel*>(QStringLiteral("PasteboardTypeNoData")));
    EXPECT_FALSE(late->findChild<QPlainTextEdit*>(QStringLiteral("PasteboardTypeDump")));
    // The size label is there but blank: with nothing read, a figure such as 0 bytes would be
    // false.
    EXPECT_TRUE(late->findChild<QLabel*>(QStringLiteral("PasteboardTypeSize"))->text().isEmpty());
}

TEST_F(ClipboardContentViewTest, RowsStartExpandedAndTheirHeaderTogglesThem) {
    auto sheet = sheetFor(snapshotOf({{QStringLiteral("UTF8_STRING"), "one"}, {QStringLiteral("text/html"), "two"}}));
    // isVisible is true only when the ancestors are shown too, so the sheet has to be shown before
    // the rows are checked.
    sheet->show();
    QWidget* content = sheet->findChild<QWidget*>(QStringLiteral("PasteboardTypeContent_0"));
    QWidget* other = sheet->findChild<QWidget*>(QStringLiteral("PasteboardTypeContent_1"));
    EXPECT_TRUE(content->isVisible());
    click(sheet->findChild<QWidget*>(QStringLiteral("PasteboardTypeHeader_0")));
    clock->advance(300ms);  // past its closing
    EXPECT_FALSE(content->isVisible());
    EXPECT_TRUE(other->isVisible());
    click(sheet->findChild<QWidget*>(QStringLiteral("PasteboardTypeHeader_0")));
    // Opening shows the content in the click itself, so the clock need not move first; closing
    // hides it only when the animation has ended.
    EXPECT_TRUE(content->isVisible());
}

// A click opens or closes the preview over 0.2 s from wherever it stands:
// it is cut to part of its height and faded meanwhile, and whole (no limit,
// no effect) or hidden at rest; the sheet's end leaves nothing running.
TEST_F(ClipboardContentViewTest, APreviewGrowsAndShrinksFromWhereItStands) {
    auto sheet = sheetFor(snapshotOf({{QStringLiteral("UTF8_STRING"), "one\ntwo\nthree"}}));
    sheet->show();
    QWidget* header = sheet->findChild<QWidget*>(QStringLiteral("PasteboardTypeHeader_0"));
    QWidget* content = sheet->findChild<QWidget*>(QStringLiteral("PasteboardTypeContent_0"));
    const int whole = content->sizeHint().height();
    ASSERT_GT(whole, 0);

    click(header);
    EXPECT_TRUE(content->isVisible());
    clock->advance(100ms);
    // Half of the 200 ms has gone, so the limit must lie strictly between nothing and the whole
    // height.
    const int closing = content->maximumHeight();
    EXPECT_GT(closing, 0);
    EXPECT_LT(closing, whole);
    EXPECT_NE(content->graphicsEffect(), nullptr);
    click(header);  // opens again from where it is
    // No time has passed since the second click, so an equal height shows that the reversal starts
    // where the closing had got to, without a jump.
    EXPECT_EQ(content->maximumHeight(), closing);
    clock->advance(300ms);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(content->graphicsEffect(), nullptr);

    click(header);
    clock->advance(50ms);
    // The sheet goes with 150 ms of the closing left. Advancing the clock past that would make a
    // callback still registered there touch a deleted widget.
    sheet.reset();  // mid-way: nothing of it runs on
    clock->advance(1s);
}

TEST_F(ClipboardContentViewTest, AnOwnerWithoutDataShowsTheEmptyStateAndClosingCallsOnCloseOnce) {
    ClipboardContentSnapshot snapshot = snapshotOf({});
    // snapshotOf gives no item for an empty list. One item without types is the case meant here:
    // something owns the pasteboard but offers nothing to show.
    snapshot.itemCount = 1;
    auto sheet = sheetFor(snapshot);
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("ClipboardContentEmptyState")));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("ClipboardContentEmptyText"))->text(),
              QStringLiteral("Clipboard is empty"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("ClipboardContentItemCount"))->text(), QStringLiteral("1 item"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("ClipboardContentTypeCount"))->text(),
              QStringLiteral("0 types"));
    sheet->show();
    sheet->findChild<QToolButton*>(QStringLiteral("ClipboardContentCloseButton"))->click();
    // The button has closed the sheet already; this second close must not report again.
    sheet->close();
    EXPECT_EQ(closes, 1);
}

TEST_F(ClipboardContentViewTest, ConcealedAndSensitiveTextStaysHiddenUntilRevealed) {
    const QString password = QStringLiteral("correct-horse-battery");
    const auto concealed = [&] {
        return snapshotOf({{QStringLiteral("UTF8_STRING"), password.toUtf8()},
                           {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
    };
    // Reveal without authentication: at once.
    {
        auto sheet = sheetFor(concealed());
        EXPECT_FALSE(showsAnywhere(*sheet, password));
        EXPECT_FALSE(showsAnywhere(*sheet, QStringLiteral("secret")));
        EXPECT_TRUE(showsAnywhere(*sheet, QStringLiteral("Sensitive content hidden. Unlock to view.")));
        sheet->findChild<QPushButton*>(QStringLiteral("PasteboardTypeUnlockButton"))->click();
        EXPECT_TRUE(showsAnywhere(*sheet, password));
    }
    // With authentication: a refusal keeps it hidden, an acceptance reveals it.
    model->setSensitiveRevealRequiresAuth(true);
    // Clears any earlier unlock, so that the next press has to ask the authenticator.
    model->setSensitiveRevealUnlocked(false);
    authenticator->reply = {.outcome = DeviceOwnerAuthenticationOutcome::failed, .errorDescription = std::nullopt};
    auto sheet = sheetFor(concealed());
    sheet->findChild<QPushButton*>(QStringLiteral("PasteboardTypeUnlockButton"))->click();
    EXPECT_FALSE(showsAnywhere(*sheet, password));
    authenticator->reply = {.outcome = DeviceOwnerAuthenticationOutcome::authenticated,
                            .errorDescription = std::nullopt};
    // The same sheet is asked again: a refusal leaves the button in place and the text can still
    // be revealed.
    sheet->findChild<QPushButton*>(QStringLiteral("PasteboardTypeUnlockButton"))->click();
    EXPECT_TRUE(showsAnywhere(*sheet, password));
    // A new snapshot starts masked again (while unlocked, its button shows it at once).
    auto next = sheetFor(concealed());
    EXPECT_FALSE(showsAnywhere(*next, password));

    // A card number is masked without a marker; the hint "no" masks nothing.
    model->setSensitiveRevealRequiresAuth(false);
    auto card = sheetFor(snapshotOf({{QStringLiteral("UTF8_STRING"), "4111 1111 1111 1111"},
                                     {QStringLiteral("text/html"), "plain words"},
                                     {QStringLiteral("x-kde-passwordManagerHint"), "no"}}));
    // The digits pass the Luhn check that card numbers carry: with every second digit doubled they
    // sum to 30, a multiple of 10. Searching for the first eight digits also catches a mask that
    // covers just the tail.
    EXPECT_FALSE(showsAnywhere(*card, QStringLiteral("4111 1111")));
    EXPECT_TRUE(showsAnywhere(*card, QStringLiteral("plain words")));
}

TEST_F(ClipboardContentViewTest, TheMainWindowShowsTheNewestCaptureAndClosesWithTheField) {
    makeInspectingModel();
    makeWindow();
    pasteboard->setInspectedOwner(QList<Target>{{.name = QStringLiteral("UTF8_STRING"), .data = QByteArray("first")}});
    model->captureClipboardContent(QSize(100, 100));
    // Lets the first inspection finish with the first owner before that owner is replaced;
    // otherwise both captures could read the second.
    pasteboard->waitForInspections();
    pasteboard->setInspectedOwner(QList<Target>{{.name = QStringLiteral("text/html"), .data = QByteArray("second")}});
    model->captureClipboardContent(QSize(100, 100));
    ASSERT_TRUE(pumpUntil([&] { return content().inspectorSheet() != nullptr; }));
    settle();
    // Fetched after settling, when the second capture has had its turn, since its single text/html
    // entry is what must be on show.
    ClipboardContentView* sheet = content().inspectorSheet();
    ASSERT_EQ(sheet->snapshot().entries.size(), 1);
    EXPECT_EQ(sheet->snapshot().entries[0].typeIdentifier, QStringLiteral("text/html"));

    sheet->findChild<QToolButton*>(QStringLiteral("ClipboardContentCloseButton"))->click();
    // Closing clears the model's field and leaves the window without a sheet, so the pointer above
    // must not be used from here on.
    EXPECT_FALSE(model->clipboardContentSnapshot().has_value());
    EXPECT_EQ(content().inspectorSheet(), nullptr);

    // Clearing the field, as every lock does, closes an open sheet.
    model->captureClipboardContent(QSize(100, 100));
    ASSERT_TRUE(pumpUntil([&] { return content().inspectorSheet() != nullptr; }));
    model->setClipboardContentSnapshot(std::nullopt);
    EXPECT_EQ(content().inspectorSheet(), nullptr);
}

}  // namespace
}  // namespace kavra::test
