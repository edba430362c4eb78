#include "Platform/Linux/Portals/PortalRemoteDesktop.h"

#include "Platform/Linux/Portals/PortalBus.h"
#include "support/PumpEvents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::PortalBus;
using test::pumpUntil;

class PortalRemoteDesktopTest : public ::testing::Test {
protected:
    bool startPortal(const QStringList& arguments = {}) {
        QString error;
        bus_ = PortalBus::start(arguments, &error);
        if (!bus_) ADD_FAILURE() << error.toStdString();
        return bus_ != nullptr;
    }
    std::unique_ptr<PortalRemoteDesktop> make() {
        return std::make_unique<PortalRemoteDesktop>(PortalRemoteDesktop::Options{
            .bus = bus_->connection(), .tokenFile = tokenFile(), .callTimeout = 2000ms, .consentTimeout = 2000ms});
    }
    QString tokenFile() const { return scratch_.filePath(QStringLiteral("state/remote-desktop-token")); }
    QStringList callsWith(const QString& text) const { return bus_->calls().filter(text); }

    QTemporaryDir scratch_;
    std::unique_ptr<PortalBus> bus_;
};

TEST_F(PortalRemoteDesktopTest, ConsentIsAskedOnceKeptPrivatelyAndRestoredAtTheNextStart) {
    ASSERT_TRUE(startPortal());
    {
        auto keyboard = make();
        // Nothing is asked before the walkthrough asks.
        EXPECT_FALSE(keyboard->isTrusted());
        EXPECT_TRUE(bus_->calls().isEmpty());
        keyboard->requestAccess(0x2a00007);
        ASSERT_TRUE(pumpUntil([&] { return keyboard->isTrusted(); }, 10000));
        // The question names the window that asked, as the portal documents
        // an X11 parent, so the desktop places its dialog over it.
        EXPECT_EQ(callsWith(QStringLiteral("parent_window of Start")),
                  QStringList{QStringLiteral("parent_window of Start: x11:2a00007")});
        // The keyboard alone, kept until revoked, with no token yet.
        EXPECT_TRUE(bus_->calls().contains(QStringLiteral("RemoteDesktop.SelectDevices types=1 persist=2 token=")));
        EXPECT_EQ(callsWith(QStringLiteral("RemoteDesktop.Start asked")).size(), 1);
        QFile file(tokenFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("restore-1"));
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(tokenFile()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);

        ASSERT_EQ(keyboard->postPaste(), KeystrokeResult::sent);
        ASSERT_TRUE(bus_->waitForCall(QStringLiteral("NotifyKeyboardKeysym 65507 0")));
        EXPECT_EQ(bus_->calls().filter(QStringLiteral("NotifyKeyboardKeysym")),
                  (QStringList{"NotifyKeyboardKeysym 65507 1", "NotifyKeyboardKeysym 118 1",
                               "NotifyKeyboardKeysym 118 0", "NotifyKeyboardKeysym 65507 0"}));
    }
    // The next start restores the session with the kept token, asking nothing.
    auto again = make();
    ASSERT_TRUE(pumpUntil([&] { return again->isTrusted(); }, 10000));
    EXPECT_EQ(callsWith(QStringLiteral("token=restore-1")).size(), 1);
    EXPECT_EQ(callsWith(QStringLiteral("RemoteDesktop.Start restored")).size(), 1);
    EXPECT_EQ(callsWith(QStringLiteral("RemoteDesktop.Start asked")).size(), 1);
    QFile file(tokenFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("restore-2"));
}

