#pragma once

#include "ViewModels/ClipboardContentSnapshot.h"
#include "ViewModels/PasteboardTypeEntryBuilder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

namespace kavra::test {

// A one-item capture holding `targets` (type, bytes) in order, as the
// inspector sheet gets it; no item when there are none.
inline ClipboardContentSnapshot snapshotOf(const QList<std::pair<QString, QByteArray>>& targets,
                                           qint64 changeCount = 7) {
    ClipboardContentSnapshot snapshot;
    snapshot.id = QUuid::createUuid();
    snapshot.changeCount = changeCount;
    snapshot.itemCount = targets.isEmpty() ? 0 : 1;
    for (const auto& [name, data] : targets)
        snapshot.entries.append(buildPasteboardTypeEntry(
            {.typeIdentifier = name, .data = data, .extent = {}, .itemIndex = 0, .imageBox = QSize(1320, 400)}));
    return snapshot;
}

}  // namespace kavra::test
