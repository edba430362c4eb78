/*
 * Chooses Qt's platform plugin from two environment variables, with the decision kept free of the
 * environment so that it can be called with given values.
 */
#include "Platform/QtPlatformChoice.h"

#include <QtGlobal>

namespace kavra {

namespace {

std::optional<QByteArray> variable(const char* name) {
    // qgetenv gives an empty array for an unset variable too, so being set is asked separately.
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qgetenv(name);
}

bool isSet(const std::optional<QByteArray>& value) { return value && !value->isEmpty(); }

}  // namespace

std::optional<QByteArray> requiredQtPlatform(const std::optional<QByteArray>& qpaPlatform,
                                             const std::optional<QByteArray>& waylandDisplay) {
    if (isSet(qpaPlatform) || !isSet(waylandDisplay)) return std::nullopt;
    return QByteArrayLiteral("xcb");
}

bool requestRequiredQtPlatform() {
    const auto platform = requiredQtPlatform(variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"));
    if (!platform) return false;
    qputenv("QT_QPA_PLATFORM", *platform);
    return true;
}

}  // namespace kavra
