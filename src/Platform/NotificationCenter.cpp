/*
 * Keeps callbacks in a map keyed by an increasing token and runs the matching ones on the caller's
 * stack. Posting copies the matches first, so a callback can change the map without upsetting the
 * walk.
 */
#include "Platform/NotificationCenter.h"

#include "Platform/MainThread.h"

#include <utility>
#include <vector>

namespace kavra {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Callback callback) {
    // Wrapped to drop the object, so both kinds of observer share one map.
    return addObserver(name, ObjectCallback([callback = std::move(callback)](const QVariant&) { callback(); }));
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, ObjectCallback callback) {
    assertMainThread("NotificationCenter");
    // Incremented before use, so the first token is 1.
    const Token token = ++lastToken_;
    observers_.emplace(token, Observer{name, std::move(callback)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    assertMainThread("NotificationCenter");
    observers_.erase(token);
}

void NotificationCenter::post(const QString& name, const QVariant& object) {
    assertMainThread("NotificationCenter");
    // Callbacks may change the observers; walk a snapshot and re-check each one.
    std::vector<std::pair<Token, ObjectCallback>> snapshot;
    for (const auto& [token, observer] : observers_)
        if (observer.name == name) snapshot.emplace_back(token, observer.callback);
    // The copied callback stays alive even when it removes its own observer while running.
    for (const auto& [token, callback] : snapshot)
        if (observers_.count(token) != 0) callback(object);
}

}  // namespace kavra
