/*
 * Runs the portal hot-key registrar against a fake desktop portal on a private bus. A test
 * registers keys, lets the portal bind, refuse, stay silent or disappear, and then reads the
 * outcome from the registrar's route and assigned keys, the portal's call log, and the warnings
 * and infos caught by a message handler. The registrar's work arrives as events, so the tests pump
 * until a state is reached. Behaviours are set on the portal before the registrar is made, because
 * they must apply to its first requests.
 */
#include "Platform/Linux/Portals/PortalHotKeyRegistrar.h"

#include "Platform/KeyCodes.h"
#include "Platform/Linux/Portals/PortalBus.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "support/PumpEvents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::PortalBus;
using test::pumpUntil;

// Written CTRL+ALT+v in the shortcut notation, the text that the tests look for in the portal's
// log and in the assigned keys.
constexpr HotKey kCtrlAltV{.keyCode = keys::keyV, .modifiersRawValue = keys::ctrlFlag | keys::altFlag};

// The warnings the registrar logs, while a test runs, and its infos.
QStringList& warnings() {
    static QStringList list;
    return list;
}
// Kept apart from the warnings, so that a test can check the level of a message and not only its
// text.
QStringList& infos() {
    static QStringList list;
    return list;
}

// Collects by level and drops the rest, including messages that do not mention GlobalShortcuts;
// none reach the previous handler.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (!message.contains(QLatin1String("GlobalShortcuts"))) return;
    if (type == QtWarningMsg) warnings() << message;
    if (type == QtInfoMsg) infos() << message;
}

class PortalHotKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both lists are static and outlive a test, so counts such as "exactly one warning" need
        // them emptied first.
        warnings().clear();
        infos().clear();
        previous_ = qInstallMessageHandler(keepWarning);
    }
    void TearDown() override {
        // The registrar goes while the handler is still installed and the bus still runs, so that
        // whatever it logs on its way out is caught here.
        registrar_.reset();
        qInstallMessageHandler(previous_);
    }

    bool startPortal(const QStringList& arguments = {}) {
        QString error;
        bus_ = PortalBus::start(arguments, &error);
        // ASSERT macros return nothing and cannot stand in a function returning bool, so the
        // failure is added by hand and callers wrap this in ASSERT_TRUE.
        if (!bus_) ADD_FAILURE() << error.toStdString();
        return bus_ != nullptr;
    }

    // `portalsFolder`: the portal backends' descriptions; none read by default.
    void makeRegistrar(const QString& portalsFolder = {}) {
        // The short time limits keep the test of a silent portal brief, and the fixed desktop name
        // makes the result independent of the desktop the tests run on.
        registrar_ = std::make_unique<PortalHotKeyRegistrar>(
            PortalHotKeyRegistrar::Options{.bus = bus_->connection(),
                                           .callTimeout = 2000ms,
                                           .bindTimeout = 2000ms,
                                           .desktopName = QStringLiteral("GNOME"),
                                           .portalsFolder = portalsFolder});
        registrar_->setPressHandler([this](std::uint32_t identifier) { presses_ << identifier; });
        // Counts route notifications, so that a test can tell a change was announced even where
        // the route itself reads the same.
        registrar_->setRouteHandler([this] { ++routeChanges_; });
    }

    bool waitForRoute(HotKeyRoute route) {
        return pumpUntil([&] { return registrar_->route() == route; }, 10000);
    }

    // Declared before the registrar, so it is destroyed after it. Tests that replace both keep
    // that order by hand.
    std::unique_ptr<PortalBus> bus_;
    std::unique_ptr<PortalHotKeyRegistrar> registrar_;
    QList<std::uint32_t> presses_;
    int routeChanges_ = 0;
    QtMessageHandler previous_ = nullptr;
};

