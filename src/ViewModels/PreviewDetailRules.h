#pragma once

#include "Models/ClipModels.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace kavra {

// The preview detail view's rules that need no widgets: its sizes, its key
// table, the Details-tab command names, and the activity log's texts.

// The Details-tab commands, posted on NotificationCenter::shared() with no
// object; every stored-representations list on screen observes them.
namespace PreviewDetailsCommand {
inline const QString moveUp = QStringLiteral("previewDetailsMoveUp");
inline const QString moveDown = QStringLiteral("previewDetailsMoveDown");
inline const QString expand = QStringLiteral("previewDetailsExpand");
inline const QString collapse = QStringLiteral("previewDetailsCollapse");
inline const QString toggleExpanded = QStringLiteral("previewDetailsToggleExpanded");
}  // namespace PreviewDetailsCommand

// The primary screen's available geometry (else the first screen's); none
// without a screen. Main thread.
std::optional<QRectF> primaryScreenVisibleFrame();

// The embedded preview's fixed size: the primary screen's visible frame
// times 0.8 × 0.8 for an image clip, 0.6 × 0.6 for a file clip, 0.6 × 0.7
// otherwise; without a screen 960 × 640, 720 × 480 or 720 × 560. Any thread.
QSizeF previewContainerSize(const ClipListItem& item, const std::optional<QRectF>& visibleFrame);
// The largest size the image preview draws at: 0.8 times the visible frame,
// or of 1200 × 800 without a screen. Any thread.
QSizeF previewImageDisplaySize(const std::optional<QRectF>& visibleFrame);

// Recognized text trimmed of white space and line breaks; none when absent or
// blank. Any thread.
std::optional<QString> previewTrimmedOCR(const std::optional<QString>& text);

enum class PreviewTab { preview = 0, details = 1 };

// One key press as the preview's key handling reads it. Ctrl stands for
// Command, Alt for Option, Meta (Super) for Control; the keypad flag is not a
// modifier.
struct PreviewKeyPress {
    int key = 0;  // Qt::Key; Shift+Tab arrives as Qt::Key_Backtab
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    PreviewTab tab = PreviewTab::preview;
    bool editableTextInputFocused = false;
};

// What the key does: passed on to its destination, or consumed as a tab
// change or one of the five Details-tab commands.
enum class PreviewKeyOutcome {
    passed,
    showPreview,
    showDetails,
    switchTab,
    moveUp,
    moveDown,
    expand,
    collapse,
    toggleExpanded,
};

// The key table: Ctrl+1 and Ctrl+2 (the unshifted digit key) pick a tab,
// any other Ctrl press passes; Tab and Shift+Tab switch tabs unless an
// editable text input has focus; on Details, with no modifier and no
// editable input focused, the arrows, Return, Enter and Space are commands.
// Everything else passes. Any thread.
PreviewKeyOutcome previewKeyOutcome(const PreviewKeyPress& press);
// The command name of a command outcome; empty for the others.
QString previewDetailsCommandName(PreviewKeyOutcome outcome);

// Where an activity entry happened: its application's name when present
// (even empty), else its window title, else "Unknown App" in the display
// language. Main thread (the lookup of the fallback's translation is any thread).
QString activitySourceLabel(const ClipActivityLogItem& item);
// The entry's time in the system locale's short date and time formats and
// the local time zone, never the display language's. Any thread.
QString activityTimeText(qint64 timeMillis);

}  // namespace kavra
