#pragma once

#include "Platform/ColorScheme.h"

#include <QObject>

#include <memory>

namespace kavra {

// The light or dark appearance the desktop reports for applications. The
// Linux backend asks the freedesktop settings portal and follows its changes;
// without a portal it reads the lightness of the desktop's palette, as it was
// before any theme of ours replaced the application's. A fake stands in for
// tests. Main thread.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SystemAppearance() override = default;

    // The scheme currently reported; light until something answers.
    virtual ColorScheme colorScheme() const = 0;

    // The desktop's appearance (kavra_platform_x11): one per process, made at
    // the first call, so every window resolves the system scheme the same
    // way. Ask for it before the application palette is first replaced: its
    // fallback reads that palette once. Never blocks on the bus; never destroyed.
    static std::shared_ptr<SystemAppearance> desktop();

signals:
    // The reported scheme changed.
    void colorSchemeChanged();
};

}  // namespace kavra
