// The application scanner over a scratch XDG tree: which desktop entries
// count, how folders shadow each other, the running applications, the
// built-in list, the cache's two minutes and cancellation.
#include "Services/System/InstalledAppSuggestionProvider.h"

#include "Platform/Linux/DesktopEntry.h"
#include "fakes/ManualTimerSource.h"
#include "support/PumpEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <atomic>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace kavra {
namespace {

using test::TempDir;

// The bundle stays optional so that a missing bundle (nullopt) and an empty one (QString()) remain
// different values; the filter test lists one of each.
SearchAppSuggestion app(const QString& name, std::optional<QString> bundle) {
    return SearchAppSuggestion{.appName = name, .appBundle = std::move(bundle)};
}

// Either part may be absent or blank, which is how the scan test builds running applications that
// must yield no suggestion.
RunningApplication runningApp(std::optional<QString> name, std::optional<QString> bundle = std::nullopt) {
    RunningApplication running;
    running.window = 1;
    running.localizedName = std::move(name);
    running.bundleIdentifier = std::move(bundle);
    return running;
}

// Tests lay out desktop entries under the two roots and then read them back in one of two ways.
// all() goes through the provider, and so through its cache and the running-application callback.
// scan() calls the static scanner directly with the running applications it is handed, so it
// neither uses the cache nor changes runningReads. The clock is manual: a cached list ages only
// when a test advances it.
class InstalledAppSuggestionProviderTest : public ::testing::Test {
protected:
    QString user() const { return dir.filePath(QStringLiteral("home/applications")); }
    QString system() const { return dir.filePath(QStringLiteral("usr/applications")); }
    // Order is precedence: the user folder comes first and shadows the system one. The third
    // folder is not created by any test here, so scans also have to cope with a root that does not
    // exist.
    QStringList roots() const { return {user(), system(), dir.filePath(QStringLiteral("missing/applications"))}; }
    // One scan over roots(), as a provider makes it.
    std::optional<QList<SearchAppSuggestion>> scan(const QList<SearchAppSuggestion>& runningApps,
                                                   const ScanCancellation& cancelled = {}) const {
        // An empty optional means the scan was cancelled, which is different from a list with no
        // entries.
        return InstalledAppSuggestionProvider::scanInstalledApplications(runningApps, applications.get(), cancelled);
    }

    void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void entry(const QString& root, const QString& relative, const QByteArray& keys) {
        // The keys land inside the group opened here, and each key line brings its own newline. An
        // entry of another type, or one without the group, has to go through write() instead.
        write(root + u'/' + relative, "[Desktop Entry]\nType=Application\n" + keys);
    }

    // Declaration order matters below: roots() reads dir while applications is being initialised,
    // and provider is built from applications, clock and pool. Moving dir or any of those three
    // below its user would hand over something not yet constructed.
    TempDir dir;
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    QThreadPool pool;
    std::shared_ptr<const DesktopEntryApplications> applications = std::make_shared<DesktopEntryApplications>(roots());
    int runningReads = 0;
    QList<RunningApplication> running;
    std::shared_ptr<InstalledAppSuggestionProvider> provider = std::make_shared<InstalledAppSuggestionProvider>(
        InstalledAppSuggestionProvider::Options{.applications = applications,
                                                .runningApplications =
                                                    [this] {
                                                        // Runs when the provider asks, not when it is built,
                                                        // so a test may assign running at any point before
                                                        // the call that should see it. The count shows
                                                        // whether an answer came from a new scan or from the
                                                        // cache.
                                                        ++runningReads;
                                                        return running;
                                                    },
                                                .clock = clock,
                                                .pool = &pool});

