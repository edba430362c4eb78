// The command line against the real application: help and version with no
// display, the commands to a running instance (the sidebar, the history,
// the quit), their exit codes, and the channel's refusals.
#include "EndToEndFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::KavraAppRun;
using test::waitUntil;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");

bool sidebarShown() { return test::viewableWindow(kTitle, test::WindowRole::tool).has_value(); }

QString socketPath() {
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/app.kavra.ClipboardManager.socket");
}

// --- Without an instance ---

class CommandLineWithoutInstanceTest : public ::testing::Test {};

TEST_F(CommandLineWithoutInstanceTest, HelpVersionAndUsageErrorsAnswerWithoutADisplayAndStartNothing) {
    ASSERT_FALSE(QFile::exists(socketPath()));
    struct Case {
        QStringList options;
        int code;
        QByteArray out;  // in standard output
        QByteArray err;  // in standard error
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "--toggle-sidebar", ""},
        {{QStringLiteral("-h")}, 0, "--list", ""},
        {{QStringLiteral("--version")}, 0, "kavra ", ""},
        {{QStringLiteral("--frobnicate")}, 2, "", "unknown option: --frobnicate\nUsage: kavra"},
        {{QStringLiteral("--print")}, 2, "", "--print needs a value\nUsage:"},
        {{QStringLiteral("--copy"), QStringLiteral("x1")}, 2, "", "needs a clip ID"},
        {{QStringLiteral("--limit"), QStringLiteral("3")}, 2, "", "--limit goes only with --list"},
        {{QStringLiteral("--show"), QStringLiteral("--quit")}, 2, "", "cannot go together"},
        // Nothing runs: a quit has nothing to end, and starts nothing.
        {{QStringLiteral("--quit")}, 1, "", "No Kavra is running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const QString errors = test::desktop().scratchPath() + QStringLiteral("/no-display-errors");
        QByteArray out;
        QStringList arguments{QStringLiteral("-u"),
                              QStringLiteral("DISPLAY"),
                              QStringLiteral("-u"),
                              QStringLiteral("WAYLAND_DISPLAY"),
                              QStringLiteral("sh"),
                              QStringLiteral("-c"),
                              QStringLiteral("exec \"$0\" \"$@\" 2>\"%1\"").arg(errors),
                              QStringLiteral(KAVRA_APP_PATH)};
        arguments << c.options;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(test::runProgram(QStringLiteral("env"), arguments, std::nullopt, 20000ms, &out), c.code);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        const QByteArray err = test::fileContents(errors);
        if (c.out.isEmpty())
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        else
            EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
        EXPECT_FALSE(err.contains("display")) << err.toStdString();
        EXPECT_FALSE(QFile::exists(socketPath()));
    }
}

// --- Against a running instance ---

class CommandLineTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() { startApp({.name = QStringLiteral("command-line")}); }
    void TearDown() override {
        EndToEndFixture::TearDown();
        if (sidebarShown()) app_->command({QStringLiteral("--toggle-sidebar")});
        waitUntil([] { return !sidebarShown(); }, 10000ms);
    }
};

TEST_F(CommandLineTest, ToggleSidebarOpensItAsTheHotKeyDoesAndClosesIt) {
    ASSERT_FALSE(sidebarShown());
    ChildProcess target;
    const QString targetWindow = test::startHelperWindow(
        target, "kavra_textfieldwindow", {test::desktop().scratchPath() + QStringLiteral("/toggle-field.txt")});
    ASSERT_FALSE(targetWindow.isEmpty());
    ASSERT_TRUE(test::activateWindow(targetWindow));
    {
        // The sidebar takes the keyboard, as after the hot key.
        test::KeyboardGrabWatch grab(targetWindow.toUInt());
        const KavraAppRun::CommandRun run = app_->command({QStringLiteral("--toggle-sidebar")});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return sidebarShown() && grab.grabbedAway(); }, 10000ms));
    }
    // Opening an open sidebar leaves it open; the toggle closes it.
    EXPECT_EQ(app_->command({QStringLiteral("--show-sidebar")}).code, 0);
    waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(sidebarShown());
    EXPECT_EQ(app_->command({QStringLiteral("--toggle-sidebar")}).code, 0);
    EXPECT_TRUE(waitUntil([] { return !sidebarShown(); }, 10000ms));
    EXPECT_EQ(app_->command({QStringLiteral("--show-sidebar")}).code, 0);
    EXPECT_TRUE(waitUntil([] { return sidebarShown(); }, 10000ms));
}

