// The hot key through KDE Plasma's GlobalShortcuts portal, against a headless
// KWin and KDE's portal backend: the keys KWin binds to the shortcut are read
// from its shortcut registry (KGlobalAccel, which KWin serves on Wayland and
// which matches the keys pressed), first as chosen, then after other keys are
// chosen in Settings; a press through that registry reaches us.
#include "DesktopTestSupport.h"
#include "KWinSession.h"

#include "Platform/KeyCodes.h"
#include "Platform/Linux/Portals/PortalHotKeyRegistrar.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariant>
#include <QKeyCombination>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace kavra {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

constexpr HotKey kCtrlAltV{.keyCode = keys::keyV, .modifiersRawValue = keys::ctrlFlag | keys::altFlag};
constexpr HotKey kCtrlShiftC{.keyCode = keys::keyC, .modifiersRawValue = keys::ctrlFlag | keys::shiftFlag};

class KdeHotKeyRebindTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        kwin_ = test::KWinSession::start(&error, {});
        ASSERT_TRUE(kwin_) << error.toStdString();
        registrar_ = std::make_unique<PortalHotKeyRegistrar>(PortalHotKeyRegistrar::Options{
            .bus = kwin_->bus(), .callTimeout = 20000ms, .bindTimeout = 20000ms, .desktopName = QStringLiteral("KDE Plasma")});
        registrar_->setPressHandler([this](std::uint32_t identifier) { presses_ << identifier; });
    }
    void TearDown() override {
        if (HasFailure() && kwin_) std::fprintf(stderr, "--- session logs ---\n%s\n", kwin_->logs().constData());
        registrar_.reset();
        kwin_.reset();
    }

    // A call to KWin's shortcut registry; its answer, or none.
    std::optional<QVariant> ask(const QString& path, const QString& interface, const QString& method,
                                const QVariantList& arguments) const {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = kwin_->bus().call(call, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
        return reply.arguments().value(0);
    }
    // The registry's id of the action `keys` trigger: component, action and
    // their display names; empty when no action has them.
    QStringList actionFor(QKeyCombination keys) const {
        return ask(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("action"),
                   {keys.toCombined()})
            .value_or(QVariant())
            .toStringList();
    }
    bool boundToUs(QKeyCombination keys) const {
        const QStringList action = actionFor(keys);
        return action.size() >= 2 && action.at(1) == PortalHotKeyRegistrar::shortcutId;
    }
    // Runs the action as the registry does when its keys are pressed.
    bool press(const QStringList& action) const {
        const auto component = ask(QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
                                   QStringLiteral("getComponent"), {action.at(0)});
        if (!component) return false;
        return ask(component->value<QDBusObjectPath>().path(), QStringLiteral("org.kde.kglobalaccel.Component"),
                   QStringLiteral("invokeShortcut"), {action.at(1), QStringLiteral("default")})
            .has_value();
    }

    std::unique_ptr<test::KWinSession> kwin_;
    std::unique_ptr<PortalHotKeyRegistrar> registrar_;
    QList<std::uint32_t> presses_;
};

// KWin binds the keys first wished for; a later wish does not move them
// (KDE Plasma keeps a shortcut's keys for its own settings to change, which
// Settings says there), and the keys shown stay the ones KWin binds.
TEST_F(KdeHotKeyRebindTest, KWinKeepsTheKeysItBoundWhenOthersAreChosenInSettings) {
    const QKeyCombination ctrlAltV(Qt::ControlModifier | Qt::AltModifier, Qt::Key_V);
    const QKeyCombination ctrlShiftC(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_C);
    const HotKeyRegistration first = registrar_->registerHotKey(kCtrlAltV, 1);
    ASSERT_EQ(first.outcome, HotKeyRegistration::Outcome::registered);
    ASSERT_TRUE(waitUntil([&] { return boundToUs(ctrlAltV); }, 30000ms)) << actionFor(ctrlAltV).join(u'|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !registrar_->assignedKeys().isEmpty(); }, 30000ms));
    EXPECT_EQ(registrar_->route(), HotKeyRoute::assignedByDesktop);
    const QString firstKeys = registrar_->assignedKeys();

    // Other keys chosen in Settings: the manager registers them, then ends the first.
    const HotKeyRegistration second = registrar_->registerHotKey(kCtrlShiftC, 2);
    ASSERT_EQ(second.outcome, HotKeyRegistration::Outcome::registered);
    registrar_->unregisterHotKey(*first.reference);
    // A press of the keys KWin binds reaches the new registration.
    const QStringList action = actionFor(ctrlAltV);
    ASSERT_GE(action.size(), 2) << action.join(u'|').toStdString();
    ASSERT_TRUE(press(action));
    ASSERT_TRUE(waitUntil([&] { return !presses_.isEmpty(); }, 20000ms));
    EXPECT_EQ(presses_, QList<std::uint32_t>{2});
    EXPECT_TRUE(boundToUs(ctrlAltV));
    EXPECT_FALSE(boundToUs(ctrlShiftC)) << actionFor(ctrlShiftC).join(u'|').toStdString();
    EXPECT_EQ(registrar_->assignedKeys(), firstKeys);
    EXPECT_EQ(registrar_->route(), HotKeyRoute::assignedByDesktop);
    std::fprintf(stderr, "KDE lane: assigned %s, still %s after another wish\n", qPrintable(firstKeys),
                 qPrintable(registrar_->assignedKeys()));
    registrar_->unregisterHotKey(*second.reference);
}

}  // namespace
}  // namespace kavra
