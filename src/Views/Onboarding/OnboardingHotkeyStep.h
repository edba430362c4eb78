#pragma once

#include "Models/SidebarShortcut.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Views/Components/ShortcutRecorder.h"
#include "Views/Onboarding/OnboardingPage.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kavra {

using ShortcutRecorderOutcome = ShortcutRecorder::Outcome;
class DesktopShortcutCommandView;
class ShortcutKeysView;
class SymbolBadge;

// The walkthrough's global hot-key page: the current shortcut as key caps,
// "Change Shortcut" to record a new one from the next key press, "Use Default"
// and a status line that clears itself 3 s after its last message. While it
// records, the page's own recorder holds every key press of the application
// (and the hot-key manager's presses); the first press ends the recording.
// Leaving the page (hide, deletion) ends a recording without a message and
// cancels the clearing. Where the desktop assigns the keys, the card shows
// the ones it assigned; where its own key settings must run our command, the
// card shows that command with a Copy button instead of the recorder.
// Main thread.
class OnboardingHotkeyStep final : public OnboardingPage {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds statusClearDelay{3000};
    // One swell or shrink of the badge's circle.
    static constexpr double pulseSeconds = 1.5;

    enum class StatusLook { success, warning };

    explicit OnboardingHotkeyStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);
    ~OnboardingHotkeyStep() override;

    bool isRecording() const { return isRecording_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    StatusLook statusLook() const { return statusLook_; }
    std::uint64_t statusClearToken() const { return statusClearToken_; }
    // The circle's scale now: 1.0 to 1.1, ease-in-out, back and forth.
    double pulseScale() const;
    // The scale `seconds` into the pulse.
    static double pulseScaleAt(double seconds);

    ShortcutKeysView* keysView() const { return keysView_; }
    QPushButton* recordButton() const { return recordButton_; }
    QPushButton* useDefaultButton() const { return useDefaultButton_; }
    QWidget* statusLine() const { return statusLine_; }
    // How far the status line has come in: 0 gone, 1 in place.
    double statusLineProgress() const { return statusProgress_; }
    QLabel* statusText() const { return statusText_; }
    DesktopShortcutCommandView* commandView() const { return command_; }
    QLabel* assignedKeysLabel() const { return assignedKeys_; }

protected:
    void pageAppeared() override;
    void pageDisappeared() override;
    void hideEvent(QHideEvent* event) override;

private:
    // None once the manager is gone.
    SidebarHotkeyManaging* hotkeyManager() const { return hotkeyManager_.data(); }
    SidebarShortcut currentShortcut() const;
    // The desktop assigned the keys and keeps them: only its settings change them.
    bool desktopOwnsKeys() const;
    void toggleRecording();
    void startRecording();
    void stopRecording(std::optional<QString> message, StatusLook look);
    void handle(const ShortcutRecorderOutcome& outcome);
    void clearStatusAfterDelay();
    void resetToDefault();
    void setStatus(const QString& message, StatusLook look);
    void leave();
    void refresh();
    void tickPulse();
    void schedulePulse(std::int64_t millis);

    QPointer<SidebarHotkeyManaging> hotkeyManager_;
    std::unique_ptr<ShortcutRecorder> recorder_;
    bool isRecording_ = false;
    std::optional<QString> statusMessage_;
    StatusLook statusLook_ = StatusLook::success;
    std::uint64_t statusClearToken_ = 0;
    // The status line rises in from below as it fades in, and leaves the same way.
    bool statusShown_ = false;
    double statusProgress_ = 0.0;
    bool showKeyAnimation_ = false;
    std::int64_t pulseStartMillis_ = 0;
    TimerHandle clearTimer_;
    // The pulse's next frame that draws: frames that would draw nothing are slept through.
    TimerHandle pulseTick_;

    QWidget* header_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* tip_ = nullptr;
    SymbolBadge* badge_ = nullptr;
    ShortcutKeysView* keysView_ = nullptr;
    QLabel* currentLabel_ = nullptr;
    QLabel* assignedKeys_ = nullptr;
    QLabel* assignedNote_ = nullptr;
    DesktopShortcutCommandView* command_ = nullptr;
    QWidget* statusLine_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* useDefaultButton_ = nullptr;
};

}  // namespace kavra
