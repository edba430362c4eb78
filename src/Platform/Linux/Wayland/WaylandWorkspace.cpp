// The application in front on Wayland: the compositor's activated toplevel.
#include "Platform/Linux/Wayland/WaylandWorkspace.h"

#include "Platform/AppIconProvider.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/Wayland/WaylandConnection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <wayland-client.h>

#include <map>

Q_LOGGING_CATEGORY(lcWaylandWorkspace, "app.kavra.ClipboardManager.Workspace.Wayland")

namespace kavra {

namespace {
constexpr int iconSize = 64;
}

// The toplevels the compositor lists, on the loop thread; the activated
// one's changes go to the workspace on the main thread.
struct WaylandWorkspace::Toplevels {
    // Events fill the pending fields one by one, and done() moves them into appId and activated
    // together, so nobody acts on a half-received change. `listed` stays false until the first
    // done(), which keeps a toplevel without complete details out of the announced list and out of
    // activate().
    struct Handle {
        zwlr_foreign_toplevel_handle_v1* proxy = nullptr;
        QString appId, pendingAppId;
        bool activated = false, pendingActivated = false, listed = false;
        std::uint64_t activatedOrder = 0;  // the latest activation's rank, 0 never
        std::uint64_t key = 0;             // tells this toplevel from every other, never reused
    };

    explicit Toplevels(WaylandWorkspace& owner) : owner_(owner) {}
    // The proxies belong to the connection's display, so this has to run while the connection
    // still exists and after its loop has stopped; the workspace's destructor keeps that order.
    ~Toplevels() {
        for (auto& [proxy, handle] : handles_) zwlr_foreign_toplevel_handle_v1_destroy(proxy);
        if (manager_) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
        if (seat_) wl_seat_destroy(seat_);
    }

    // Only a missing manager is a failure. Without a seat the front is still followed, and
    // activate() later warns and does nothing.
    bool bind(WaylandConnection& connection) {
        connection_ = &connection;
        manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            connection.bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
        if (!manager_) return false;
        // Only named in activation requests: no listener.
        seat_ = static_cast<wl_seat*>(connection.bind(&wl_seat_interface, 1));
        static const zwlr_foreign_toplevel_manager_v1_listener listener = {
            .toplevel = [](void* data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* handle) { static_cast<Toplevels*>(data)->add(handle); },
            .finished = [](void*, zwlr_foreign_toplevel_manager_v1*) {},
        };
        zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &listener, this);
        return true;
    }

