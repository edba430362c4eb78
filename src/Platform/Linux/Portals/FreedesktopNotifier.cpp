#include "Platform/Linux/Portals/FreedesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QStringList>
#include <QVariantMap>

namespace kavra {

void FreedesktopNotifier::notify(const QString& summary, const QString& body) {
    if (!bus_.isConnected()) {
        qWarning().noquote()
            << QStringLiteral("Desktop notification not shown (no session bus): %1 - %2").arg(summary, body);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Plain text: a body is never read as markup.
    QString plain = body.toHtmlEscaped();
    message << QStringLiteral("Kavra") << 0U << QStringLiteral("app.kavra.ClipboardManager") << summary << plain
            << QStringList()
            << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("app.kavra.ClipboardManager")},
                           {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}}
            << -1;
    // Not waited for; the answer is read only to say in the log what no one
    // saw (no notification server: a bare compositor, a headless session).
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [summary, body](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         if (call->isError())
                             qWarning().noquote() << QStringLiteral("Desktop notification not shown (%1): %2 - %3")
                                                         .arg(call->error().name(), summary, body);
                     });
}

}  // namespace kavra
