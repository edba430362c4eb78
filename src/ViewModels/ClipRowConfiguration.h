#pragma once

#include "Models/ClipModels.h"

#include <QMimeData>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kavra {

// The modifier keys of a row click that selects (Command maps to Ctrl).
struct ClickModifiers {
    bool shift = false;
    bool command = false;
    friend bool operator==(const ClickModifiers&, const ClickModifiers&) = default;
};

// What one history row shows and offers: everything but the closures, so the
// layout, painting and tests need no model. Both lists (main window and
// sidebar) build it for each row they draw. A value; any thread.
struct ClipRowConfiguration {
    ClipListItem item{};
    bool isSelected = false;
    bool isCursor = false;
    bool hasAddToQueue = true;
    std::optional<int> queuePosition{};  // 1-based; absent when not queued
    bool hasShowHistory = true;
    bool hasRevealInFinder = true;
    bool hasSelect = true;
    bool showDelete = false;
    bool alwaysShowCopy = true;
    bool alwaysShowPreview = false;
    bool alwaysShowHistory = true;
    bool previewActionUsesCopyIcon = false;
    QString previewActionAccessibilityIdentifier = QStringLiteral("PreviewClipButton");
    // English: looked up in the display language when drawn.
    QString previewActionAccessibilityLabel = QString::fromUtf8(QT_TRANSLATE_NOOP("Kavra", "Preview Clip"));
    std::optional<QString> searchQuery{};
    SearchExperienceMode searchMode = SearchExperienceMode::rich;
    std::optional<QString> accessibilityPrefix{};  // none: the row is no accessibility element
    bool isUITestMode = false;
    bool isSensitiveLocked = false;
    std::optional<qint64> highlightBlinkItemId{};
    std::uint64_t storeGeneration = 0;  // keys the snippet cache

    // The query without surrounding whitespace and newlines; "" when absent.
    QString activeSearchQuery() const;
};

// The closures of one row, acting on the item the row was built for. An
// empty function is an absent action. Main thread.
struct ClipRowActions {
    std::function<void()> onDelete{};
    std::function<void()> onCopy{};
    std::function<void()> onAddToQueue{};
    std::function<void()> onPreview{};
    std::function<void()> onShowHistory{};
    std::function<void()> onRevealInFinder{};
    std::function<void(ClickModifiers)> onSelect{};
    std::function<void()> onRequestSensitiveUnlock{};
    std::function<void()> onConsumeBlinkHighlight{};
    // Loads the full clip of an event; calls back on the main thread, once,
    // with none when the event is gone.
    std::function<void(qint64 eventId, std::function<void(std::optional<ClipListItem>)>)> hydrateItem{};
    // Creates a missing image thumbnail; calls back on the main thread, once.
    std::function<void(const ClipListItem&, std::function<void(std::optional<QUrl>)>)> backfillImageThumbnail{};
    // The drag payload of a clip (caller owns it); none: plain text of the clip.
    std::function<QMimeData*(const ClipListItem&)> itemProviderForDrag{};
};

// The view state a row keeps while it stays on screen (the list's side table).
struct ClipRowState {
    bool isHovering = false;
    bool isBlinking = false;
    std::uint64_t blinkAnimationToken = 0;
    bool ignoreNextPlainTap = false;
    std::optional<ClipListItem> hydratedItem{};
    std::optional<QUrl> backfilledThumbnailURL{};
    int appInstallLookupGeneration = 0;
};

// hydratedItem when present, else the configuration's item.
const ClipListItem& displayedItem(const ClipRowConfiguration& configuration, const ClipRowState& state);

}  // namespace kavra