    // allSuggestions, waited for on the main thread.
    QList<SearchAppSuggestion> all(ScanCancellation cancelled = {}) {
        // Optional, so that an empty list that has arrived is not mistaken for one still awaited.
        std::optional<QList<SearchAppSuggestion>> result;
        QObject context;
        provider->allSuggestions(&context, std::move(cancelled),
                                 [&](QList<SearchAppSuggestion> list) { result = std::move(list); });
        // The callback writes to a local by reference, so the wait has to come before the return.
        // The check is an EXPECT because ASSERT cannot be used in a function that returns a value;
        // after a timeout the caller gets an empty list along with the recorded failure.
        EXPECT_TRUE(test::pumpUntil([&] { return result.has_value(); }));
        return result.value_or(QList<SearchAppSuggestion>{});
    }
};

TEST_F(InstalledAppSuggestionProviderTest, ScansTheShownApplicationsOfTheFirstFolderHoldingEachId) {
    entry(user(), "shadowed.desktop", "Name=Mine\n");
    entry(system(), "shadowed.desktop", "Name=Theirs\n");
    // A hidden entry is not listed but still claims its id, so the system entry "Still There" must
    // not surface. The garbled file below is the opposite case: it claims nothing, and the system
    // entry of the same id is listed.
    entry(user(), "removed.desktop", "Name=Removed\nHidden=true\n");
    entry(system(), "removed.desktop", "Name=Still There\n");
    write(user() + "/garbled.desktop", "not an entry at all\n");
    entry(system(), "garbled.desktop", "Name=Garbled System\n");
    entry(system(), "menuless.desktop", "Name=Menuless\nNoDisplay=true\n");
    write(system() + "/weblink.desktop", "[Desktop Entry]\nType=Link\nName=Web Link\nURL=https://example.org\n");
    // Subfolders become part of the id, joined by dashes: kde/sub/tool.desktop is expected as
    // "kde-sub-tool". The name comes from the plain Name key, not from the [xx] translation.
    entry(system(), "kde/sub/tool.desktop", "Name=Tool\nName[xx]=Werkzeug\n");
    entry(system(), ".hidden/secret.desktop", "Name=Secret\n");
    entry(system(), ".dotted.desktop", "Name=Dotted\n");
    // Without a Name the entry is still listed, under its id.
    entry(system(), "nameless.desktop", "Comment=no name\n");
    entry(system(), "editor-a.desktop", "Name=Editor\n");
    entry(system(), "editor-b.desktop", "Name=Editor\n");
    entry(system(), "ignored.txt", "Name=Not A Desktop File\n");
    // The padding is one long comment line, so the keys themselves are in order; it takes the file
    // just past 1 MiB, and the entry is expected to be left out.
    write(system() + "/huge.desktop", "[Desktop Entry]\nType=Application\nName=Huge\n" + QByteArray(1024 * 1024, '#'));
    // A folder link back up: the walk must neither loop nor enter it.
    ASSERT_TRUE(QFile::link(system(), system() + "/loop"));
    // A link to an entry counts as the entry; a dangling one and a FIFO (whose
    // open would wait for a writer) are no entries.
    entry(dir.filePath(QStringLiteral("elsewhere")), "target.desktop", "Name=Linked\n");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere/target.desktop")), system() + "/linked.desktop"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere.desktop")), system() + "/dangling.desktop"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(system() + "/pipe.desktop").constData(), 0600), 0);
    // Outside input: Exec is never run or even read.
    const QString witness = dir.filePath(QStringLiteral("exec-ran"));
    entry(system(), "runner.desktop", "Name=Runner\nExec=touch " + witness.toUtf8() + "\nTryExec=touch\n");
    // Names and bundles are trimmed before matching: " shadowed " meets the desktop entry
    // "shadowed" and the two become one suggestion. The last two have a blank or absent name and
    // must add nothing, even where a bundle is given.
    running = {
        runningApp(QStringLiteral(" mine "), QStringLiteral(" shadowed ")),
        runningApp(QStringLiteral("Bare Process")),
        runningApp(QStringLiteral("  "), QStringLiteral("x")),
        runningApp(std::nullopt, QStringLiteral(" ")),
    };

    // The order ignores case: "mine" stands between "Linked" and "nameless", where a plain
    // code-point sort would put it after "Tool".
    const QList<SearchAppSuggestion> expected{
        app("Bare Process", std::nullopt), app("Editor", "editor-a"),
        app("Editor", "editor-b"),         app("Garbled System", "garbled"),
        app("Linked", "linked"),           app("mine", "shadowed"),  // the running application's spelling wins
        app("nameless", "nameless"),       app("Runner", "runner"),
        app("Tool", "kde-sub-tool"),
    };
    QList<SearchAppSuggestion> scanned = all();
    // Two entries of one name keep no particular order between them.
    std::sort(scanned.begin() + 1, scanned.begin() + 3,
              [](const auto& a, const auto& b) { return a.appBundle < b.appBundle; });
    EXPECT_EQ(scanned, expected);
    EXPECT_FALSE(QFile::exists(witness));
}

TEST_F(InstalledAppSuggestionProviderTest, WithNothingFoundTheBuiltInListComesSorted) {
    const QList<SearchAppSuggestion> expected{
        app("Files", "org.gnome.Nautilus"),
        app("Firefox ESR", "firefox-esr"),
        app("Terminal", "org.gnome.Terminal"),
        app("Text Editor", "org.gnome.TextEditor"),
    };
    EXPECT_EQ(all(), expected);
    // Entries that do not count are nothing found too.
    entry(system(), "menuless.desktop", "Name=Menuless\nNoDisplay=true\n");
    // Scans directly because the clock has not moved since all() ran, so the provider could answer
    // from its cache without seeing the new entry.
    EXPECT_EQ(*scan({}), expected);
}

