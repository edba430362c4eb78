#pragma once

#include "ViewModels/HistoryNavigation.h"

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kavra {

// The main window's key monitor: watches every key press of the
// application and hands it to the navigation, which consumes it or lets it
// through. Only presses while the main window or its preview sheet is the
// active window are handed on; the others reach their window untouched.
// Ctrl stands for Command; Ctrl, Alt and Meta presses always pass. Main thread.
class HistoryKeyFilter : public QObject {
    Q_OBJECT
public:
    // Whether the filter watches the application itself, or is handed each
    // press by a monitor of its owner (handle).
    enum class Installation { applicationFilter, handedPresses };

    // Whether a window is the preview sheet (a window of its own).
    using SheetTest = std::function<bool(const QWidget* window)>;

    // `mainWindow`: any widget of the main window (its window counts).
    HistoryKeyFilter(HistoryNavigation& navigation, QWidget& mainWindow, SheetTest isPreviewSheet,
                     Installation installation = Installation::applicationFilter, QObject* parent = nullptr);
    ~HistoryKeyFilter() override;

    // Judges one press; true when the navigation consumed it.
    bool handle(const QKeyEvent* event) const;
    // Where a press lands, from the active window.
    KeyWindow classify(const QWidget* activeWindow) const;
    static NavigationKey navigationKey(int qtKey, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HistoryNavigation& navigation_;
    QPointer<QWidget> mainWindow_;
    SheetTest isPreviewSheet_;
};

}  // namespace kavra
