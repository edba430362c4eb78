#pragma once

#include "Models/SidebarShortcut.h"
#include "Platform/HotKeyRegistrar.h"
#include "Services/Hotkeys/HotkeyRegistrationError.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class UserDefaults;

// The global hot key of the sidebar as the application model and the
// settings see it. Main thread.
class SidebarHotkeyManaging : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SidebarHotkeyManaging() override = default;

    virtual SidebarShortcut currentShortcut() const = 0;
    // The last registration problem; none after a registration that took.
    virtual std::optional<HotkeyRegistrationError> registrationError() const = 0;
    QString currentShortcutDisplayString() const { return currentShortcut().displayString(); }

    // Makes `shortcut` the hot key: true when it is registered (or nothing is
    // to be registered yet); false with registrationError() set when it is
    // not allowed or the desktop refuses it, the previous one staying in force.
    virtual bool updateShortcut(const SidebarShortcut& shortcut) = 0;
    // The window (its X11 id) the next update comes from
    // (HotKeyRegistrar::setAskingWindow); 0 for none.
    virtual void setAskingWindow(std::uint32_t window) { (void)window; }
    // updateShortcut(SidebarShortcut::defaultShortcut()).
    bool resetToDefault() { return updateShortcut(SidebarShortcut::defaultShortcut()); }

    // Calls `receiver` with the current shortcut and then with every change,
    // each delivery queued on the main thread, until `context` is destroyed.
    void observeShortcut(QObject* context, std::function<void(const SidebarShortcut&)> receiver);

    // How the desktop hands us the hot key (HotKeyRegistrar::route()):
    // recorded keys fire only where they are grabbed; where the desktop
    // assigns the keys, assignedKeys() is what fires; where its own key
    // settings must run toggleCommand(), nothing recorded ever fires.
    virtual HotKeyRoute hotKeyRoute() const { return HotKeyRoute::grabbed; }
    virtual QString assignedKeys() const { return {}; }
    // The desktop's name for the texts; empty when unknown.
    virtual QString desktopName() const { return {}; }
    // The command that opens or closes the running instance's sidebar, for a
    // desktop's key settings: "kavra --toggle-sidebar" when `kavra` on the
    // PATH is this program, else this program's full path, quoted for a shell.
    virtual QString toggleCommand() const { return thisProgramToggleCommand(); }
    static QString thisProgramToggleCommand();
    // Puts a line that runs the command on the clipboard the application
    // serves (the model's write, set by the model); false when none is set
    // or it did not write, and the caller uses the toolkit's clipboard.
    using LineCopier = std::function<bool(const QString& line)>;
    void setCommandLineCopier(LineCopier copier) { lineCopier_ = std::move(copier); }
    bool copyCommandLine(const QString& line) const { return lineCopier_ && lineCopier_(line); }

    // The keysym of an X keycode at the first level of the current layout
    // (HotKeyRegistrar::unshiftedKeysym); none before set-up or offscreen.
    virtual std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const {
        (void)nativeKeycode;
        return std::nullopt;
    }

    // The recorder hook. The desktop hands a press of the hot key in force to
    // us alone, so a recorder listening in our windows would never see it:
    // while `holder` holds the hook, such a press goes to `recorder` (with the
    // shortcut in force, on the main thread) instead of the activation
    // handler. One holder at a time: a new hold replaces the earlier one. The
    // hold ends at releaseRecorderHook(holder) or when `holder` is destroyed.
    void holdRecorderHook(QObject* holder, std::function<void(const SidebarShortcut&)> recorder);
    // Ends `holder`'s hold; another holder's hold stays.
    void releaseRecorderHook(const QObject* holder);
    bool isRecorderHookHeld() const { return !recorderHolder_.isNull(); }
    // Hands a press of `shortcut` to the hook's holder: false when none holds it.
    bool offerPressToRecorder(const SidebarShortcut& shortcut);

signals:
    void currentShortcutChanged(const kavra::SidebarShortcut& shortcut);
    void registrationErrorChanged();
    // hotKeyRoute(), assignedKeys() or desktopName() changed.
    void hotKeyRouteChanged();

private:
    LineCopier lineCopier_;
    QPointer<QObject> recorderHolder_;
    std::function<void(const SidebarShortcut&)> recorder_;
};

// The process-wide hot-key manager: loads and stores the shortcut under
// "SidebarShortcutPreference", keeps it registered with the desktop and calls
// the activation handler for each press. Main thread.
class SidebarHotkeyManager final : public SidebarHotkeyManaging {
    Q_OBJECT
public:
    static inline const QString defaultsKey = QStringLiteral("SidebarShortcutPreference");

    static SidebarHotkeyManager& shared();

    // Reads the stored shortcut (the default when it is missing, unreadable or
    // not allowed; the stored data is left as it is). Registers nothing until
    // setup(). `defaults` must outlive the manager; none: the standard domain.
    explicit SidebarHotkeyManager(UserDefaults* defaults = nullptr, QObject* parent = nullptr);
    ~SidebarHotkeyManager() override;

    // The entry's set-up: takes the desktop's hot keys and registers the
    // current shortcut (registrationError() tells how it went). A stored
    // shortcut the keymap reserves to the X server gives way to the default,
    // with registrationError() `reserved`. Once.
    void setup(std::shared_ptr<HotKeyRegistrar> registrar);

    // Called on the main thread, on a later turn, for each press that no
    // recorder takes (holdRecorderHook), with the activation token the
    // desktop gave with it (empty when none); presses while none is set do nothing.
    using ActivationHandler = std::function<void(const QString& activationToken)>;
    void setActivationHandler(ActivationHandler handler) { activationHandler_ = std::move(handler); }

    SidebarShortcut currentShortcut() const override { return currentShortcut_; }
    std::optional<HotkeyRegistrationError> registrationError() const override { return registrationError_; }
    bool updateShortcut(const SidebarShortcut& shortcut) override;
    void setAskingWindow(std::uint32_t window) override { askingWindow_ = window; }
    std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t nativeKeycode) const override;
    HotKeyRoute hotKeyRoute() const override;
    QString assignedKeys() const override;
    QString desktopName() const override;

    // Releases the registration and the press handler; at quit.
    void shutdown();

    // Whether a registration is in force.
    bool isRegistered() const { return hotKeyRef_.has_value(); }

private:
    void registerCurrentShortcut();
    void setRegistrationError(std::optional<HotkeyRegistrationError> error);
    void setCurrentShortcut(const SidebarShortcut& shortcut);
    void saveShortcut(const SidebarShortcut& shortcut);
    void handleHotKey();
    std::uint32_t takeNextRegistrationId();
    static HotkeyRegistrationError errorFor(const HotKeyRegistration& registration);

    UserDefaults& defaults_;
    SidebarShortcut currentShortcut_;
    std::optional<HotkeyRegistrationError> registrationError_;
    ActivationHandler activationHandler_;
    std::shared_ptr<HotKeyRegistrar> registrar_;
    // For the next update's registration only.
    std::uint32_t askingWindow_ = 0;
    std::optional<std::uint64_t> hotKeyRef_;
    std::uint32_t nextHotKeyRegistrationId_ = 2;
};

}  // namespace kavra
