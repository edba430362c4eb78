#include "ViewModels/AppModel.h"

namespace kavra {

void AppModel::setClipboardContentSnapshot(std::optional<ClipboardContentSnapshot> snapshot) {
    assign(clipboardContentSnapshot_, snapshot, &AppModel::clipboardContentSnapshotChanged);
}

}  // namespace kavra
