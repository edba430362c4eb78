#pragma once

#include "ViewModels/ClipRowConfiguration.h"

#include <functional>
#include <optional>

namespace kavra {

class AppModel;
class ResultsController;

// Builds the rows of both history lists (main window: "HistoryRow",
// sidebar: "SidebarHistoryRow") from the list's controller and the model,
// as they are when called. Main thread.
struct ClipRowFactory {
    struct RowRequest {
        std::optional<QString> accessibilityPrefix;
        bool showDelete = false;
        bool isSelected = false;
        bool isCursor = false;
    };
    struct RowCallbacks {
        std::function<void()> onDelete;
        std::function<void(ClickModifiers)> onSelect;  // empty: a click previews
        std::function<void()> onPreview;
    };

    static ClipRowConfiguration standardConfiguration(const ClipListItem& item, ResultsController& results,
                                                      AppModel& model, const RowRequest& request);
    static ClipRowActions standardActions(const ClipListItem& item, ResultsController& results, AppModel& model,
                                          RowCallbacks callbacks);

    // The 1-based place of the clip in the paste queue, or none.
    static std::optional<int> queuePosition(const ClipListItem& item, const AppModel& model);
    // Whether the clip is sensitive and its reveal is locked.
    static bool isSensitiveItemLocked(const ClipListItem& item, AppModel& model);
};

}  // namespace kavra
