#pragma once

#include "Models/SidebarShortcut.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

class QHBoxLayout;
class QLabel;

namespace kavra {

class Animator;
class FadingPicture;
class TimerSource;

// One key cap of the hot-key page: the text in a rounded cap on a gradient
// from the theme's surface to its panel, outlined and with a shadow it paints
// itself. A text of one grapheme takes the square form at 24 px, a longer one
// ("Ctrl", "Space") the wide form at 16 px. Stateless; main thread.
class ShortcutKeyView final : public QWidget {
    Q_OBJECT
public:
    enum class Form { square, wide };

    static constexpr int minimumCapHeight = 44;
    static constexpr int minimumSquareWidth = 44;
    static constexpr int minimumWideWidth = 60;

    explicit ShortcutKeyView(QString key, QWidget* parent = nullptr);

    const QString& key() const { return key_; }
    Form form() const { return form_; }
    // The cap's text size in pixels: 24 square, 16 wide.
    int keyPixelSize() const;
    // The cap itself, inside the widget's room for the shadow.
    QRect capRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont keyFont() const;
    QSize capSize() const;

    QString key_;
    Form form_;
};

// The shortcut as a row of key caps, one per held modifier in the order of
// the hot-key manager's display string (Ctrl, Alt, Shift, Super) and one for
// the key; while recording, the "Press keys..." prompt in their place. The
// caps are made anew only when what they show changes. With a clock, caps
// and prompt swap with a spring: the new ones are in place at once and fade
// in over a picture of the old ones fading out. Main thread.
class ShortcutKeysView final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutKeysView(QWidget* parent = nullptr);
    ~ShortcutKeysView() override;

    // The clock the swap plays on (must outlive the view); none: at once.
    void setAnimationClock(TimerSource* timers);
    // How far the latest swap has come: 0 just begun, 1 at rest.
    double swapProgress() const { return swapProgress_; }
    bool isSwapping() const;

    void setShortcut(const SidebarShortcut& shortcut);
    const SidebarShortcut& shortcut() const { return shortcut_; }
    // While true the prompt replaces the caps.
    void setRecording(bool isRecording);
    bool isRecording() const { return isRecording_; }

    // The cap texts of `shortcut`: "Ctrl", "Alt", "Shift", "Super" for the
    // held modifiers (other flags ignored), then keyLabel of its key code.
    static QStringList shortcutParts(const SidebarShortcut& shortcut);
    // Letters and digits by key code, 49 "Space", 36 "↩", else "0x%02X".
    // Fewer named keys than the display string: the caps show arrows and
    // the like by their code.
    static QString keyLabel(std::uint32_t keyCode);

    // The caps shown now, in order (empty while recording).
    QList<ShortcutKeyView*> caps() const;
    // The prompt, visible only while recording.
    QLabel* prompt() const { return prompt_; }

private:
    void rebuild();
    void restyle();
    void applySwap(double progress);
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    SidebarShortcut shortcut_;
    bool isRecording_ = false;
    QHBoxLayout* row_ = nullptr;
    QLabel* prompt_ = nullptr;
    QList<ShortcutKeyView*> caps_;
    FadingPicture* leaving_ = nullptr;  // the row as it looked before a swap
    double swapProgress_ = 1.0;
    std::unique_ptr<Animator> swap_;
};

}  // namespace kavra