// Needs no bus, as the function is static. Modifiers come first, then the key: a letter in lower
// case, other keys by name, so shift, super and space give SHIFT+LOGO+space.
TEST(PortalHotKeyTriggerTest, WritesTheKeysInTheShortcutNotation) {
    const struct {
        HotKey key;
        const char* trigger;
    } cases[] = {
        {kCtrlAltV, "CTRL+ALT+v"},
        {{.keyCode = keys::keySpace, .modifiersRawValue = keys::shiftFlag | keys::superFlag}, "SHIFT+LOGO+space"},
        {{.keyCode = keys::keyUp, .modifiersRawValue = keys::ctrlFlag}, "CTRL+Up"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalHotKeyRegistrar::preferredTrigger(c.key), QString::fromLatin1(c.trigger)) << c.trigger;
    // A key code without a name gives no trigger at all, not one made of modifiers alone.
    EXPECT_EQ(PortalHotKeyRegistrar::preferredTrigger({.keyCode = 0xffff, .modifiersRawValue = keys::ctrlFlag}),
              std::nullopt);
}

// Follows one session through its life: bind, activation, new keys from the desktop, a second
// registration that replaces the first, and the close.
TEST_F(PortalHotKeyTest, BindsTheChosenKeysFollowsTheDesktopsAssignmentAndHandsOnActivations) {
    ASSERT_TRUE(startPortal());
    makeRegistrar();
    const HotKeyRegistration registration = registrar_->registerHotKey(kCtrlAltV, 7);
    ASSERT_EQ(registration.outcome, HotKeyRegistration::Outcome::registered);
    ASSERT_TRUE(registration.reference);
    EXPECT_TRUE(bus_->waitForCall(
        QStringLiteral("GlobalShortcuts.BindShortcuts open-sidebar \"Open the sidebar\" CTRL+ALT+v")));
    // Polled, because the desktop's assignment comes back from another process, and the outcome
    // above does not tell which keys it gave.
    ASSERT_TRUE(pumpUntil([&] { return registrar_->assignedKeys() == QLatin1String("Assigned CTRL+ALT+v"); }));
    EXPECT_EQ(registrar_->route(), HotKeyRoute::assignedByDesktop);

    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QStringLiteral("token-1")});
    ASSERT_TRUE(pumpUntil([&] { return !presses_.isEmpty(); }));
    EXPECT_EQ(presses_, QList<std::uint32_t>{7});
    // Taking the token also clears it, so the second take is empty and one press cannot lend its
    // token to another.
    EXPECT_EQ(registrar_->takeActivationToken(), QLatin1String("token-1"));
    EXPECT_EQ(registrar_->takeActivationToken(), QString());
    // Another shortcut of the session is not ours.
    bus_->control(QStringLiteral("Activate"), {QStringLiteral("something-else"), QString()});

    // The user gives it other keys in the desktop's settings.
    const int changesBefore = routeChanges_;
    bus_->control(QStringLiteral("ChangeTrigger"), {QStringLiteral("Super+K")});
    ASSERT_TRUE(pumpUntil([&] { return registrar_->assignedKeys() == QLatin1String("Super+K"); }));
    // The route stays assignedByDesktop here, so the handler must also be called when only the
    // assigned keys change.
    EXPECT_GT(routeChanges_, changesBefore);
    // The foreign activation was sent before the trigger change, and D-Bus keeps the order of
    // messages from one sender. As the change has arrived, the activation has too, and it was not
    // counted as a press.
    EXPECT_EQ(presses_.size(), 1);

    // A new wish, from Settings, asks the portal again over that window (the
    // bind at start had none); the old registration's end closes nothing.
    registrar_->setAskingWindow(0x2a00009);
    const HotKeyRegistration second =
        registrar_->registerHotKey({.keyCode = keys::keyC, .modifiersRawValue = keys::ctrlFlag | keys::shiftFlag}, 8);
    // The old registration ends after the new one exists, so its end must leave the shared session
    // alone; the press below has to reach identifier 8.
    registrar_->unregisterHotKey(*registration.reference);
    EXPECT_TRUE(bus_->waitForCall(QStringLiteral("CTRL+SHIFT+c")));
    // The first bind had no window and logs an empty parent. The second writes the id 0x2a00009 in
    // hexadecimal without its prefix, as x11:2a00009.
    EXPECT_EQ(bus_->calls().filter(QStringLiteral("parent_window of BindShortcuts")),
              (QStringList{QStringLiteral("parent_window of BindShortcuts: "),
                           QStringLiteral("parent_window of BindShortcuts: x11:2a00009")}));
    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QString()});
    ASSERT_TRUE(pumpUntil([&] { return presses_.size() == 2; }));
    EXPECT_EQ(presses_.last(), 8u);
    // No session was closed so far, which shows that the second bind did not cost the first one
    // its session.
    EXPECT_FALSE(bus_->calls().join(u'\n').contains(QLatin1String("Close")));

    // Ending the registration now in force is what closes the session.
    registrar_->unregisterHotKey(*second.reference);
    EXPECT_TRUE(bus_->waitForCall(QStringLiteral("Close /org/freedesktop/portal/desktop/session/")));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// KDE Plasma 5.27: BindShortcuts alone answers an empty list; the shortcuts
