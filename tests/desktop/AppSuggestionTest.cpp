// The application scanner and the workspace agree on a running application:
// a test window whose desktop entry lies in the scratch XDG tree has one name
// and one id, so the suggestion merge sees the two as one application.
#include "DesktopTestSupport.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Services/System/InstalledAppSuggestionProvider.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// Writes a desktop entry, opens a window of the class that entry declares, then derives a
// suggestion from each side: one from the workspace's running applications, one from a scan of the
// entry folder. Both must equal the same expected name and id before the merged scan is checked.
// The entry has to be on disk before the workspace's index and the scanner are built over the
// tree.
TEST(AppSuggestionTest, ARunningWindowAndItsEntryGiveTheSameNameAndId) {
    // The subfolders matter: the id joins the path below applications with dashes, so
    // org/example/Suggested.desktop becomes org-example-Suggested.
    const QString folder = test::desktop().dataHome() + QStringLiteral("/applications/org/example");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Suggested.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(
        "[Desktop Entry]\nType=Application\nName=Suggested Tool\nStartupWMClass=SuggestedTool\n"
        "Exec=/bin/false\n");
    // Closing flushes the buffered text, so later readers find the whole entry.
    file.close();

    ChildProcess window;
    ASSERT_TRUE(window.start(
        test::helperPath("kavra_testwindow"),
        {QStringLiteral("--class"), QStringLiteral("suggested,SuggestedTool"), QStringLiteral("--own-pid")},
        ChildProcess::Output::captured));
    const auto ready = window.readLine(30000ms);
    ASSERT_TRUE(ready && ready->startsWith("ready "));
    // The prefix "ready " is six characters long, so what follows is the window's id in decimal.
    const std::uint32_t id = ready->mid(6).toUInt();

    // The index takes the data folder itself, while the scanner below takes its applications
    // subfolder.
    X11Workspace workspace(std::make_shared<DesktopEntryIndex>(QStringList{test::desktop().dataHome()}), nullptr);
    ASSERT_TRUE(workspace.isAvailable());
    std::optional<RunningApplication> runningApp;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const RunningApplication& app : workspace.runningApplications())
            if (app.window == id) runningApp = app;
        return runningApp.has_value();
    }));
    const QList<SearchAppSuggestion> running =
        InstalledAppSuggestionProvider::runningApplicationSuggestions({*runningApp});
    // Fatal on a mismatch, because first() below needs a non-empty list.
    ASSERT_EQ(running.size(), 1);

    const DesktopEntryApplications applications({test::desktop().dataHome() + QStringLiteral("/applications")});
    const auto installed = InstalledAppSuggestionProvider::scanInstalledApplications({}, &applications, {});
    ASSERT_TRUE(installed);
    const SearchAppSuggestion expected{.appName = QStringLiteral("Suggested Tool"),
                                       .appBundle = QStringLiteral("org-example-Suggested")};
    EXPECT_TRUE(installed->contains(expected));
    EXPECT_EQ(running.first(), expected);
    // Running and installed together: one entry.
    const auto both = InstalledAppSuggestionProvider::scanInstalledApplications(running, &applications, {});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->count(expected), 1);
}

}  // namespace
}  // namespace kavra
