// The "@" term's application suggestions of a result list, on a real plain
// store and a scanner over a scratch folder: the two stages, the merge,
// completing the term, the highlight and stale refreshes.
#include "ViewModels/ResultsController.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Services/System/InstalledAppSuggestionProvider.h"
#include "ViewModels/ResultsTestSupport.h"
#include "fakes/ManualTimerSource.h"
#include "support/TestApplication.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace kavra::test {
namespace {

// Drives a ResultsController through the life of an "@" term, with only the clock replaced by one
// moved by hand. Setting a query arms a timer; 80 ms later the built-in matches are published, and
// a second stage then looks up recorded names on the store runners and installed ones on the pool,
// and publishes the merged list. Results are applied through the event queue, so a case moves the
// clock, drains the workers and pumps events before it looks. The constant below asks for the GUI
// application during static initialisation, ahead of the fixtures that rely on its event loop.
const bool suggestionsGui = requestGuiApplication();

// Leaving out the bundle gives no value at all, which is not the same as passing an empty QString;
// the merge table uses both forms to show that they count as one key.
SearchAppSuggestion app(const QString& name, std::optional<QString> bundle = std::nullopt) {
    return SearchAppSuggestion{.appName = name, .appBundle = std::move(bundle)};
}

// Order and repeats are kept but bundles are dropped, so a comparison through this helper says
// nothing about which application a name belongs to.
QStringList namesOf(const QList<SearchAppSuggestion>& list) {
    QStringList names;
    for (const SearchAppSuggestion& s : list) names.append(s.appName);
    return names;
}

class ResultsControllerSuggestionsTest : public ::testing::Test {
protected:
    // No query is set here, so a case can still record clips and write desktop entries before the
    // first refresh reads them.
    void SetUp() override {
        controller = std::make_unique<ResultsController>(
            30, 120,
            ResultsControllerOptions{.timerSource = clock, .runners = runners, .appSuggestionProvider = provider});
        controller->setStore(scratch.gated, 1);
        controller->setUnlocked(true);
    }

    // The order matters. A call still held at the gate would keep waitForDone from returning, so
    // the gate opens first; the events are pumped while the controller still exists, and only then
    // is it destroyed.
    void TearDown() override {
        scratch.gated->release();
        runners->waitForDone();
        pool.waitForDone();
        QCoreApplication::processEvents();
        controller.reset();
    }

    // An installed application of the scratch folder.
    void install(const QString& id, const QString& name) {
        QDir().mkpath(apps.path());
        // The base name of the file comes back as the bundle of the suggestion: a later case
        // installs Alpha under the id Alpha and expects the pair Alpha, Alpha.
        QFile file(apps.filePath(id + QStringLiteral(".desktop")));
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // without the application.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\n");
    }

    // Applications recorded in the history, the last one most recently used.
    void record(const QList<SearchAppSuggestion>& recorded) {
        QList<MigratableClip> clips;
        // The counter rises before each use, so the first entry gets 1'000'001 and the next
        // 1'000'002. List order therefore decides recency.
        qint64 time = 1'000'000;
        for (const SearchAppSuggestion& s : recorded) {
            MigratableClip clip;
            clip.text = QStringLiteral("clip from ") + s.appName;
            clip.appName = s.appName;
            clip.appBundle = s.appBundle;
            MigratableEvent event;
            event.time = ++time;
            event.appName = s.appName;
            event.appBundle = s.appBundle;
            clip.events = {event};
            clips.append(clip);
        }
        scratch.withStore([&](ClipStore& store) { store.importBatch(clips, 1'000'000); });
    }

    // One drain and one pump can stop halfway, because applying a result may start more work; a
    // fixed number of rounds covers such chains and still ends. Do not call it while a store call
    // is held, since waitForDone would wait for that call.
    void settle() {
        for (int i = 0; i < 12; ++i) {
            runners->waitForDone();
            pool.waitForDone();
            QCoreApplication::processEvents();
        }
    }

    // Types the query and lets its suggestion refresh finish.
    void type(const QString& query) {
        controller->setSearchQuery(query);
        // 80 ms is enough for the suggestion refresh but short of the 150 ms search debounce, so
        // typing once does not start the search itself.
        clock->advance(80ms);
        settle();
    }

