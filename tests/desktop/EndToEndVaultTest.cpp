// The real application with an encrypted history on a real X server, read
// as a screen reader reads it (its accessible tree over AT-SPI): once the
// vault locks, no text of the history is in any window and the sidebar
// offers the unlock only; the password brings everything back.
//
// The vault locks only by the idle check. With the idle limit at 0 minutes
// (a stored value the start-up takes as it is) every check locks, and each
// showing of the sidebar runs one, so the hot key locks at once. The
// delegate's 30 s check may lock in between as well; the steps that need the
// vault open unlock again when they find it locked.
#include "EndToEndFixture.h"
#include "support/AccessibleTree.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::AccessibleNode;
using test::KavraAppRun;
using test::waitUntil;
using test::xdotool;

const QString kTitle = QStringLiteral("Kavra Clipboard Manager");
const QString kPassword = QStringLiteral("vault test 7 passphrase");
const QStringList kTexts{QStringLiteral("orchid lantern 4711 first vault clip"),
                         QStringLiteral("quartz meadow 0815 second vault clip"),
                         QStringLiteral("copper falcon 2323 third vault clip")};

bool typeText(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}) == 0;
}

class EndToEndVaultTest : public test::EndToEndFixture {
protected:
    static void SetUpTestSuite() {
        QString error;
        bus_ = test::AccessibilityBus::start(&error);
        ASSERT_TRUE(bus_) << error.toStdString();
        startApp({.name = QStringLiteral("vault"),
                  .preferences = {{QStringLiteral("idleTimeoutMinutes"), 0}},
                  .environment = bus_->environment(),
                  .encrypted = true},
                 KavraAppRun::Wait::forWindow);
        ASSERT_TRUE(setUpVault()) << app_->log().right(4000).toStdString();
    }
    static void TearDownTestSuite() {
        EndToEndFixture::TearDownTestSuite();
        bus_.reset();
    }

    // What a window shows now: the main window or the sidebar panel; empty
    // while it is not shown.
    enum class Window { main, sidebar };
    static QList<AccessibleNode> shown(Window window) {
        const auto frame =
            test::viewableWindow(kTitle, window == Window::main ? test::WindowRole::normal : test::WindowRole::tool);
        if (!frame) return {};
        return test::windowAt(bus_->showingNodes(app_->pid()), frame->frame.center());
    }
    // The password field of a shown unlock form: the window's unnamed text
    // field beside its "Unlock" button (the search fields are named).
    static std::optional<AccessibleNode> passwordField(const QList<AccessibleNode>& nodes) {
        if (!test::findNode(nodes, QStringLiteral("Unlock"))) return std::nullopt;
        for (const AccessibleNode& node : nodes)
            if (node.role == QLatin1String("text") && node.name.isEmpty()) return node;
        return std::nullopt;
    }
    static bool showsEveryText(const QList<AccessibleNode>& nodes) {
        for (const QString& text : kTexts)
            if (!test::showsText(nodes, text)) return false;
        return true;
    }

    // The first launch's vault setup, as a user makes it: the mode picker's
    // "Encrypted", both password fields, then "Create Vault & Encrypt"; true
    // once capture runs.
    // Names the step that failed; the AT-SPI tree of a loaded machine's
    // sanitized app can take tens of seconds to show a page.
    static bool setUpVault() {
        const auto failed = [](const char* step) {
            std::fprintf(stderr, "vault set-up: %s\n", step);
            return false;
        };
        std::optional<AccessibleNode> encrypted;
        if (!waitUntil(
                [&] {
                    return (encrypted = test::findNode(shown(Window::main), QStringLiteral("Encrypted"))).has_value();
                },
                60000ms))
            return failed("no \"Encrypted\" choice shown");
        if (!test::click(*encrypted)) return failed("the \"Encrypted\" click");
        QList<AccessibleNode> fields;
        std::optional<AccessibleNode> create;
        const auto setupShown = [&] {
            fields.clear();
            create.reset();
            for (const AccessibleNode& node : shown(Window::main)) {
                if (node.role == QLatin1String("text")) fields.append(node);
                if (node.role == QLatin1String("push button") && node.name.startsWith(QLatin1String("Create Vault")))
                    create = node;
            }
            return fields.size() == 2 && create.has_value();
        };
        if (!waitUntil(setupShown, 60000ms)) return failed("no password fields and \"Create Vault\" shown");
        for (const AccessibleNode& field : fields)
            if (!test::click(field) || !typeText(kPassword)) return failed("typing the password");
        if (!test::click(*create)) return failed("the \"Create Vault\" click");
        if (!waitUntil([] { return app_->logged("Clipboard poll timer started"); }, 60000ms))
            return failed("capture did not start");
        return true;
    }

