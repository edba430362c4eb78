// Synthesized paste and the accessibility check against a real X server.
#include "DesktopTestSupport.h"

#include "Platform/Linux/X11/X11AccessibilityPermission.h"
#include "Platform/Linux/X11/XTestKeystrokeSynthesizer.h"

#include <gtest/gtest.h>
#include <QFile>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// One test posts a paste into a text field owned by a helper process and reads the text back from
// the file named to that helper; the other checks trust and posting while $DISPLAY names another
// server. For the paste, the field must be ready, the clipboard filled and the window active
// before the keystroke is sent.
TEST(KeystrokeTest, PostPasteWithShiftHeldPutsTheClipboardTextIntoTheFocusedField) {
    const QString output = test::desktop().scratchPath() + QStringLiteral("/field.txt");
    ChildProcess field;
    ASSERT_TRUE(field.start(test::helperPath("kavra_textfieldwindow"), {output}, ChildProcess::Output::captured));
    const auto ready = field.readLine(30000ms);
    ASSERT_TRUE(ready && ready->startsWith("ready "));
    const QString window = QString::fromLatin1(ready->mid(6));
    ASSERT_TRUE(test::xclipCopy("pasted by XTest"));
    ASSERT_TRUE(test::activateWindow(window));
    // Shift stays down on the server until the keyup at the end, so the paste has to work despite
    // a modifier the user is still holding.
    ASSERT_EQ(test::runProgram("xdotool", {"keydown", "shift"}), 0);

    XTestKeystrokeSynthesizer synthesizer;
    ASSERT_TRUE(synthesizer.isAvailable());
    EXPECT_EQ(synthesizer.postPaste(), KeystrokeResult::sent);
    EXPECT_TRUE(test::waitUntil([&] { return test::fileContents(output) == "pasted by XTest"; }));
    test::runProgram("xdotool", {"keyup", "shift"});
}

TEST(KeystrokeTest, AccessibilityIsTrustedOnQtsXConnectionWithXTest) {
    // The trust reads Qt's own connection, so another $DISPLAY changes nothing.
    EXPECT_TRUE(X11AccessibilityPermission().isTrusted());
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4242");
    EXPECT_TRUE(X11AccessibilityPermission().isTrusted());
    // Unlike the trust check, a synthesizer created under this $DISPLAY must report that nothing
    // was sent.
    EXPECT_EQ(XTestKeystrokeSynthesizer().postPaste(), KeystrokeResult::notSent);
    qputenv("DISPLAY", display);
}

}  // namespace
}  // namespace kavra
