#pragma once

#include "Application/PreviewPanelWindow.h"
#include "Application/PreviewWindowRootView.h"
#include "Application/PreviewWindowSession.h"
#include "Models/ClipModels.h"
#include "Platform/TimerSource.h"
#include "Platform/Workspace.h"
#include "ViewModels/PreviewPresenting.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

namespace kavra {

class AppModel;
class LanguageManager;
class UserDefaults;

// Whether showing the window hands the keyboard back to the application the
// user works in (normal runs) or keeps it (automated interface runs).
enum class PreviewActivation { returnToPrevious, keepFocus };

// What the coordinator uses of the rest of the application; tests hand in fakes.
struct PreviewCoordinatorDependencies {
    std::shared_ptr<Workspace> workspace;
    // The visible sidebar panel's visible frame; none while it is hidden.
    std::function<std::optional<QRect>()> sidebarVisibleFrame;
    // The main window's screen's visible frame; none without a shown one.
    std::function<std::optional<QRect>()> mainWindowVisibleFrame;
    // Lays a visible sidebar out again.
    std::function<void()> repositionSidebar;
    // The fully loaded clip of an event (AppModel::fetchEventDetails).
    std::function<void(AppModel& model, std::int64_t eventId,
                       std::function<void(std::optional<ClipListItem>)> completion)>
        fetchEventDetails;
    std::shared_ptr<TimerSource> timers;
    LanguageManager* languages = nullptr;  // none: LanguageManager::shared()
    UserDefaults* defaults = nullptr;      // none: UserDefaults::standard()
    // Builds the content of one clip; none: the preview detail view.
    PreviewContentFactory content;
    PreviewActivation activation = PreviewActivation::returnToPrevious;
};

// The single owner of the floating preview window: opens it for a clip from
// the sidebar, refreshes it in place when the same clip comes again, swaps
// its content for another clip, loads the shown clip in full in the
// background and closes it when the clip has left the history. Main thread.
class PreviewCoordinator final : public QObject, public PreviewPresenting {
    Q_OBJECT

public:
    // The application's coordinator, installed as PreviewPresenting::shared():
    // made by the entry's first call, over its desktop's window list and with
    // the activation of its kind of run; later calls return it unchanged.
    static PreviewCoordinator& makeShared(std::shared_ptr<Workspace> workspace, PreviewActivation activation);
    // The one makeShared made (made now, without a window list, when none was).
    static PreviewCoordinator& shared();

    explicit PreviewCoordinator(PreviewCoordinatorDependencies dependencies, QObject* parent = nullptr);
    ~PreviewCoordinator() override;

    void present(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) override;
    void toggle(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) override;
    void dismiss() override;
    bool isVisible() const override;
    // The preview is the application's focus window.
    bool isKeyWindow() const override;
    // Its focus widget is an editable line edit.
    bool isEditingFieldEditor() const override;
    // Activates the preview's own window through the workspace, then the
    // window itself.
    void focusForUserInteraction() override;
    // Drops the above-others state while the window stays mapped; the next
    // presentation that is not a repeat raises it again.
    void lowerPanel() override;

    // The window while it exists (tests and the desktop suite look at it).
    PreviewPanelWindow* window() const { return panel_; }
    // The shown session's clip; none without one.
    std::optional<ClipListItem> currentItem() const;
    PreviewWindowSession* session() const { return session_; }
    bool isHydrating() const { return hydration_ != nullptr; }

    static constexpr QSize minimumWindowSize{640, 480};
    // The window's frame as "x y w h", kept across runs.
    static inline const QString frameDefaultsKey = QStringLiteral("NSWindow Frame KavraPreviewPanel");
    // A string that parses is stored under frameDefaultsKey.
    bool hasAutosavedPreviewFrame() const;

    // The size of a fresh window for `item` on a visible frame (none: no
    // screen), rounded to whole pixels. Pure.
    static QSize previewSize(const ClipListItem& item, const std::optional<QRect>& visibleFrame);
    // `size` raised to the minimum, capped by the visible frame inset by 20,
    // centred on the visible frame; rounded to whole pixels. Pure.
    static QRect centeredFrame(QSize size, const QRect& visibleFrame);

private:
    struct Hydration {
        bool cancelled = false;
    };

    void hydratePreview(PreviewWindowSession& session, AppModel& model);
    void cancelHydration();
    std::optional<QRect> chooseVisibleFrame(PreviewPresentationOrigin origin) const;
    void positionPanel(const std::optional<QRect>& visibleFrame);
    QWidget* makeRootView(PreviewWindowSession& session, AppModel& model);
    void makePanel(QSize size);
    void bringForward(const std::optional<RunningApplication>& previous);
    std::optional<QRect> savedFrame() const;
    void saveFrame();
    void scheduleFrameSave();
    void retitle();
    RunningApplication ownWindow() const;

    PreviewCoordinatorDependencies deps_;
    QPointer<PreviewPanelWindow> panel_;
    QPointer<PreviewWindowSession> session_;
    std::shared_ptr<Hydration> hydration_;
    std::uint64_t languageObserver_ = 0;
    TimerHandle frameSave_;
    QRect placedGeometry_;
};

}  // namespace kavra