    // Unlocks with the password in the main window when it shows the unlock
    // form; whether it did not need to or the form took the password.
    static bool unlockMainWindowIfLocked() {
        const auto field = passwordField(shown(Window::main));
        if (!field) return true;
        return test::click(*field) && typeText(kPassword) &&
               xdotool({QStringLiteral("key"), QStringLiteral("Return")}) == 0;
    }

    static inline std::unique_ptr<test::AccessibilityBus> bus_;
};

TEST_F(EndToEndVaultTest, ALockedVaultShowsNoHistoryTextInAnyWindowAndThePasswordBringsItBack) {
    // Copies recorded and shown while the vault is open (a lock by the
    // delegate's check in between loses the copies made while it was shut).
    bool recorded = false;
    for (int attempt = 0; attempt < 3 && !recorded; ++attempt) {
        ASSERT_TRUE(unlockMainWindowIfLocked());
        ASSERT_TRUE(waitUntil([] { return !passwordField(shown(Window::main)); }, 10000ms));
        for (const QString& text : kTexts) ASSERT_TRUE(test::xclipCopy(text.toUtf8()));
        recorded = waitUntil(
                       [] {
                           const QList<AccessibleNode> nodes = shown(Window::main);
                           return showsEveryText(nodes) || passwordField(nodes).has_value();
                       },
                       15000ms) &&
                   showsEveryText(shown(Window::main));
    }
    ASSERT_TRUE(recorded);

    // The hot key shows the sidebar, whose idle check locks the vault.
    ASSERT_TRUE(test::activateWindow(KavraAppRun::mainWindowId()));
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}), 0);
    QList<AccessibleNode> sidebar;
    ASSERT_TRUE(waitUntil([&] { return passwordField(sidebar = shown(Window::sidebar)).has_value(); }, 15000ms));
    ASSERT_TRUE(waitUntil([] { return passwordField(shown(Window::main)).has_value(); }, 10000ms));

    // Nothing of the history in any window, shown or hidden, and the
    // sidebar's one offer is the unlock.
    const QList<AccessibleNode> everything = bus_->showingNodes(app_->pid());
    const QStringList everyText = bus_->everyText(app_->pid());
    for (const QString& text : kTexts) {
        EXPECT_FALSE(test::showsText(everything, text)) << text.toStdString();
        EXPECT_FALSE(everyText.filter(text).size() > 0) << text.toStdString();
    }
    QStringList sidebarOffers;
    qsizetype fields = 0;
    for (const AccessibleNode& node : sidebar) {
        EXPECT_NE(node.role, QLatin1String("list item")) << node.name.toStdString();
        fields += node.role == QLatin1String("text");
        if (node.role == QLatin1String("push button")) sidebarOffers << node.name;
    }
    EXPECT_EQ(fields, 1);  // the password's, and no search field
    EXPECT_TRUE(sidebarOffers.contains(QStringLiteral("Unlock"))) << sidebarOffers.join(u',').toStdString();

    // The password in the sidebar's form (it holds the keyboard): the
    // sidebar lists the history again, and so does the main window.
    bool back = false;
    for (int attempt = 0; attempt < 3 && !back; ++attempt) {
        if (passwordField(shown(Window::sidebar))) {
            ASSERT_TRUE(typeText(kPassword));
            ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Return")}), 0);
        }
        back = waitUntil([] { return showsEveryText(shown(Window::sidebar)); }, 15000ms);
    }
    EXPECT_TRUE(back);
    ASSERT_EQ(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}), 0);
    ASSERT_TRUE(waitUntil([] { return !test::viewableWindow(kTitle, test::WindowRole::tool); }, 10000ms));
    back = false;
    for (int attempt = 0; attempt < 3 && !back; ++attempt) {
        ASSERT_TRUE(unlockMainWindowIfLocked());
        back = waitUntil([] { return showsEveryText(shown(Window::main)); }, 15000ms);
    }
    EXPECT_TRUE(back);
}

}  // namespace
}  // namespace kavra
