/*
 * Works out the preview's sizes, what a key press means there, and the texts of an activity row,
 * all without a widget. The size functions take the screen frame as an argument instead of asking
 * for it, so the screen lookup stays in one function. A key press first becomes an outcome, and
 * previewDetailsCommandName then gives the name to post for the Details commands.
 */
#include "ViewModels/PreviewDetailRules.h"

#include "Models/LanguageManager.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace kavra {

std::optional<QRectF> primaryScreenVisibleFrame() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return QRectF(screen->availableGeometry());
    const auto screens = QGuiApplication::screens();
    if (!screens.isEmpty()) return QRectF(screens.first()->availableGeometry());
    return std::nullopt;
}

QSizeF previewContainerSize(const ClipListItem& item, const std::optional<QRectF>& visibleFrame) {
    struct Rule {
        double widthFactor, heightFactor;
        QSizeF fallback;
    };
    // Image is tested before file, so a clip that is both gets the image rule. In a visible frame
    // of 1920 × 1080 an image clip gets 1536 × 864 and a text clip 1152 × 756.
    const Rule rule = item.hasImage ? Rule{0.8, 0.8, {960, 640}}
                      : item.isFile ? Rule{0.6, 0.6, {720, 480}}
                                    : Rule{0.6, 0.7, {720, 560}};
    if (!visibleFrame) return rule.fallback;
    return {visibleFrame->width() * rule.widthFactor, visibleFrame->height() * rule.heightFactor};
}

QSizeF previewImageDisplaySize(const std::optional<QRectF>& visibleFrame) {
    const QRectF frame = visibleFrame.value_or(QRectF(0, 0, 1200, 800));
    return {frame.width() * 0.8, frame.height() * 0.8};
}

std::optional<QString> previewTrimmedOCR(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // Only the ends are trimmed; line breaks inside the text stay.
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

namespace {

// The digit of a Command press read without Shift: the digit keys themselves
// (the keypad's included), or their shifted symbols on a US layout.
int unshiftedDigit(int key) {
    switch (key) {
        case Qt::Key_1:
        case Qt::Key_Exclam: return 1;
        case Qt::Key_2:
        case Qt::Key_At: return 2;
        default: return 0;
    }
}

}  // namespace

PreviewKeyOutcome previewKeyOutcome(const PreviewKeyPress& press) {
    // The mask drops the keypad flag; otherwise the keypad's Enter would count as modified and
    // fail the no-modifier test below.
    const Qt::KeyboardModifiers modifiers =
        press.modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Ctrl is settled first and always returns, so Ctrl+Tab never reaches the tab rule. Other
    // modifiers held with it do not matter: Ctrl+Shift+2 arrives as Key_At on a US layout and
    // still shows the details.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        switch (unshiftedDigit(press.key)) {
            case 1: return PreviewKeyOutcome::showPreview;
            case 2: return PreviewKeyOutcome::showDetails;
            default: return PreviewKeyOutcome::passed;
        }
    }
    // Shift has to be allowed because Key_Backtab comes with it. Alt+Tab and Meta+Tab fail here
    // and pass at the next test.
    const bool noneOrShift = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    if (noneOrShift && (press.key == Qt::Key_Tab || press.key == Qt::Key_Backtab) && !press.editableTextInputFocused)
        return PreviewKeyOutcome::switchTab;
    // Shift, let through for Tab, is refused from here on: Shift+Down passes even on Details.
    if (modifiers != Qt::NoModifier || press.tab != PreviewTab::details) return PreviewKeyOutcome::passed;
    // Arrows, Return and Space typed into an editable input are the input's.
    if (press.editableTextInputFocused) return PreviewKeyOutcome::passed;
    switch (press.key) {
        case Qt::Key_Up: return PreviewKeyOutcome::moveUp;
        case Qt::Key_Down: return PreviewKeyOutcome::moveDown;
        case Qt::Key_Right: return PreviewKeyOutcome::expand;
        case Qt::Key_Left: return PreviewKeyOutcome::collapse;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: return PreviewKeyOutcome::toggleExpanded;
        default: return PreviewKeyOutcome::passed;
    }
}

QString previewDetailsCommandName(PreviewKeyOutcome outcome) {
    switch (outcome) {
        case PreviewKeyOutcome::moveUp: return PreviewDetailsCommand::moveUp;
        case PreviewKeyOutcome::moveDown: return PreviewDetailsCommand::moveDown;
        case PreviewKeyOutcome::expand: return PreviewDetailsCommand::expand;
        case PreviewKeyOutcome::collapse: return PreviewDetailsCommand::collapse;
        case PreviewKeyOutcome::toggleExpanded: return PreviewDetailsCommand::toggleExpanded;
        // Passed presses and tab changes have no command, so a caller must check for an empty name
        // before posting.
        default: return {};
    }
}

QString activitySourceLabel(const ClipActivityLogItem& item) {
    if (item.appName) return *item.appName;
    if (item.windowTitle) return *item.windowTitle;
    return localized(QStringLiteral("Unknown App"));
}

QString activityTimeText(qint64 timeMillis) {
    // One locale for every row: the system's, read once.
    static const QLocale systemLocale = QLocale::system();
    // The static locale is set up on the first call, which C++ makes thread-safe; a system locale
    // changed later does not show until a restart.
    return systemLocale.toString(QDateTime::fromMSecsSinceEpoch(timeMillis).toLocalTime(), QLocale::ShortFormat);
}

}  // namespace kavra
