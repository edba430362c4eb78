/*
 * Shows one clip at a time in a preview window, completes the clip's details when it arrives
 * partial, and remembers the window's size between showings. present makes a session for the clip,
 * builds a root view on it, starts the fetch, then creates or reuses the panel, places it and
 * brings it forward. The session is the shared state: the view is built on it, and a late fetch
 * answer counts only while that session is still current. dismiss undoes all of this and is also
 * where the window's own close ends up.
 */
#include "Application/PreviewCoordinator.h"

#include "Application/PreviewPanelWindow.h"
#include "Application/PreviewWindowSession.h"
#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/PreviewDetailRules.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/PreviewDetailView.h"
#include "Views/MainWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

namespace kavra {
namespace {

using namespace std::chrono_literals;

// The user's moves and resizes are written once they have settled.
constexpr auto kFrameSaveDelay = 500ms;

// Gives the usable area of the screen the main window is on, not the window's own frame. Nothing
// when no main window is visible; chooseVisibleFrame then falls back to the primary screen.
std::optional<QRect> liveMainWindowFrame() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<MainWindow*>(widget);
        if (main && main->isVisible() && main->screen()) return main->screen()->availableGeometry();
    }
    return std::nullopt;
}

std::optional<QRect> liveSidebarFrame() {
    if (auto screen = SidebarManager::shared().currentScreen()) return screen->visibleFrame;
    return std::nullopt;
}

PreviewContent detailViewContent(AppModel& model, const ClipListItem& item, PreviewPresentationOrigin origin,
                                 std::function<void()> onClose, const std::shared_ptr<Workspace>& workspace) {
    auto* view = new PreviewDetailView(model, item, origin, true, std::move(onClose));
    view->setWorkspace(workspace);
    // setItem holds the bare view pointer, so it must not be called once the widget has been
    // deleted.
    return PreviewContent{.widget = view, .setItem = [view](const ClipListItem& given) { view->setItem(given); }};
}

}  // namespace

// The arguments count on the first call only; later calls return the existing coordinator and
// ignore them. A caller that wants its workspace used must therefore come before any call to
// shared(). The empty entries below are filled in by the constructor.
PreviewCoordinator& PreviewCoordinator::makeShared(std::shared_ptr<Workspace> workspace, PreviewActivation activation) {
    static PreviewCoordinator* coordinator = nullptr;
    if (coordinator) return *coordinator;
    coordinator = new PreviewCoordinator(PreviewCoordinatorDependencies{
        .workspace = std::move(workspace),
        .sidebarVisibleFrame = liveSidebarFrame,
        .mainWindowVisibleFrame = liveMainWindowFrame,
        .repositionSidebar = [] { SidebarManager::shared().repositionSidebarIfVisible(); },
        .fetchEventDetails =
            [](AppModel& model, std::int64_t eventId, std::function<void(std::optional<ClipListItem>)> done) {
                model.fetchEventDetails({.eventId = eventId, .useCache = AppModel::DetailsCacheUse::allowed},
                                        std::move(done));
            },
        .timers = TimerSource::system(),
        .languages = nullptr,
        .defaults = nullptr,
        .content = {},
        .activation = activation,
    });
    PreviewPresenting::install(coordinator);
    return *coordinator;
}

PreviewCoordinator& PreviewCoordinator::shared() { return makeShared(nullptr, PreviewActivation::returnToPrevious); }

