/*
 * Settles on a scheme from the default palette at once, then corrects it with the settings
 * portal's value, read once without blocking and afterwards pushed by signal. The reply and the
 * signal both pass through unwrap(), schemeFromPortalValue() and apply(), which stores the scheme
 * and emits only on a change. desktop() hands the same instance to every caller.
 */
#include "Platform/Linux/Portals/PortalSystemAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace kavra {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// Read() wraps the value in one more variant than SettingChanged does.
QVariant unwrap(QVariant value) {
    // Peels layer by layer, so one helper serves both depths; a value that is not wrapped comes
    // back unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

ColorScheme schemeFromPalette(const QPalette& palette) {
    // Lightness runs from 0 to 255, split in the middle: 127 is dark, 128 is light.
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

}  // namespace

PortalSystemAppearance::PortalSystemAppearance(const QPalette& defaultPalette, QObject* parent)
    : SystemAppearance(parent), scheme_(schemeFromPalette(defaultPalette)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before Read is sent, so a change made while the reply is on its way is not
    // missed.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearanceGroup << kColorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // Deferred, because the watcher is still emitting the signal that runs this lambda.
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // No portal or no such setting: the palette's answer stands.
        if (reply.isError()) return;
        bool ok = false;
        const uint value = unwrap(reply.value()).toUInt(&ok);
        if (ok) apply(schemeFromPortalValue(value));
    });
}

ColorScheme PortalSystemAppearance::schemeFromPortalValue(uint value) {
    return value == 1 ? ColorScheme::dark : ColorScheme::light;
}

void PortalSystemAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal carries changes of other settings too.
    if (group != kAppearanceGroup || key != kColorSchemeKey) return;
    bool ok = false;
    const uint raw = unwrap(value.variant()).toUInt(&ok);
    // A value that is not a number leaves the current scheme alone.
    if (ok) apply(schemeFromPortalValue(raw));
}

void PortalSystemAppearance::apply(ColorScheme scheme) {
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit colorSchemeChanged();
}

std::shared_ptr<SystemAppearance> SystemAppearance::desktop() {
    // One reading for every window: an appearance made after a dark theme of
    // ours had become the application palette took that theme for the desktop's.
    static auto* const appearance = new PortalSystemAppearance(QGuiApplication::palette());
    // Aliasing an empty owner gives a pointer without a reference count, so dropping the last copy
    // never deletes the static instance.
    return std::shared_ptr<SystemAppearance>(std::shared_ptr<void>(), appearance);
}

}  // namespace kavra
