#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace kavra {

// One Kavra per user session: the first instance listens on a local socket in
// the user's private runtime folder; a later launch sends it the one fixed
// "reopen" message and ends. A socket left by a crashed instance is replaced.
// Only that message is read (size-capped); nothing in it is executed.
// Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { primary, secondary };

    // `socketPath` empty: "app.kavra.ClipboardManager.socket" in
    // QStandardPaths::RuntimeLocation ($XDG_RUNTIME_DIR, a 0700 folder).
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary (listening) instance, or finds one that answers.
    // A primary that cannot listen still runs (the failure is logged).
    Role claim();
    // Secondary: sends "reopen" to the primary; true once it was written.
    bool sendReopen();

    QString socketPath() const { return socketPath_; }

    static inline const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");

signals:
    void reopenRequested();

private:
    void serveConnection();

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace kavra
