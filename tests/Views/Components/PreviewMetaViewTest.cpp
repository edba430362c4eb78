// The preview header's title, icon rules and close button.
#include "Views/Components/PreviewMetaView.h"

#include "Models/DisplayLanguageScope.h"
#include "fakes/FakeAppIconProvider.h"
#include "support/ImageBytes.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QToolButton>

namespace kavra::test {
namespace {

using Source = PreviewMetaView::IconSource;

// A solid square is enough, as the tests check which source an icon comes from and not its pixels.
QByteArray png(int size = 16) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return encodedImage(image);
}

// The icon provider is set on the class, not on one header, so it outlives the headers and would
// reach other tests. The destructor puts back null for that reason.
class PreviewMetaViewTest : public ::testing::Test {
protected:
    PreviewMetaViewTest() {
        // The one id the provider is given an icon for; the other ids in the table stand for apps
        // that are not installed.
        icons->setIcon(QStringLiteral("org.example.Editor"), png());
        PreviewMetaView::setAppIconProvider(icons);
    }
    ~PreviewMetaViewTest() override { PreviewMetaView::setAppIconProvider(nullptr); }

    std::shared_ptr<FakeAppIconProvider> icons = std::make_shared<FakeAppIconProvider>();
};

// Each item is a copy of an earlier one with a few fields changed, so a case shows which rule
// wins. A file with a URL beats the app's icon, an installed app beats the image, and decodable
// stored bytes are used once the app is unknown. An image then falls back to its thumbnail or the
// photo symbol, and plain text has no icon.
TEST_F(PreviewMetaViewTest, TheIconRulesApplyInOrder) {
    ClipListItem text;
    text.displayTitle = QStringLiteral("hello");
    ClipListItem fromEditor = text;
    fromEditor.appBundle = QStringLiteral("org.example.Editor");
    fromEditor.appName = QStringLiteral("Editor");
    ClipListItem imageFromEditor = fromEditor;
    imageFromEditor.hasImage = true;
    ClipListItem file = fromEditor;
    file.isFile = true;
    file.displayTitle = QStringLiteral("report.pdf");
    // No file is created here: the URL alone selects the file source.
    file.fileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/report.pdf"));
    ClipListItem fileWithoutUrl = file;
    // Without the URL the icon falls back to the app, but the title stays the file's name because
    // the item is still a file.
    fileWithoutUrl.fileURL.reset();
    ClipListItem unknownWithBytes = text;
    unknownWithBytes.appBundle = QStringLiteral("org.example.Gone");
    unknownWithBytes.appIconData = png();
    ClipListItem unknownImageBadBytes = unknownWithBytes;
    unknownImageBadBytes.hasImage = true;
    unknownImageBadBytes.appIconData = QByteArrayLiteral("garbage");
    ClipListItem pathLikeId = unknownImageBadBytes;
    pathLikeId.appBundle = QStringLiteral("../../etc/passwd");
    ClipListItem thumbnail = text;
    thumbnail.hasImage = true;
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::green);
    thumbnail.imagePreview = small;
    ClipListItem hugeBytes = text;
    // 1,048,577 bytes, one more than the limit.
    hugeBytes.appIconData = QByteArray(1024 * 1024 + 1, 'x');

    struct Case {
        const char* name;
        ClipListItem item;
        Source icon;
        QString title;
    };
    const Case cases[] = {
        {"text from an installed app", fromEditor, Source::installedApp, QStringLiteral("Editor")},
        {"image from an installed app", imageFromEditor, Source::installedApp, QStringLiteral("Editor")},
        {"file", file, Source::file, QStringLiteral("report.pdf")},
        {"file without URL", fileWithoutUrl, Source::installedApp, QStringLiteral("report.pdf")},
        {"unknown id, decodable bytes", unknownWithBytes, Source::storedAppIcon, QStringLiteral("hello")},
        {"unknown id, bad bytes, image", unknownImageBadBytes, Source::photoSymbol, QStringLiteral("hello")},
        {"a path as id", pathLikeId, Source::photoSymbol, QStringLiteral("hello")},
        {"thumbnail", thumbnail, Source::thumbnail, QStringLiteral("hello")},
        {"plain text", text, Source::none, QStringLiteral("hello")},
        {"icon bytes over 1 MiB", hugeBytes, Source::none, QStringLiteral("hello")},
    };
    for (const Case& c : cases) {
        PreviewMetaView header(c.item, [] {});
        EXPECT_EQ(header.iconSource(), c.icon) << c.name;
        EXPECT_EQ(PreviewMetaView::title(c.item), c.title) << c.name;
        // The app icon label exists just for the two sources that show an app's picture; for the
        // others it must be absent, not merely empty.
        const bool appIcon = c.icon == Source::installedApp || c.icon == Source::storedAppIcon;
        EXPECT_EQ(header.findChild<QLabel*>(QStringLiteral("PreviewMetaAppIcon")) != nullptr, appIcon) << c.name;
    }
    // The result alone would not show whether such an id was looked up, so the provider's record
    // of requests is checked as well.
    EXPECT_FALSE(icons->requests().contains(QStringLiteral("../../etc/passwd")));
}

TEST_F(PreviewMetaViewTest, ALongTitleIsElidedInTheMiddleAndCloseIsNamed) {
    // Set before the header is built, so that its button is named in Japanese, and undone when the
    // test ends.
    DisplayLanguageScope japanese(AppLanguage::japanese);
    ClipListItem item;
    // 408 characters cannot fit in 400 pixels, and the distinct ends show that the cut is made in
    // the middle.
    item.displayTitle = QStringLiteral("BEGIN") + QString(400, QLatin1Char('x')) + QStringLiteral("END");
    int closes = 0;
    PreviewMetaView header(item, [&] { ++closes; });
    header.resize(400, 60);
    header.show();
    auto* title = header.findChild<QLabel*>(QStringLiteral("PreviewMetaTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("BEGIN")));
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("END")));
    EXPECT_TRUE(title->text().contains(QChar(0x2026)));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    auto* close = header.findChild<QToolButton*>(QStringLiteral("PreviewMetaClose"));
    ASSERT_NE(close, nullptr);
    // The button has no text, so the accessible name is what a screen reader has to announce.
    EXPECT_TRUE(close->text().isEmpty());
    EXPECT_EQ(close->accessibleName(), QStringLiteral("プレビューを閉じる"));
    close->click();
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace kavra::test