TEST_F(InstalledAppSuggestionProviderTest, AScanIsReusedForTwoMinutesOnTheMonotonicClock) {
    entry(system(), "first.desktop", "Name=First\n");
    EXPECT_EQ(all(), QList{app("First", "first")});
    EXPECT_EQ(runningReads, 1);

    entry(system(), "second.desktop", "Name=Second\n");
    // One millisecond short of 120,000: the second entry is on disk but must not show yet, and the
    // running applications must not be read again either.
    clock->advance(119'999ms);
    EXPECT_EQ(all(), QList{app("First", "first")});
    EXPECT_EQ(runningReads, 1);

    // Brings the age to exactly 120,000 ms, which already counts as expired.
    clock->advance(1ms);
    EXPECT_EQ(all(), (QList{app("First", "first"), app("Second", "second")}));
    EXPECT_EQ(runningReads, 2);
}

TEST_F(InstalledAppSuggestionProviderTest, ACancelledScanGivesNothingAndLeavesTheCacheAsItWas) {
    entry(system(), "first.desktop", "Name=First\n");
    entry(system(), "deeper/second.desktop", "Name=Second\n");
    running = {runningApp(QStringLiteral("Running"))};
    const QList<SearchAppSuggestion> runningApps =
        InstalledAppSuggestionProvider::runningApplicationSuggestions(running);

    // Each checkpoint stops the scan: before the running application, the
    // folders, the enumerated items.
    int checkpoints = 0;
    // A first pass that never cancels counts how often the scan asks; the loop below then uses
    // that count as its upper bound.
    ASSERT_TRUE(scan(runningApps, [&] {
        ++checkpoints;
        return false;
    }));
    ASSERT_GE(checkpoints, 4);
    for (int stopAt = 1; stopAt <= checkpoints; ++stopAt) {
        int seen = 0;
        // Cancels at the stopAt-th question and keeps saying so afterwards. Every such stop must
        // give an empty optional, not a partial list.
        EXPECT_FALSE(scan(runningApps, [&] { return ++seen >= stopAt; })) << stopAt;
    }

    EXPECT_EQ(all([] { return true; }), QList<SearchAppSuggestion>{});
    EXPECT_FALSE(provider->cachedSuggestions());
    // A cancel that comes after the walk ended still keeps the cache as it was.
    std::atomic<int> asked = 0;
    // Lets as many questions pass as the full scan asked above, then cancels: with 6 checkpoints,
    // the seventh question is the first to get true. The counter is atomic because the question
    // can come from a pool thread.
    EXPECT_EQ(all([&] { return ++asked > checkpoints; }), QList<SearchAppSuggestion>{});
    EXPECT_FALSE(provider->cachedSuggestions());
    const QList<SearchAppSuggestion> full = all();
    // One running application plus the two desktop entries.
    EXPECT_EQ(full.size(), 3);
    EXPECT_EQ(provider->cachedSuggestions(), full);
}

TEST_F(InstalledAppSuggestionProviderTest, FiltersByNameOrBundleAnywhere) {
    const QList<SearchAppSuggestion> list{app("Files", "org.gnome.Nautilus"), app("Firefox ESR", "firefox-esr"),
                                          app("Bare", std::nullopt), app("Empty Bundle", QString())};
    struct Case {
        const char* filter;
        int limit;
        QStringList names;
    };
    // The empty filter matches everything, so the limit of 2 does the cutting. "  FI " shows that
    // outer spaces and case do not matter, "gnome" matches through the bundle alone, and "are"
    // matches inside a name whose bundle is absent.
    const QList<Case> cases{
        {"", 2, {"Files", "Firefox ESR"}},
        {"  FI ", 8, {"Files", "Firefox ESR"}},
        {"gnome", 8, {"Files"}},
        {"esr", 8, {"Firefox ESR"}},
        {"are", 8, {"Bare"}},
        {"zzz", 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        QStringList names;
        for (const auto& s : InstalledAppSuggestionProvider::filterSuggestions(
                 list, InstalledAppSuggestionProvider::normalizedFilter(QString::fromUtf8(c.filter)), c.limit))
            names.append(s.appName);
        EXPECT_EQ(names, c.names);
    }
    QStringList gnome;
    for (const auto& s : InstalledAppSuggestionProvider::immediateSuggestions(QStringLiteral("org.gnome"), 8))
        gnome.append(s.appName);
    // Not alphabetical, unlike the sorted built-in list expected from a scan: this call leaves
    // "Text Editor" ahead of "Terminal".
    EXPECT_EQ(gnome, (QStringList{"Files", "Text Editor", "Terminal"}));
}

TEST_F(InstalledAppSuggestionProviderTest, RootsComeFromTheXdgFoldersWithoutRepeats) {
    const QByteArray home = qgetenv("XDG_DATA_HOME"), dirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "/tmp/kavra-x/home");
    // Four parts reduce to one new folder: the first repeats the home folder with a trailing
    // slash, the third is empty, and the last cleans up to /usr/share, which is already there.
    qputenv("XDG_DATA_DIRS", "/tmp/kavra-x/home/:/usr/share::/usr/./share/../share");
    EXPECT_EQ(DesktopEntryApplications::defaultRoots(),
              (QStringList{"/tmp/kavra-x/home/applications", "/usr/share/applications"}));
    qputenv("XDG_DATA_HOME", home);
    qputenv("XDG_DATA_DIRS", dirs);
}

}  // namespace
}  // namespace kavra
