#pragma once

#include "ChildProcess.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <memory>
#include <optional>

namespace kavra::test {

// One object of an application's accessible tree as a screen reader reads
// it over AT-SPI.
struct AccessibleNode {
    QString name;
    QString role;   // AT-SPI's role name: "label", "push button", "password text"…
    QString text;   // what a text interface holds (fields, text areas); empty otherwise
    QRect extents;  // in screen coordinates
    int depth = 0;  // 0 for the application's top-level windows
    // AT-SPI's selected state: a list's chosen row.
    bool selected = false;
};

// A session bus of this desktop with the accessibility bus behind it (the
// session bus starts at-spi-bus-launcher on demand, which starts the
// accessibility bus and its registry): the application, launched with
// `environment()`, puts its accessible tree there. Ended with the object
// (the launcher follows its session bus). Main thread.
class AccessibilityBus {
public:
    // Starts both buses; none with `error` set when a program is missing or
    // a bus did not come up.
    static std::unique_ptr<AccessibilityBus> start(QString* error);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // What an application's launch adds to its environment: the session bus,
    // and accessibility on without a screen reader.
    QHash<QString, QString> environment() const;

    // The showing objects of the process `pid`'s top-level windows, depth
    // first, in the tree's order. Objects that are hidden, and everything
    // under them, are left out. Empty when the process is not on the bus.
    QList<AccessibleNode> showingNodes(pid_t pid);

    // The names and texts of every object of the process, hidden ones
    // included (a hidden widget still answers a screen reader).
    QStringList everyText(pid_t pid);

private:
    AccessibilityBus() = default;
    std::optional<QString> serviceOf(pid_t pid);

    ChildProcess sessionBus_;
    QString sessionAddress_;
    std::optional<QDBusConnection> accessibility_;
};

// The nodes of the top-level window (a node of depth 0 and those below it)
// whose extents hold `point`; empty when none does.
QList<AccessibleNode> windowAt(const QList<AccessibleNode>& nodes, QPoint point);
// The first node named `name`, if any.
std::optional<AccessibleNode> findNode(const QList<AccessibleNode>& nodes, const QString& name);
// Whether a node's name or text contains `text`.
bool showsText(const QList<AccessibleNode>& nodes, const QString& text);
// Moves the pointer to the middle of `node` and clicks it, as a user does;
// whether xdotool did.
bool click(const AccessibleNode& node);

}  // namespace kavra::test
