// The two data-control protocols behind one seam: they name their objects
// differently and speak the same requests and events.
#include "Platform/Linux/Wayland/WaylandDataControl.h"

#include "Platform/Linux/Wayland/WaylandConnection.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <unordered_map>

namespace kavra {
namespace {

// One protocol's names, for the template below.
#define KAVRA_DATA_CONTROL_TRAITS(Name, prefix, maxVersionValue)                                                     \
    struct Name {                                                                                                    \
        using Manager = prefix##_manager_v1;                                                                         \
        using Device = prefix##_device_v1;                                                                           \
        using Source = prefix##_source_v1;                                                                           \
        using Offer = prefix##_offer_v1;                                                                             \
        using DeviceListener = prefix##_device_v1_listener;                                                          \
        using SourceListener = prefix##_source_v1_listener;                                                          \
        using OfferListener = prefix##_offer_v1_listener;                                                            \
        static constexpr std::uint32_t maxVersion = maxVersionValue;                                                 \
        static const wl_interface* managerInterface() { return &prefix##_manager_v1_interface; }                     \
        static Device* getDevice(Manager* m, wl_seat* seat) { return prefix##_manager_v1_get_data_device(m, seat); } \
        static Source* createSource(Manager* m) { return prefix##_manager_v1_create_data_source(m); }                \
        static void destroyManager(Manager* m) { prefix##_manager_v1_destroy(m); }                                   \
        static void setSelection(Device* d, Source* s) { prefix##_device_v1_set_selection(d, s); }                   \
        static void destroyDevice(Device* d) { prefix##_device_v1_destroy(d); }                                      \
        static void addDeviceListener(Device* d, const DeviceListener* l, void* data) {                              \
            prefix##_device_v1_add_listener(d, l, data);                                                             \
        }                                                                                                            \
        static void offerType(Source* s, const char* type) { prefix##_source_v1_offer(s, type); }                    \
        static void destroySource(Source* s) { prefix##_source_v1_destroy(s); }                                      \
        static void addSourceListener(Source* s, const SourceListener* l, void* data) {                              \
            prefix##_source_v1_add_listener(s, l, data);                                                             \
        }                                                                                                            \
        static void receive(Offer* o, const char* type, int fd) { prefix##_offer_v1_receive(o, type, fd); }          \
        static void destroyOffer(Offer* o) { prefix##_offer_v1_destroy(o); }                                         \
        static void addOfferListener(Offer* o, const OfferListener* l, void* data) {                                 \
            prefix##_offer_v1_add_listener(o, l, data);                                                              \
        }                                                                                                            \
    };

// zwlr at version 2 (its primary-selection events, dropped unread, come
// with it); ext's first version has them too.
KAVRA_DATA_CONTROL_TRAITS(ExtDataControl, ext_data_control, 1)
KAVRA_DATA_CONTROL_TRAITS(WlrDataControl, zwlr_data_control, 2)
#undef KAVRA_DATA_CONTROL_TRAITS

template <typename P>
class Offer final : public DataControlOffer {
public:
    // Takes over the proxy. The listener is attached at once because the type events follow the
    // announcement, and libwayland drops events for a proxy without a listener.
    explicit Offer(typename P::Offer* offer) : offer_(offer) {
        static const typename P::OfferListener listener = {
            .offer = [](void* data, typename P::Offer*, const char* type) {
                auto* self = static_cast<Offer*>(data);
                const QString name = QString::fromUtf8(type);
                // A type announced twice is kept once, at its first place, so the list keeps the
                // owner's order.
                if (!self->types_.contains(name)) self->types_.append(name);
            }};
        P::addOfferListener(offer_, &listener, this);
    }
    ~Offer() override { P::destroyOffer(offer_); }
    const QStringList& mimeTypes() const override { return types_; }
    // Only queues the request; it reaches the compositor at the next flush. libwayland sends a
    // duplicate of the descriptor, so the caller still has to close its own, or a pipe's reader
    // would never see the end.
    void receive(const QString& mimeType, int fd) override { P::receive(offer_, mimeType.toUtf8().constData(), fd); }

private:
    typename P::Offer* offer_;
    QStringList types_;
};

// Our side of a copy: the compositor asks for its data through onSend and ends it through
// onCancelled. Both handlers are called unchecked, so both must be set. The listener holds `this`,
// so the object must stay at one address until it is destroyed.
template <typename P>
class Source final : public DataControlSource {
public:
    Source(typename P::Source* source, DataControl::SourceHandlers handlers)
        : source_(source), handlers_(std::move(handlers)) {
        static const typename P::SourceListener listener = {
            .send = [](void* data, typename P::Source*, const char* type,
                       std::int32_t fd) { static_cast<Source*>(data)->handlers_.onSend(QString::fromUtf8(type), fd); },
            .cancelled = [](void* data, typename P::Source*) { static_cast<Source*>(data)->handlers_.onCancelled(); },
        };
        P::addSourceListener(source_, &listener, this);
    }
    ~Source() override { P::destroySource(source_); }
    void offer(const QString& mimeType) override { P::offerType(source_, mimeType.toUtf8().constData()); }
    // Lets Device name this source in its set-selection request; ownership stays here.
    typename P::Source* proxy() const { return source_; }

private:
    typename P::Source* source_;
    DataControl::SourceHandlers handlers_;
};

// Listens to one seat's clipboard and creates the sources for our own copies. It owns the manager,
// the seat and the device proxies, and holds announced offers until a selection event claims them.
// As a proxy belongs to the connection, the object must be destroyed before the connection closes.
template <typename P>
class Device final : public DataControl {
public:
    Device(typename P::Manager* manager, wl_seat* seat, Handlers handlers)
        : manager_(manager), seat_(seat), handlers_(std::move(handlers)) {
        device_ = P::getDevice(manager_, seat_);
        // One static table serves all devices of a protocol; the data pointer tells the callbacks
        // which object is meant.
        static const typename P::DeviceListener listener = {
            .data_offer = [](void* data, typename P::Device*,
                             typename P::Offer* offer) { static_cast<Device*>(data)->onDataOffer(offer); },
            .selection = [](void* data, typename P::Device*,
                            typename P::Offer* offer) { static_cast<Device*>(data)->onSelection(offer); },
            .finished = [](void* data, typename P::Device*) { static_cast<Device*>(data)->handlers_.onFinished(); },
            .primary_selection = [](void* data, typename P::Device*,
                                    typename P::Offer* offer) { static_cast<Device*>(data)->onPrimary(offer); },
        };
        P::addDeviceListener(device_, &listener, this);
    }

    ~Device() override {
        // Cleared by hand because members are destroyed only after this body, when the device and
        // manager would already be gone.
        announced_.clear();
        P::destroyDevice(device_);
        P::destroyManager(manager_);
        // The seat is bound at version 1, which has no release request, so only the client's proxy
        // is destroyed.
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
    }

    // The manager's interface name, which tells which of the two protocols was chosen.
    QString protocol() const override { return QString::fromLatin1(P::managerInterface()->name); }

    std::unique_ptr<DataControlSource> createSource(SourceHandlers handlers) override {
        return std::make_unique<Source<P>>(P::createSource(manager_), std::move(handlers));
    }

    void setSelection(DataControlSource* source) override {
        // Null clears the selection. The cast is unchecked, so the source must come from
        // createSource() of a device speaking the same protocol. The request needs a flush to go
        // out.
        P::setSelection(device_, source ? static_cast<Source<P>*>(source)->proxy() : nullptr);
    }

private:
    // An offer is announced (its types follow) before the event that uses it.
    void onDataOffer(typename P::Offer* offer) { announced_[offer] = std::make_unique<Offer<P>>(offer); }

    // Moves an announced offer out of the map, making the caller its owner. An offer not in the
    // map, such as one already taken, gives null.
    std::unique_ptr<Offer<P>> take(typename P::Offer* offer) {
        const auto found = announced_.find(offer);
        if (found == announced_.end()) return nullptr;
        std::unique_ptr<Offer<P>> taken = std::move(found->second);
        announced_.erase(found);
        return taken;
    }

    // Null from the compositor means that the clipboard is empty, and the handler is told so with
    // a null offer. Otherwise it receives ownership, and the offer's types have arrived by then.
    void onSelection(typename P::Offer* offer) { handlers_.onSelection(offer ? take(offer) : nullptr); }
    // The primary selection is never read.
    void onPrimary(typename P::Offer* offer) {
        // Destroyed at once, since an offer left in the map would stay there until the device
        // goes, one more for each primary selection.
        if (offer) take(offer).reset();
    }

    typename P::Manager* manager_;
    wl_seat* seat_;
    typename P::Device* device_ = nullptr;
    Handlers handlers_;
    // Keyed by the proxy's pointer, the only thing by which a later event names the offer.
    std::unordered_map<typename P::Offer*, std::unique_ptr<Offer<P>>> announced_;
};

// Returns null if the compositor lacks this protocol or a seat, and checks this before binding
// anything. `handlers` is a reference that is moved from only on success, so after a null the
// caller can still pass it to the other protocol.
template <typename P>
std::unique_ptr<DataControl> makeDevice(WaylandConnection& connection, DataControl::Handlers& handlers) {
    if (!connection.offers(P::managerInterface()->name) || !connection.offers("wl_seat")) return nullptr;
    // Takes the first seat announced, so with several seats only that one's clipboard is followed.
    auto* seat = static_cast<wl_seat*>(connection.bind(&wl_seat_interface, 1));
    auto* manager = static_cast<typename P::Manager*>(connection.bind(P::managerInterface(), P::maxVersion));
    if (!seat || !manager) return nullptr;
    return std::make_unique<Device<P>>(manager, seat, std::move(handlers));
}

}  // namespace

// Tries ext first and falls back to zwlr. On a compositor with only zwlr, the first call returns
// null and leaves `handlers` intact for the second; with neither protocol the result is null. It
// binds globals, so it has to run after probe(), and either before start() or on the loop's
// thread.
std::unique_ptr<DataControl> DataControl::create(WaylandConnection& connection, Handlers handlers) {
    if (auto ext = makeDevice<ExtDataControl>(connection, handlers)) return ext;
    return makeDevice<WlrDataControl>(connection, handlers);
}

}  // namespace kavra
