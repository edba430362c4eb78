// Draws the paste-queue panel in both schemes: the main window's, collapsed
// and expanded with three entries (one masked), and the sidebar's, busy with
// a selection, in a plain window. With KAVRA_SCREENSHOT_DIR set
// (scripts/screenshots) the pictures are saved there.
#include "ViewModels/AppModelFixture.h"

#include "Models/DisplayLanguageScope.h"
#include "Views/Components/PasteQueueView.h"
#include "Views/Theming.h"

#include <QVBoxLayout>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

using namespace kavra;
using namespace kavra::test;

namespace {

class PasteQueueScreenshot : public AppModelTest {
protected:
    // Requiring authentication and leaving reveal locked is what masks the sensitive second row.
    // Both are set before the rows are added and stay so for the whole test.
    PasteQueueScreenshot() {
        makeOpenPlainModel();
        model->setSensitiveRevealRequiresAuth(true);
        model->setSensitiveRevealUnlocked(false);
        // One number serves as id, content id and event time, so the three rows are distinct and
        // ordered.
        const auto row = [](qint64 id, const char* title, bool sensitive, bool image) {
            ClipListItem item;
            item.id = item.contentId = item.eventTime = id;
            item.displayTitle = QString::fromUtf8(title);
            item.hasImage = image;
            item.isSensitive = sensitive;
            return item;
        };
        model->addToPasteQueue({row(1, "Quarterly invoice for the design work, due on the 15th.", false, false),
                                row(2, "api_key = sk-live-0000", true, false),
                                row(3, "Screenshot 2026-01-01 at 09.41", false, true)});
    }

    // The panel in a plain window of the given width, in the theme.
    void shoot(PasteQueuePlace place, int selectedCount, const Theme& theme, const QString& name) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(16, 16, 16, 16);
        // The window is the panel's parent, so the panel is deleted with it when this function
        // returns.
        column->addWidget(new PasteQueueView(model->pasteQueueState(), model->captureControl(), model->preferences(),
                                             place, selectedCount, &window));
        // Takes up spare height, so the panel isn't stretched.
        column->addStretch(1);
        window.setAutoFillBackground(true);
        applyTheme(&window, theme);
        // The width is fixed first with a token height of 10; the second resize then takes the
        // height from the layout's size hint.
        window.resize(place == PasteQueuePlace::sidebar ? 380 : 640, 10);
        window.resize(window.width(), window.sizeHint().height());
        window.show();
        // Lets pending layout and paint events run before the picture is taken.
        QCoreApplication::processEvents();
        const QPixmap picture = window.grab();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        expectDrawnRight(&window, name);
        saveScreenshot(picture, name);
    }

    DisplayLanguageScope languages{AppLanguage::english};
};

TEST_F(PasteQueueScreenshot, MainWindowAndSidebarPanels) {
    const std::pair<const char*, Theme> schemes[] = {{"light", Theme::light()}, {"dark", Theme::dark()}};
    for (const auto& [scheme, theme] : schemes) {
        const QString suffix = QString::fromLatin1(scheme);
        // The flag lives in the shared model and is still true after the light pass, so the dark
        // pass must collapse the panel again.
        model->setPasteQueueExpanded(false);
        shoot(PasteQueuePlace::mainWindow, 0, theme, QStringLiteral("paste-queue-collapsed-") + suffix);
        model->setPasteQueueExpanded(true);
        shoot(PasteQueuePlace::mainWindow, 0, theme, QStringLiteral("paste-queue-expanded-") + suffix);
        // Any operation id puts the panel in its busy state. It is cleared afterwards, or the dark
        // pass would draw the main window's panels busy too.
        model->setQueueOperation(QUuid::createUuid());
        shoot(PasteQueuePlace::sidebar, 3, theme, QStringLiteral("paste-queue-sidebar-busy-") + suffix);
        model->setQueueOperation(std::nullopt);
    }
}

}  // namespace