// given in CreateSession's options are the ones bound.
TEST_F(PortalHotKeyTest, ThePortalThatBindsOnlyWhatTheSessionWasCreatedWithBindsTheKeys) {
    ASSERT_TRUE(startPortal());
    // Set before the registrar exists, so that the first bind already gets the empty answer.
    bus_->control(QStringLiteral("SetBehaviour"),
                  {QStringLiteral("GlobalShortcuts.BindShortcuts"), QStringLiteral("empty")});
    makeRegistrar();
    ASSERT_EQ(registrar_->registerHotKey(kCtrlAltV, 7).outcome, HotKeyRegistration::Outcome::registered);
    // The keys must stand in the options of CreateSession as well, since this portal takes them
    // from there only.
    EXPECT_TRUE(bus_->waitForCall(QStringLiteral("GlobalShortcuts session shortcut open-sidebar CTRL+ALT+v")));
    EXPECT_TRUE(bus_->waitForCall(QStringLiteral("GlobalShortcuts.BindShortcuts answered empty")));
    ASSERT_TRUE(pumpUntil([&] { return registrar_->assignedKeys() == QLatin1String("Assigned CTRL+ALT+v"); }));
    // An empty answer to the bind must not count as a failure: the keys assigned through the
    // session keep the route with the desktop.
    EXPECT_EQ(registrar_->route(), HotKeyRoute::assignedByDesktop);
    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QString()});
    ASSERT_TRUE(pumpUntil([&] { return !presses_.isEmpty(); }));
    EXPECT_EQ(presses_, QList<std::uint32_t>{7});

    // Other keys chosen in Settings: such a portal keeps the keys it
    // assigned, which stay shown, and the presses reach the new registration.
    ASSERT_EQ(
        registrar_->registerHotKey({.keyCode = keys::keyC, .modifiersRawValue = keys::ctrlFlag | keys::shiftFlag}, 8)
            .outcome,
        HotKeyRegistration::Outcome::registered);
    // Counts to two, because the first registration left one such line in the log and waitForCall
    // would be content with it.
    ASSERT_TRUE(pumpUntil([&] {
        return bus_->calls().filter(QStringLiteral("GlobalShortcuts.BindShortcuts answered empty")).size() == 2;
    }));
    // Its answer taken in.
    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QString()});
    ASSERT_TRUE(pumpUntil([&] { return presses_.size() == 2; }));
    EXPECT_EQ(presses_.last(), 8u);
    // Checked only after the press, when the second empty answer has been handled and would have
    // cleared the keys if it were taken for a loss.
    EXPECT_EQ(registrar_->assignedKeys(), QLatin1String("Assigned CTRL+ALT+v"));
    EXPECT_EQ(registrar_->route(), HotKeyRoute::assignedByDesktop);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// Each case makes the portal fail at another step and expects the same end: the desktop's own
