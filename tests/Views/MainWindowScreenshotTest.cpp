// Draws the main window in both schemes on a scratch store and checks each
// picture's size and background. With KAVRA_SCREENSHOT_DIR set
// (scripts/screenshots) the pictures are saved there, else in a scratch folder.
#include "ViewModels/ResultsTestSupport.h"
#include "Views/MainWindowFixture.h"
#include "Views/ScreenTransition.h"

#include "Models/DisplayLanguageScope.h"
#include "ViewModels/AppMessages.h"
#include "Views/Components/HistoryContentArea.h"
#include "Views/Components/HistoryListView.h"
#include "Views/Components/SearchFieldWithModeView.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"


namespace kavra::test {
namespace {

using namespace std::chrono_literals;

class MainWindowScreenshot : public MainWindowTest {
protected:
    struct Scene {
        const char* name;
        std::function<void()> prepare;
        bool gatedStore = false;  // the model's store is `gated`, released after the picture
    };

    // Fills the plain store the model will open, before it opens it.
    void seedPlainStore(const std::function<void(ClipStore&)>& fill) {
        const AllowStoreCallOnThisThread seeding;
        ClipStore store(databasePath(SecurityMode::plain),
                        QDir(modeFolder(SecurityMode::plain)).filePath(AppModel::blobsFolderName),
                        std::make_shared<PlainEncryptionManager>());
        fill(store);
    }