    void add(zwlr_foreign_toplevel_handle_v1* proxy) {
        handles_[proxy].proxy = proxy;
        // Keys count up from 1 and are not tied to the proxy's address, which may be handed out
        // again once closed() has destroyed the proxy.
        handles_[proxy].key = ++keys_;
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            .title = [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
            .app_id =
                [](void* data, zwlr_foreign_toplevel_handle_v1* h, const char* appId) {
                    static_cast<Toplevels*>(data)->handles_[h].pendingAppId = QString::fromUtf8(appId);
                },
            .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            .state =
                [](void* data, zwlr_foreign_toplevel_handle_v1* h, wl_array* states) {
                    // Each state event carries the full set of states, so a set without the
                    // activated one means the toplevel is no longer in front. The array's size is
                    // in bytes: 8 bytes hold two states.
                    bool activated = false;
                    const auto* state = static_cast<const std::uint32_t*>(states->data);
                    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
                        activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
                    static_cast<Toplevels*>(data)->handles_[h].pendingActivated = activated;
                },
            .done = [](void* data, zwlr_foreign_toplevel_handle_v1* h) { static_cast<Toplevels*>(data)->done(h); },
            .closed = [](void* data, zwlr_foreign_toplevel_handle_v1* h) { static_cast<Toplevels*>(data)->closed(h); },
            .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
        };
        zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &listener, this);
    }

    void done(zwlr_foreign_toplevel_handle_v1* proxy) {
        Handle& h = handles_[proxy];
        // An app id that changes while the toplevel stays activated counts as a new activation
        // too: going from "a" to "b" in front must replace the application the main thread knows.
        const bool becameActive = h.pendingActivated && (!h.activated || h.appId != h.pendingAppId);
        const bool listChanged = h.appId != h.pendingAppId || !h.listed;
        h.appId = h.pendingAppId;
        h.listed = true;
        // Queued before the activation below, so on the main thread toplevelAppIds_ already holds
        // this app id when onActivated() runs.
        if (listChanged) announceList();
        if (becameActive) h.activatedOrder = ++activations_;
        h.activated = h.pendingActivated;
        if (h.activated) active_ = proxy;
        if (!becameActive) {
            // The compositor may report the new front before the old one loses its state. active_
            // then already points to the new toplevel, and the check keeps the old one's late
            // change from clearing the front.
            if (!h.activated && active_ == proxy) noneActive();
            return;
        }
        // Taken on the loop thread, so the time a busy main thread needs to get to the queued call
        // does not shift the moment of activation.
        const auto time = PlatformClock::now();
        QMetaObject::invokeMethod(
            &owner_, [owner = &owner_, appId = h.appId, key = h.key, time] { owner->onActivated(appId, key, time); },
            Qt::QueuedConnection);
    }

    // The front is cleared and `listed` read before the erase, because the entry is gone
    // afterwards. A toplevel that closes before its first done() was not announced, so the list
    // need not be sent again.
    void closed(zwlr_foreign_toplevel_handle_v1* proxy) {
        if (active_ == proxy) noneActive();
        const bool wasListed = handles_[proxy].listed;
        handles_.erase(proxy);
        zwlr_foreign_toplevel_handle_v1_destroy(proxy);
        if (wasListed) announceList();
    }

    // The app ids of the toplevels, for the main thread to tell which
    // applications have a window to activate.
    void announceList() {
        // An application with two windows appears twice; readers only look for the first match, so
        // duplicates do no harm.
        QStringList appIds;
        for (const auto& [proxy, handle] : handles_)
            if (handle.listed) appIds.append(handle.appId);
        QMetaObject::invokeMethod(
            &owner_, [owner = &owner_, appIds] { owner->toplevelAppIds_ = appIds; }, Qt::QueuedConnection);
    }

    // Asks the compositor to activate the toplevel of `appId` the user had
    // in front last. Loop thread.
    void activate(const QString& appId) {
        zwlr_foreign_toplevel_handle_v1* chosen = nullptr;
        std::uint64_t order = 0;
        for (const auto& [proxy, handle] : handles_) {
            if (!handle.listed || handle.appId != appId) continue;
            // The `!chosen` test lets a toplevel that was not yet activated, with order 0, be
            // picked when there is no better one. With orders 0, 3 and 2 the one with 3 wins.
            if (!chosen || handle.activatedOrder > order) {
                chosen = proxy;
                order = handle.activatedOrder;
            }
        }
        if (!chosen || !seat_) {
            qCWarning(lcWaylandWorkspace).noquote()
                << "Cannot activate" << appId << (seat_ ? "(its window closed)" : "(the compositor offers no seat)");
            return;
        }
        zwlr_foreign_toplevel_handle_v1_activate(chosen, seat_);
        // libwayland only buffers the request, so without the flush it could sit unsent until
        // something else writes to the connection.
        connection_->flush();
    }

    // Forgets the active toplevel here and has the main thread clear its front in turn, after the
    // activations queued earlier.
    void noneActive() {
        active_ = nullptr;
        QMetaObject::invokeMethod(
            &owner_, [owner = &owner_] { owner->onNoneActive(); }, Qt::QueuedConnection);
    }

    WaylandWorkspace& owner_;
    WaylandConnection* connection_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint64_t activations_ = 0;
    std::uint64_t keys_ = 0;
    std::map<zwlr_foreign_toplevel_handle_v1*, Handle> handles_;
    zwlr_foreign_toplevel_handle_v1* active_ = nullptr;
};

