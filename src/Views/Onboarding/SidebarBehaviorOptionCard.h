#pragma once

#include "ViewModels/Theme.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

class QLabel;

namespace kavra {

// One hiding-mode card of the sidebar page: a round symbol badge, the title
// and description (already localized), and a check mark; blue badge, mark and
// 2 px outline while selected. The whole card is the click target and runs
// `action` once per click. Main thread.
class SidebarBehaviorOptionCard final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarBehaviorOptionCard(QString title, QString description, QString icon, bool isSelected, Theme theme,
                              std::function<void()> action, QWidget* parent = nullptr);

    void setSelected(bool isSelected);
    bool isSelected() const { return isSelected_; }
    // The theme changes with the window's appearance.
    void setTheme(const Theme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QString icon_;
    bool isSelected_;
    Theme theme_;
    QLabel* badge_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* mark_ = nullptr;
};

}  // namespace kavra
