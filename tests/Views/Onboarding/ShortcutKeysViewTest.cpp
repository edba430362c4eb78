/*
 * Checks how a shortcut becomes a row of key caps: the parts it splits into, the label for each
 * key code, and the form and size of the caps. Splitting and labelling are static functions tested
 * without a widget, while the later tests build a view, change its shortcut or recording state and
 * read the caps it then holds. A new view starts on the default shortcut, which the recording test
 * relies on.
 */
#include "Views/Onboarding/ShortcutKeysView.h"

#include <gtest/gtest.h>
#include <QLabel>

using namespace kavra;

namespace {

constexpr std::uint64_t ctrl = SidebarShortcut::ctrlFlag;
constexpr std::uint64_t alt = SidebarShortcut::altFlag;
constexpr std::uint64_t shift = SidebarShortcut::shiftFlag;
constexpr std::uint64_t super = SidebarShortcut::superFlag;

// Keeps the order in which the view holds its caps, so comparing the lists checks the order too.
QStringList capTexts(const ShortcutKeysView& view) {
    QStringList texts;
    for (ShortcutKeyView* cap : view.caps()) texts << cap->key();
    return texts;
}

// Key code 0 is a real key, "A", and not a sign for "no key", so a shortcut without modifiers
// still gives one part.
TEST(ShortcutKeysViewTest, PartsFollowTheDisplayStringsModifierOrderThenTheKey) {
    const struct {
        SidebarShortcut shortcut;
        QStringList parts;
    } cases[] = {
        {SidebarShortcut::defaultShortcut(), {"Ctrl", "Alt", "V"}},
        // Whatever order they were pressed in, the flags are one value.
        {{.keyCode = 40, .modifiersRawValue = super | shift | alt | ctrl},
         {"Ctrl", "Alt", "Shift", "Super", "K"}},
        {{.keyCode = 18, .modifiersRawValue = shift}, {"Shift", "1"}},
        // Caps Lock and other flags alone: the key cap only.
        {{.keyCode = 0, .modifiersRawValue = 0x10000 | 0x800000}, {"A"}},
        {{.keyCode = 0, .modifiersRawValue = 0}, {"A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutKeysView::shortcutParts(c.shortcut), c.parts) << c.parts.join('+').toStdString();
}

// The hex form is upper case and padded to two digits but not cut to them: 10 gives 0x0A, 122
// gives 0x7A and 300 gives 0x12C.
TEST(ShortcutKeysViewTest, KeyLabelsUseTheTableThenSpaceAndReturnThenTheHexCode) {
    // Tab, the deletes, Escape and the arrows have a symbol in the status line
    // but keep their code on a cap.
    const struct {
        std::uint32_t keyCode;
        const char* label;
    } cases[] = {{0, "A"},     {9, "V"},      {40, "K"},     {29, "0"},     {18, "1"},    {46, "M"},      {49, "Space"},
                 {36, "↩"},    {122, "0x7A"}, {10, "0x0A"},  {123, "0x7B"}, {48, "0x30"}, {300, "0x12C"}, {51, "0x33"},
                 {53, "0x35"}, {117, "0x75"}, {124, "0x7C"}, {125, "0x7D"}, {126, "0x7E"}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutKeysView::keyLabel(c.keyCode), QString::fromUtf8(c.label)) << c.keyCode;
}

TEST(ShortcutKeysViewTest, CapsAreSquareForOneGraphemeAndWideForMore) {
    ShortcutKeysView view;
    view.setShortcut({.keyCode = 49, .modifiersRawValue = ctrl});
    ASSERT_EQ(capTexts(view), (QStringList{"Ctrl", "Space"}));
    for (ShortcutKeyView* cap : view.caps()) {
        EXPECT_EQ(cap->form(), ShortcutKeyView::Form::wide);
        EXPECT_EQ(cap->keyPixelSize(), 16);
        EXPECT_GE(cap->capRect().width(), 60);
        EXPECT_GE(cap->capRect().height(), 44);
    }
    view.setShortcut({.keyCode = 36, .modifiersRawValue = alt});
    // The key follows its modifiers, so last() is the Return cap and not the Alt one.
    const ShortcutKeyView* returnCap = view.caps().last();
    EXPECT_EQ(returnCap->key(), QStringLiteral("↩"));
    EXPECT_EQ(returnCap->form(), ShortcutKeyView::Form::square);
    EXPECT_EQ(returnCap->keyPixelSize(), 24);
    // The cap's rectangle leaves the shadow out. With 3 px at the left, top and right and 5 px
    // below, a 44 by 44 cap needs a size hint of at least 50 by 52.
    EXPECT_EQ(returnCap->capRect().size(), QSize(44, 44));
    // The shadow has room of its own around the cap.
    EXPECT_TRUE(QRect(QPoint(), returnCap->sizeHint()).contains(returnCap->capRect().adjusted(-3, -3, 3, 5)));
}

TEST(ShortcutKeysViewTest, RecordingShowsOnlyThePromptAndTheCapsComeBackAfter) {
    ShortcutKeysView view;
    // A child of a window that is not shown never counts as visible, so the prompt's check during
    // recording needs this.
    view.show();
    EXPECT_EQ(capTexts(view), (QStringList{"Ctrl", "Alt", "V"}));
    EXPECT_FALSE(view.prompt()->isVisible());

    view.setRecording(true);
    EXPECT_TRUE(view.caps().isEmpty());
    // The caps must have left the widget tree as well as the list; one still waiting for
    // deleteLater() would be found here.
    EXPECT_TRUE(view.findChildren<ShortcutKeyView*>().isEmpty());
    EXPECT_TRUE(view.prompt()->isVisible());
    EXPECT_EQ(view.prompt()->text(), QStringLiteral("Press keys..."));

    view.setRecording(false);
    EXPECT_FALSE(view.prompt()->isVisible());
    EXPECT_EQ(capTexts(view), (QStringList{"Ctrl", "Alt", "V"}));
}

}  // namespace
