#pragma once

#include "Services/Clipboard/PasteQueue.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace kavra {

class AppPreferences;
class BusyIndicator;
class CaptureControl;
class PasteQueueList;
class PasteQueueListModel;
class PasteQueueState;

// Where a paste-queue panel stands: the main window copies the next clip,
// the sidebar pastes it.
enum class PasteQueuePlace { mainWindow, sidebar };

// The paste-queue panel ("PasteQueue"): the header with the count and the
// use-next button, one status line, and, expanded, the collect switch, the
// add row, the queue list and its bottom bar. It keeps no state of its own:
// it redraws from the signals of the queue's state, the capture control and
// the preferences, and every control calls one queue operation. Any number
// of panels may show one queue; they expand together. Main thread.
class PasteQueueView final : public QFrame {
    Q_OBJECT
public:
    // `selectedCount` is the sidebar list's selection (0 in the main window).
    // The queue's state shows and changes the queue, the capture control tells
    // whether collecting can start, the preferences whether sensitive titles hide.
    PasteQueueView(PasteQueueState& queue, const CaptureControl& capture, const AppPreferences& preferences,
                   PasteQueuePlace place, int selectedCount = 0, QWidget* parent = nullptr);
    ~PasteQueueView() override;

    bool isSidebar() const { return place_ == PasteQueuePlace::sidebar; }
    int selectedCount() const { return selectedCount_; }
    void setSelectedCount(int count);

    // A queue operation or a sidebar paste runs.
    bool busy() const;
    // Entries, no capture pending, not busy.
    bool canUseNext() const;
    // "Sensitive content" for a sensitive entry while sensitive content is
    // locked, else the entry's title.
    QString title(const PasteQueue::Entry& entry) const;

    // Redraws from the queue's state (its signals call it).
    void refresh();

protected:
    bool event(QEvent* event) override;

private:
    void buildHeader();
    void buildStatusLine();
    void buildExpandedSection();
    void restyle();
    void refreshTexts();
    void useNext(bool paste);

    PasteQueueState& queue_;
    const CaptureControl& capture_;
    const AppPreferences& preferences_;
    PasteQueuePlace place_;
    int selectedCount_ = 0;

    QPushButton* toggle_ = nullptr;
    QLabel* chevron_ = nullptr;
    QLabel* headerSymbol_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QLabel* countBadge_ = nullptr;
    QLabel* collectingMark_ = nullptr;
    QPushButton* nextButton_ = nullptr;

    QWidget* nextLine_ = nullptr;
    QLabel* nextLabel_ = nullptr;
    QLabel* nextTitle_ = nullptr;
    BusyIndicator* nextSpinner_ = nullptr;
    QLabel* nextShortcut_ = nullptr;
    QWidget* completeLine_ = nullptr;
    QLabel* completeSymbol_ = nullptr;
    QLabel* completeText_ = nullptr;
    QLabel* emptyHint_ = nullptr;

    QWidget* expanded_ = nullptr;
    QCheckBox* collectToggle_ = nullptr;
    QLabel* collectNote_ = nullptr;
    QToolButton* addRecent_ = nullptr;
    QPushButton* addSelected_ = nullptr;
    PasteQueueListModel* listModel_ = nullptr;
    PasteQueueList* list_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    QPushButton* bottomCopyNext_ = nullptr;
    QPushButton* reverseButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLabel* usageNote_ = nullptr;
};

}  // namespace kavra
