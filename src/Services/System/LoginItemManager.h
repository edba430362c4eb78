#pragma once

#include "Services/System/LoginItemManaging.h"

#include <QString>

#include <optional>

namespace kavra {

// The live login item: the XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/app.kavra.ClipboardManager.desktop" that starts
// the running binary. Enabled while that entry exists and is not
// "Hidden=true"; unavailable when no configuration folder can be found;
// never requiresApproval. Main thread.
class LoginItemManager final : public LoginItemManaging {
public:
    struct Options {
        // None: $XDG_CONFIG_HOME (QStandardPaths::GenericConfigLocation).
        std::optional<QString> configHome;
        // None: the `kavra` command (commandLineProgramPath()).
        std::optional<QString> executablePath;
    };

    static inline const QString entryFileName = QStringLiteral("app.kavra.ClipboardManager.desktop");

    LoginItemManager() : LoginItemManager(Options{}) {}
    explicit LoginItemManager(Options options);

    LoginItemStatus status() const override;
    // true writes the entry atomically, false removes it. Throws
    // std::runtime_error whose what() names the failure (e.g. "Permission
    // denied") when the folder or file cannot be written or removed, or when
    // no configuration folder exists.
    void setEnabled(bool enabled) override;
    // Opens the autostart folder (made when missing) in the file manager.
    void openSystemSettingsLoginItems() override;

    // The autostart folder; empty when there is no configuration folder.
    QString autostartFolder() const;
    // The entry's full path; empty when there is no configuration folder.
    QString entryPath() const;

    // The entry's text for a binary at `executablePath`. Throws
    // std::runtime_error for a path no Exec= key can carry (control characters).
    static QByteArray entryText(const QString& executablePath);
    // `path` as one argument of an Exec= value: quoted, with the Desktop Entry
    // escapes for quoted arguments, string values and field codes applied.
    static QString quotedExecArgument(const QString& path);

private:
    std::optional<QString> configHome_;
    std::optional<QString> executablePath_;
};

}  // namespace kavra
