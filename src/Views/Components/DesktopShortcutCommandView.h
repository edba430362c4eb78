#pragma once

#include "ViewModels/Theme.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kavra {

// Where the desktop's own key settings must run our command for the hot key
// (HotKeyRoute::desktopCommand): what to do there, naming the desktop when
// it is known, the command itself (selectable) and a Copy button, which puts
// it on the clipboard and says "Copied" until the command changes. Shared by
// the keyboard settings and the walkthrough. Main thread.
class DesktopShortcutCommandView final : public QWidget {
    Q_OBJECT

public:
    DesktopShortcutCommandView(const Theme& theme, QWidget* parent = nullptr);

    void setContent(const QString& desktopName, const QString& command);

    QLabel* explanation() const { return explanation_; }
    QLabel* commandLabel() const { return command_; }
    QPushButton* copyButton() const { return copy_; }

    // The explanation's text, in the display language.
    static QString explanationText(const QString& desktopName);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle(const Theme& theme);

    QLabel* explanation_ = nullptr;
    QLabel* command_ = nullptr;
    QPushButton* copy_ = nullptr;
};

// The keys the desktop assigned to the hot key, or that none are yet.
QString assignedShortcutText(const QString& assignedKeys);

}  // namespace kavra
