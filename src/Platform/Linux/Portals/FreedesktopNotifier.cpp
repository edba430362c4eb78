#include "Platform/Linux/Portals/FreedesktopNotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace kavra {

void FreedesktopNotifier::notify(const QString& summary, const QString& body) {
    if (!bus_.isConnected()) return;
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
    bus_.send(message);
}

}  // namespace kavra
