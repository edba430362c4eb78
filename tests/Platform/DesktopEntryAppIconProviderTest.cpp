/*
 * Checks how an application id leads to an icon through its .desktop file and the icon theme
 * folders. Each test writes entries and images below a temporary folder, whose data subfolder is
 * the one root given to the provider, then asks for the icon name, the PNG data or whether the id
 * is installed. An absolute Icon path is read as a file and a plain name is looked up in the
 * theme.
 */
#include "Platform/Linux/DesktopEntryAppIconProvider.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace kavra;
using namespace kavra::test;

namespace {

class DesktopEntryAppIconProviderTest : public ::testing::Test {
protected:
    // Makes the parent folders first, because QFile does not create them. A failed ASSERT returns
    // from this helper only, and the calling test goes on.
    void write(const QString& relativePath, const QByteArray& bytes) {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writeImage(const QString& relativePath, int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QDir().mkpath(QFileInfo(dir.filePath(relativePath)).absolutePath());
        ASSERT_TRUE(image.save(dir.filePath(relativePath), "PNG"));
    }
    void writeEntry(const QString& id, const QByteArray& body) {
        write(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop"), body);
    }

    // Must stay declared before provider, whose initializer calls dir.filePath, since members are
    // built in declaration order.
    TempDir dir;
    DesktopEntryAppIconProvider provider{QStringList{dir.filePath(QStringLiteral("data"))}};
};

}  // namespace

TEST_F(DesktopEntryAppIconProviderTest, ReadsTheIconKeyOfTheMainGroup) {
    // Holds three lines that could pass for the icon: one in an action group that comes first, a
    // localized Icon[de], and the wanted key with spaces around its equals sign.
    writeEntry(QStringLiteral("org.example.Editor"),
               "[Desktop Action new]\nIcon=wrong\n[Desktop Entry]\nName=Editor\nIcon[de]=localized\n"
               "Icon = org.example.Editor\n");
    writeEntry(QStringLiteral("no.icon"), "[Desktop Entry]\nName=Nothing\n");
    EXPECT_EQ(provider.iconName(QStringLiteral("org.example.Editor")), QStringLiteral("org.example.Editor"));
    EXPECT_EQ(provider.iconName(QStringLiteral("no.icon")), std::nullopt);
    EXPECT_EQ(provider.iconName(QStringLiteral("missing")), std::nullopt);
    // Installed is having an entry, with or without an icon.
    EXPECT_TRUE(provider.isInstalled(QStringLiteral("org.example.Editor")));
    EXPECT_TRUE(provider.isInstalled(QStringLiteral("no.icon")));
    EXPECT_FALSE(provider.isInstalled(QStringLiteral("missing")));
}

TEST_F(DesktopEntryAppIconProviderTest, DrawsFileAndThemeIconsIntoASquare) {
    writeImage(QStringLiteral("wide.png"), 200, 100);
    writeEntry(QStringLiteral("by.path"), "[Desktop Entry]\nIcon=" + dir.filePath("wide.png").toUtf8() + "\n");
    writeImage(QStringLiteral("data/icons/hicolor/128x128/apps/themed.png"), 128, 128);
    writeEntry(QStringLiteral("by.name"), "[Desktop Entry]\nIcon=themed\n");
    writeEntry(QStringLiteral("broken"), "[Desktop Entry]\nIcon=" + dir.filePath("missing.png").toUtf8() + "\n");

    // The fallback to empty data gives a null image, so a missing icon fails the size check
    // instead of dereferencing an empty optional.
    const QImage wide = QImage::fromData(provider.iconPNGData(QStringLiteral("by.path"), 64).value_or(""));
    ASSERT_EQ(wide.size(), QSize(64, 64));
    // 200x100 scaled to fit 64x64 is 64x32, which leaves 16 clear rows above and below. Row 5 lies
    // in the upper band and row 32 inside the picture.
    EXPECT_EQ(qAlpha(wide.pixel(32, 5)), 0);  // letterboxed, not stretched
    EXPECT_EQ(QColor(wide.pixel(32, 32)), QColor(Qt::red));
    EXPECT_EQ(QImage::fromData(provider.iconPNGData(QStringLiteral("by.name"), 64).value_or("")).size(), QSize(64, 64));
    EXPECT_EQ(provider.iconPNGData(QStringLiteral("broken"), 64), std::nullopt);
}

TEST_F(DesktopEntryAppIconProviderTest, IdsThatArePathsAreNeverLookedUp) {
    // The icon exists and the entries for "../evil" and "sub/x" point to it, so for those ids an
    // empty result must come from refusing the id and not from a missing file.
    writeImage(QStringLiteral("icon.png"), 16, 16);
    const QByteArray entry = "[Desktop Entry]\nIcon=" + dir.filePath("icon.png").toUtf8() + "\n";
    write(QStringLiteral("data/evil.desktop"), entry);                // reached by "../evil"
    write(QStringLiteral("data/applications/sub/x.desktop"), entry);  // reached by "sub/x"
    writeEntry(QStringLiteral("dotted"), "[Desktop Entry]\nIcon=../../icon\n");
    for (const QString& id : {QStringLiteral("../evil"), QStringLiteral("sub/x"), QString(), QStringLiteral("a\\b")}) {
        EXPECT_EQ(provider.iconName(id), std::nullopt) << id.toStdString();
        EXPECT_EQ(provider.iconPNGData(id, 64), std::nullopt) << id.toStdString();
        EXPECT_FALSE(provider.isInstalled(id)) << id.toStdString();
    }
    // Here the id is plain, but its Icon value is a relative path that climbs out of the folder,
    // and that gives no picture either.
    EXPECT_EQ(provider.iconPNGData(QStringLiteral("dotted"), 64), std::nullopt);
}