WaylandWorkspace::WaylandWorkspace(std::shared_ptr<Workspace> x11, std::shared_ptr<DesktopEntryIndex> entries,
                                   std::shared_ptr<const AppIconProviding> icons, const QString& socket,
                                   QObject* parent)
    : Workspace(parent), x11_(std::move(x11)), entries_(std::move(entries)), icons_(std::move(icons)) {
    connection_ = std::make_unique<WaylandConnection>(socket);
    toplevels_ = std::make_unique<Toplevels>(*this);
    // On failure both members are dropped, the toplevels first because their proxies use the
    // connection. A null toplevels_ is what tracksToplevels() reads from then on, while lost_
    // stays false: this case differs from a connection that is lost later.
    if (!connection_->probe() || !toplevels_->bind(*connection_)) {
        qCInfo(lcWaylandWorkspace) << "The compositor lists no toplevels: no application is known to be in front";
        toplevels_.reset();
        connection_.reset();
        return;
    }
    // The list as it stands arrives before the loop starts.
    connection_->roundtrip();
    // The first round trip brings the handles, which get their listeners in add(); the second lets
    // events sent for those handles arrive. Their results are queued calls, so front_ and
    // toplevelAppIds_ are still empty when the constructor returns and fill once the main event
    // loop runs.
    connection_->roundtrip();
    // The loss is passed on as a queued call, so lost_ and front_ are only touched on the main
    // thread and need no lock.
    connection_->start([this](const QString&) {
        QMetaObject::invokeMethod(
            this, [this] { onLost(); }, Qt::QueuedConnection);
    });
}

WaylandWorkspace::~WaylandWorkspace() {
    // The loop must have ended before toplevels_ goes, since its listeners and the calls posted by
    // activate() hold plain pointers to it.
    if (connection_) connection_->stop();
    toplevels_.reset();
    connection_.reset();
}

bool WaylandWorkspace::tracksToplevels() const { return toplevels_ != nullptr && !lost_; }

std::optional<DesktopEntry> WaylandWorkspace::entryForAppId(const QString& appId) const {
    // The app id is chosen by the client, so it has to pass the lookup check before it is used to
    // find an entry. The lookups go from strict to loose: the exact id, the StartupWMClass, then
    // the id in any case.
    if (!entries_ || !AppIconProviding::isLookupSafeAppId(appId)) return std::nullopt;
    std::optional<DesktopEntry> entry = entries_->entry(appId);
    if (!entry) entry = entries_->entryForStartupWMClass(appId);
    if (!entry) entry = entries_->entryForIdIgnoringCase(appId);
    return entry;
}

RunningApplication WaylandWorkspace::applicationForAppId(const QString& appId) const {
    RunningApplication app;
    if (appId.isEmpty()) return app;
    const std::optional<DesktopEntry> entry = entryForAppId(appId);
    // The entry's id replaces the app id when one is found. If "Foo" resolves to the entry "foo",
    // the identifier is "foo", so later comparisons with listed app ids have to resolve those as
    // well.
    app.bundleIdentifier = entry ? entry->id : appId;
    const QString name = entry ? entry->displayName() : QString();
    app.localizedName = name.isEmpty() ? appId : name;
    if (entry && icons_) app.iconPNGData = icons_->iconPNGData(entry->id, iconSize);
    return app;
}

void WaylandWorkspace::onActivated(const QString& appId, std::uint64_t key, PlatformClock::time_point time) {
    // Calls queued before the loss can still arrive after onLost(); they must not bring back a
    // front the X11 workspace now answers for.
    if (lost_) return;
    qCInfo(lcWaylandWorkspace).noquote() << "In front:" << appId;
    front_ = applicationForAppId(appId);
    front_->windowKey = key;
    emit applicationActivated(*front_, time);
}

void WaylandWorkspace::onNoneActive() {
    if (lost_) return;
    qCInfo(lcWaylandWorkspace) << "No application in front";
    front_.reset();
}

// Only the flag changes here: connection_ and toplevels_ live on until the destructor, and the
// flag turns the other methods to the X11 workspace.
void WaylandWorkspace::onLost() {
    lost_ = true;
    front_.reset();
    qCWarning(lcWaylandWorkspace) << "Wayland toplevel list lost; the front application is the X11 one from now on";
}

// Goes to X11 only after a loss. When the compositor listed no toplevels from the start, front_ is
// simply empty, which means unknown.
std::optional<RunningApplication> WaylandWorkspace::frontmostApplication() const {
    if (lost_) return x11_->frontmostApplication();
    return front_;
}

