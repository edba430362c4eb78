#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QWindow;

namespace kavra {

// Asks once more for a window's activation at its first expose: a request
// sent before the window manager has mapped the window is dropped, and on a
// slow desktop the window then maps behind the active one, or without the
// keyboard. Lives on the window until that expose. Main thread.
class ActivateWhenExposed final : public QObject {
public:
    // Watches `window` with the launch's token, unless it is exposed
    // already or a watch is waiting on it.
    static void arm(QWindow* window, const QString& activationToken);
    // The watch waiting on `window`, if any, goes without asking.
    static void cancel(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ActivateWhenExposed(QWindow* window, QString activationToken);
    static ActivateWhenExposed* waitingOn(QWindow* window);

    QWindow* window_;
    QString activationToken_;
};

}  // namespace kavra
