#pragma once

#include <QString>
#include <QWidget>

namespace kavra {

// One explanation line of the multi-select tutorial: a 20 px accent symbol
// in a 32 px column, then the title (headline) above the description
// (callout). The symbol "command" is drawn as a small key cap reading "Ctrl",
// the key that plays its part here. Texts are shown as given (already
// translated). Painted; takes no focus or input. Main thread.
class MultiSelectFeatureRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconColumn = 32;
    static constexpr int iconSize = 20;
    static constexpr int spacing = 12;
    static constexpr int textSpacing = 2;

    MultiSelectFeatureRow(QString icon, QString title, QString description, QWidget* parent = nullptr);

    const QString& icon() const { return icon_; }
    const QString& title() const { return title_; }
    const QString& description() const { return description_; }
    // Whether the symbol is drawn as the "Ctrl" key cap.
    bool drawsControlKeyCap() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString title_;
    QString description_;
};

}  // namespace kavra
