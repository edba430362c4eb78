/*
 * Turns one key press made anywhere in the application into an outcome for a handler. Two sources
 * feed it: the application event filter and the hook held on the manager. Whichever delivers first
 * goes through finish(), which ends the recording before it reports. start() and stop() put both
 * sources in place and take them away together, and recording_ tells which state holds.
 */
#include "Views/Components/ShortcutRecorder.h"

#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarShortcutKeyPress.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kavra {

ShortcutRecorder::ShortcutRecorder(SidebarHotkeyManaging* manager, QObject* parent)
    : QObject(parent), manager_(manager) {}

ShortcutRecorder::~ShortcutRecorder() { stop(); }

void ShortcutRecorder::start(Handler handler) {
    stop();
    handler_ = std::move(handler);
    recording_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    if (manager_) {
        manager_->holdRecorderHook(this, [this](const SidebarShortcut& shortcut) {
            if (recording_) finish(Outcome{.kind = Outcome::Kind::pressed, .shortcut = shortcut});
        });
    }
}

void ShortcutRecorder::stop() {
    if (!recording_) return;
    recording_ = false;
    // instance() is null once the application object is destroyed, which a recorder that outlives
    // it meets here through its destructor.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (manager_) manager_->releaseRecorderHook(this);
    handler_ = nullptr;
}

void ShortcutRecorder::finish(const Outcome& outcome) {
    // Copied first, because stop() clears handler_. Calling the copy last lets the handler call
    // start() without its new handler being wiped afterwards.
    const Handler handler = handler_;
    stop();
    if (handler) handler(outcome);
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted, the key comes as a key press instead of firing a shortcut.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);

    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Qt gives 0 when the event carries no scan code; there is then nothing to look up and the key
    // is read without a keysym.
    const std::uint32_t nativeCode = key.nativeScanCode();
    const std::optional<std::uint32_t> keysym =
        nativeCode != 0 && manager_ ? manager_->unshiftedKeysym(nativeCode) : std::nullopt;
    const SidebarShortcutKeyPress press = SidebarShortcutKeyPress::read(key, keysym);
    switch (press.kind) {
        // The modifier goes on to its receiver and the recording continues: Ctrl held and then K
        // is reported once, at K.
        case SidebarShortcutKeyPress::Kind::modifierOnly: return false;
        case SidebarShortcutKeyPress::Kind::unsupported:
            finish(Outcome{.kind = Outcome::Kind::unsupported,
                           .shortcut = {.keyCode = 0, .modifiersRawValue = press.modifiersRawValue}});
            return true;
        case SidebarShortcutKeyPress::Kind::key:
            if (press.keyCode == keys::keyEscape) {
                finish(Outcome{.kind = Outcome::Kind::cancelled,
                               .shortcut = {.keyCode = press.keyCode, .modifiersRawValue = press.modifiersRawValue}});
            } else {
                finish(Outcome{.kind = Outcome::Kind::pressed,
                               .shortcut = {.keyCode = press.keyCode, .modifiersRawValue = press.modifiersRawValue}});
            }
            return true;
    }
    return true;
}

}  // namespace kavra
