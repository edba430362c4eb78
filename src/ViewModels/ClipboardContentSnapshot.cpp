#include "ViewModels/ClipboardContentSnapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kavra {

ClipboardContentSnapshot ClipboardContentSnapshot::capture() {
    ClipboardContentSnapshot snapshot;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const QMimeData* data = app ? QGuiApplication::clipboard()->mimeData() : nullptr;
    if (!data) return snapshot;
    for (const QString& type : data->formats())
        snapshot.representations.append({.type = type, .bytes = data->data(type).size()});
    return snapshot;
}

}  // namespace kavra
