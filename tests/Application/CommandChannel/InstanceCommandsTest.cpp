// The running instance's answers to the command line: a listing of a long
// history never holds the main thread, requests that come before the launch
// has ended wait only up to a bound, --limit is clamped, and a listing cut
// short is never taken for a whole one.
#include "Application/CommandChannel/InstanceCommands.h"

#include "Application/CommandChannel/InstanceAnswerReader.h"
#include "Application/CommandChannel/InstanceCommandClient.h"
#include "Application/CommandChannel/InstanceReply.h"
#include "Application/CommandChannel/SingleInstance.h"
#include "Platform/LocalChannelClient.h"
#include "Services/Search/SearchQuery.h"
#include "Services/Storage/StoreThreadGuard.h"
#include "ViewModels/AppModelFixture.h"
#include "ViewModels/HistoryCommands.h"
#include "ViewModels/HistoryListing.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace kavra {
namespace {

using namespace std::chrono_literals;

struct ChannelAnswer {
    LocalChannelOutcome outcome;
    std::optional<InstanceAnswerHead> head;
    QByteArray body;
};

// The head and the body as the command line reads them; no head for an
// answer cut short.
ChannelAnswer splitAnswer(LocalChannelOutcome outcome, const QByteArray& bytes) {
    ChannelAnswer answer{.outcome = std::move(outcome), .head = std::nullopt, .body = {}};
    InstanceAnswerReader reader([&answer](const char* data, std::size_t size) {
        answer.body.append(data, static_cast<qsizetype>(size));
        return true;
    });
    reader.read(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const auto head = reader.outcome())
        answer.head = InstanceAnswerHead{.status = head->status, .message = QString::fromStdString(head->message)};
    return answer;
}

// The request sent as the command line sends it, from a thread of its own,
// while the test's thread serves the channel.
std::future<ChannelAnswer> sendLater(const QString& path, const InstanceRequest& request) {
    return std::async(std::launch::async, [path = QFile::encodeName(path), line = request.encode()] {
        QByteArray bytes;
        const LocalChannelOutcome outcome = exchangeOverLocalChannel(
            path.toStdString(), line.toStdString(), 120s, [&bytes](const char* data, std::size_t size) {
                bytes.append(data, static_cast<qsizetype>(size));
                return true;
            });
        return splitAnswer(outcome, bytes);
    });
}

// What the command line's own client made of an answer.
struct CommandRun {
    std::optional<int> code;
    QByteArray out;
    std::vector<std::string> errors;
};

// The request sent by the command line's client, from a thread of its own;
// `firstBytes` runs there when the body's first bytes come, before they are taken.
std::future<CommandRun> commandLater(const QString& path, const InstanceRequest& request,
                                     std::function<void()> firstBytes = {}) {
    return std::async(std::launch::async, [path = QFile::encodeName(path).toStdString(), words = request.words(),
                                           firstBytes = std::move(firstBytes)] {
        CommandRun run;
        run.code = sendInstanceCommand(path, words,
                                       {.body =
                                            [&](const char* data, std::size_t size) {
                                                if (run.out.isEmpty() && firstBytes) firstBytes();
                                                run.out.append(data, static_cast<qsizetype>(size));
                                                return true;
                                            },
                                        .error = [&run](const std::string& line) { run.errors.push_back(line); }});
        return run;
    });
}

// A plain launch's hand-over, from a thread of its own while this one
// serves the channel: its exit code and what it wrote to standard error.
struct LaunchRun {
    std::optional<int> code;
    std::string errors;
};
LaunchRun launchLater(const QString& path);

template <typename T>
T serveUntilAnswered(std::future<T>& answer, int limitMs = 60000) {
    EXPECT_TRUE(test::pumpUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, limitMs));
    return answer.get();
}

LaunchRun launchLater(const QString& path) {
    testing::internal::CaptureStderr();
    std::future<std::optional<int>> launch = std::async(
        std::launch::async, [path = QFile::encodeName(path).toStdString()] { return handOverLaunch(path, {}); });
    LaunchRun run;
    run.code = serveUntilAnswered(launch);
    run.errors = testing::internal::GetCapturedStderr();
    return run;
}

