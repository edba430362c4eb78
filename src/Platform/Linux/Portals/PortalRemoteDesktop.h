#pragma once

#include "Platform/AccessibilityPermission.h"
#include "Platform/KeystrokeSynthesizer.h"
#include "Platform/Linux/Portals/PortalSession.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

namespace kavra {

// Paste at the cursor through the desktop's RemoteDesktop portal: a session
// of keyboard access only, asked for when the walkthrough or the first paste
// asks (the desktop asks the user; never at start), whose restore token, where
// the portal hands one back, is kept in a private file (0600) so later starts
// are not asked again (GNOME 43's portal gives none: asked once per launch). Trusted while the session runs; a refusal
// leaves it untrusted. A missing portal, an error or no answer in time leaves it untrusted and not offered, with one
// warning. When the desktop ends the session (the user revoked remote control), it is untrusted until asked again.
// Nothing waits on the bus. Main thread.
class PortalRemoteDesktop final : public QObject, public KeystrokeSynthesizer, public AccessibilityPermission {
    Q_OBJECT

public:
    struct Options {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Where the restore token is kept.
        QString tokenFile;
        std::chrono::milliseconds callTimeout{3000};
        // The user's answer to the desktop's dialog.
        std::chrono::milliseconds consentTimeout{120000};
    };

    // With a stored token, restores the session at once (nothing is asked).
    explicit PortalRemoteDesktop(Options options, QObject* parent = nullptr);
    ~PortalRemoteDesktop() override;

    // Control down, v down, v up, Control up as keysyms, queued without
    // waiting; each goes once the portal answered the one before.
    // Before a session runs (the first paste of a launch where the portal
    // keeps no consent), the desktop is asked then and the keys follow once
    // the user consents; not sent where the portal is not offered or the
    // user refused.
    KeystrokeResult postPaste() override;
    bool isTrusted() const override { return started_; }
    // Asked by the desktop while the portal answers; not offered once it failed.
    AccessibilityGrant howGranted() const override {
        return offered_ ? AccessibilityGrant::askedByDesktop : AccessibilityGrant::notOffered;
    }
    void requestAccess(std::uint32_t parentWindow) const override;
    bool isAsking() const override { return pending_; }

    bool wasRefused() const override { return refused_; }

private:
    // `parentWindow`: the window the desktop's question belongs to, 0 for none.
    void start(std::uint32_t parentWindow = 0);
    KeystrokeResult sendPaste();
    void sendNextKey();
    void dropKeys();
    void selectDevices(std::uint32_t parentWindow);
    void startSession(std::uint32_t parentWindow);
    void fail(const QString& why);
    void lost(const QString& oldOwner);
    void closedByPortal();
    QString storedToken() const;
    void storeToken(const QString& token);

    Options options_;
    QDBusServiceWatcher watcher_;
    PortalSession session_;
    bool pending_ = false;
    bool started_ = false;
    bool offered_ = true;
    bool refused_ = false;
    bool warned_ = false;
    bool pasteAwaitsConsent_ = false;
    // Keysyms and states waiting for the answer to the key in flight.
    std::deque<std::pair<int, uint>> keys_;
    bool keyInFlight_ = false;
    std::uint64_t keyEpoch_ = 0;
    std::uint64_t epoch_ = 0;
};

}  // namespace kavra
