// Start-up on a Wayland session whose compositor never answers (a socket that
// takes connections and says nothing): the desktop is probed once, so
// start-up waits on the compositor once, and the X11 backends and the
// portals serve.
#include "DesktopTestSupport.h"

#include "Platform/AccessibilityPermission.h"
#include "Platform/DesktopServices.h"
#include "Platform/HotKeyRegistrar.h"
#include "Platform/Linux/LinuxDesktopServices.h"
#include "Platform/Linux/Wayland/WaylandKeystrokeSynthesizer.h"
#include "Platform/Linux/Wayland/WaylandWorkspace.h"
#include "Platform/Linux/X11/X11Pasteboard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kavra {
namespace {

// A listening socket no one serves: connections queue in its backlog and
// are counted by taking them.
class SilentCompositor {
public:
    explicit SilentCompositor(const QString& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (fd_ < 0 || name.size() >= static_cast<int>(sizeof(address.sun_path))) return;
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        listening_ =
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd_, 64) == 0;
    }
    ~SilentCompositor() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentCompositor(const SilentCompositor&) = delete;
    SilentCompositor& operator=(const SilentCompositor&) = delete;

    bool isListening() const { return listening_; }
    // The connections made since the last call.
    int takeConnections() {
        int count = 0;
        for (int client; (client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count) ::close(client);
        return count;
    }

private:
    QString path_;
    int fd_ = -1;
    bool listening_ = false;
};

TEST(DesktopProbeTest, ASilentCompositorIsAskedOnceAndTheX11BackendsServe) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    SilentCompositor compositor(runtime.filePath(QStringLiteral("wayland-silent")));
    ASSERT_TRUE(compositor.isListening());
    // Before anything reads the session.
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(runtime.filePath(QStringLiteral("wayland-silent"))));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavra-no-bus");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");

    const DesktopServices desktop = makeLinuxDesktopWithInput();
    // One probe, not one per backend.
    EXPECT_EQ(compositor.takeConnections(), 1);
    const DesktopSession& session = probedDesktopSession();
    EXPECT_TRUE(session.isWayland);
    EXPECT_FALSE(session.compositorAnswered);

    EXPECT_NE(dynamic_cast<X11Pasteboard*>(desktop.pasteboard.get()), nullptr);
    EXPECT_EQ(dynamic_cast<WaylandWorkspace*>(desktop.workspace.get()), nullptr);
    EXPECT_EQ(dynamic_cast<WaylandKeystrokeSynthesizer*>(desktop.keystrokes.get()), nullptr);
    ASSERT_TRUE(desktop.accessibility);
    EXPECT_EQ(desktop.accessibility->howGranted(), AccessibilityGrant::notOffered);
    ASSERT_TRUE(desktop.hotKeys);
    EXPECT_EQ(desktop.hotKeys->desktopName(), QStringLiteral("GNOME"));

    // A later input side (each sidebar set-up of the tests) asks nothing more.
    const DesktopServices again = withLinuxInput(DesktopServices{});
    EXPECT_TRUE(again.hotKeys);
    EXPECT_EQ(compositor.takeConnections(), 0);
}

}  // namespace
}  // namespace kavra
