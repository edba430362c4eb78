// The X11 workspace against openbox: applications of test windows and their
// desktop entries, activation, termination and frames.
#include "DesktopTestSupport.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/X11/X11Workspace.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// A helper process together with the X window it opened. The id stays 0 until the helper has
// reported one, so 0 stands for no window.
struct TestWindow {
    ChildProcess process;
    std::uint32_t id = 0;
};

// The helper prints "ready " and its window id in decimal once the window is there; mid(6) drops
// those six characters, so "ready 4194305" gives 4194305. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value: after a failed start the caller still gets a
// TestWindow, with id 0.
TestWindow openWindow(const QStringList& arguments) {
    TestWindow window;
    EXPECT_TRUE(window.process.start(test::helperPath("kavra_testwindow"), arguments, ChildProcess::Output::captured));
    const auto ready = window.process.readLine(30000ms);
    EXPECT_TRUE(ready && ready->startsWith("ready "));
    if (ready) window.id = ready->mid(6).toUInt();
    return window;
}

// The group header goes first, so the keys in body belong to [Desktop Entry]; each line of body
// has to bring its own newline. Truncate lets every test's SetUp write the same entries again. A
// failed ASSERT leaves just this function, not the caller.
void writeEntry(const QString& id, const QByteArray& body) {
    const QString folder = test::desktop().dataHome() + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile file(folder + u'/' + id + QStringLiteral(".desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Desktop Entry]\nType=Application\nExec=/bin/false\n" + body);
}

// The colour in the middle of an icon without its alpha: opaque red 0xffff0000 comes back as
// 0xff0000. No data, bytes that are not a PNG and any size but 64 by 64 all give 0, the same as
// black, so a caller that expects no icon must also check that the optional is empty.
QRgb centreOf(const std::optional<QByteArray>& png) {
    if (!png) return 0;
    const QImage image = QImage::fromData(*png, "PNG");
    if (image.size() != QSize(64, 64)) return 0;
    return image.pixel(32, 32) & 0xffffff;
}

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString blue = test::desktop().scratchPath() + QStringLiteral("/blue.png");
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(0, 0, 255));
        ASSERT_TRUE(icon.save(blue));
        // The icon is an absolute path to the blue picture, so that it can be told from the red
        // one the window itself carries. Name[xx] is a translation for another locale, which must
        // not replace the plain Name.
        writeEntry("org.example.Gtk", "Name=Gtk Example\nName[xx]=Other\nIcon=" + blue.toUtf8() + "\n");
        writeEntry("com.example.Editor", "Name=Editor\nStartupWMClass=TextEd\n");
        writeEntry("notepad", "Name=Note Pad\n");
        // The entries are on disk before the index is made over them. Index and icon provider both
        // get the test's data home as their one folder.
        entries_ = std::make_shared<DesktopEntryIndex>(QStringList{test::desktop().dataHome()});
        workspace_ = std::make_unique<X11Workspace>(
            entries_, std::make_shared<DesktopEntryAppIconProvider>(QStringList{test::desktop().dataHome()}));
        ASSERT_TRUE(workspace_->isAvailable());
    }

    std::shared_ptr<DesktopEntryIndex> entries_;
    std::unique_ptr<X11Workspace> workspace_;
};

TEST_F(WorkspaceTest, ApplicationsAreResolvedToDesktopEntriesNeverToTheirTitles) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<QString> id;
        std::optional<QString> appName;
        QRgb iconColour;  // 0: no icon; 1: any (the window manager may give one)
    };
    // The first window offers red but its entry names the blue icon, so blue shows that the entry
    // wins. The Editor entry has no Icon, which leaves the window's red. Without an entry the
    // class "Loner" serves as both id and name; without WM_CLASS there is no id and the name is
    // the program's, never "Nameless".
    const QList<Case> cases{
        {"GTK application id",
         {"--class", "gtkapp,GtkApp", "--gtk-id", "org.example.Gtk", "--title", "A title", "--icon", "ff0000"},
         "org.example.Gtk",
         "Gtk Example",
         0x0000ff},
        {"StartupWMClass",
         {"--class", "texted,TextEd", "--title", "Doc - TextEd", "--icon", "ff0000"},
         "com.example.Editor",
         "Editor",
         0xff0000},
        {"entry id ignoring case", {"--class", "notepad,NotePad"}, "notepad", "Note Pad", 1},
        {"no entry",
         {"--class", "loner,Loner", "--title", "Secret title", "--icon", "00ff00"},
         "Loner",
         "Loner",
         0x00ff00},
        {"no WM_CLASS", {"--own-pid", "--title", "Nameless"}, std::nullopt, "kavra_testwindow", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window = openWindow(c.arguments);
        const auto app = workspace_->applicationForWindow(window.id);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->bundleIdentifier, c.id);
        EXPECT_EQ(app->localizedName, c.appName);
        if (c.iconColour != 1) {
            EXPECT_EQ(centreOf(app->iconPNGData), c.iconColour);
            // Needed beside the colour: an icon of the wrong size also reads as 0 and would pass
            // for none.
            EXPECT_EQ(app->iconPNGData.has_value(), c.iconColour != 0);
        }
    }
}

