#pragma once

#include "ViewModels/Theme.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kavra {

// Where the desktop's own key settings must run our command for the hot key
// (HotKeyRoute::desktopCommand): what to do there, naming the desktop when
// it is known, the command itself (selectable; for a desktop that binds keys
// in its config file, the line to add there) and a Copy button, which puts
// it on the clipboard and says "Copied" until the command changes. Shared by
// the keyboard settings and the walkthrough. Main thread.
class DesktopShortcutCommandView final : public QWidget {
    Q_OBJECT

public:
    DesktopShortcutCommandView(const Theme& theme, QWidget* parent = nullptr);

    void setContent(const QString& desktopName, const QString& command);
    // What Copy writes through first; the toolkit's clipboard when it is
    // unset or returns false.
    void setCopier(std::function<bool(const QString& text)> copier) { copier_ = std::move(copier); }

    // Makes the explanation's lines fit `width` and returns the height the
    // view then takes at that width.
    int fitToWidth(int width);

    QLabel* explanation() const { return explanation_; }
    QLabel* commandLabel() const { return command_; }
    QPushButton* copyButton() const { return copy_; }

    // The explanation's text, in the display language.
    static QString explanationText(const QString& desktopName);
    // What is shown and copied: the command, or the config file's line that runs it.
    static QString commandLine(const QString& desktopName, const QString& command);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle(const Theme& theme);

    QLabel* explanation_ = nullptr;
    QLabel* command_ = nullptr;
    QPushButton* copy_ = nullptr;
    std::function<bool(const QString&)> copier_;
};

// The keys the desktop assigned to the hot key, or that none are yet.
QString assignedShortcutText(const QString& assignedKeys);

// What choosing other keys does on `desktopName`, whose portal assigns them.
QString assignedShortcutNote(const QString& desktopName);

// Whether `desktopName`, whose portal assigns the keys, keeps the ones it
// assigned whatever is wished (KDE Plasma: only its own settings change
// them): nothing of ours can change them there.
bool desktopKeepsAssignedKeys(const QString& desktopName);

}  // namespace kavra
