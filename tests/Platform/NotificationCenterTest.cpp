/*
 * Checks how callbacks registered under a name are called: in the order they were added, with or
 * without the posted object, and from a list that may change while a post is running. Each test
 * builds its own center and records the calls in local variables that the callbacks capture by
 * reference, so a post must come while those are still alive.
 */
#include "Platform/NotificationCenter.h"

#include <gtest/gtest.h>
#include <QStringList>

using namespace kavra;

TEST(NotificationCenter, PostReachesObserversOfThatNameInOrderUntilRemoved) {
    NotificationCenter center;
    QStringList calls;
    const auto first = center.addObserver("A", [&] { calls << "first"; });
    center.addObserver("B", [&] { calls << "other name"; });
    center.addObserver("A", [&] { calls << "second"; });

    center.post("A");
    EXPECT_EQ(calls, QStringList({"first", "second"}));

    calls.clear();
    center.removeObserver(first);
    center.removeObserver(first);  // a second removal is harmless
    center.post("A");
    EXPECT_EQ(calls, QStringList({"second"}));
}

TEST(NotificationCenter, CallbacksMayChangeObserversWhilePosting) {
    NotificationCenter center;
    QStringList calls;
    // Declared before both observers because the remover needs the token of the one added after
    // it; it reads the variable only when posted.
    NotificationCenter::Token victim = 0;
    center.addObserver("A", [&] {
        calls << "remover";
        center.removeObserver(victim);
        center.addObserver("A", [&] { calls << "late"; });
    });
    victim = center.addObserver("A", [&] { calls << "victim"; });

    center.post("A");
    EXPECT_EQ(calls, QStringList({"remover"}));  // removed before its turn; the new one waits

    calls.clear();
    center.post("A");
    EXPECT_EQ(calls, QStringList({"remover", "late"}));  // the one added now waits again
}

TEST(NotificationCenter, ObjectReachesObserversThatReadIt) {
    NotificationCenter center;
    QList<QVariant> objects;
    int plainCalls = 0;
    center.addObserver("A", [&](const QVariant& object) { objects << object; });
    center.addObserver("A", [&] { ++plainCalls; });

    center.post("A", true);
    // With no object given, the reading observer is still called and gets an invalid QVariant.
    center.post("A");
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0], QVariant(true));
    EXPECT_FALSE(objects[1].isValid());
    EXPECT_EQ(plainCalls, 2);
}
