#pragma once

#include "Platform/AccessibilityPermission.h"
#include "Platform/KeystrokeSynthesizer.h"
#include "Platform/Linux/PortalSession.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <chrono>

namespace kavra {

// Paste at the cursor through the desktop's RemoteDesktop portal: a session
// of keyboard access only, asked for once (the desktop asks the user), whose
// restore token is kept in a private file (0600) so later starts are not
// asked again. Trusted while the session runs; a refusal leaves it untrusted.
// A missing portal, an error or no answer in time leaves it untrusted and not
// offered, with one warning. When the desktop ends the session (the user
// revoked remote control), it is untrusted until asked again. Nothing waits
// on the bus. Main thread.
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

    // Control down, v down, v up, Control up as keysyms, sent without waiting.
    KeystrokeResult postPaste() override;
    bool isTrusted() const override { return started_; }
    // Asked by the desktop while the portal answers; not offered once it failed.
    AccessibilityGrant howGranted() const override {
        return offered_ ? AccessibilityGrant::askedByDesktop : AccessibilityGrant::notOffered;
    }
    void requestAccess() const override;
    bool isAsking() const override { return pending_; }

    // Whether the user refused the last request.
    bool wasRefused() const { return refused_; }

private:
    void start();
    void selectDevices();
    void startSession();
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
    std::uint64_t epoch_ = 0;
};

}  // namespace kavra
