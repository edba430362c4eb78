#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace kavra {

// Named notifications without payload, delivered synchronously to every
// observer of the name, in the order they were added.
//
// Main thread only: every member must be called on the thread that runs the
// QCoreApplication (asserted in debug builds). Callbacks may add or remove
// observers and post again: an observer removed during a post is not called
// afterwards, and one added during a post is first called by the next post.
class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Callback = std::function<void()>;

    // The process-wide default centre.
    static NotificationCenter& shared();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers `callback` for `name`; the token removes it. Tokens are never 0
    // and never reused.
    Token addObserver(const QString& name, Callback callback);

    // Stops the observer; unknown or already removed tokens are ignored.
    void removeObserver(Token token);

    // Calls the observers of `name`.
    void post(const QString& name);

private:
    struct Observer {
        QString name;
        Callback callback;
    };

    std::map<Token, Observer> observers_;  // ordered by token, hence by addition
    Token lastToken_ = 0;
};

}  // namespace kavra