PreviewCoordinator::PreviewCoordinator(PreviewCoordinatorDependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {
    if (!deps_.languages) deps_.languages = &LanguageManager::shared();
    if (!deps_.defaults) deps_.defaults = &UserDefaults::standard();
    if (!deps_.timers) deps_.timers = TimerSource::system();
    // A given content maker is kept. The default one holds its own share of the workspace, so it
    // does not reach back into this object.
    if (!deps_.content)
        deps_.content = [workspace = deps_.workspace](AppModel& model, const ClipListItem& item,
                                                      PreviewPresentationOrigin origin, std::function<void()> onClose) {
            return detailViewContent(model, item, origin, std::move(onClose), workspace);
        };
    QPointer<PreviewCoordinator> self(this);
    languageObserver_ = NotificationCenter::shared().addObserver(kLanguageDidChangeNotification, [self] {
        // The content follows its identity; the title is the window's own.
        if (self) self->retitle();
    });
}

PreviewCoordinator::~PreviewCoordinator() {
    NotificationCenter::shared().removeObserver(languageObserver_);
    // Marks a fetch still under way as cancelled, so its answer is dropped.
    cancelHydration();
    frameSave_.cancel();
    delete panel_.data();
    // Another coordinator may be the installed one; it must stay.
    if (&PreviewPresenting::shared() == this) PreviewPresenting::install(nullptr);
}

void PreviewCoordinator::present(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) {
    // 1. A locked history shows nothing.
    if (!model.vaultLock().isUnlocked()) return;
    // 2. The clip already shown, from the same origin: refresh in place only.
    if (isVisible() && session_ && session_->item().id == item.id && session_->origin() == origin) {
        // A partial item never replaces a full one: if the session already has the details and the
        // list hands over a bare row for the same clip, the session keeps what it has. A full
        // item, or any item over a partial one, is taken.
        if (item.isFullyHydrated || !session_->item().isFullyHydrated) session_->setItem(item);
        return;
    }
    // 3-6.
    cancelHydration();
    // Read before the window is shown, since showing it can change which application is in front;
    // bringForward compares against this.
    const std::optional<RunningApplication> previous =
        deps_.workspace ? deps_.workspace->frontmostApplication() : std::nullopt;
    auto* session = new PreviewWindowSession(item, origin, this);
    // The old session goes later, because the old root view is still in the panel until
    // setRootView below.
    if (session_) session_->deleteLater();
    session_ = session;
    // 7-10.
    QWidget* root = makeRootView(*session, model);
    const std::optional<QRect> visibleFrame = chooseVisibleFrame(origin);
    const QSize size = previewSize(item, visibleFrame);
    const bool hasSavedFrame = hasAutosavedPreviewFrame();
    // 11.
    hydratePreview(*session, model);
    if (panel_) {
        // 12. Another clip or origin on the window that is already there.
        panel_->setFloating(true);
        panel_->setRootView(root);
        panel_->setWindowTitle(localized(QStringLiteral("Preview")));
        // With a saved frame the open window keeps its present size; otherwise it takes the size
        // worked out for the new clip.
        if (!hasSavedFrame) {
            const PreviewPanelPlacement placing(*panel_);
            panel_->resize(size);
        }
        positionPanel(visibleFrame);
    } else {
        // 13.
        makePanel(size);
        panel_->setRootView(root);
        positionPanel(visibleFrame);
    }
    // 14.
    bringForward(previous);
    // 15. After this turn, once the window is placed.
    if (deps_.repositionSidebar) {
        deps_.timers->singleShot(0ms, this, [reposition = deps_.repositionSidebar] { reposition(); });
    }
}

// Any visible preview is dismissed, even when `item` is a different clip from the one shown.
void PreviewCoordinator::toggle(const ClipListItem& item, AppModel& model, PreviewPresentationOrigin origin) {
    if (isVisible())
        dismiss();
    else
        present(item, model, origin);
}

// Can be called with nothing open. The frame is saved first, because saveFrame needs panel_ set
// and the window still visible; the pending delayed save is dropped as this one replaces it.
// Deletion is deferred since the call may come from the window's own signal or its content.
void PreviewCoordinator::dismiss() {
    cancelHydration();
    if (PreviewPanelWindow* window = panel_.data()) {
        frameSave_.cancel();
        saveFrame();
        panel_ = nullptr;
        // Closing by our own hand: the window's close signal must not come back here.
        window->disconnect(this);
        window->hide();
        window->deleteLater();
    }
    if (session_) session_->deleteLater();
    session_ = nullptr;
}

bool PreviewCoordinator::isVisible() const { return panel_ && panel_->isVisible(); }

bool PreviewCoordinator::isKeyWindow() const {
    // The handle is checked first: it is null before the native window exists, and focusWindow()
    // is null when no window of ours has the focus, so the two would otherwise compare equal.
    return panel_ && panel_->windowHandle() && QGuiApplication::focusWindow() == panel_->windowHandle();
}

bool PreviewCoordinator::isEditingFieldEditor() const {
    if (!panel_) return false;
    // focusWidget() is the child that last had the focus in this window, even while the window is
    // inactive, so this does not show that the window has the keyboard. A read-only field does not
    // count as editing.
    auto* field = qobject_cast<QLineEdit*>(panel_->focusWidget());
    return field && !field->isReadOnly();
}

void PreviewCoordinator::focusForUserInteraction() {
    if (!panel_) return;
    panel_->show();
    panel_->raise();
    if (deps_.workspace) deps_.workspace->activate(ownWindow());
    panel_->activateWindow();
}

void PreviewCoordinator::lowerPanel() {
    if (panel_) panel_->setFloating(false);
}

std::optional<ClipListItem> PreviewCoordinator::currentItem() const {
    if (!session_) return std::nullopt;
    return session_->item();
}

bool PreviewCoordinator::hasAutosavedPreviewFrame() const { return savedFrame().has_value(); }

// Asks for the full details of a partial clip. The coordinator and the callback share a Hydration
// record, through which cancelHydration reaches an answer that is still on its way. Nothing is
// asked when the item is already full or no fetcher was given.
void PreviewCoordinator::hydratePreview(PreviewWindowSession& session, AppModel& model) {
    if (session.item().isFullyHydrated || !deps_.fetchEventDetails) return;
    auto hydration = std::make_shared<Hydration>();
    hydration_ = hydration;
    QPointer<PreviewCoordinator> self(this);
    QPointer<PreviewWindowSession> asked(&session);
    QPointer<AppModel> owner(&model);
    deps_.fetchEventDetails(
        model, session.item().id, [self, asked, owner, hydration](std::optional<ClipListItem> item) {
            // The answer is dropped if the coordinator or session is gone, the fetch was
            // cancelled, or another session has taken over. Otherwise a slow answer for clip A
            // could fill the window now showing clip B.
            if (!self || hydration->cancelled || !asked || self->session_ != asked) return;
            self->hydration_.reset();
            if (item) {
                asked->setItem(*item);
                return;
            }
            // No item means the clip no longer exists, so the preview closes before the message is
            // shown.
            self->dismiss();
            if (owner) owner->showTransientError(localized(QStringLiteral("This clip is no longer in history.")));
        });
}

void PreviewCoordinator::cancelHydration() {
    // The flag must be set before the reset: the callback keeps its own share of the record and
    // reads the flag there.
    if (hydration_) hydration_->cancelled = true;
    hydration_.reset();
}

// The main window's source serves the main origin and the sidebar's serves any other. If the
// chosen source is missing or has no answer, the primary screen is used, and the result is empty
// only when that fails too.
std::optional<QRect> PreviewCoordinator::chooseVisibleFrame(PreviewPresentationOrigin origin) const {
    const auto& preferred =
        origin == PreviewPresentationOrigin::main ? deps_.mainWindowVisibleFrame : deps_.sidebarVisibleFrame;
    if (preferred) {
        if (auto frame = preferred()) return frame;
    }
    if (const std::optional<QRectF> frame = primaryScreenVisibleFrame()) return frame->toRect();
    return std::nullopt;
}

// Needs panel_ to be set. Without a visible frame the window is centred on its own screen at its
// present size. Both paths record placedGeometry_, by which scheduleFrameSave tells our placing
// from the user's.
void PreviewCoordinator::positionPanel(const std::optional<QRect>& visibleFrame) {
    const PreviewPanelPlacement placing(*panel_);
    if (!visibleFrame) {
        if (QScreen* screen = panel_->screen()) {
            QRect frame = panel_->geometry();
            frame.moveCenter(screen->geometry().center());
            panel_->setGeometry(frame);
        }
        placedGeometry_ = panel_->geometry();
        return;
    }
    const QRect frame = centeredFrame(panel_->size(), *visibleFrame);
    // The cap wins over the minimum on a small screen.
    panel_->setMinimumSize(minimumWindowSize.boundedTo(frame.size()));
    panel_->setGeometry(frame);
    placedGeometry_ = frame;
}

QWidget* PreviewCoordinator::makeRootView(PreviewWindowSession& session, AppModel& model) {
    QPointer<PreviewCoordinator> self(this);
    return new PreviewWindowRootView(model, session, *deps_.languages, deps_.content, [self] {
        if (self) self->dismiss();
    });
}

void PreviewCoordinator::makePanel(QSize size) {
    auto* window = new PreviewPanelWindow();
    window->setWindowTitle(localized(QStringLiteral("Preview")));
    window->setMinimumSize(minimumWindowSize);
    {
        const PreviewPanelPlacement placing(*window);
        window->resize(size);
        // A size the user gave the window before wins over the clip's.
        if (auto saved = savedFrame()) window->resize(saved->size());
    }
    connect(window, &PreviewPanelWindow::closing, this, [this] { dismiss(); });
    // Connected after the sizing above, so that resize cannot schedule a save.
    connect(window, &PreviewPanelWindow::frameChangedByUser, this, &PreviewCoordinator::scheduleFrameSave);
    panel_ = window;
}

// With keepFocus the preview takes the keyboard. Otherwise the focus is handed back only if we are
// now in front and someone else was before: an editor that was in front is activated again, but if
// the user has since switched to a third application, nothing is done.
void PreviewCoordinator::bringForward(const std::optional<RunningApplication>& previous) {
    if (deps_.activation == PreviewActivation::keepFocus) {
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
        if (deps_.workspace) deps_.workspace->activate(ownWindow());
        return;
    }
    // Shown without activation, the window leaves the keyboard where it was;
    // when we had taken it meanwhile, the user's application gets it back.
    panel_->show();
    panel_->raise();
    if (!deps_.workspace || !previous) return;
    const std::optional<RunningApplication> front = deps_.workspace->frontmostApplication();
    const bool weAreActive = front && deps_.workspace->isOwn(*front);
    if (weAreActive && !deps_.workspace->isOwn(*previous) && previous->bundleIdentifier != front->bundleIdentifier)
        deps_.workspace->activate(*previous);
}

// Reads "x y width height" as saveFrame writes it. "100 80 640 480" gives that rectangle; "100 80
// 640" has three parts and "100 80 0 480" has no width, so both count as nothing saved. Negative x
// and y are accepted, as a screen may lie left of or above the primary one.
std::optional<QRect> PreviewCoordinator::savedFrame() const {
    const std::optional<QString> text = deps_.defaults->stringValue(frameDefaultsKey);
    if (!text) return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

// A hidden window is not written. The order and the spaces must match what savedFrame parses.
void PreviewCoordinator::saveFrame() {
    if (!panel_ || !panel_->isVisible()) return;
    const QRect frame = panel_->geometry();
    deps_.defaults->setString(
        frameDefaultsKey,
        QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}

// Each change restarts the wait, so changes at 0, 200 and 400 ms lead to one write at 900 ms.
void PreviewCoordinator::scheduleFrameSave() {
    frameSave_.cancel();
    QPointer<PreviewCoordinator> self(this);
    frameSave_ = deps_.timers->singleShot(kFrameSaveDelay, this, [self] {
        // A window that is still, or again, exactly where positionPanel put it has nothing of the
        // user's to save.
        if (self && self->panel_ && self->panel_->geometry() != self->placedGeometry_) self->saveFrame();
    });
}

RunningApplication PreviewCoordinator::ownWindow() const {
    RunningApplication self;
    // winId() creates the native window if there is none yet. Without a panel the window field
    // keeps its default.
    if (panel_) self.window = std::uint32_t(panel_->winId());
    return self;
}

void PreviewCoordinator::retitle() {
    if (panel_) panel_->setWindowTitle(localized(QStringLiteral("Preview")));
}

}  // namespace kavra
