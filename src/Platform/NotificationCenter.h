#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>

namespace kavra {

// Named notifications, each with an optional object (an invalid QVariant when
// none), delivered synchronously to every observer of the name, in the order
// they were added.
//
// Main thread only: every member must be called on the thread that runs the
// QCoreApplication (asserted in debug builds). Callbacks may add or remove
// observers and post again: an observer removed during a post is not called
// afterwards, and one added during a post is first called by the next post.
class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Callback = std::function<void()>;
    using ObjectCallback = std::function<void(const QVariant& object)>;

    // The process-wide default centre.
    static NotificationCenter& shared();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers `callback` for `name`; the token removes it. Tokens are never 0
    // and never reused.
    Token addObserver(const QString& name, Callback callback);
    // The same, for an observer that reads the notification's object.
    Token addObserver(const QString& name, ObjectCallback callback);

    // Stops the observer; unknown or already removed tokens are ignored.
    void removeObserver(Token token);

    // Calls the observers of `name`, handing them `object`.
    void post(const QString& name, const QVariant& object = {});

private:
    struct Observer {
        QString name;
        ObjectCallback callback;
    };

    std::map<Token, Observer> observers_;  // ordered by token, hence by addition
    Token lastToken_ = 0;
};

}  // namespace kavra
