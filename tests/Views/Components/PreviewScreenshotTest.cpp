// Draws the preview in both schemes: the Preview tab of a text, an image with
// recognized text zoomed in, and a file clip; the Details tab with a text, an
// image and a dump row expanded; and the locked sensitive state. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved there.
#include "Views/Components/PreviewFixture.h"

#include "Application/PreviewCoordinator.h"
#include "Models/DisplayLanguageScope.h"
#include "Views/Components/PreviewImageView.h"
#include "Views/Components/PreviewRichTypesView.h"
#include "Views/Components/RichTypeEntryRow.h"
#include "Views/Theming.h"
#include "support/ImageBytes.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <map>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

namespace kavra::test {
namespace {

// Each picture goes through shoot(), which brings the view to a loaded state, checks how it is
// drawn and then saves it. The views come from makeView() as references and belong to the fixture:
// after views.clear() none of them may be used.
class PreviewScreenshot : public PreviewTest {
protected:
    // Draws a 640 by 400 picture with the words that the image clips carry as recognized text, so
    // that picture and text agree. The result is encoded, as the store takes image bytes.
    static QByteArray pictureBytes() {
        QImage image(640, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 400);
        sky.setColorAt(0, QColor(88, 140, 220));
        sky.setColorAt(1, QColor(236, 196, 150));
        // A QImage made from a size starts with undefined pixels. The fill covers all of it, so
        // the picture is the same on every run.
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPointSize(36);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Meet at 10:30\nRoom 4B"));
        // The painter has to finish before the image is read for encoding.
        painter.end();
        return encodedImage(image);
    }

    // `arrange` runs once everything has loaded, before the picture.
    void shoot(PreviewDetailView& view, const Theme& theme, const QString& name, QSize size = QSize(760, 620),
               const std::function<void(PreviewDetailView&)>& arrange = {}) {
        showLoaded(view, theme, size);
        // Runs after loading because a change such as a zoom would be lost when the image arrives.
        // The settle() that follows lets the change be laid out before the grab.
        if (arrange) arrange(view);
        settle();
        const QPixmap picture = view.grab();
        // A failed assertion here leaves shoot() alone; the test goes on to its next picture.
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        // The drawing is checked on every run, whether or not a folder for saving is set.
        expectDrawnRight(&view, name);
        saveScreenshot(picture, name);
    }

    // Shown at `size` in `theme`, everything loaded.
    void showLoaded(PreviewDetailView& view, const Theme& theme, QSize size) {
        // The theme and size are set before show(), so the view is first laid out with both in
        // place.
        applyTheme(&view, theme);
        view.resize(size);
        view.show();
        runUntil([&] { return !view.isLoadingActivity(); });
        // Images decode on a pool thread; a picture taken before showed the
        // loading state on a busy machine.
        runUntil([&] {
            // The image views are looked up again on each pass, since one may be created while
            // waiting. With none in the preview the condition holds at once, so text and file
            // previews do not wait here.
            const QList<PreviewImageView*> images = view.findChildren<PreviewImageView*>();
            return std::none_of(images.begin(), images.end(), [](const PreviewImageView* image) {
                return image->showing() == PreviewImageView::Showing::loading;
            });
        });
        settle();
    }

