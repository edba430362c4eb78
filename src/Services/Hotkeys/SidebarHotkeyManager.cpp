/*
 * Keeps one global shortcut registered with the desktop and turns its presses into calls on the
 * main thread. The constructor loads the stored shortcut without registering it; setup() then
 * brings in the registrar, and from there updateShortcut() swaps registrations. A press passes
 * through handleHotKey(), which queues it and offers it to a recorder before the activation
 * handler. hotKeyRef_ holds the registration in force, and it can be empty while currentShortcut_
 * still names a shortcut the desktop refused.
 */
#include "Services/Hotkeys/SidebarHotkeyManager.h"

#include "Platform/CommandLineProgram.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarShortcutKeyPress.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdint>
#include <utility>

namespace kavra {

// Both deliveries are queued to `context`, so the value read here arrives before a change made
// after this call, and `receiver` never runs inside the call. Destroying `context` drops whatever
// is still waiting.
void SidebarHotkeyManaging::observeShortcut(QObject* context, std::function<void(const SidebarShortcut&)> receiver) {
    connect(this, &SidebarHotkeyManaging::currentShortcutChanged, context, receiver, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        context, [receiver, shortcut = currentShortcut()] { receiver(shortcut); }, Qt::QueuedConnection);
}

void SidebarHotkeyManaging::holdRecorderHook(QObject* holder, std::function<void(const SidebarShortcut&)> recorder) {
    recorderHolder_ = holder;
    recorder_ = holder ? std::move(recorder) : nullptr;
}

// A late release by an earlier holder must not end the hold that replaced it, hence the
// comparison.
void SidebarHotkeyManaging::releaseRecorderHook(const QObject* holder) {
    if (recorderHolder_ != holder) return;
    recorderHolder_.clear();
    recorder_ = nullptr;
}

bool SidebarHotkeyManaging::offerPressToRecorder(const SidebarShortcut& shortcut) {
    // When the holder is destroyed the QPointer becomes null but recorder_ keeps its function, so
    // the pointer has to be tested as well.
    if (recorderHolder_.isNull() || !recorder_) return false;
    // Copied: the recorder usually ends its hold from inside the call.
    const auto recorder = recorder_;
    recorder(shortcut);
    return true;
}

QString SidebarHotkeyManaging::thisProgramToggleCommand() {
    const QString self = QFileInfo(commandLineProgramPath()).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("kavra"));
    // Canonical paths are compared, so a `kavra` on the PATH that is a symbolic link to this
    // program still gives the short command.
    if (!onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == self)
        return QStringLiteral("kavra --toggle-sidebar");
    // A path with a character outside the plain set is put in single quotes, and a quote inside it
    // closes the string, adds an escaped quote and opens it again: /opt/it's/kavra becomes
    // '/opt/it'\''s/kavra'.
    QString quoted = self;
    if (quoted.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_./+-]"))))
        quoted = u'\'' + quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
    return quoted + QStringLiteral(" --toggle-sidebar");
}

SidebarHotkeyManager& SidebarHotkeyManager::shared() {
    static SidebarHotkeyManager* manager = new SidebarHotkeyManager();  // lives for the process
    return *manager;
}

SidebarHotkeyManager::SidebarHotkeyManager(UserDefaults* defaults, QObject* parent)
    : SidebarHotkeyManaging(parent), defaults_(defaults ? *defaults : UserDefaults::standard()) {
    if (const auto stored = defaults_.dataValue(defaultsKey)) {
        const auto shortcut = SidebarShortcut::decode(*stored);
        // Assigned directly, so loading emits no signal and writes nothing back. Without a
        // registrar the keys reserved by the keymap cannot be checked yet; setup() does that.
        if (shortcut && SidebarShortcut::isShortcutAllowed(*shortcut)) currentShortcut_ = *shortcut;
    }
}

SidebarHotkeyManager::~SidebarHotkeyManager() { shutdown(); }

void SidebarHotkeyManager::setup(std::shared_ptr<HotKeyRegistrar> registrar) {
    if (registrar_ || !registrar) return;
    registrar_ = std::move(registrar);
    // The handlers go in before anything is registered, so that a press or route change following
    // the registration finds them in place.
    registrar_->setPressHandler([this](std::uint32_t) { handleHotKey(); });
    registrar_->setRouteHandler([this] { emit hotKeyRouteChanged(); });
    const bool reservedByServer = !isShortcutAllowed(currentShortcut_, registrar_.get());
    if (reservedByServer) {
        qInfo().noquote() << "SidebarHotkeyManager: rejecting reserved shortcut" << currentShortcut_.displayString();
        // The default is made current but not saved, so the stored shortcut is left alone and is
        // tested again at the next start.
        setCurrentShortcut(SidebarShortcut::defaultShortcut());
    }
    registerCurrentShortcut();
    // registerCurrentShortcut() clears the error first, so `reserved` can be set only afterwards.
    // If the default was refused too, its own error stays instead.
    if (reservedByServer && hotKeyRef_)
        setRegistrationError(HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::reserved});
}

std::optional<std::uint32_t> SidebarHotkeyManager::unshiftedKeysym(std::uint32_t nativeKeycode) const {
    return registrar_ ? registrar_->unshiftedKeysym(nativeKeycode) : std::nullopt;
}

HotKeyRoute SidebarHotkeyManager::hotKeyRoute() const {
    return registrar_ ? registrar_->route() : HotKeyRoute::grabbed;
}

QString SidebarHotkeyManager::assignedKeys() const { return registrar_ ? registrar_->assignedKeys() : QString(); }

QString SidebarHotkeyManager::desktopName() const { return registrar_ ? registrar_->desktopName() : QString(); }

