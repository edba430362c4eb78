#pragma once

#include "Models/ClipModels.h"
#include "ViewModels/PreviewDetailRules.h"
#include "ViewModels/PreviewPresenting.h"

#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QKeyEvent;
class QLabel;
class QStackedLayout;
class QStackedWidget;
class QTabBar;
class QPushButton;
class QToolButton;

namespace kavra {

class AppModel;
class PreviewActivityLogView;
class PreviewBodyView;
class PreviewMetaView;
class PreviewRichTypesView;
class Workspace;

// The preview of one clip: a header with copy and history-around buttons, a
// Preview tab (the body) and a Details tab (the stored representations), and
// the clip's copy and paste activity under both. Shown in the main window's
// preview sheet (origin main, usesWindowSize false: a fixed size from the
// primary screen) and as the whole content of the floating preview window
// (usesWindowSize true: it fills the window). `onClose` closes the preview;
// the creator decides how.
//
// A gate, evaluated at each item change and each change of the model state
// it reads, shows nothing while the vault is locked, only a lock message for
// a locked sensitive clip, and a spinner while a clip awaits its fully loaded
// form; the card (and its key filter, activity load and previews) exists only
// past it. Main thread.
class PreviewDetailView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double imageScale READ imageScale WRITE setImageScale NOTIFY imageScaleChanged)

public:
    enum class Gate { locked, sensitiveLocked, waiting, content };

    PreviewDetailView(AppModel& model, const ClipListItem& item, PreviewPresentationOrigin origin, bool usesWindowSize,
                      std::function<void()> onClose, QWidget* parent = nullptr);
    ~PreviewDetailView() override;

    // Takes a new item of the same clip in place (the fully loaded one): the
    // view and its state stay. Another clip takes a new view.
    void setItem(const ClipListItem& item);
    const ClipListItem& item() const { return item_; }
    std::int64_t eventId() const { return item_.id; }

    Gate gate() const { return gate_; }
    PreviewTab selectedTab() const { return selectedTab_; }
    void setSelectedTab(PreviewTab tab);
    // The image preview's zoom; 1.0 when the view is made.
    double imageScale() const { return imageScale_; }
    void setImageScale(double scale);
    // Where a file clip's preview reveals and opens; none: it does neither.
    void setWorkspace(std::shared_ptr<Workspace> workspace);
    // The copy button shows its confirmation.
    bool isCopyFlashing() const { return copyFlash_; }
    bool isKeyFilterInstalled() const;
    const QList<ClipActivityLogItem>& activityItems() const { return activityItems_; }
    bool isLoadingActivity() const { return isLoadingActivity_; }

    // The card's parts; null while the card is not shown (Details: until
    // that tab is first chosen).
    PreviewBodyView* body() const;
    PreviewRichTypesView* richTypes() const;
    PreviewActivityLogView* activityLog() const;

    // Copies the clip back without capturing it; a completed write records a
    // copy event and shows the confirmation for 0.6 s after the last one.
    void copyClip();
    // Shows the history around an event in the list the preview was opened
    // from (sidebar: 60 each side, main: 30), then closes the preview at once.
    void showHistoryAround(std::int64_t eventId);
    // The key table for one press sent to this view's window; true when consumed.
    bool handleKey(const QKeyEvent* event);

signals:
    void imageScaleChanged(double scale);
    void selectedTabChanged();
    void copyFlashChanged();
    void gateChanged();
    void activityChanged();

private:
    class KeyFilter;
    struct Card;

    Gate evaluateGate() const;
    void updateGate();
    void createCard();
    void removeCard();
    void updateSize();
    void updateTrailing();
    void restyleCard();
    void loadActivityLog();
    void completeCopy();
    void setCopyFlash(bool on);
    void retranslate();
    bool event(QEvent* event) override;

    AppModel& model_;
    ClipListItem item_;
    PreviewPresentationOrigin origin_;
    bool usesWindowSize_;
    std::function<void()> onClose_;

    Gate gate_ = Gate::locked;
    PreviewTab selectedTab_ = PreviewTab::preview;
    double imageScale_ = 1.0;
    std::shared_ptr<Workspace> workspace_;
    QList<ClipActivityLogItem> activityItems_;
    bool isLoadingActivity_ = false;
    std::uint64_t activityGeneration_ = 0;
    bool copyFlash_ = false;
    std::uint64_t copyFlashToken_ = 0;

    QStackedLayout* pages_;
    QWidget* sensitivePage_;
    QLabel* sensitiveSymbol_;
    QLabel* sensitiveText_;
    QPushButton* unlockButton_;
    QWidget* cardHost_;
    std::unique_ptr<Card> card_;
    std::unique_ptr<KeyFilter> keyFilter_;
};

}  // namespace kavra