    // As a member it covers the whole test, which keeps the wording in the pictures English
    // whatever the language was before.
    DisplayLanguageScope languages{AppLanguage::english};
};

TEST_F(PreviewScreenshot, PreviewDetailsAndLockedStates) {
    makePreviewModel();
    // One clip serves three kinds of picture: its text for the Preview tab, its three types for
    // the Details tab, and a copy marked sensitive for the locked state. The types are HTML, a
    // picture and an id with no known format, so the rows expand to a text, an image and a dump.
    const ClipListItem text =
        seed({.kind = ClipKind::textOnly,
              .appName = QStringLiteral("Text Editor"),
              .windowTitle = QStringLiteral("release-notes.md"),
              .text = QStringLiteral("Release notes\n\n- Faster search in long histories\n"
                                     "- The preview shows every stored type\n"
                                     "- Copy a clip back with one click"),
              .createdAt = ++clock_,
              .richTypes = QList<RichTypeInput>{
                  {.itemIndex = 0,
                   .typeId = QStringLiteral("public.html"),
                   .data = "<h1>Release notes</h1><ul><li>Faster search</li></ul>"},
                  {.itemIndex = 0, .typeId = QStringLiteral("public.png"), .data = pictureBytes()},
                  {.itemIndex = 1,
                   .typeId = QStringLiteral("com.example.private-data"),
                   .data = QByteArray::fromHex("00ff10203040506070809aabbccddeeff00112233445566778899")},
              }});
    // Records a paste, so the text clip has activity besides its own creation.
    onStore([&](ClipStoring& store) {
        store.recordPaste({.contentId = text.contentId, .appName = QStringLiteral("Mail"), .at = ++clock_});
        return 0;
    });
    const ClipListItem image = seed({.kind = ClipKind::imageOnly,
                                     .appName = QStringLiteral("Screenshot"),
                                     .extractedText = QStringLiteral("Meet at 10:30 Room 4B"),
                                     .imageData = pictureBytes(),
                                     .createdAt = ++clock_});
    ClipListItem file = seed({.kind = ClipKind::textOnly,
                              .text = QStringLiteral("/home/user/Documents/Quarterly report.pdf"),
                              .createdAt = ++clock_,
                              .isFile = true});

    const std::pair<const char*, Theme> schemes[] = {{"light", Theme::light()}, {"dark", Theme::dark()}};
    for (const auto& [scheme, theme] : schemes) {
        const QString suffix = QString::fromLatin1(scheme);
        shoot(makeView(text), theme, QStringLiteral("preview-text-") + suffix);

        // Zoomed once the image is there: a new image starts at 1.0.
        shoot(makeView(image), theme, QStringLiteral("preview-image-") + suffix, QSize(760, 620),
              [](PreviewDetailView& view) { view.setImageScale(1.5); });
        shoot(makeView(file), theme, QStringLiteral("preview-file-") + suffix);

        // The same view is kept through the steps below, since tab, expansion and selection all
        // belong to it.
        PreviewDetailView& details = makeView(text);
        details.setSelectedTab(PreviewTab::details);
        // richTypes() can still be null just after the tab is chosen, so the wait asks for the
        // list before it asks whether it has loaded.
        ASSERT_TRUE(runUntil([&] { return details.richTypes() && !details.richTypes()->isLoading(); }));
        for (int i = 0; i < 3; ++i) details.richTypes()->toggleExpanded(i);
        // Moves the selection from the first row to the second, so the picture shows a selected
        // row between two others.
        NotificationCenter::shared().post(PreviewDetailsCommand::moveDown);
        // Previews are built off the GUI thread, so all three have to be in before the picture is
        // taken.
        ASSERT_TRUE(runUntil([&] {
            for (int i = 0; i < 3; ++i)
                if (!details.richTypes()->row(i)->preview()) return false;
            return true;
        }));
        shoot(details, theme, QStringLiteral("preview-details-") + suffix);

        // Both settings are made before the view is built, so the sensitive clip is locked from
        // the start. They are put back after the picture, because the next scheme uses the same
        // model.
        model->setSensitiveRevealRequiresAuth(true);
        model->setSensitiveRevealUnlocked(false);
        // Marks a copy, as the text clip itself must stay readable for the second scheme.
        ClipListItem sensitive = text;
        sensitive.isSensitive = true;
        shoot(makeView(sensitive), theme, QStringLiteral("preview-sensitive-locked-") + suffix);
        model->setSensitiveRevealUnlocked(true);
        model->setSensitiveRevealRequiresAuth(false);
        // Ends this scheme's previews before the other scheme builds its own.
        views.clear();
    }
}

// The floating window's content at the size the window opens with on a
// 1440×875 visible frame: an image with recognized text, one file, six
// files and a file clip that names no file. The video is drawn on the test
// desktop, where a frame shows (tests/desktop/PreviewWindowTest.cpp).
TEST_F(PreviewScreenshot, FloatingWindowImageAndFiles) {
    makePreviewModel();
    TempDir dir;
    // A real file on disk, unlike the fixed paths in the clips below, so the single file preview
    // has something to point to.
    const QString report = dir.filePath(QStringLiteral("Quarterly report.pdf"));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    const ClipListItem image = seed({.kind = ClipKind::imageOnly,
                                     .appName = QStringLiteral("Screenshot"),
                                     .extractedText = QStringLiteral("Meet at 10:30 Room 4B"),
                                     .imageData = pictureBytes(),
                                     .createdAt = ++clock_});
    ClipListItem one = seed({.kind = ClipKind::textOnly,
                             .appName = QStringLiteral("Files"),
                             .text = report,
                             .createdAt = ++clock_,
                             .isFile = true});
    // The URL is set on the item by hand, so the preview does not depend on what the store made of
    // the text.
    one.fileURL = QUrl::fromLocalFile(report);
    // Six paths, one per line, with different suffixes and folders.
    const ClipListItem six = seed({.kind = ClipKind::textOnly,
                                   .appName = QStringLiteral("Files"),
                                   .text = QStringLiteral("/home/user/Pictures/Holiday/beach.jpg\n"
                                                          "/home/user/Pictures/Holiday/harbour.jpg\n"
                                                          "/home/user/Documents/Invoices/2026-03.pdf\n"
                                                          "/home/user/Documents/notes.txt\n"
                                                          "/home/user/Music/Evening set/track 04.flac\n"
                                                          "/home/user/Projects/kavra/README.md"),
                                   .createdAt = ++clock_,
                                   .isFile = true});
    // A file clip whose one line names no file the store could point to.
    ClipListItem missing = seed({.kind = ClipKind::textOnly,
                                 .appName = QStringLiteral("Files"),
                                 .text = QStringLiteral("/home/user/report.pdf"),
                                 .createdAt = ++clock_,
                                 .isFile = true});
    // Both the single URL and the list are cleared; either one left in place would still name a
    // file.
    missing.fileURL.reset();
    missing.fileURLs.reset();
    // The frame starts 25 pixels down, so the sizes are worked out for a screen area that does not
    // begin at the origin.
    const QRect visibleFrame(0, 25, 1440, 875);
    const std::pair<const char*, Theme> schemes[] = {{"light", Theme::light()}, {"dark", Theme::dark()}};
    for (const auto& [scheme, theme] : schemes) {
        const QString suffix = QString::fromLatin1(scheme);
        // The table holds pointers, so the clips are not copied for each scheme.
        const std::pair<const ClipListItem*, const char*> shots[] = {{&image, "preview-window-image-"},
                                                                     {&one, "preview-window-file-"},
                                                                     {&six, "preview-window-six-files-"},
                                                                     {&missing, "preview-window-file-missing-"}};
        for (const auto& [item, name] : shots)
            shoot(makeView(*item, PreviewPresentationOrigin::sidebar), theme, QLatin1String(name) + suffix,
                  PreviewCoordinator::centeredFrame(PreviewCoordinator::previewSize(*item, visibleFrame), visibleFrame)
                      .size());
        views.clear();
    }
}

// The preview stays open while the theme is switched, both ways: each time
// it draws as a preview built in the new theme.
TEST_F(PreviewScreenshot, ALiveThemeSwitchDrawsAsAPreviewBuiltInTheTheme) {
    makePreviewModel();
    const ClipListItem text = seed({.kind = ClipKind::textOnly,
                                    .appName = QStringLiteral("Text Editor"),
                                    .text = QStringLiteral("{\"service\": \"search\", \"replicas\": 3}"),
                                    .createdAt = ++clock_});
    const ClipListItem image = seed({.kind = ClipKind::imageOnly,
                                     .appName = QStringLiteral("Screenshot"),
                                     .extractedText = QStringLiteral("Meet at 10:30 Room 4B"),
                                     .imageData = pictureBytes(),
                                     .createdAt = ++clock_});
    // The same size is used for all views, as pictures of different sizes could not be compared.
    const QSize size(760, 620);
    // A text and an image are both tried, since their content is drawn by different views. The
    // trace names the one that failed.
    for (const auto& [item, kind] : {std::pair{&text, "text"}, std::pair{&image, "image"}}) {
        SCOPED_TRACE(kind);
        // Reference pictures, keyed by whether the theme is dark. Each comes from a fresh view
        // that never had another theme.
        std::map<bool, QImage> built;
        for (const bool dark : {false, true}) {
            PreviewDetailView& view = makeView(*item);
            showLoaded(view, dark ? Theme::dark() : Theme::light(), size);
            built[dark] = view.grab().toImage();
        }
        // A third view starts light and is switched while it stays open.
        PreviewDetailView& view = makeView(*item);
        showLoaded(view, Theme::light(), size);
        // Dark comes first because the view is already light; the other order would begin with a
        // switch that changes nothing. The second pass goes back to light, so colours left over
        // from the dark theme would show.
        for (const bool dark : {true, false}) {
            // Just the theme is applied here. Showing or loading the view again could hide a part
            // that fails to follow the switch.
            applyTheme(&view, dark ? Theme::dark() : Theme::light());
            settle();
            const QString name =
                QStringLiteral("preview-%1-live-switch-to-%2").arg(QLatin1String(kind), dark ? "dark" : "light");
            // Compared with the reference for the same theme, so the expected look comes from a
            // newly built preview and not from a stored picture.
            expectLiveSwitchDrawnRight(&view, built[dark], name);
            saveScreenshot(view.grab(), name);
        }
        // Closes the three previews of this clip before the next clip builds its own.
        views.clear();
    }
}

}  // namespace
}  // namespace kavra::test
