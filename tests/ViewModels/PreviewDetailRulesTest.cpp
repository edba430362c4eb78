/*
 * Tests the free functions that decide how a clip's preview looks and reacts: its size, its
 * recognized text, the meaning of a key press, and the source and time labels of its activity.
 * Each takes its inputs as arguments, so no window is needed and tables cover the combinations.
 * The labels also depend on process-wide state, namely the display language and the time zone. The
 * last test changes both and resets the language, because the language manager is shared.
 */
#include "ViewModels/PreviewDetailRules.h"

#include "Models/LanguageManager.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <ctime>

namespace kavra {
namespace {

// Sets only the two flags that the size cases vary; the other fields keep their defaults.
ClipListItem clip(bool hasImage, bool isFile) {
    ClipListItem item;
    item.hasImage = hasImage;
    item.isFile = isFile;
    return item;
}

TEST(PreviewDetailRules, SizesFollowTheVisibleFrameOrTheFallbacks) {
    // The expected sizes are shares of this frame: 1152 and 700 are 80 percent of 1440 and 875,
    // 864 and 525 are 60 percent, and 612.5 is 70 percent of the height, left unrounded. The
    // origin's offset of 25 does not enter the result.
    const QRectF frame(0, 25, 1440, 875);
    const struct {
        bool hasImage, isFile;
        QSizeF onScreen, withoutScreen;
    } cases[] = {
        {true, false, {1152, 700}, {960, 640}},
        {true, true, {1152, 700}, {960, 640}},  // the image row comes first
        {false, true, {864, 525}, {720, 480}},
        {false, false, {864, 612.5}, {720, 560}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previewContainerSize(clip(c.hasImage, c.isFile), frame), c.onScreen);
        EXPECT_EQ(previewContainerSize(clip(c.hasImage, c.isFile), std::nullopt), c.withoutScreen);
    }
    // The image alone gets the same size as the container of an image clip, with and without a
    // screen.
    EXPECT_EQ(previewImageDisplaySize(frame), QSizeF(1152, 700));
    EXPECT_EQ(previewImageDisplaySize(std::nullopt), QSizeF(960, 640));
}

TEST(PreviewDetailRules, TrimsRecognizedTextToNoneWhenBlank) {
    // White space goes at both ends. Text with nothing else becomes nullopt instead of an empty
    // string, so a caller has one case to test for.
    EXPECT_EQ(previewTrimmedOCR(QStringLiteral("  abc\n")), QStringLiteral("abc"));
    EXPECT_EQ(previewTrimmedOCR(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(previewTrimmedOCR(std::nullopt), std::nullopt);
}

TEST(PreviewDetailRules, KeyTable) {
    using O = PreviewKeyOutcome;
    const auto P = PreviewTab::preview;
    const auto D = PreviewTab::details;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Each row gives the key, the modifiers, the current tab, whether an editable input has focus,
    // and the outcome. The keypad modifier is ignored. Ctrl+Shift+2 has a row of its own because
    // on a US layout it arrives as Key_At, and Qt reports Shift+Tab as Key_Backtab.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        PreviewTab tab;
        bool editable;
        O outcome;
    } cases[] = {
        // Command (Ctrl) picks a tab whatever has focus; other Command keys pass.
        {Qt::Key_1, Qt::ControlModifier, D, false, O::showPreview},
        {Qt::Key_2, Qt::ControlModifier, P, true, O::showDetails},
        {Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, P, false, O::showDetails},
        {Qt::Key_2, Qt::ControlModifier | Qt::KeypadModifier, P, false, O::showDetails},
        {Qt::Key_3, Qt::ControlModifier, P, false, O::passed},
        {Qt::Key_Up, Qt::ControlModifier, D, false, O::passed},
        // Tab and Shift+Tab switch unless an editable input has focus.
        {Qt::Key_Tab, none, P, false, O::switchTab},
        {Qt::Key_Backtab, Qt::ShiftModifier, D, false, O::switchTab},
        {Qt::Key_Tab, none, P, true, O::passed},
        {Qt::Key_Tab, Qt::AltModifier, P, false, O::passed},
        {Qt::Key_Tab, Qt::MetaModifier, D, false, O::passed},
        // Details commands: no modifier, Details, no editable input.
        {Qt::Key_Up, none, D, false, O::moveUp},
        {Qt::Key_Down, Qt::KeypadModifier, D, false, O::moveDown},
        {Qt::Key_Right, none, D, false, O::expand},
        {Qt::Key_Left, none, D, false, O::collapse},
        {Qt::Key_Return, none, D, false, O::toggleExpanded},
        {Qt::Key_Enter, Qt::KeypadModifier, D, false, O::toggleExpanded},
        {Qt::Key_Space, none, D, false, O::toggleExpanded},
        {Qt::Key_Up, Qt::ShiftModifier, D, false, O::passed},
        {Qt::Key_Up, none, P, false, O::passed},
        {Qt::Key_Space, none, P, false, O::passed},
        {Qt::Key_Escape, none, D, false, O::passed},
        {Qt::Key_A, none, D, false, O::passed},
        // Keys typed into an editable input stay the input's.
        {Qt::Key_Up, none, D, true, O::passed},
        {Qt::Key_Space, none, D, true, O::passed},
        {Qt::Key_Return, none, D, true, O::passed},
    };
    for (const auto& c : cases) {
        // std::hex stays in force on the stream, so the modifiers in the message are hexadecimal
        // like the key.
        EXPECT_EQ(previewKeyOutcome(
                      {.key = c.key, .modifiers = c.modifiers, .tab = c.tab, .editableTextInputFocused = c.editable}),
                  c.outcome)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt() << " tab " << int(c.tab)
            << " editable " << c.editable;
    }
    // Commands that act inside Details have a name; switching tabs is no such command and gives an
    // empty string.
    EXPECT_EQ(previewDetailsCommandName(O::moveUp), QStringLiteral("previewDetailsMoveUp"));
    EXPECT_EQ(previewDetailsCommandName(O::toggleExpanded), QStringLiteral("previewDetailsToggleExpanded"));
    EXPECT_EQ(previewDetailsCommandName(O::switchTab), QString());
}

TEST(PreviewDetailRules, SourceLabelCountsOnlyAbsence) {
    // Looked up through the same translation as the label, so the expectation holds in any display
    // language.
    const QString unknown = localized(QStringLiteral("Unknown App"));
    // An app name that is present but empty still wins and gives an empty label. Only nullopt
    // falls through to the window title, and then to the text for an unknown app.
    const struct {
        std::optional<QString> appName, windowTitle;
        QString label;
    } cases[] = {
        {QStringLiteral("Editor"), QStringLiteral("notes.txt"), QStringLiteral("Editor")},
        {std::nullopt, QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
        {QString(), QStringLiteral("notes.txt"), QString()},
        {std::nullopt, std::nullopt, unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            activitySourceLabel(
                {.id = 1, .type = ClipEventType::copy, .time = 0, .appName = c.appName, .windowTitle = c.windowTitle}),
            c.label);
}

TEST(PreviewDetailRules, ActivityTimeUsesTheSystemLocaleAndZoneNotTheDisplayLanguage) {
    // The zone has to be set before the first conversion to local time below, and tzset makes the
    // C library read the new value.
    qputenv("TZ", "UTC");
    tzset();
    // The instant is 22:13:20 in UTC with 123 milliseconds, so the check further down finds a 22,
    // or a 10 on a twelve-hour clock. It shows that the zone took effect.
    const qint64 millis = 1'700'000'000'123;
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
    EXPECT_EQ(instant.time().msec(), 123);
    const QString expected = QLocale::system().toString(instant.toLocalTime(), QLocale::ShortFormat);
    EXPECT_EQ(activityTimeText(millis), expected);
    EXPECT_TRUE(expected.contains(QLatin1String("22")) || expected.contains(QLatin1String("10")))
        << expected.toStdString();

    // The text must not change with the display language. English is set again afterwards because
    // later tests read the same shared manager.
    LanguageManager::shared().setLanguage(AppLanguage::japanese);
    EXPECT_EQ(activityTimeText(millis), expected);
    LanguageManager::shared().setLanguage(AppLanguage::english);
}

}  // namespace
}  // namespace kavra
