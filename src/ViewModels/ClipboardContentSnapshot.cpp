/*
 * Builds a snapshot of the clipboard, one entry per inspected target, and tells which entries have
 * to be masked. During capture the inspection's callbacks fill a shared snapshot, and the last one
 * posts it to the application object's thread, where the receiver gets it if its context still
 * exists.
 */
#include "ViewModels/ClipboardContentSnapshot.h"

#include "Platform/Pasteboard.h"
#include "ViewModels/PasteboardTypeEntryBuilder.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInspector, "app.kavra.ClipboardManager.Inspector")

namespace kavra {

// One marker covers the whole snapshot, other entries included; a snapshot without entries is not
// concealed.
bool ClipboardContentSnapshot::isConcealed() const {
    return std::ranges::any_of(entries, [](const PasteboardTypeEntry& entry) { return entry.isConcealedMarker; });
}

bool ClipboardContentSnapshot::isMasked(const PasteboardTypeEntry& entry) const {
    return entry.textSensitivity == PasteboardTypeEntry::TextSensitivity::flagged || isConcealed();
}

namespace {

// The switch has no default, so a compiler can warn when a status is added without a case here.
PasteboardTypeEntry::Extent extentOf(RepresentationStatus status) {
    switch (status) {
        case RepresentationStatus::complete: break;
        case RepresentationStatus::overSize: return PasteboardTypeEntry::Extent::overSize;
        case RepresentationStatus::unavailable: return PasteboardTypeEntry::Extent::notReadInTime;
    }
    return PasteboardTypeEntry::Extent::whole;
}

}  // namespace

void ClipboardContentSnapshot::capture(CaptureRequest request) {
    // Filled on the inspection's thread only, handed over once at its end.
    auto building = std::make_shared<ClipboardContentSnapshot>();
    // The id takes part in operator==, so two captures of an unchanged clipboard still compare
    // unequal.
    building->id = QUuid::createUuid();
    // Copied out because the callbacks can run after this call has returned and the request is
    // gone.
    const QSize imageBox = request.imageBox;
    request.pasteboard->inspect({
        .onTarget =
            [building, imageBox](const PasteboardInspectedTarget& target) {
                building->entries.append(buildPasteboardTypeEntry({
                    .typeIdentifier = target.name,
                    .data = target.data,
                    .extent = extentOf(target.status),
                    .itemIndex = 0,
                    .imageBox = imageBox,
                }));
            },
        .onFinished =
            [building, context = request.context,
             onCaptured = std::move(request.onCaptured)](const PasteboardInspection& inspection) {
                // The counts are known at the end, so they are filled in here, before the snapshot
                // is handed over.
                building->changeCount = inspection.changeCount;
                building->itemCount = inspection.itemCount;
                qCInfo(lcInspector) << "Clipboard snapshot changeCount=" << building->changeCount
                                    << "items=" << building->itemCount << "types=" << building->entries.size();
                // The application object outlives every context; the
                // context is tested on the GUI thread, where it is deleted.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [building, context, onCaptured] {
                        // Moving out is fine as nothing reads the shared snapshot after this; with
                        // the context gone it is simply dropped.
                        if (context) onCaptured(std::move(*building));
                    },
                    Qt::QueuedConnection);
            },
    });
}

}  // namespace kavra
