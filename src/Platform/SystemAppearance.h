#pragma once

#include "Platform/ColorScheme.h"

#include <QObject>

#include <memory>

namespace kavra {

// The light or dark appearance the desktop reports for applications. The
// Linux backend asks the freedesktop settings portal and follows its changes;
// without a portal it reads the lightness of the default palette. A fake
// stands in for tests. Main thread.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SystemAppearance() override = default;

    // The scheme currently reported; light until something answers.
    virtual ColorScheme colorScheme() const = 0;

    // The portal backend (kavra_platform_x11); never blocks on the bus.
    static std::shared_ptr<SystemAppearance> makeDefault();

signals:
    // The reported scheme changed.
    void colorSchemeChanged();
};

}  // namespace kavra
