#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPainter;

namespace kavra {

struct Theme;

// One key drawn as a small raised cap: its text in the default font at medium
// weight, 18 px for keys of fewer than 3 user-perceived characters and 12 px
// for longer ones, on a panel-to-surface gradient with a border and a soft
// shadow, all painted by the cap itself (no graphics effect). The cap is at
// least 36 px high and 36 px wide (60 px for the longer keys) and widens for a
// text that needs it. The widget leaves room around the cap for the shadow.
// Takes no focus or input. Main thread.
class KeyCapView : public QWidget {
    Q_OBJECT

public:
    explicit KeyCapView(QString key, QWidget* parent = nullptr);

    const QString& key() const { return key_; }
    // The cap inside the widget.
    QRect capRect() const { return rect().marginsRemoved(shadowMargins()); }

    // The font of a key's text.
    static QFont keyFont(const QString& key);
    // The size of a key's cap (without its shadow).
    static QSize capSize(const QString& key);
    // Room the shadow takes around a cap.
    static QMargins shadowMargins();
    // Paints a cap at `cap`, its shadow around it.
    static void paintCap(QPainter& painter, const QRect& cap, const QString& key, const Theme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString key_;
};

// One keyboard instruction: its key caps, 4 px apart in a column or a row,
// above a caption in the caption text style, 12 px below them. The texts are
// shown as given. Painted; takes no focus or input. Main thread.
class KeyInstructionView : public QWidget {
    Q_OBJECT

public:
    enum class Arrangement { horizontal, vertical };

    // `label` already translated; `keys` without repeats.
    KeyInstructionView(QStringList keys, QString label, Arrangement arrangement, QWidget* parent = nullptr);

    const QStringList& keys() const { return keys_; }
    const QString& label() const { return label_; }
    // The caps, in the order of keys(), and the caption.
    std::vector<QRect> capRects() const;
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize capsSize() const;

    QStringList keys_;
    QString label_;
    Arrangement arrangement_;
};

}  // namespace kavra