    ScratchStore scratch;
    TempDir apps;
    // The provider gets a plain pointer to this pool. Members are destroyed in reverse order, so
    // the pool must stay declared above the provider.
    QThreadPool pool;
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    std::shared_ptr<StoreWorkRunners> runners = std::make_shared<StoreWorkRunners>();
    // This initialiser reads apps, clock and pool, and members are initialised in declaration
    // order, so all three must stay above it.
    std::shared_ptr<InstalledAppSuggestionProvider> provider =
        std::make_shared<InstalledAppSuggestionProvider>(InstalledAppSuggestionProvider::Options{
            .applications = std::make_shared<DesktopEntryApplications>(QStringList{apps.path()}),
            .clock = clock,
            .pool = &pool});
    std::unique_ptr<ResultsController> controller;
};

// The merge is a static function, so neither store nor scanner takes part. Its key is name plus
// bundle with case ignored; the first entry with a key keeps its place and spelling.
TEST_F(ResultsControllerSuggestionsTest, MergeKeepsTheFirstOfEachNameAndBundleUpToTheLimit) {
    struct Case {
        const char* name;
        QList<SearchAppSuggestion> primary, secondary;
        int limit;
        QList<SearchAppSuggestion> merged;
    };
    // In the first case the lower-case safari meets the key of Safari and is dropped, so four
    // entries become three. A limit of 0 gives an empty list.
    const QList<Case> cases{
        {"recorded first, in their own spelling",
         {app("Safari", "com.example.Safari"), app("Notes")},
         {app("Alpha"), app("safari", "COM.EXAMPLE.SAFARI")},
         8,
         {app("Safari", "com.example.Safari"), app("Notes"), app("Alpha")}},
        {"same name, other bundle: two applications",
         {app("Editor", "a")},
         {app("Editor", "b"), app("Editor")},
         8,
         {app("Editor", "a"), app("Editor", "b"), app("Editor")}},
        {"an empty bundle is the absent one", {app("Pad", QString())}, {app("pad")}, 8, {app("Pad", QString())}},
        {"repeats within one list", {app("A"), app("a")}, {app("B"), app("b")}, 8, {app("A"), app("B")}},
        {"limit", {app("A"), app("B")}, {app("C")}, 2, {app("A"), app("B")}},
        {"limit below one", {app("A")}, {app("B")}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultsController::mergeAppSuggestions(c.primary, c.secondary, c.limit), c.merged);
    }
}

TEST_F(ResultsControllerSuggestionsTest, BuiltInMatchesAtOnceThenRecordedBeforeInstalled) {
    // Painter is recorded last and so has the later time, which puts it before Safari.
    record({app("Safari", "com.example.Safari"), app("Painter")});
    install(QStringLiteral("com.example.Safari"), QStringLiteral("Safari"));
    // Two recorded names and these seven make nine different applications, one more than the eight
    // shown, so Zeta, the last in sorted order, is cut. The installed Safari has the name and
    // bundle of the recorded one and takes no place.
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta"})
        install(QString::fromUtf8(name).toLower(), QString::fromUtf8(name));
    int published = 0;
    QObject::connect(controller.get(), &ResultsController::appSuggestionsChanged, [&published] { ++published; });

    controller->setSearchQuery(QStringLiteral("@"));
    // The clock has not moved yet, so the list is already on display before any refresh has run.
    EXPECT_TRUE(controller->isShowingAppSuggestionList());
    EXPECT_EQ(namesOf(controller->displayedAppSuggestions()),
              (QStringList{"Files", "Firefox ESR", "Text Editor", "Terminal"}));
    clock->advance(80ms);
    EXPECT_EQ(controller->appSuggestions(), InstalledAppSuggestionProvider::fallbackSuggestions());
    settle();
    // Recorded, most recent first; then installed, sorted; Safari once.
    EXPECT_EQ(namesOf(controller->displayedAppSuggestions()),
              (QStringList{"Painter", "Safari", "Alpha", "Beta", "Delta", "Epsilon", "Eta", "Gamma"}));
    // One signal belongs to each stage; a stage published twice would raise the count.
    EXPECT_EQ(published, 2);

    type(QStringLiteral("@saf"));
    EXPECT_EQ(controller->displayedAppSuggestions(), QList{app("Safari", "com.example.Safari")});
    type(QStringLiteral("@nothing-like-it"));
    EXPECT_TRUE(controller->appSuggestions().isEmpty());
    // A term without matches still counts as showing its list, which is why the keys stay with it
    // in the highlight test.
    EXPECT_TRUE(controller->isShowingAppSuggestionList());

    // Three ways to have no open term: a space after it, no "@" at all, and a closing quote.
    for (const char* query : {"@saf ", "plain words", "@\"Visual St\""}) {
        type(QString::fromUtf8(query));
        EXPECT_FALSE(controller->isShowingAppSuggestionList()) << query;
        EXPECT_TRUE(controller->displayedAppSuggestions().isEmpty()) << query;
        EXPECT_TRUE(controller->appSuggestions().isEmpty()) << query;
    }
    type(QStringLiteral("@saf"));
    controller->setSearchMode(SearchExperienceMode::plain);
    // Neither the clock nor the event queue has moved since the mode changed, so the list must go
    // within the setter.
    EXPECT_FALSE(controller->isShowingAppSuggestionList());
    EXPECT_TRUE(controller->appSuggestions().isEmpty());
}

// Accepting replaces only the term at the end and adds a space. That space ends the term, so the
// list closes as well.
TEST_F(ResultsControllerSuggestionsTest, AcceptingCompletesTheTermWithTheNameQuotedWhenNeeded) {
    struct Case {
        const char* query;
        const char* name;
        const char* completed;
    };
    // A space in the name calls for quotes, and so do the single words "and" and "OR". Inside the
    // quotes each quote mark and backslash gets a backslash before it, and a quote already opened
    // in the query is replaced rather than doubled.
    const QList<Case> cases{
        {"invoice @tex", "Text Pad Pro", "invoice @\"Text Pad Pro\" "},
        {"@saf", "Safari", "@Safari "},
        {"@an", "and", "@\"and\" "},
        {"x @O", "OR", "x @\"OR\" "},
        {"@\"say", "Say \"Hi\"", "@\"Say \\\"Hi\\\"\" "},
        {"@back", "Back\\Slash", "@\"Back\\\\Slash\" "},
    };
    int id = 0;
    for (const Case& c : cases) install(QStringLiteral("app%1").arg(++id), QString::fromUtf8(c.name));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        type(QString::fromUtf8(c.query));
        // The position is looked up because all six applications are installed at once. A missing
        // name gives -1, which the ASSERT stops before it is used as a selection.
        const qsizetype index = namesOf(controller->displayedAppSuggestions()).indexOf(QString::fromUtf8(c.name));
        ASSERT_GE(index, 0);
        controller->setSelectedAppSuggestionIndex(index);
        EXPECT_TRUE(controller->acceptSelectedAppSuggestion());
        EXPECT_EQ(controller->searchQuery(), QString::fromUtf8(c.completed));
        EXPECT_TRUE(controller->appSuggestions().isEmpty());
        EXPECT_EQ(controller->selectedAppSuggestionIndex(), 0);
        EXPECT_FALSE(controller->isShowingAppSuggestionList());
    }
    // A click completes too; outside the list it does nothing.
    type(QStringLiteral("find @back"));
    controller->selectAppSuggestion(5);
    EXPECT_EQ(controller->searchQuery(), QStringLiteral("find @back"));
    controller->selectAppSuggestion(0);
    EXPECT_EQ(controller->searchQuery(), QStringLiteral("find @\"Back\\\\Slash\" "));
    // The search with the completed term follows the search debounce.
    clock->advance(150ms);
    settle();
    // The trailing space stays in the committed text.
    EXPECT_EQ(controller->committedSearchQuery(), QStringLiteral("find @\"Back\\\\Slash\" "));
}

