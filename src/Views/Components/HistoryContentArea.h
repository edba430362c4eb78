#pragma once

#include "ViewModels/HistoryNavigation.h"
#include "ViewModels/Theme.h"

#include <QWidget>

#include <memory>
#include <tuple>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace kavra {

class AppModel;
class HistoryListView;
class ResultsController;
class RowThumbnailLoader;

// The main window's history column below the search controls: the context
// banner, then exactly one of the short-query notice, the first-batch
// spinner and the list ("HistoryList", rows "HistoryRow"), with the
// "Searching more..." footer over the list's bottom edge. It owns the list's
// navigation state and wires the rows to the model. Main thread.
class HistoryContentArea : public QWidget {
    Q_OBJECT
public:
    HistoryContentArea(AppModel& model, ResultsController& results, std::shared_ptr<TimerSource> timers,
                       QWidget* parent = nullptr);
    ~HistoryContentArea() override;

    HistoryNavigation& navigation() { return *navigation_; }
    HistoryListView& list() { return *list_; }
    RowThumbnailLoader& thumbnails() { return *thumbnails_; }

    bool deleteUnlocked() const { return deleteUnlocked_; }
    void setDeleteUnlocked(bool unlocked);
    void setTheme(const Theme& theme);

    // Whether the short-query notice replaces the list.
    bool isShortQuery() const;
    // "content-results", or "content-context-<session>" in context mode.
    QString contentListIdentity() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void restyle();
    void placeFooter();

    AppModel& model_;
    ResultsController& results_;
    std::unique_ptr<RowThumbnailLoader> thumbnails_;
    HistoryNavigation* navigation_ = nullptr;
    HistoryListView* list_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerSymbol_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QLabel* shortQuerySymbol_ = nullptr;
    QLabel* footerText_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* shortQuery_ = nullptr;
    QLabel* shortQueryText_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* footer_ = nullptr;
    bool deleteUnlocked_ = false;
    std::uint64_t lastStoreGeneration_ = 0;
    // What changes row heights: the committed query, context mode, the reveal lock.
    std::tuple<QString, bool, bool> lastLayoutKey_;
};

}  // namespace kavra
