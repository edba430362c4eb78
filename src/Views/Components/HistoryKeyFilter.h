#pragma once

#include "ViewModels/HistoryNavigation.h"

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
    // Whether a window is the preview sheet (a window of its own).
    using SheetTest = std::function<bool(const QWidget* window)>;

    HistoryKeyFilter(HistoryNavigation& navigation, QWidget& mainWindow, SheetTest isPreviewSheet,
                     QObject* parent = nullptr);
    ~HistoryKeyFilter() override;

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
