// The entry's application icons reach the process-wide objects that show
// them: the rows' icons, the rows' installed look-ups and the preview's header.
#include "Views/Components/InstalledAppIcons.h"

#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/PreviewMetaView.h"
#include "fakes/FakeAppIconProvider.h"
#include "support/ImageBytes.h"
#include "support/PumpEvents.h"

#include <gtest/gtest.h>

namespace kavra::test {
namespace {

TEST(InstalledAppIconsTest, TheRowsTheirLookUpsAndThePreviewHeaderAskTheInstalledProvider) {
    // Ids of this test only: the shared objects remember what they looked up.
    const QString installed = QStringLiteral("org.example.InstalledAppIconsTest");
    const QString gone = QStringLiteral("org.example.InstalledAppIconsTestGone");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    auto icons = std::make_shared<FakeAppIconProvider>();
    icons->setIcon(installed, encodedImage(red));
    installAppIconProvider(icons);

    ClipListItem item;
    item.displayTitle = QStringLiteral("hello");
    item.appBundle = installed;
    EXPECT_TRUE(pumpUntil([&] { return ClipRowIcons::shared().appIcon(item).has_value(); }));

    InstalledAppLookup& lookup = InstalledAppLookup::shared();
    lookup.request(installed);
    lookup.request(gone);
    EXPECT_TRUE(pumpUntil([&] { return lookup.cachedStatus(installed) && lookup.cachedStatus(gone); }));
    EXPECT_EQ(lookup.cachedStatus(installed), true);
    EXPECT_EQ(lookup.cachedStatus(gone), false);

    EXPECT_EQ(PreviewMetaView(item, {}).iconSource(), PreviewMetaView::IconSource::installedApp);
    EXPECT_TRUE(icons->requests().contains(installed));

    // Without a provider the header shows no installed application's icon.
    installAppIconProvider(nullptr);
    EXPECT_EQ(PreviewMetaView(item, {}).iconSource(), PreviewMetaView::IconSource::none);
}

}  // namespace
}  // namespace kavra::test
