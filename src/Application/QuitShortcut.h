#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>

namespace kavra {

// The key the tray menu shows for "Quit Kavra Clipboard", answered in every
// window of ours: one application-wide key filter, made once by the entry.
// A key taken earlier (the shortcut recorder while it records, the sidebar's
// key router) never reaches it; one that passes on quits. Main thread.
class QuitShortcut final : public QObject {
    Q_OBJECT
public:
    static QKeySequence keys() { return QKeySequence(Qt::CTRL | Qt::Key_Q); }

    explicit QuitShortcut(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitShortcut() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> quit_;
};

}  // namespace kavra