TEST_F(CommandLineTest, ListPrintAndCopyReadTheHistoryAsTheWindowsDo) {
    const auto first = copyAndWait("command line first\tcopy");
    ASSERT_TRUE(first);
    const auto second = copyAndWait("\ncommand line second copy\nits second line");
    ASSERT_TRUE(second);

    // Newest first, the first line that is not blank, tabs escaped.
    KavraAppRun::CommandRun list =
        app_->command({QStringLiteral("--list"), QStringLiteral("--limit"), QStringLiteral("2")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, QByteArray::number(second->eventId) + "\tcommand line second copy\n" +
                            QByteArray::number(first->eventId) + "\tcommand line first\\tcopy\n");
    // The search field's language: words, quoted phrases, OR.
    list = app_->command({QStringLiteral("--list"), QStringLiteral("--search"), QStringLiteral("\"line first\"")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, QByteArray::number(first->eventId) + "\tcommand line first\\tcopy\n");
    list =
        app_->command({QStringLiteral("--list"), QStringLiteral("--search=second OR first"), QStringLiteral("--json")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(list.out).array();
    ASSERT_GE(array.size(), 2) << list.out.toStdString();
    const QJsonObject newest = array.at(0).toObject();
    EXPECT_EQ(newest.value(QStringLiteral("id")).toInteger(), second->eventId);
    EXPECT_EQ(newest.value(QStringLiteral("kind")).toString(), QStringLiteral("text"));
    EXPECT_TRUE(newest.value(QStringLiteral("preview")).toString().startsWith(QStringLiteral("command line second")));
    EXPECT_EQ(
        QDateTime::fromString(newest.value(QStringLiteral("copied")).toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(),
        second->time);
    EXPECT_EQ(array.at(1).toObject().value(QStringLiteral("id")).toInteger(), first->eventId);

    // --print: the whole text, byte for byte, also a megabyte of it.
    QByteArray large;
    for (int line = 0; large.size() < 1024 * 1024; ++line)
        large +=
            "line " + QByteArray::number(line) + " \xc3\xa9\xe2\x82\xac\t" + QByteArray(40, 'a' + line % 26) + "\n";
    const auto big = copyAndWait(large);
    ASSERT_TRUE(big);
    KavraAppRun::CommandRun print = app_->command({QStringLiteral("--print"), QString::number(big->eventId)});
    EXPECT_EQ(print.code, 0) << print.err.toStdString();
    EXPECT_TRUE(print.out == large) << print.out.size() << " bytes printed of " << large.size();
    print = app_->command({QStringLiteral("--print"), QStringLiteral("987654321")});
    EXPECT_EQ(print.code, 1);
    EXPECT_TRUE(print.out.isEmpty());
    EXPECT_TRUE(print.err.contains("No clip has the ID 987654321")) << print.err.toStdString();

    // --copy: the clipboard holds it, as after a copy from the list.
    const KavraAppRun::CommandRun copy = app_->command({QStringLiteral("--copy"), QString::number(first->eventId)});
    EXPECT_EQ(copy.code, 0) << copy.err.toStdString();
    EXPECT_TRUE(waitUntil([] { return test::xclipPaste(QStringLiteral("UTF8_STRING")) == "command line first\tcopy"; },
                          10000ms));
}

}  // namespace
}  // namespace kavra