// There are three cases: after a loss the X11 workspace decides, with a toplevel list the answer
// is no, and without one it is yes, since the front is then unknown.
bool WaylandWorkspace::mayHideFront() const { return lost_ ? x11_->mayHideFront() : !tracksToplevels(); }

// Our windows are X11 windows: the X11 workspace sees whether one is active.
bool WaylandWorkspace::ownWindowHasKeyboard() const { return x11_->ownWindowHasKeyboard(); }

bool WaylandWorkspace::activateQuestionOver(std::uint32_t window) { return x11_->activateQuestionOver(window); }
// Our windows are X11 windows, which the compositor lists by their class,
// our application name (else, natively, by our desktop entry's id).
bool WaylandWorkspace::isOwn(const RunningApplication& app) const {
    if (app.window) return x11_->isOwn(app);
    if (!app.bundleIdentifier || app.bundleIdentifier->isEmpty()) return false;
    const QString ours = QCoreApplication::applicationName();
    // Without an application name there is nothing to compare, and the answer is no.
    if (ours.isEmpty()) return false;
    if (*app.bundleIdentifier == ours) return true;
    // Our name is resolved the same way as any app id, because applicationForAppId() may have put
    // the entry's id in place of the name.
    const std::optional<DesktopEntry> entry = entryForAppId(ours);
    return entry && *app.bundleIdentifier == entry->id;
}

// Exact matches are tried over the whole list first, so desktop entries are only looked up when
// the identifier is an entry's id and not an app id. With "Foo" listed and the identifier "foo",
// the second pass finds "Foo", the spelling the toplevel's handle is compared with.
std::optional<QString> WaylandWorkspace::toplevelAppId(const RunningApplication& app) const {
    if (app.window || !tracksToplevels() || !app.bundleIdentifier) return std::nullopt;
    for (const QString& appId : toplevelAppIds_) {
        if (appId == *app.bundleIdentifier) return appId;
    }
    for (const QString& appId : toplevelAppIds_) {
        const std::optional<DesktopEntry> entry = entryForAppId(appId);
        if (entry && entry->id == *app.bundleIdentifier) return appId;
    }
    return std::nullopt;
}

// An application this workspace put in front has no X11 window: the
// compositor activates its toplevel, and the `activated` state that follows
// moves the front as any other activation does.
bool WaylandWorkspace::activate(const RunningApplication& app) {
    if (app.window || !tracksToplevels()) return x11_->activate(app);
    const std::optional<QString> appId = toplevelAppId(app);
    if (!appId) return false;
    // The app id is copied into the call because the loop thread runs it later. The result only
    // tells about the posting: the window may close before then, and activate() on the loop thread
    // just logs that.
    return connection_->post([toplevels = toplevels_.get(), appId = *appId] { toplevels->activate(appId); });
}

bool WaylandWorkspace::isActive(const RunningApplication& app) const {
    if (app.window || !tracksToplevels()) return x11_->isActive(app);
    // The middle test matters, as two empty optionals compare equal. Windows are not told apart
    // here: any window of the same application in front counts.
    return front_ && front_->bundleIdentifier && front_->bundleIdentifier == app.bundleIdentifier;
}

bool WaylandWorkspace::isTerminated(const RunningApplication& app) const {
    if (app.window || !tracksToplevels()) return x11_->isTerminated(app);
    // Terminated here means without a listed toplevel, so a process that runs on with no window
    // counts as terminated too.
    return !toplevelAppId(app).has_value();
}
std::optional<QRect> WaylandWorkspace::focusedWindowFrame(const RunningApplication& app) const {
    return x11_->focusedWindowFrame(app);
}
QList<RunningApplication> WaylandWorkspace::runningApplications() const { return x11_->runningApplications(); }
bool WaylandWorkspace::reveal(const QString& path) { return x11_->reveal(path); }
bool WaylandWorkspace::revealPaths(const QStringList& paths) { return x11_->revealPaths(paths); }
bool WaylandWorkspace::openFolder(const QString& path) { return x11_->openFolder(path); }
bool WaylandWorkspace::openFile(const QString& path) { return x11_->openFile(path); }

}  // namespace kavra