    // Clips from a few applications, so that an "@" term has suggestions.
    void seedHistory() {
        seedPlainStore([](ClipStore& store) {
            qint64 at = 1'767'225'600'000;  // 2026-01-01 UTC
            for (const auto& [name, bundle] :
                 {std::pair{"Terminal", "org.gnome.Terminal"}, std::pair{"Text Editor", "org.gnome.TextEditor"},
                  std::pair{"Telegram", "org.example.telegram"}})
                store.recordCopy(
                    RecordCopyRequest{.appBundle = QString::fromUtf8(bundle),
                                      .appName = QString::fromUtf8(name),
                                      .text = QStringLiteral("Release notes, as seen in ") + QString::fromUtf8(name),
                                      .createdAt = at += 60'000});
        });
    }

    // Serves events, the virtual clock and the store's workers until `done` holds.
    void waitUntil(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000) {
            clock->advance(50ms);
            QThreadPool::globalInstance()->waitForDone(10);
            settle();
        }
    }

    // One clip of each kind: texts (one copied twice), an image with
    // recognized text and a file.
    void seedRowsOfEachKind() {
        seedPlainStore([](ClipStore& store) {
            qint64 at = 1'767'225'600'000;
            QImage picture(640, 400, QImage::Format_RGB32);
            picture.fill(QColor(0x4A, 0x90, 0xD9));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            const auto text = [&](const QString& body) {
                store.recordCopy(RecordCopyRequest{.appBundle = QStringLiteral("org.example.texteditor"),
                                                   .appName = QStringLiteral("Text Editor"),
                                                   .text = body,
                                                   .createdAt = at += 60'000});
            };
            text(QStringLiteral("Quarterly invoice for the design work, due on the 15th."));
            store.recordCopy(RecordCopyRequest{.kind = ClipKind::imageOnly,
                                               .appBundle = QStringLiteral("org.example.viewer"),
                                               .appName = QStringLiteral("Image Viewer"),
                                               .extractedText = QStringLiteral("Scanned invoice total 1,240.00"),
                                               .imageData = png,
                                               .createdAt = at += 60'000});
            store.recordCopy(RecordCopyRequest{.appBundle = QStringLiteral("org.example.files"),
                                               .appName = QStringLiteral("Files"),
                                               .text = QStringLiteral("file:///home/me/Documents/invoice-2026.pdf"),
                                               .createdAt = at += 60'000,
                                               .isFile = true});
            text(QStringLiteral("git log --oneline | head"));
            text(QStringLiteral("git log --oneline | head"));
        });
    }

    // More matches than a first batch holds.
    void seedManyInvoices() {
        seedPlainStore([](ClipStore& store) {
            qint64 at = 1'767'225'600'000;
            for (int i = 1; i <= 80; ++i)
                store.recordCopy(
                    RecordCopyRequest{.appBundle = QStringLiteral("org.example.texteditor"),
                                      .appName = QStringLiteral("Text Editor"),
                                      .text = QStringLiteral("Invoice %1 for the design work, due on the 15th.").arg(i),
                                      .createdAt = at += 60'000});
        });
    }

    void waitForIdleList() {
        ResultsController& results = model->mainResults();
        waitUntil([&] { return !results.isLoadingRecents() && !results.isSearching(); });
    }

    const std::vector<Scene> scenes{
        {"empty-history", [this] { waitForIdleList(); }},
        {"banner-and-toast",
         [this] {
             waitForIdleList();
             // A full disk: each lost copy's toast, and the banner that stays while it lasts.
             model->messages().setLastingErrorMessage(QStringLiteral("Copies are not being saved: The disk is full."));
             model->showTransientError(QStringLiteral("Failed to store clip: The disk is full."));
         }},
        {"rich-query-suggestions",
         [this] {
             seedHistory();
             model->setSearchExperienceMode(SearchExperienceMode::rich);
             model->mainResults().setSearchQuery(QStringLiteral("\"release notes\" and @Te"));
             waitForIdleList();
             // The recorded applications, merged with the built-in ones of the
             // same name and id.
             waitUntil([this] { return model->mainResults().appSuggestions().size() == 3; });
             content().setFocus();  // the query is coloured while the field has no focus
             settle();
         }},
        {"history-rows",
         [this] {
             seedRowsOfEachKind();
             model->mainResults().refreshRecentResults();
             waitForIdleList();
             settle();
             // Point at the first row: its hover buttons show.
             HistoryListView& list = content().historyContent()->list();
             list.rowStates().setHovering(list.listModel().item(0).id, true);
             settle();
         }},
        {"history-around-a-clip",
         [this] {
             seedRowsOfEachKind();
             ResultsController& results = model->mainResults();
             results.refreshRecentResults();
             waitForIdleList();
             // One row on each side, so that the list leaves the window's corner free.
             results.showHistoryAround(results.results().at(2), 1, 1, ContextScroll::toCenter);
             waitUntil([&] { return results.isShowingContext() && !results.isShowingStaleSearchResults(); });
             settle();
         }},
        {"searching-more",
         [this] {
             seedManyInvoices();
             model->setSearchExperienceMode(SearchExperienceMode::plain);
             // The first batch shows; the next page waits at the gate.
             gated->hold("searchEventsPage");
             model->mainResults().setSearchQuery(QStringLiteral("invoice"));
             waitUntil([this] { return gated->isHeld(); });
             content().setFocus();
             settle();
         },
         true},
        {"search-snippets",
         [this] {
             seedRowsOfEachKind();
             model->setSearchExperienceMode(SearchExperienceMode::plain);
             model->mainResults().setSearchQuery(QStringLiteral("invoice"));
             waitForIdleList();
             content().setFocus();
             settle();
         }},
        {"short-query-notice",
         [this] {
             model->setSearchExperienceMode(SearchExperienceMode::plain);
             model->mainResults().setSearchQuery(QStringLiteral("in"));
             waitForIdleList();
         }},
        {"password-prompt-notice",
         [this] {
             model->setUnlocked(false);
             model->setPasswordPromptPresented(true);
         }},
    };
    DisplayLanguageScope language{AppLanguage::english};
    std::shared_ptr<GatedStore> gated;
};

TEST_F(MainWindowScreenshot, EveryScreenInBothSchemes) {
    QTemporaryDir scratch;
    QString folder = qEnvironmentVariable("KAVRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = scratch.path();
    QDir().mkpath(folder);
    for (const Scene& scene : scenes) {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            const QString name = QStringLiteral("main-%1-%2").arg(QLatin1String(scene.name), rawValue(mode));
            SCOPED_TRACE(name.toStdString());
            window.reset();
            model.reset();
            QThreadPool::globalInstance()->waitForDone();  // the last store closes off the main thread
            // Each picture starts from an empty history: the scenes seed their own.
            QDir(modeFolder(SecurityMode::plain)).removeRecursively();
            gated.reset();
            if (scene.gatedStore) {
                SecurityModeManager::set(SecurityMode::plain);
                makeModel(optionsWithGatedPlainStore(gated)).setThemeMode(mode);
            } else {
                makeOpenPlainModel().setThemeMode(mode);
            }
            makeWindow();
            window->resize(960, 720);
            window->show();
            scene.prepare();
            settle();
            content().screenTransition().finish();
            clock->advance(std::chrono::milliseconds(500));  // the toast's entrance and the like come to rest
            const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
            const bool saved = window->grab().save(file);
            expectDrawnRight(window.get(), name);
            if (gated) gated->release();
            ASSERT_TRUE(saved);

            const QImage image(file);
            EXPECT_EQ(image.size(), QSize(960, 720));
            const Theme& theme = mode == ThemeMode::dark ? Theme::dark() : Theme::light();
            // The bottom-left corner: a long list's scroll bar takes the right edge.
            EXPECT_EQ(image.pixelColor(4, image.height() - 4).rgb(), theme.background.rgb());
        }
    }
}

// The window stays open while the theme is switched, both ways: each time it
// is drawn right in the new theme.
TEST_F(MainWindowScreenshot, ALiveThemeSwitchDrawsTheWindowInTheNewTheme) {
    const auto open = [this](ThemeMode mode) {
        window.reset();
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        QDir(modeFolder(SecurityMode::plain)).removeRecursively();
        // Text rows: an image row's thumbnail comes in its own time.
        seedHistory();
        makeOpenPlainModel().setThemeMode(mode);
        makeWindow();
        window->resize(960, 720);
        window->show();
        model->mainResults().refreshRecentResults();
        waitForIdleList();
        content().setFocus();  // no blinking caret
        content().screenTransition().finish();
        clock->advance(std::chrono::milliseconds(500));
        settle();
    };
    open(ThemeMode::light);
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        model->setThemeMode(mode);
        clock->advance(std::chrono::milliseconds(500));
        settle();
        const QString name = QStringLiteral("main-live-switch-to-") + rawValue(mode);
        // Drawn right; not compared pixel for pixel with a window built in the
        // theme, since a row's hover and a button's icon settle in their own time.
        expectDrawnRight(window.get(), name);
        saveScreenshot(window->grab(), name);
    }
}

}  // namespace
}  // namespace kavra::test