TEST_F(ResultsControllerSuggestionsTest, TheHighlightWrapsAndIsClampedAndKeysPassWithoutTheList) {
    for (const char* name : {"Alpha", "Beta", "Gamma"}) install(QString::fromUtf8(name), QString::fromUtf8(name));
    type(QStringLiteral("@a"));
    ASSERT_EQ(namesOf(controller->displayedAppSuggestions()), (QStringList{"Alpha", "Beta", "Gamma"}));
    struct Step {
        int delta;
        qint64 selected;
    };
    // The steps share one running selection, so their order counts. With three entries, going up
    // from 0 lands on 2, and going down from 2 lands on 0.
    for (const Step step : {Step{-1, 2}, Step{1, 0}, Step{1, 1}, Step{1, 2}, Step{1, 0}, Step{-1, 2}}) {
        EXPECT_TRUE(controller->moveAppSuggestionSelection(step.delta));
        EXPECT_EQ(controller->selectedAppSuggestionIndex(), step.selected);
    }
    // A shorter list clamps the highlight to its last entry.
    type(QStringLiteral("@ga"));
    // The last step left the highlight at 2; a list of one entry brings it down to 0.
    EXPECT_EQ(controller->selectedAppSuggestionIndex(), 0);
    type(QStringLiteral("@a"));
    controller->setSelectedAppSuggestionIndex(2);
    type(QStringLiteral("@al"));
    EXPECT_EQ(controller->displayedAppSuggestions(), QList{app("Alpha", "Alpha")});
    EXPECT_EQ(controller->selectedAppSuggestionIndex(), 0);

    // An empty list swallows the keys and changes nothing.
    type(QStringLiteral("@zzz"));
    ASSERT_TRUE(controller->displayedAppSuggestions().isEmpty());
    // True means that the key was taken, not that anything moved.
    EXPECT_TRUE(controller->moveAppSuggestionSelection(1));
    EXPECT_TRUE(controller->acceptSelectedAppSuggestion());
    EXPECT_EQ(controller->searchQuery(), QStringLiteral("@zzz"));

    // Without a term, or in plain mode, the keys keep their own meaning.
    type(QStringLiteral("words"));
    EXPECT_FALSE(controller->moveAppSuggestionSelection(1));
    EXPECT_FALSE(controller->acceptSelectedAppSuggestion());
    type(QStringLiteral("@a"));
    // The query still holds "@a", so the mode alone hands the keys back.
    controller->setSearchMode(SearchExperienceMode::plain);
    EXPECT_FALSE(controller->moveAppSuggestionSelection(1));
    EXPECT_FALSE(controller->acceptSelectedAppSuggestion());
    EXPECT_EQ(controller->searchQuery(), QStringLiteral("@a"));
}

