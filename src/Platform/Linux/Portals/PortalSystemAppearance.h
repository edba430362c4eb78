#pragma once

#include "Platform/SystemAppearance.h"

#include <QDBusVariant>
#include <QPalette>

namespace kavra {

// The desktop's scheme from the settings portal: Read("org.freedesktop.appearance",
// "color-scheme") asked asynchronously (1 is dark; 0 and 2 are light), then
// followed through SettingChanged. Until the portal answers, or when no bus or
// portal answers (Xvfb), the lightness of `defaultPalette`'s window colour
// decides. Main thread.
class PortalSystemAppearance final : public SystemAppearance {
    Q_OBJECT

public:
    explicit PortalSystemAppearance(const QPalette& defaultPalette, QObject* parent = nullptr);

    ColorScheme colorScheme() const override { return scheme_; }

    // The portal's "color-scheme" value as a scheme: 1 is dark, anything else light.
    static ColorScheme schemeFromPortalValue(uint value);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void apply(ColorScheme scheme);

    ColorScheme scheme_;
};

}  // namespace kavra