// command as the route, no assigned keys and a single log line.
TEST_F(PortalHotKeyTest, APortalThatCannotBindLeavesTheHotKeyToTheDesktopWithOneLine) {
    // A session that was made and bound nothing is closed; a request given up
    // on too. A portal without GlobalShortcuts (sway's) is an ordinary
    // desktop: an info; a portal that has it and fails, a warning.
    const struct {
        const char* name;
        QStringList arguments;
        // Null where the portal lacks the interface, as there is no method to give a behaviour to.
        const char* method;
        const char* behaviour;
        // Expected Close calls on sessions and, below, on requests. A refused CreateSession leaves
        // nothing to close, a refused bind leaves a session, and a bind without an answer leaves
        // both a session and its pending request.
        int sessionsClosed;
        int requestsClosed;
        bool info;
    } cases[] = {
        {"no GlobalShortcuts", {QStringLiteral("--without-global-shortcuts")}, nullptr, nullptr, 0, 0, true},
        {"session refused", {}, "GlobalShortcuts.CreateSession", "error", 0, 0, false},
        {"user refuses", {}, "GlobalShortcuts.BindShortcuts", "refuse", 1, 0, false},
        {"no answer", {}, "GlobalShortcuts.BindShortcuts", "silent", 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warnings().clear();
        infos().clear();
        // The registrar uses a connection to the bus, so it goes before the bus does.
        registrar_.reset();
        bus_.reset();
        ASSERT_TRUE(startPortal(c.arguments));
        if (c.method)
            bus_->control(QStringLiteral("SetBehaviour"),
                          {QString::fromLatin1(c.method), QString::fromLatin1(c.behaviour)});
        makeRegistrar();
        registrar_->registerHotKey(kCtrlAltV, 1);
        ASSERT_TRUE(waitForRoute(HotKeyRoute::desktopCommand));
        EXPECT_EQ(registrar_->assignedKeys(), QString());
        // Waits only where a close is due, since waiting for one that never comes would use up the
        // whole time limit. The exact count after it also catches a close too many.
        if (c.sessionsClosed) {
            EXPECT_TRUE(bus_->waitForCall(QStringLiteral("Close /org/freedesktop/portal/desktop/session/")));
        }
        EXPECT_EQ(bus_->calls().filter(QStringLiteral("Close /org/freedesktop/portal/desktop/session/")).size(),
                  c.sessionsClosed);
        EXPECT_EQ(bus_->calls().filter(QStringLiteral("Close /org/freedesktop/portal/desktop/request/")).size(),
                  c.requestsClosed);
        // A second wish that fails the same way says nothing more.
        registrar_->registerHotKey({.keyCode = keys::keyC, .modifiersRawValue = keys::ctrlFlag}, 2);
        // The second wish needs time to fail as well. A silent portal is given up after the bind
        // limit of 2000 ms, so 2500 ms covers it; the other failures are answered and 300 ms is
        // enough. The null check comes first because the first case has no behaviour.
        pumpUntil([] { return false; }, c.method && QLatin1String(c.behaviour) == QLatin1String("silent") ? 2500 : 300);
        // Still one line in total after two failed wishes.
        EXPECT_EQ(warnings().size(), c.info ? 0 : 1) << warnings().join(u'\n').toStdString();
        EXPECT_EQ(infos().size(), c.info ? 1 : 0) << infos().join(u'\n').toStdString();
    }
}

// GNOME 43's portal frontend lists GlobalShortcuts, but its request ends
// with response 2 and no reason: the log names the answer, and where GNOME's
// backend is known to have none (before GNOME 48) it is an info, not a warning.
TEST_F(PortalHotKeyTest, AFailedSessionNamesItsAnswerAndIsOnlyAnInfoWhereGnomesBackendHasNone) {
    // The two descriptions differ in what counts here: only the GNOME 48 one lists GlobalShortcuts
    // among its interfaces.
    const QByteArray gnome43 =
        "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gnome\n"
        "Interfaces=org.freedesktop.impl.portal.Account;org.freedesktop.impl.portal.RemoteDesktop;\nUseIn=gnome\n";
    const QByteArray gnome48 =
        "[portal]\nDBusName=org.freedesktop.impl.portal.desktop.gnome\n"
        "Interfaces=org.freedesktop.impl.portal.RemoteDesktop;org.freedesktop.impl.portal.GlobalShortcuts;\n"
        "UseIn=gnome\n";
    const struct {
        const char* name;
        QByteArray portalFile;  // none: no gnome.portal
        bool info;
    } cases[] = {{"GNOME 43", gnome43, true}, {"GNOME 48", gnome48, false}, {"unknown", {}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warnings().clear();
        infos().clear();
        registrar_.reset();
        bus_.reset();
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // The "unknown" case leaves the folder empty. Without a description nothing proves that
        // the backend lacks the interface, so the failure stays a warning.
        if (!c.portalFile.isEmpty()) {
            // The file object ends with this block, which closes it and writes out its contents
            // before the folder is read below.
            QFile file(folder.filePath(QStringLiteral("gnome.portal")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.portalFile);
        }
        EXPECT_EQ(PortalHotKeyRegistrar::desktopLacksGlobalShortcuts(QStringLiteral("GNOME"), folder.path()), c.info);
        // The answer depends on the desktop's name too: GNOME's description says nothing about
        // Plasma, even in the same folder.
        EXPECT_FALSE(PortalHotKeyRegistrar::desktopLacksGlobalShortcuts(QStringLiteral("KDE Plasma"), folder.path()));
        ASSERT_TRUE(startPortal());
        // Makes CreateSession end with response 2, the answer that the log line must name.
        bus_->control(QStringLiteral("SetBehaviour"),
                      {QStringLiteral("GlobalShortcuts.CreateSession"), QStringLiteral("end")});
        makeRegistrar(folder.path());
        registrar_->registerHotKey(kCtrlAltV, 1);
        ASSERT_TRUE(waitForRoute(HotKeyRoute::desktopCommand));
        // The same message is expected in all three cases; only the list it lands in differs, and
        // the other list must stay empty.
        const QStringList& said = c.info ? infos() : warnings();
        ASSERT_EQ(said.size(), 1) << warnings().join(u'\n').toStdString() << infos().join(u'\n').toStdString();
        EXPECT_TRUE(said.first().contains(QLatin1String("no session: ended by the portal (response 2)")))
            << said.first().toStdString();
        EXPECT_EQ((c.info ? warnings() : infos()).size(), 0);
    }
}

// The portal process goes and comes back while the registration stays, so the registrar has to
// notice both by itself and bind again without a new registerHotKey.
TEST_F(PortalHotKeyTest, APortalThatGoesAwayFallsBackOnceAndIsBoundAgainWhenItReturns) {
    ASSERT_TRUE(startPortal());
    makeRegistrar();
    registrar_->registerHotKey(kCtrlAltV, 3);
    // The first bind must be complete before the portal goes, or this would test a failed bind
    // instead of a lost one.
    ASSERT_TRUE(pumpUntil([&] { return !registrar_->assignedKeys().isEmpty(); }));

    // Returns once the name has left the bus, so the restart further down cannot be mistaken for
    // the old portal.
    bus_->stopPortal();
    ASSERT_TRUE(waitForRoute(HotKeyRoute::desktopCommand));
    EXPECT_EQ(warnings().size(), 1);

    QString error;
    ASSERT_TRUE(bus_->startPortal({}, &error)) << error.toStdString();
    EXPECT_TRUE(bus_->waitForCall(QStringLiteral("GlobalShortcuts.BindShortcuts open-sidebar")));
    ASSERT_TRUE(waitForRoute(HotKeyRoute::assignedByDesktop));
    ASSERT_TRUE(pumpUntil([&] { return registrar_->assignedKeys() == QLatin1String("Assigned CTRL+ALT+v"); }));
    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QString()});
    ASSERT_TRUE(pumpUntil([&] { return !presses_.isEmpty(); }));
    // The identifier from before the restart is still the one reported.
    EXPECT_EQ(presses_, QList<std::uint32_t>{3});
    // Still the one warning from the loss: coming back and binding again adds none.
    EXPECT_EQ(warnings().size(), 1);
}

// Here the portal stays and only the session ends, so no returning name prompts a new bind; it
// takes a new registration to leave the fallback.
TEST_F(PortalHotKeyTest, ASessionTheDesktopEndsLeavesTheHotKeyToTheDesktopUntilTheNextRegistration) {
    ASSERT_TRUE(startPortal());
    makeRegistrar();
    registrar_->registerHotKey(kCtrlAltV, 4);
    ASSERT_TRUE(pumpUntil([&] { return !registrar_->assignedKeys().isEmpty(); }));

    bus_->control(QStringLiteral("EndSession"), {QStringLiteral("GlobalShortcuts")});
    ASSERT_TRUE(waitForRoute(HotKeyRoute::desktopCommand));
    // The keys must be cleared with the session, so that nothing shows keys which no longer work.
    EXPECT_EQ(registrar_->assignedKeys(), QString());
    EXPECT_EQ(warnings().size(), 1);

    // A new wish makes a new session and binds it.
    registrar_->registerHotKey(kCtrlAltV, 5);
    ASSERT_TRUE(waitForRoute(HotKeyRoute::assignedByDesktop));
    // One session for the first registration and one for the second; the ended session is not used
    // again.
    EXPECT_EQ(bus_->calls().filter(QStringLiteral("GlobalShortcuts.CreateSession")).size(), 2);
    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QString()});
    ASSERT_TRUE(pumpUntil([&] { return !presses_.isEmpty(); }));
    // The press reaches only the new registration, 5, and not 4, whose session is gone.
    EXPECT_EQ(presses_, QList<std::uint32_t>{5});
}