void SidebarHotkeyManager::registerCurrentShortcut() {
    setRegistrationError(std::nullopt);
    if (!registrar_) return;
    if (hotKeyRef_) {
        registrar_->unregisterHotKey(*hotKeyRef_);
        hotKeyRef_.reset();
    }
    // Identifier 1 belongs to this start-up registration; those made by updateShortcut() count
    // from 2.
    const HotKeyRegistration registration = registrar_->registerHotKey(
        HotKey{.keyCode = currentShortcut_.keyCode, .modifiersRawValue = currentShortcut_.modifiersRawValue}, 1);
    if (registration.outcome == HotKeyRegistration::Outcome::registered && registration.reference) {
        hotKeyRef_ = registration.reference;
        return;
    }
    setRegistrationError(errorFor(registration));
    qWarning().noquote() << "RegisterEventHotKey failed:" << registration.status;
}

// Registers the new shortcut before releasing the old one, so a refusal returns with the old one
// still working. The shortcut is announced and saved only once the registration took, or at once
// when there is no registrar yet.
bool SidebarHotkeyManager::updateShortcut(const SidebarShortcut& shortcut) {
    // Taken before any check, so the window serves this one update even if it is rejected, and
    // cannot be attached to a later one.
    const std::uint32_t askingWindow = std::exchange(askingWindow_, 0);
    if (!isShortcutAllowed(shortcut, registrar_.get())) {
        setRegistrationError(HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::reserved});
        qInfo().noquote() << "SidebarHotkeyManager: rejecting reserved shortcut" << shortcut.displayString();
        return false;
    }
    // The shortcut in force needs nothing more, unless its registration never
    // took (refused at start): then it is tried again rather than reported working.
    if (shortcut == currentShortcut_ && (hotKeyRef_ || !registrar_)) {
        setRegistrationError(std::nullopt);
        return true;
    }
    // Clearing first lets the same refusal twice in a row be announced twice, because
    // setRegistrationError() ignores an equal value.
    setRegistrationError(std::nullopt);
    if (!registrar_) {
        // Nothing registers before set-up, which registers what is chosen here.
        setCurrentShortcut(shortcut);
        saveShortcut(shortcut);
        return true;
    }
    // The old registration is still in force during the next call, so the new one needs an
    // identifier of its own.
    const std::uint32_t identifier = takeNextRegistrationId();
    registrar_->setAskingWindow(askingWindow);
    const HotKeyRegistration registration = registrar_->registerHotKey(
        HotKey{.keyCode = shortcut.keyCode, .modifiersRawValue = shortcut.modifiersRawValue}, identifier);
    if (registration.outcome != HotKeyRegistration::Outcome::registered || !registration.reference) {
        setRegistrationError(errorFor(registration));
        qWarning().noquote() << "RegisterEventHotKey failed:" << registration.status;
        return false;
    }
    const std::optional<std::uint64_t> old = hotKeyRef_;
    hotKeyRef_ = registration.reference;
    setCurrentShortcut(shortcut);
    saveShortcut(shortcut);
    if (old) registrar_->unregisterHotKey(*old);
    return true;
}

void SidebarHotkeyManager::shutdown() {
    if (!registrar_) return;
    if (hotKeyRef_) {
        registrar_->unregisterHotKey(*hotKeyRef_);
        hotKeyRef_.reset();
    }
    // The handlers capture this manager, and the shared registrar may outlive it.
    registrar_->setPressHandler({});
    registrar_->setRouteHandler({});
}

void SidebarHotkeyManager::handleHotKey() {
    // Taken with the press: a later press brings its own.
    QString token = registrar_ ? registrar_->takeActivationToken() : QString();
    // The token has been taken by now, so a press nobody wants does not leave its token for the
    // next one.
    if (!activationHandler_ && !isRecorderHookHeld()) return;
    QMetaObject::invokeMethod(
        this,
        [this, token = std::move(token)] {
            // Asked when the queued call runs, not at the press: a recorder that let go in between
            // leaves the press to the activation handler.
            if (offerPressToRecorder(currentShortcut_)) return;
            if (activationHandler_) activationHandler_(token);
        },
        Qt::QueuedConnection);
}

std::uint32_t SidebarHotkeyManager::takeNextRegistrationId() {
    const std::uint32_t identifier = nextHotKeyRegistrationId_;
    // After 4294967295 the count goes back to 2, skipping 0 and the start-up registration's 1.
    nextHotKeyRegistrationId_ = identifier == UINT32_MAX ? 2 : identifier + 1;
    return identifier;
}

HotkeyRegistrationError SidebarHotkeyManager::errorFor(const HotKeyRegistration& registration) {
    if (registration.outcome == HotKeyRegistration::Outcome::inUseByAnotherApp)
        return HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::inUseByAnotherApp};
    return HotkeyRegistrationError{.kind = HotkeyRegistrationError::Kind::failed, .status = registration.status};
}

void SidebarHotkeyManager::setRegistrationError(std::optional<HotkeyRegistrationError> error) {
    if (registrationError_ == error) return;
    registrationError_ = error;
    emit registrationErrorChanged();
}

void SidebarHotkeyManager::setCurrentShortcut(const SidebarShortcut& shortcut) {
    if (currentShortcut_ == shortcut) return;
    // Stored before the signal, so a directly connected listener that calls currentShortcut()
    // reads the new value.
    currentShortcut_ = shortcut;
    emit currentShortcutChanged(shortcut);
}

void SidebarHotkeyManager::saveShortcut(const SidebarShortcut& shortcut) {
    defaults_.setData(defaultsKey, shortcut.encoded());
}

}  // namespace kavra
