#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <chrono>

namespace kavra::test {

// The calling thread's time so far spent runnable but waiting for a
// processor, from the kernel's scheduler statistics; zero where the kernel
// keeps none. A loaded machine stretches the calling thread's wall-clock
// gaps by this much, so a gap less this is the thread's own: its work or
// its blocking.
inline std::chrono::nanoseconds runQueueWait() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return std::chrono::nanoseconds(fields.value(1).toLongLong());
}

}  // namespace kavra::test
