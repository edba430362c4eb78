// The model operations the history rows call.
#include "Platform/FileRevealing.h"
#include "ViewModels/AppModel.h"

namespace kavra {

void AppModel::revealClipFile(const ClipListItem& item) {
    if (!item.isFile || !item.fileURL || !item.fileURL->isLocalFile() || !fileRevealer_) return;
    fileRevealer_->revealFile(item.fileURL->toLocalFile());
}

}  // namespace kavra
