/*
 * Stores a session's new clip before announcing it, so itemChanged handlers already read the new
 * one.
 */
#include "Application/PreviewWindowSession.h"

namespace kavra {

void PreviewWindowSession::setItem(const ClipListItem& item) {
    item_ = item;
    emit itemChanged();
}

}  // namespace kavra
