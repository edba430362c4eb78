#pragma once

#include "Models/ClipModels.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kavra {

// The preview's activity block: "Activity" over a loading line, "No
// activity yet", or one row per copy or paste event (newest first, as given),
// each with a button that reports its entry. It shows what it is given and
// rebuilds its rows and texts when the display language changes. Main thread.
class PreviewActivityLogView : public QWidget {
    Q_OBJECT

public:
    enum class DisplayState { loading, empty, list };

    explicit PreviewActivityLogView(std::function<void(const ClipActivityLogItem&)> onShowContext,
                                    QWidget* parent = nullptr);

    // Loading wins over items: a list already there hides behind the loading line.
    void setState(const QList<ClipActivityLogItem>& items, bool isLoading);
    DisplayState displayState() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* makeRow(const ClipActivityLogItem& item, QWidget* parent);

    std::function<void(const ClipActivityLogItem&)> onShowContext_;
    QList<ClipActivityLogItem> items_;
    bool isLoading_ = false;
    QLabel* title_;
    QStackedLayout* states_;
    QLabel* loadingText_;
    QLabel* emptyText_;
    QScrollArea* scroll_;
    QWidget* rows_ = nullptr;
};

}  // namespace kavra