// The whole way from the desktop's activation to the sidebar's opening: the
// hot-key manager's activation handler is what opens it.
TEST_F(PortalHotKeyTest, AnActivationOpensTheSidebarWithItsActivationToken) {
    ASSERT_TRUE(startPortal());
    // Shared, because the manager is handed the registrar while the test goes on reading the
    // assigned keys from it.
    auto registrar =
        std::make_shared<PortalHotKeyRegistrar>(PortalHotKeyRegistrar::Options{.bus = bus_->connection(),
                                                                               .callTimeout = 2000ms,
                                                                               .bindTimeout = 2000ms,
                                                                               .desktopName = QStringLiteral("GNOME"),
                                                                               .portalsFolder = {}});
    SidebarHotkeyManager manager(&UserDefaults::standard());
    QStringList tokens;
    manager.setActivationHandler([&](const QString& token) { tokens << token; });
    manager.setup(registrar);
    // Looks for the shortcut's name without keys, as they are chosen by the manager and not by
    // this test.
    ASSERT_TRUE(bus_->waitForCall(QStringLiteral("BindShortcuts open-sidebar")));
    // The shortcut has to be assigned before it is activated, or the press might come too early to
    // be passed on.
    ASSERT_TRUE(pumpUntil([&] { return !registrar->assignedKeys().isEmpty(); }));
    // The token the desktop gave with the press goes with it, for the window
    // it opens; a press without one brings none, not the one before.
    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QStringLiteral("press-token")});
    ASSERT_TRUE(pumpUntil([&] { return tokens.size() == 1; }));
    bus_->control(QStringLiteral("Activate"), {PortalHotKeyRegistrar::shortcutId, QString()});
    ASSERT_TRUE(pumpUntil([&] { return tokens.size() == 2; }));
    EXPECT_EQ(tokens, (QStringList{QStringLiteral("press-token"), QString()}));
    // Called while the token list still exists: it is declared after the manager, so it is
    // destroyed first, and the handler refers to it.
    manager.shutdown();
}

}  // namespace
}  // namespace kavra