TEST_F(ResultsControllerSuggestionsTest, AStaleRefreshPublishesNothing) {
    // Arecorded matches "a" and "ar" but not "al", while Alpha matches "a" and "al". A result of
    // the wrong query would thus show as a different list.
    record({app("Arecorded")});
    install(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    int published = 0;
    QObject::connect(controller.get(), &ResultsController::appSuggestionsChanged, [&published] { ++published; });

    // The query changes while the store look-up is held.
    scratch.gated->hold("fetchSearchAppSuggestions");
    controller->setSearchQuery(QStringLiteral("@a"));
    clock->advance(80ms);
    ASSERT_TRUE(scratch.gated->waitUntilHeld());
    const QList<SearchAppSuggestion> firstStage = controller->appSuggestions();
    controller->setSearchQuery(QStringLiteral("@ar"));
    // The clock does not move after "@ar" is set, so the refresh of that query stays pending. Any
    // signal counted from here on could only come from the released look-up.
    const int before = published;
    scratch.gated->release();
    settle();
    EXPECT_EQ(published, before);
    EXPECT_EQ(controller->appSuggestions(), firstStage);

    // A newer refresh cancels the one held; only the newer one publishes.
    scratch.gated->hold("fetchSearchAppSuggestions");
    controller->setSearchQuery(QStringLiteral("@al"));
    clock->advance(80ms);
    ASSERT_TRUE(scratch.gated->waitUntilHeld());
    controller->setSearchQuery(QStringLiteral("@a"));
    clock->advance(80ms);
    // The held call keeps the runners busy, so only the events are served.
    EXPECT_TRUE(pumpUntil([&] {
        pool.waitForDone();
        return namesOf(controller->appSuggestions()) == QStringList{"Arecorded", "Alpha"};
    }));
    // The newer list is already in place here, so a further signal would have to come from the
    // cancelled look-up.
    const int published2 = published;
    scratch.gated->release();
    settle();
    EXPECT_EQ(published, published2);
    EXPECT_EQ(namesOf(controller->appSuggestions()), (QStringList{"Arecorded", "Alpha"}));
}

TEST_F(ResultsControllerSuggestionsTest, WithoutAStoreOrWhileLockedOnlyInstalledApplicationsCome) {
    record({app("Recorded")});
    install(QStringLiteral("installed"), QStringLiteral("Installed"));
    controller->setUnlocked(false);
    type(QStringLiteral("@"));
    EXPECT_EQ(namesOf(controller->appSuggestions()), QStringList{"Installed"});
    // The store is still bound, so it is the lock that keeps the look-up from being made.
    EXPECT_EQ(scratch.gated->calls("fetchSearchAppSuggestions"), 0);

    controller->setUnlocked(true);
    scratch.gated->failNext("fetchSearchAppSuggestions", ClipStoreError(ClipStoreErrorCode::step, "broken"));
    type(QStringLiteral("@i"));
    EXPECT_EQ(namesOf(controller->appSuggestions()), QStringList{"Installed"});
    // The failure was armed for one call, so this look-up reaches the store again and the recorded
    // name comes first.
    type(QStringLiteral("@"));
    EXPECT_EQ(namesOf(controller->appSuggestions()), (QStringList{"Recorded", "Installed"}));

    controller->setStore(nullptr, 2);
    type(QStringLiteral("@esr"));
    // Without a store only the scan answers, and Installed does not contain "esr", so the merge
    // has nothing to offer.
    EXPECT_TRUE(controller->appSuggestions().isEmpty());
    // An empty merge shows the built-in matches again.
    EXPECT_EQ(namesOf(controller->displayedAppSuggestions()), QStringList{"Firefox ESR"});
}

}  // namespace
}  // namespace kavra::test
