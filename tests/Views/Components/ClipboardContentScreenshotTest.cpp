// Draws the pasteboard inspector in both schemes: text (collapsed), HTML,
// image and dump rows; the empty state; a concealed snapshot still masked; a
// type not read in time. With
// KAVRA_SCREENSHOT_DIR set (scripts/screenshots) the pictures are saved there.
#include "Views/Components/ClipboardContentView.h"

#include "Models/DisplayLanguageScope.h"
#include "ViewModels/AppModelFixture.h"
#include "Views/Components/ClipboardSnapshots.h"
#include "Views/Theming.h"
#include "support/ImageBytes.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include "Views/ScreenCheck.h"
#include "support/Screenshots.h"

namespace kavra::test {
namespace {

// The fill covers the whole rectangle, which matters because a QImage made from a size starts with
// undefined pixels.
QByteArray pictureBytes() {
    QImage image(320, 90, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 90);
    sky.setColorAt(0, QColor(88, 140, 220));
    sky.setColorAt(1, QColor(236, 196, 150));
    painter.fillRect(image.rect(), sky);
    // The painter must let go of the image before its pixels are encoded.
    painter.end();
    return encodedImage(image);
}

class ClipboardContentScreenshot : public AppModelTest {
protected:
    // `collapsed`: the rows whose header is pressed first.
    void shoot(ClipboardContentSnapshot snapshot, const Theme& theme, const QString& name, QList<int> collapsed = {}) {
        // The view takes the snapshot by move, so callers that shoot the same one in both schemes
        // hand over a copy. Closing does nothing here, hence the empty callback.
        ClipboardContentView view(std::move(snapshot), [] {}, *model);
        applyTheme(&view, theme);
        view.show();
        for (int row : collapsed) {
            QWidget* header = view.findChild<QWidget*>(QStringLiteral("PasteboardTypeHeader_%1").arg(row));
            // A release alone toggles the header, so no press is sent. sendEvent delivers at once
            // and leaves the event with the caller, which lets it live on the stack.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), header->mapToGlobal(QPointF(5, 5)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header, &release);
        }
        // Layout and repaint requests are posted events; a few rounds let those that follow from
        // others be handled too before the picture is taken.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QPixmap picture = view.grab();
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        expectDrawnRight(&view, name);
        saveScreenshot(picture, name);
    }

    DisplayLanguageScope languages{AppLanguage::english};
};

TEST_F(ClipboardContentScreenshot, RowsEmptyAndMasked) {
    makeOpenPlainModel();
    const qint64 changeCount = 42;
    const auto rows = snapshotOf(
        {
            {QStringLiteral("text/plain;charset=utf-8"),
             "Release notes\n\n- Faster search in long histories\n- The inspector shows every type"},
            {QStringLiteral("text/html"), "<h1>Release notes</h1>\n<ul><li>Faster search</li></ul>"},
            {QStringLiteral("image/png"), pictureBytes()},
            {QStringLiteral("application/x-kavra-custom"),
             QByteArray::fromHex("00ff10203040506070809aabbccddeeff00112233445566778899aabbccddeeff0011")},
        },
        changeCount);
    // The hint with the value secret makes the view mask the text; nothing is revealed before the
    // picture, so the password must not appear in it.
    const auto masked = snapshotOf({{QStringLiteral("UTF8_STRING"), "correct-horse-battery"},
                                    {QStringLiteral("x-kde-passwordManagerHint"), "secret"}},
                                   changeCount);
    auto late = snapshotOf({{QStringLiteral("UTF8_STRING"), "Quarterly figures (see the attached table)"}},
                           changeCount);
    // Nothing was read for this type, so its bytes are empty and the extent alone tells it apart
    // from a type that was read and held nothing.
    late.entries.append(buildPasteboardTypeEntry({.typeIdentifier = QStringLiteral("application/x-kavra-table"),
                                                  .data = {},
                                                  .extent = PasteboardTypeEntry::Extent::notReadInTime,
                                                  .itemIndex = 0,
                                                  .imageBox = QSize(1320, 400)}));
    const std::pair<const char*, Theme> schemes[] = {{"light", Theme::light()}, {"dark", Theme::dark()}};
    // Four pictures for each scheme, eight in all, told apart by the suffix, as in
    // inspector-rows-dark. In the rows picture row 0 is collapsed first and the other three stay
    // open.
    for (const auto& [scheme, theme] : schemes) {
        const QString suffix = QString::fromLatin1(scheme);
        shoot(rows, theme, QStringLiteral("inspector-rows-") + suffix, {0});
        shoot(late, theme, QStringLiteral("inspector-late-") + suffix);
        shoot(snapshotOf({}, changeCount), theme, QStringLiteral("inspector-empty-") + suffix);
        shoot(masked, theme, QStringLiteral("inspector-masked-") + suffix);
    }
}

}  // namespace
}  // namespace kavra::test