// The portal may handle calls on threads of its own: each key goes once the
// one before was answered, so no release overtakes its press, also for two
// pastes in a row.
TEST_F(PortalRemoteDesktopTest, EachKeyWaitsForThePortalsAnswerToTheOneBefore) {
    ASSERT_TRUE(startPortal());
    bus_->control(QStringLiteral("SetBehaviour"),
                  {QStringLiteral("RemoteDesktop.NotifyKeyboardKeysym"), QStringLiteral("slow")});
    auto keyboard = make();
    keyboard->requestAccess(0);
    ASSERT_TRUE(pumpUntil([&] { return keyboard->isTrusted(); }, 10000));
    ASSERT_EQ(keyboard->postPaste(), KeystrokeResult::sent);
    ASSERT_EQ(keyboard->postPaste(), KeystrokeResult::sent);
    ASSERT_TRUE(
        pumpUntil([&] { return bus_->calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size() == 8; }, 10000));
    const QStringList paste{"NotifyKeyboardKeysym 65507 1", "NotifyKeyboardKeysym 118 1", "NotifyKeyboardKeysym 118 0",
                            "NotifyKeyboardKeysym 65507 0"};
    EXPECT_EQ(bus_->calls().filter(QStringLiteral("NotifyKeyboardKeysym")), paste + paste);
}

TEST_F(PortalRemoteDesktopTest, ARefusalIsNotGrantedAndTheNextRequestAsksAgain) {
    ASSERT_TRUE(startPortal());
    bus_->control(QStringLiteral("SetBehaviour"), {QStringLiteral("RemoteDesktop.Start"), QStringLiteral("refuse")});
    auto keyboard = make();
    EXPECT_EQ(keyboard->howGranted(), AccessibilityGrant::askedByDesktop);
    keyboard->requestAccess(0);
    ASSERT_TRUE(pumpUntil([&] { return keyboard->wasRefused(); }, 10000));
    EXPECT_FALSE(keyboard->isTrusted());
    EXPECT_EQ(keyboard->howGranted(), AccessibilityGrant::askedByDesktop);
    EXPECT_EQ(keyboard->postPaste(), KeystrokeResult::notSent);
    EXPECT_FALSE(QFile::exists(tokenFile()));

    // The walkthrough's Check Again: the desktop asks once more.
    bus_->control(QStringLiteral("SetBehaviour"), {QStringLiteral("RemoteDesktop.Start"), QStringLiteral("ok")});
    keyboard->requestAccess(0);
    ASSERT_TRUE(pumpUntil([&] { return keyboard->isTrusted(); }, 10000));
    EXPECT_FALSE(keyboard->wasRefused());
    EXPECT_EQ(callsWith(QStringLiteral("RemoteDesktop.Start")).size(), 2);
}

// Where no consent is kept (no token: GNOME's portal), nothing is asked at
// start; the first paste asks, and its keys follow the consent.
TEST_F(PortalRemoteDesktopTest, TheFirstPasteAsksAndItsKeysFollowTheConsent) {
    ASSERT_TRUE(startPortal());
    auto keyboard = make();
    EXPECT_TRUE(bus_->calls().isEmpty());
    EXPECT_EQ(keyboard->postPaste(), KeystrokeResult::sent);
    ASSERT_TRUE(bus_->waitForCall(QStringLiteral("NotifyKeyboardKeysym 65507 0")));
    const QStringList calls = bus_->calls();
    const auto first = [&](const QString& fragment) {
        for (qsizetype i = 0; i < calls.size(); ++i)
            if (calls[i].contains(fragment)) return i;
        return qsizetype(-1);
    };
    const qsizetype asked = first(QStringLiteral("RemoteDesktop.Start asked"));
    ASSERT_GE(asked, 0) << calls.join(u'\n').toStdString();
    EXPECT_GT(first(QStringLiteral("NotifyKeyboardKeysym 65507 1")), asked);
    EXPECT_EQ(calls.filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 4);
    // The next paste goes at once, asking nothing more.
    EXPECT_EQ(keyboard->postPaste(), KeystrokeResult::sent);
    ASSERT_TRUE(
        pumpUntil([&] { return bus_->calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size() == 8; }, 10000));
    EXPECT_EQ(callsWith(QStringLiteral("RemoteDesktop.Start")).size(), 1);

    // A refusal drops the keys of the paste that asked, and a paste asks no
    // more.
    bus_->control(QStringLiteral("SetBehaviour"), {QStringLiteral("RemoteDesktop.Start"), QStringLiteral("refuse")});
    QFile::remove(tokenFile());
    auto refused = make();
    EXPECT_EQ(refused->postPaste(), KeystrokeResult::sent);
    ASSERT_TRUE(pumpUntil([&] { return refused->wasRefused(); }, 10000));
    EXPECT_EQ(refused->postPaste(), KeystrokeResult::notSent);
    EXPECT_EQ(callsWith(QStringLiteral("RemoteDesktop.Start")).size(), 2);
    EXPECT_EQ(bus_->calls().filter(QStringLiteral("NotifyKeyboardKeysym")).size(), 8);
}