TEST_F(WorkspaceTest, ActivationIsReportedOnceAndActivateFrontsAnotherWindow) {
    TestWindow first = openWindow({"--class", "first,First", "--own-pid"});
    TestWindow second = openWindow({"--class", "second,Second", "--own-pid"});
    QList<std::uint32_t> activations;
    QObject::connect(workspace_.get(), &Workspace::applicationActivated,
                     [&](const RunningApplication& app, PlatformClock::time_point) { activations.append(app.window); });
    // Start from the second window in front, whichever openbox chose.
    ASSERT_TRUE(test::activateWindow(QString::number(second.id)));
    // The workspace itself must have seen the second window in front, or the switch to the first
    // might be no change to report.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto front = workspace_->frontmostApplication();
        return front && front->window == second.id;
    }));
    // A condition that never holds makes this a plain pause, in which late reports of the set-up
    // can arrive before the list is cleared.
    test::waitUntil([] { return false; }, 100ms);
    activations.clear();
    ASSERT_EQ(test::runProgram("xdotool", {"windowactivate", QString::number(first.id)}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !activations.isEmpty(); }))
        << "front: " << (workspace_->frontmostApplication() ? workspace_->frontmostApplication()->window : 0)
        << " first: " << first.id;
    // Time for a second report of the same switch: it would make the list two long and fail the
    // comparison.
    test::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(activations, QList<std::uint32_t>{first.id});
    const auto front = workspace_->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->window, first.id);
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("First"));

    const auto target = workspace_->applicationForWindow(second.id);
    ASSERT_TRUE(target && workspace_->activate(*target));
    EXPECT_TRUE(test::waitUntil([&] { return workspace_->isActive(*target); }));
    // front is a copy taken while the first window was active, so it now describes the one that
    // lost its place.
    EXPECT_FALSE(workspace_->isActive(*front));
    QList<std::uint32_t> running;
    for (const RunningApplication& app : workspace_->runningApplications()) running.append(app.window);
    // Other windows may be listed as well, so the test asks for these two and not for an exact
    // list.
    EXPECT_TRUE(running.contains(first.id) && running.contains(second.id));
}

TEST_F(WorkspaceTest, AClosedWindowIsTerminatedAndAFrameIsTheGeometryPlusExtents) {
    TestWindow window = openWindow({"--class", "framed,Framed"});
    const auto app = workspace_->applicationForWindow(window.id);
    ASSERT_TRUE(app);
    ASSERT_TRUE(test::activateWindow(QString::number(window.id)));

    QByteArray geometry;
    ASSERT_EQ(
        test::runProgram("xdotool", {"getwindowgeometry", QString::number(window.id)}, std::nullopt, 5000ms, &geometry),
        0);
    // xdotool's position is the client's plus its offset inside the frame,
    // so the client's own root position comes from xwininfo.
    QByteArray info;
    ASSERT_EQ(test::runProgram("xwininfo", {"-id", QString::number(window.id)}, std::nullopt, 5000ms, &info), 0);
    QByteArray extents;
    ASSERT_EQ(test::runProgram("xprop", {"-id", QString::number(window.id), "_NET_FRAME_EXTENTS"}, std::nullopt, 5000ms,
                               &extents),
              0);
    const auto position = QRegularExpression("Absolute upper-left X: +(-?\\d+)\\s+Absolute upper-left Y: +(-?\\d+)")
                              .match(QString::fromUtf8(info));
    const auto size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(QString::fromUtf8(geometry));
    // The property lists left, right, top, bottom. If it is not set there is no match, and the
    // ASSERT stops the test before missing captures could be read as 0.
    const auto e = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(QString::fromUtf8(extents));
    ASSERT_TRUE(position.hasMatch() && size.hasMatch() && e.hasMatch()) << geometry.constData() << extents.constData();
    const int left = e.captured(1).toInt(), right = e.captured(2).toInt(), top = e.captured(3).toInt(),
              bottom = e.captured(4).toInt();
    // With a client of 300x200 at 100,80 and extents 1, 1, 20, 5, the frame starts at 99,60 and
    // measures 302x225.
    const QRect expected(position.captured(1).toInt() - left, position.captured(2).toInt() - top,
                         size.captured(1).toInt() + left + right, size.captured(2).toInt() + top + bottom);
    EXPECT_EQ(workspace_->focusedWindowFrame(*app), expected) << geometry.constData() << extents.constData();

    // Checked while the window still lives, so that the later true can only come from its closing.
    EXPECT_FALSE(workspace_->isTerminated(*app));
    window.process.stop();
    EXPECT_TRUE(test::waitUntil([&] { return workspace_->isTerminated(*app); }));
    EXPECT_FALSE(workspace_->focusedWindowFrame(*app));
}

// One path for each refusal: empty, relative, a URL, and an absolute path at which no file exists.
TEST_F(WorkspaceTest, RevealRefusesPathsThatAreNotLocalFiles) {
    EXPECT_FALSE(workspace_->reveal(QString()));
    EXPECT_FALSE(workspace_->reveal(QStringLiteral("relative/path")));
    EXPECT_FALSE(workspace_->reveal(QStringLiteral("https://example.org/file")));
    EXPECT_FALSE(workspace_->reveal(test::desktop().scratchPath() + QStringLiteral("/missing")));
}

}  // namespace
}  // namespace kavra
