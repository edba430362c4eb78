#pragma once

#include "Models/SidebarShortcut.h"
#include "ViewModels/Theme.h"
#include "Views/Components/ShortcutRecorder.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace kavra {

class DesktopShortcutCommandView;
class SettingsDivider;
class SettingsRow;
class SidebarHotkeyManaging;

// The Keyboard section: the sidebar's global shortcut, recorded from one key
// press and handed to the hot-key manager, which checks, registers and
// stores it; a status line tells how it went and a line of its own shows the
// manager's registration error. Recording stops when the section is hidden
// (its window hidden or closed) or destroyed (the page rebuilt). The manager
// outlives the section. Where the desktop assigns the keys, they are what
// the button shows, with a note that recording asks it again; where its own
// key settings must run our command, that command (with a Copy button)
// replaces the recorder. Where the desktop keeps the keys it assigned (KDE
// Plasma), they are shown with no recorder and no Reset. Main thread.
class KeyboardSettingsView final : public QWidget {
    Q_OBJECT

public:
    KeyboardSettingsView(SidebarHotkeyManaging& hotkeys, const Theme& theme, QWidget* parent = nullptr);

    bool isRecording() const { return recorder_.isRecording(); }
    // The status line's text, in the display language; none while it is hidden.
    std::optional<QString> statusMessage() const { return statusMessage_; }

    // The record button's action.
    void toggleRecording();
    // The Reset button's action.
    void resetToDefault();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The desktop assigned the keys and keeps them: only its settings change them.
    bool desktopOwnsKeys() const;
    void startRecording();
    void stopRecording(const std::optional<QString>& message);
    void handle(const ShortcutRecorder::Outcome& outcome);
    void refresh();
    void restyle(const Theme& theme);
    void fitRouteRow();

    QPointer<SidebarHotkeyManaging> manager_;
    ShortcutRecorder recorder_;
    std::optional<QString> statusMessage_;
    Theme theme_;
    QWidget* trailing_ = nullptr;
    SettingsRow* shortcutRow_ = nullptr;
    SettingsDivider* routeDivider_ = nullptr;
    QWidget* routeRow_ = nullptr;
    QLabel* routeNote_ = nullptr;
    DesktopShortcutCommandView* command_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QLabel* shortcutLabel_ = nullptr;
    QLabel* pencil_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    SettingsDivider* statusDivider_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    SettingsDivider* errorDivider_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLabel* errorIcon_ = nullptr;
    QLabel* errorLabel_ = nullptr;
};

}  // namespace kavra
