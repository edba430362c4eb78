#pragma once

#include "Models/SidebarShortcut.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace kavra {

class SidebarHotkeyManaging;

// Listens for one key press anywhere in the application and reports it, for
// the settings' Keyboard section and the walkthrough's hot-key step, which
// decide what the press means and what to show. While recording it is an
// application-wide event filter: it accepts the shortcut override of every
// key, so no action or shortcut fires, and swallows the first key press that
// is not a modifier alone; the hot-key manager's recorder hook brings it the
// hot key in force, which the desktop never delivers to our windows. Logs no
// key. Main thread.
class ShortcutRecorder final : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind {
            cancelled,    // Escape, whatever modifiers were held
            pressed,      // `shortcut` holds the key and the modifiers held, possibly none
            unsupported,  // the key is not in the key-code table; `shortcut` holds only the modifiers
        };
        Kind kind = Kind::cancelled;
        SidebarShortcut shortcut{.keyCode = 0, .modifiersRawValue = 0};
    };
    using Handler = std::function<void(const Outcome&)>;

    // `manager` gives the layout's keysyms and the recorder hook; without it
    // (or once it is gone) keys are read from their Qt key alone.
    explicit ShortcutRecorder(SidebarHotkeyManaging* manager, QObject* parent = nullptr);
    ~ShortcutRecorder() override;

    // Starts listening: the first key press ends the recording and is reported
    // once to `handler`, after the filter is removed (so the handler may start
    // again). A recording in progress ends first, unreported.
    void start(Handler handler);
    // Ends a recording unreported: the filter is removed and the hook let go.
    // Harmless when not recording.
    void stop();
    bool isRecording() const { return recording_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(const Outcome& outcome);

    QPointer<SidebarHotkeyManaging> manager_;
    Handler handler_;
    bool recording_ = false;
};

}  // namespace kavra
