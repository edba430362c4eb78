/*
 * Tests how the clipboard, front-application, hot-key and paste backends are picked for a Linux
 * desktop. A DesktopSession is built from environment variables, the interface names a Wayland
 * compositor announced and whether there is a session bus, and chooseDesktopBackends turns it into
 * one backend per service. The tests supply all three inputs as plain data, so they need no
 * running display server.
 */
#include "Platform/Linux/DesktopBackends.h"
#include "Platform/Linux/DesktopSession.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <optional>

namespace kavra {
namespace {

using B = DesktopBackends;
using DataControl = DesktopSession::DataControl;

// What each compositor announced, headless, from Debian 12's packages (trimmed
// to what matters here).
const QStringList kSway{"wl_compositor",
                        "wl_seat",
                        "zwlr_data_control_manager_v1",
                        "zwlr_foreign_toplevel_manager_v1",
                        "zwp_virtual_keyboard_manager_v1",
                        "xdg_activation_v1"};
// Has data control but neither a toplevel list nor a virtual keyboard, so only the clipboard can
// leave its fallback.
const QStringList kKWin{"wl_compositor", "wl_seat", "zwlr_data_control_manager_v1", "xdg_activation_v1"};
// Announces no data control, toplevel list or virtual keyboard, so every choice that depends on
// them must fall back.
const QStringList kMutter{"wl_compositor", "wl_seat", "xdg_activation_v1"};

// Builds a session from given inputs. A variable missing from the hash reads as an empty QString,
// the default of QHash::value. Globals of nullopt mean the compositor did not answer, so
// takeGlobals is not called, which differs from passing an empty list.
DesktopSession session(const QHash<QString, QString>& environment, const std::optional<QStringList>& globals,
                       bool bus) {
    DesktopSession made =
        DesktopSession::fromEnvironment([&](const char* name) { return environment.value(QString::fromLatin1(name)); });
    if (globals) made.takeGlobals(*globals);
    made.sessionBus = bus;
    return made;
}

TEST(DesktopBackendsTest, EachServiceIsChosenFromWhatTheDesktopOffers) {
    const QHash<QString, QString> x11{{"DISPLAY", ":1"}};
    const QHash<QString, QString> wayland{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-1"}};
    const B allX11{};
    // The X11 cases expect the same result with and without a list of globals. Under Wayland, the
    // clipboard needs data control together with wl_seat, and the virtual keyboard needs wl_seat
    // too. Without the keyboard, paste goes to the remote desktop portal, or to none when the
    // session bus is missing, while the hot key stays on the portal either way.
    const struct {
        const char* name;
        QHash<QString, QString> environment;
        std::optional<QStringList> globals;
        bool bus;
        B expected;
    } cases[] = {
        {"X11 session", x11, std::nullopt, true, allX11},
        {"X11 session with a stray list", x11, kSway, true, allX11},
        {"sway",
         wayland,
         kSway,
         true,
         {B::Clipboard::waylandDataControl, B::FrontApplication::waylandToplevels, B::HotKey::portal,
          B::Paste::virtualKeyboard}},
        // Data control and no toplevel list: the X11 window list still names X11 windows.
        {"KWin",
         wayland,
         kKWin,
         true,
         {B::Clipboard::waylandDataControl, B::FrontApplication::x11Windows, B::HotKey::portal,
          B::Paste::remoteDesktopPortal}},
        {"mutter",
         wayland,
         kMutter,
         true,
         {B::Clipboard::x11, B::FrontApplication::x11Windows, B::HotKey::portal, B::Paste::remoteDesktopPortal}},
        {"mutter without a session bus",
         wayland,
         kMutter,
         false,
         {B::Clipboard::x11, B::FrontApplication::x11Windows, B::HotKey::portal, B::Paste::none}},
        {"a toplevel list without data control",
         wayland,
         QStringList{"wl_seat", "zwlr_foreign_toplevel_manager_v1"},
         true,
         {B::Clipboard::x11, B::FrontApplication::waylandToplevels, B::HotKey::portal, B::Paste::remoteDesktopPortal}},
        {"data control and a virtual keyboard without a seat",
         wayland,
         QStringList{"zwlr_data_control_manager_v1", "zwp_virtual_keyboard_manager_v1"},
         true,
         {B::Clipboard::x11, B::FrontApplication::x11Windows, B::HotKey::portal, B::Paste::remoteDesktopPortal}},
        {"a compositor that did not answer",
         wayland,
         std::nullopt,
         true,
         {B::Clipboard::x11, B::FrontApplication::x11Windows, B::HotKey::portal, B::Paste::remoteDesktopPortal}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopSession probed = session(c.environment, c.globals, c.bus);
        const B chosen = chooseDesktopBackends(probed);
        // Compared field by field, so a failure shows which service was chosen wrongly.
        EXPECT_EQ(chosen.clipboard, c.expected.clipboard);
        EXPECT_EQ(chosen.front, c.expected.front);
        EXPECT_EQ(chosen.hotKey, c.expected.hotKey);
        EXPECT_EQ(chosen.paste, c.expected.paste);
    }
}

TEST(DesktopBackendsTest, TheSessionReadsTheEnvironmentAndTheCompositorsGlobals) {
    // DISPLAY is left out on purpose, so x11Display must be false here.
    const DesktopSession kde =
        session({{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, kKWin, false);
    EXPECT_TRUE(kde.isWayland);
    EXPECT_TRUE(kde.compositorAnswered);
    EXPECT_FALSE(kde.x11Display);
    EXPECT_EQ(kde.dataControl, DataControl::wlroots);
    EXPECT_FALSE(kde.foreignToplevels);
    EXPECT_FALSE(kde.virtualKeyboard);
    EXPECT_EQ(kde.desktopName, QStringLiteral("KDE Plasma"));

    // The standard protocol before the wlroots one; a variant's desktop by its last name.
    const DesktopSession both =
        session({{"WAYLAND_DISPLAY", "w"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
                QStringList{"wl_seat", "zwlr_data_control_manager_v1", "ext_data_control_manager_v1"}, true);
    // The list names the wlroots protocol first, so ext wins by preference and not by position.
    EXPECT_EQ(both.dataControl, DataControl::ext);
    EXPECT_EQ(both.desktopName, QStringLiteral("GNOME"));

    // An empty variable is an unset one, as Qt and libwayland take it.
    const DesktopSession empty = session({{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, std::nullopt, true);
    EXPECT_FALSE(empty.isWayland);
    // No globals were taken, so this stays false.
    EXPECT_FALSE(empty.compositorAnswered);
    EXPECT_TRUE(empty.x11Display);
    // Without XDG_CURRENT_DESKTOP the name is empty, not a guess.
    EXPECT_EQ(empty.desktopName, QString());
}

}  // namespace
}  // namespace kavra
