/*
 * Draws an icon source and an installed-app probe out of one provider, so rows and preview header
 * answer from the same object.
 */
#include "Views/Components/InstalledAppIcons.h"

#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/PreviewMetaView.h"

namespace kavra {

void installAppIconProvider(std::shared_ptr<const AppIconProviding> icons) {
    ClipRowIcons::installSharedSource(ClipRowIcons::iconsOf(icons));
    InstalledAppLookup::installSharedProbe(InstalledAppLookup::installedIn(icons));
    // Moved only in this last use; the calls above still need the pointer.
    PreviewMetaView::setAppIconProvider(std::move(icons));
}

}  // namespace kavra