std::chrono::nanoseconds cpuTime(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// How long an event posted to the main thread waits there, counted in the
// main thread's own processor time: a load on the machine stretches the
// wall-clock wait, not this. A thread of its own posts one every few
// milliseconds while the probe lives. Made on the main thread.
class MainThreadWaitProbe : public QObject {
public:
    MainThreadWaitProbe() {
        pthread_getcpuclockid(pthread_self(), &mainClock_);
        poster_ = std::thread([this] {
            while (!stop_) {
                const std::chrono::nanoseconds posted = cpuTime(mainClock_);
                QMetaObject::invokeMethod(
                    this, [this, posted] { longest_ = std::max(longest_, cpuTime(mainClock_) - posted); },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    ~MainThreadWaitProbe() override {
        stop_ = true;
        poster_.join();
    }
    std::chrono::nanoseconds longest() const { return longest_; }

private:
    clockid_t mainClock_{};
    std::atomic<bool> stop_ = false;
    std::chrono::nanoseconds longest_{0};
    std::thread poster_;
};

class InstanceCommandsTest : public test::AppModelTest {
protected:
    // `count` text clips, one a second, the newest last; the odd ones say
    // "odd". With `newest`, one more after them holds that text. With
    // `padding`, each first line goes on with that many "x".
    void seedHistory(int count, const QString& newest = {}, int padding = 0) {
        const AllowStoreCallOnThisThread setUp;
        ClipStore store(databasePath(SecurityMode::plain),
                        QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                        std::make_shared<PlainEncryptionManager>());
        QList<MigratableClip> batch;
        for (int i = 0; i < count; ++i) {
            MigratableClip clip;
            clip.text = QStringLiteral("clip %1 %2%3\nsecond line")
                            .arg(i)
                            .arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even"))
                            .arg(QString(padding, u'x'));
            MigratableEvent event;
            event.id = QStringLiteral("seed-%1").arg(i);
            event.time = 1'700'000'000'000 + qint64{i} * 1000;
            event.appBundle = QStringLiteral("org.example.editor");
            event.appName = QStringLiteral("Editor");
            clip.events = {event};
            batch.append(clip);
            if (i + 1 == count && !newest.isEmpty()) {
                clip.text = newest;
                clip.events.first().id = QStringLiteral("seed-newest");
                clip.events.first().time += 1000;
                batch.append(clip);
            }
            if (batch.size() == 2000 || i + 1 == count) {
                store.importBatch(batch, 1);
                batch.clear();
            }
        }
    }

    // The channel served by the model's commands.
    void serve(bool ready = true) {
        instance = std::make_unique<SingleInstance>(runtime.filePath(QStringLiteral("kavra.socket")));
        ASSERT_EQ(instance->claim(), SingleInstance::Role::primary);
        commands = std::make_unique<InstanceCommands>(InstanceCommandActions{
            .toggleSidebar = [this](const QString&) { ++toggles; },
            .showSidebar = {},
            .showMainWindow = [this](const QString&) { ++shows; },
            .openSettings = {},
            .quit = {},
            .model = [this] { return model.get(); },
        });
        instance->setCommandHandler([this](const InstanceRequest& request, std::shared_ptr<InstanceReply> reply) {
            ++received;
            commands->handle(request, std::move(reply));
        });
        if (ready) commands->setReady();
    }
    QString socketPath() const { return instance->socketPath(); }

    test::TempDir runtime;
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<InstanceCommands> commands;
    int toggles = 0;
    int shows = 0;
    int received = 0;
};

InstanceRequest listRequest(const QString& limit, bool json) {
    InstanceRequest request{.command = QStringLiteral("list"), .arguments = {{QStringLiteral("limit"), limit}}};
    if (json) request.arguments.insert(QStringLiteral("json"), QStringLiteral("1"));
    return request;
}

TEST_F(InstanceCommandsTest, AFullListingOfALongHistoryLeavesTheMainThreadFree) {
    // Long enough that the whole answer made in one turn of the loop holds
    // it far past the bound below.
    constexpr int clips = 40'000;
    seedHistory(clips);
    makeOpenPlainModel();
    serve();
    for (const bool json : {true, false}) {
        MainThreadWaitProbe probe;
        std::future<ChannelAnswer> sent = sendLater(socketPath(), listRequest(QStringLiteral("1000000"), json));
        const ChannelAnswer answer = serveUntilAnswered(sent, 600000);
        // Before, the whole answer was made in one turn of the main thread's
        // loop: seconds of its processor time, every other event waiting.
        EXPECT_LT(probe.longest(), 250ms)
            << "json " << json << ": an event waited while the main thread worked for "
            << std::chrono::duration_cast<std::chrono::milliseconds>(probe.longest()).count() << " ms";
        ASSERT_EQ(answer.outcome.kind, LocalChannelOutcome::Kind::answered);
        ASSERT_TRUE(answer.head);
        EXPECT_EQ(answer.head->status, instanceProtocol::done) << answer.head->message.toStdString();
        // Whole and newest first.
        qint64 previous = std::numeric_limits<qint64>::max();
        qsizetype rows = 0;
        if (json) {
            QJsonParseError error{};
            const QJsonArray array = QJsonDocument::fromJson(answer.body, &error).array();
            EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
            for (const QJsonValue& value : array) {
                const qint64 id = value.toObject().value(QStringLiteral("id")).toInteger();
                EXPECT_LT(id, previous);
                previous = id;
            }
            rows = array.size();
            EXPECT_EQ(array.first().toObject().value(QStringLiteral("preview")).toString(),
                      QStringLiteral("clip %1 odd second line").arg(clips - 1));
        } else {
            const QList<QByteArray> lines = answer.body.split('\n');
            EXPECT_EQ(lines.constLast(), QByteArray());
            rows = lines.size() - 1;
            EXPECT_TRUE(lines.constFirst().endsWith("\tclip " + QByteArray::number(clips - 1) + " odd"))
                << lines.constFirst().toStdString();
            EXPECT_TRUE(lines.at(rows - 1).endsWith("\tclip 0 even")) << lines.at(rows - 1).toStdString();
        }
        EXPECT_EQ(rows, clips);
    }
}

TEST_F(InstanceCommandsTest, PagesOfAListingJoinIntoTheListOneReadGives) {
    constexpr int clips = 1234;
    seedHistory(clips);
    makeOpenPlainModel();
    serve();
    const auto stored = [&](int limit, const QString& search) {
        const AllowStoreCallOnThisThread inTest;
        if (search.isEmpty())
            return model->store()->fetchRecentEvents(limit, 0, ClipSortMode::lastCopy, ClipFilterMode::all);
        return model->store()->searchEvents(buildSearchQueryPlan(search, SearchExperienceMode::rich), limit,
                                            ClipSortMode::lastCopy, ClipFilterMode::all);
    };
    const struct {
        int limit;
        QString search;
        int rows;
    } cases[] = {
        {2000, {}, clips},
        {700, {}, 700},
        {HistoryListing::pageSize, {}, HistoryListing::pageSize},
        {1000, QStringLiteral("odd"), clips / 2},
        {600, QStringLiteral("odd"), 600},
        {5, QStringLiteral("nothing matches this"), 0},
    };
    for (const auto& c : cases) {
        const QList<ClipListItem> items = stored(c.limit, c.search);
        ASSERT_EQ(items.size(), c.rows);
        QByteArray lines;
        QByteArray json = "[";
        for (const ClipListItem& item : items) {
            lines += HistoryCommands::formatLine(item.id, HistoryCommands::shownText(item));
            json += (json.size() > 1 ? "," : "") +
                    HistoryCommands::formatJsonObject(item, HistoryCommands::shownText(item), false);
        }
        json += "]\n";
        for (const bool asJson : {false, true}) {
            InstanceRequest request = listRequest(QString::number(c.limit), asJson);
            if (!c.search.isEmpty()) request.arguments.insert(QStringLiteral("search"), c.search);
            std::future<ChannelAnswer> sent = sendLater(socketPath(), request);
            const ChannelAnswer answer = serveUntilAnswered(sent);
            ASSERT_TRUE(answer.head);
            EXPECT_EQ(answer.head->status, instanceProtocol::done);
            EXPECT_EQ(answer.body, asJson ? json : lines)
                << "limit " << c.limit << " search \"" << c.search.toStdString() << "\" json " << asJson;
            // The command line prints the same and says it is done.
            std::future<CommandRun> printed = commandLater(socketPath(), request);
            const CommandRun run = serveUntilAnswered(printed);
            EXPECT_EQ(run.code, instanceProtocol::done);
            EXPECT_EQ(run.out, asJson ? json : lines);
            EXPECT_TRUE(run.errors.empty()) << run.errors.front();
        }
    }
}

TEST_F(InstanceCommandsTest, AListingThatEndsMidwayIsAFailureWhateverCameOfIt) {
    // Far more than the channel holds while the client does not read.
    seedHistory(30'000);
    makeOpenPlainModel();
    serve();
    std::promise<void> ended;
    std::atomic<bool> reading = false;
    std::future<CommandRun> sent = commandLater(socketPath(), listRequest(QStringLiteral("1000000"), true),
                                                [&reading, ended = ended.get_future().share()] {
                                                    reading = true;
                                                    ended.wait();
                                                });
    ASSERT_TRUE(test::pumpUntil([&] { return reading.load(); }));
    // Kavra quits after the first page: the listing goes with its model.
    model.reset();
    ended.set_value();
    const CommandRun run = serveUntilAnswered(sent);
    EXPECT_EQ(run.code, instanceProtocol::failed);
    EXPECT_EQ(run.errors, std::vector<std::string>{"kavra: the answer was cut short: Kavra did not finish the answer"});
    // What came was printed as it came, the array unclosed.
    EXPECT_TRUE(run.out.startsWith("[{\"")) << run.out.first(std::min<qsizetype>(run.out.size(), 80)).toStdString();
    EXPECT_FALSE(run.out.endsWith("]\n"));
    QJsonParseError error{};
    QJsonDocument::fromJson(run.out, &error);
    EXPECT_NE(error.error, QJsonParseError::NoError);
}

// A failure midway ends the streamed answer with its status: a vault locked
// while listing exits as one locked at the start.
TEST_F(InstanceCommandsTest, AStreamedAnswerEndsWithTheStatusOfItsFailure) {
    serve();
    instance->setCommandHandler([](const InstanceRequest&, std::shared_ptr<InstanceReply> reply) {
        reply->begin();
        reply->write("12\tfirst page\n");
        reply->fail(instanceProtocol::vaultLocked, QStringLiteral("The vault is locked"));
    });
    std::future<CommandRun> sent = commandLater(socketPath(), listRequest(QStringLiteral("5"), false));
    const CommandRun run = serveUntilAnswered(sent);
    EXPECT_EQ(run.code, instanceProtocol::vaultLocked);
    EXPECT_EQ(run.out, "12\tfirst page\n");
    EXPECT_EQ(run.errors, std::vector<std::string>{"kavra: the answer was cut short: The vault is locked"});
}

// A reader that takes nothing for far longer than a whole answer's client
// may (that bound lowered for the test) still gets the whole listing, line
// for line as one read at once, and the whole of a large clip: the listing
// waits in its place, the clip is read ahead of the output. One that goes
// midway frees its listing at once.
TEST_F(InstanceCommandsTest, AReaderThatPausesGetsTheWholeAnswer) {
    // Far more than the channel holds while the client does not read.
    QByteArray large;
    for (int line = 0; large.size() < 3 * 1024 * 1024; ++line)
        large += "large clip line " + QByteArray::number(line) + "\n";
    seedHistory(40'000, QString::fromUtf8(large));
    makeOpenPlainModel();
    serve();
    struct BoundRestored {
        int bound = InstanceReply::writeStallBoundMs();
        ~BoundRestored() { InstanceReply::setWriteStallBoundMs(bound); }
    } restored;
    constexpr int stallBoundMs = 200;
    InstanceReply::setWriteStallBoundMs(stallBoundMs);
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(8 * stallBoundMs)); };

    const InstanceRequest request = listRequest(QStringLiteral("1000000"), false);
    std::future<CommandRun> atOnce = commandLater(socketPath(), request);
    const CommandRun whole = serveUntilAnswered(atOnce);
    ASSERT_EQ(whole.code, instanceProtocol::done);
    std::future<CommandRun> paused = commandLater(socketPath(), request, pause);
    const CommandRun slow = serveUntilAnswered(paused);
    EXPECT_EQ(slow.code, instanceProtocol::done);
    EXPECT_TRUE(slow.errors.empty()) << slow.errors.front();
    const QList<QByteArray> lines = slow.out.split('\n');
    const QList<QByteArray> wholeLines = whole.out.split('\n');
    EXPECT_EQ(lines.size(), wholeLines.size());
    EXPECT_TRUE(lines == wholeLines);

    const QList<QByteArray> newest = [&] {
        std::future<CommandRun> listed = commandLater(socketPath(), listRequest(QStringLiteral("1"), false));
        return serveUntilAnswered(listed).out.split('\t');
    }();
    ASSERT_EQ(newest.size(), 2);
    const InstanceRequest print{.command = QStringLiteral("print"),
                                .arguments = {{QStringLiteral("id"), QString::fromLatin1(newest.first())}}};
    std::future<CommandRun> printed = commandLater(socketPath(), print, pause);
    const CommandRun run = serveUntilAnswered(printed);
    EXPECT_EQ(run.code, instanceProtocol::done);
    EXPECT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(run.out == large) << run.out.size() << " bytes printed of " << large.size();

    // Readers whose output fails after the first bytes: each says nothing
    // of the answer (its output says why) and is let go of at once, more
    // of them than the connections served at once.
    for (int reader = 0; reader <= SingleInstance::maxHistoryConnections; ++reader) {
        std::future<CommandRun> gone =
            std::async(std::launch::async, [path = QFile::encodeName(socketPath()).toStdString(),
                                            words = listRequest(QStringLiteral("1000000"), false).words()] {
                CommandRun refused;
                refused.code = sendInstanceCommand(
                    path, words,
                    {.body = [](const char*, std::size_t) { return false; },
                     .error = [&refused](const std::string& line) { refused.errors.push_back(line); }});
                return refused;
            });
        const CommandRun refused = serveUntilAnswered(gone);
        EXPECT_EQ(refused.code, instanceProtocol::failed);
        EXPECT_TRUE(refused.errors.empty()) << refused.errors.front();
    }
    std::future<CommandRun> after = commandLater(socketPath(), listRequest(QStringLiteral("5"), false));
    EXPECT_EQ(serveUntilAnswered(after).code, instanceProtocol::done);
}

// Readers that pause (a pager, a stopped `kavra --list | less`) hold their
// listings' places for as long as they pause, and never shut out the window
// commands: with every place a listing's, one listing more is told Kavra is
// busy, while the hot key's toggle and a launch are done at once. Each
// paused reader then gets its whole listing.
TEST_F(InstanceCommandsTest, PausedListingReadersNeverShutOutTheWindowCommandsOrALaunch) {
    // Far more than the channel holds while the client does not read: lines
    // of 200 characters, the longest a listing gives.
    constexpr int clips = 5'000;
    seedHistory(clips, {}, 180);
    makeOpenPlainModel();
    serve();
    std::promise<void> resume;
    const std::shared_future<void> resumed = resume.get_future().share();
    std::atomic<int> paused = 0;
    std::vector<std::future<CommandRun>> readers;
    for (int i = 0; i < SingleInstance::maxHistoryConnections; ++i)
        readers.push_back(commandLater(socketPath(), listRequest(QStringLiteral("1000000"), false), [&paused, resumed] {
            ++paused;
            resumed.wait();
        }));
    ASSERT_TRUE(test::pumpUntil([&] { return paused == SingleInstance::maxHistoryConnections; }, 600000));

    std::future<CommandRun> oneMore = commandLater(socketPath(), listRequest(QStringLiteral("5"), false));
    const CommandRun refused = serveUntilAnswered(oneMore);
    EXPECT_EQ(refused.code, instanceProtocol::failed);
    EXPECT_EQ(refused.errors, std::vector<std::string>{"Kavra is busy with other requests: try again shortly"});
    EXPECT_TRUE(refused.out.isEmpty());

    std::future<CommandRun> toggle =
        commandLater(socketPath(), InstanceRequest{.command = QStringLiteral("toggle-sidebar"), .arguments = {}});
    const CommandRun toggled = serveUntilAnswered(toggle);
    EXPECT_EQ(toggled.code, instanceProtocol::done);
    EXPECT_TRUE(toggled.errors.empty()) << toggled.errors.front();
    EXPECT_EQ(toggles, 1);
    const LaunchRun launch = launchLater(socketPath());
    EXPECT_EQ(launch.code, instanceProtocol::done);
    EXPECT_EQ(shows, 1);

    resume.set_value();
    for (std::future<CommandRun>& reader : readers) {
        const CommandRun run = serveUntilAnswered(reader, 600000);
        EXPECT_EQ(run.code, instanceProtocol::done);
        EXPECT_TRUE(run.errors.empty()) << run.errors.front();
        EXPECT_EQ(run.out.count('\n'), clips);
    }
}

TEST_F(InstanceCommandsTest, RequestsBeforeTheLaunchsEndWaitOnlyUpToABound) {
    serve(false);
    std::vector<std::future<ChannelAnswer>> waiting;
    const InstanceRequest toggle{.command = QStringLiteral("toggle-sidebar"), .arguments = {}};
    for (qsizetype i = 0; i < InstanceCommands::maxWaitingRequests; ++i)
        waiting.push_back(sendLater(socketPath(), toggle));
    ASSERT_TRUE(test::pumpUntil([&] { return received == InstanceCommands::maxWaitingRequests; }));
    std::future<ChannelAnswer> oneMore = sendLater(socketPath(), toggle);
    const ChannelAnswer refused = serveUntilAnswered(oneMore);
    ASSERT_TRUE(refused.head);
    EXPECT_EQ(refused.head->status, instanceProtocol::failed);
    EXPECT_EQ(refused.head->message, QStringLiteral("Kavra is starting: try again shortly"));
    EXPECT_EQ(toggles, 0);
    // A launch reads its answer too: refused, it says why and fails.
    const LaunchRun launch = launchLater(socketPath());
    EXPECT_EQ(launch.code, instanceProtocol::failed);
    EXPECT_NE(launch.errors.find("Kavra is starting: try again shortly\n"), std::string::npos) << launch.errors;
    EXPECT_EQ(shows, 0);

    commands->setReady();
    for (std::future<ChannelAnswer>& answer : waiting) {
        const ChannelAnswer done = serveUntilAnswered(answer);
        ASSERT_TRUE(done.head);
        EXPECT_EQ(done.head->status, instanceProtocol::done);
    }
    EXPECT_EQ(toggles, InstanceCommands::maxWaitingRequests);
}

TEST(InstanceCommands, AListLimitIsAPositiveNumberClampedToTheBound) {
    const struct {
        QString value;
        std::optional<int> limit;
    } cases[] = {
        {QStringLiteral("1"), 1},
        {QStringLiteral("0042"), 42},
        {QStringLiteral("1000000"), InstanceCommands::maxListLimit},
        {QStringLiteral("1000001"), InstanceCommands::maxListLimit},
        {QStringLiteral("2147483648"), InstanceCommands::maxListLimit},
        {QStringLiteral("99999999999999999999999999"), InstanceCommands::maxListLimit},
        {QStringLiteral("0"), std::nullopt},
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("+5"), std::nullopt},
        {QStringLiteral("5 "), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(InstanceCommands::listLimit(c.value), c.limit) << c.value.toStdString();
}

}  // namespace
}  // namespace kavra