TEST_F(PortalRemoteDesktopTest, AMissingPortalIsNotOfferedUntilItComesBack) {
    ASSERT_TRUE(startPortal({QStringLiteral("--without-remote-desktop")}));
    auto keyboard = make();
    keyboard->requestAccess(0);
    ASSERT_TRUE(pumpUntil([&] { return !keyboard->isOffered(); }, 10000));
    EXPECT_EQ(keyboard->howGranted(), AccessibilityGrant::notOffered);
    EXPECT_FALSE(keyboard->isTrusted());

    bus_->stopPortal();
    QString error;
    ASSERT_TRUE(bus_->startPortal({}, &error)) << error.toStdString();
    keyboard->requestAccess(0);
    ASSERT_TRUE(pumpUntil([&] { return keyboard->isTrusted(); }, 10000));
    EXPECT_EQ(keyboard->howGranted(), AccessibilityGrant::askedByDesktop);
    EXPECT_TRUE(keyboard->isOffered());
}

TEST_F(PortalRemoteDesktopTest, ASessionTheDesktopEndsSendsNoKeysUntilGrantedAgain) {
    ASSERT_TRUE(startPortal());
    auto keyboard = make();
    keyboard->requestAccess(0);
    ASSERT_TRUE(pumpUntil([&] { return keyboard->isTrusted(); }, 10000));

    // The user revokes remote control in the desktop's settings.
    bus_->control(QStringLiteral("EndSession"), {QStringLiteral("RemoteDesktop")});
    ASSERT_TRUE(pumpUntil([&] { return !keyboard->isTrusted(); }, 10000));
    EXPECT_EQ(keyboard->howGranted(), AccessibilityGrant::askedByDesktop);

    // No key goes into the ended session: the next paste asks the desktop
    // again, and its keys follow only the new consent.
    keyboard->postPaste();
    EXPECT_TRUE(callsWith(QStringLiteral("NotifyKeyboard")).isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return keyboard->isTrusted(); }, 10000));
    EXPECT_EQ(callsWith(QStringLiteral("RemoteDesktop.CreateSession")).size(), 2);
    EXPECT_TRUE(pumpUntil([&] { return callsWith(QStringLiteral("NotifyKeyboard")).size() == 4; }, 10000));
}

// A session we give up on is closed at the portal, and a request we stop
// waiting for too, so that no dialog of the desktop's stays up for it.
TEST_F(PortalRemoteDesktopTest, ASessionThatFailsOrIsRefusedIsClosedAtThePortal) {
    const struct {
        const char* method;
        const char* behaviour;
        bool requestClosed;
    } cases[] = {
        {"RemoteDesktop.SelectDevices", "error", false},
        {"RemoteDesktop.Start", "refuse", false},
        {"RemoteDesktop.Start", "silent", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.behaviour);
        bus_.reset();
        ASSERT_TRUE(startPortal());
        bus_->control(QStringLiteral("SetBehaviour"),
                      {QString::fromLatin1(c.method), QString::fromLatin1(c.behaviour)});
        auto keyboard = make();
        keyboard->requestAccess(0);
        EXPECT_TRUE(bus_->waitForCall(QStringLiteral("Close /org/freedesktop/portal/desktop/session/")));
        EXPECT_FALSE(keyboard->isTrusted());
        EXPECT_EQ(callsWith(QStringLiteral("Close /org/freedesktop/portal/desktop/request/")).size(),
                  c.requestClosed ? 1 : 0);
    }
}

}  // namespace
}  // namespace kavra
