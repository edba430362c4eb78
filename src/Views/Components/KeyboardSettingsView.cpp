/*
 * Builds the settings card of the global sidebar shortcut and keeps it in step with the hotkey
 * manager. The constructor makes the rows once; refresh() then shows, hides and fills them from
 * the manager's route, shortcut and error, the recorder's state and statusMessage_. A click on the
 * shortcut starts or stops the recorder, whose outcome goes through handle() to the manager and
 * comes back to the card by way of stopRecording(). refresh() ends with restyle() and
 * fitRouteRow(), so colours and the route row's height follow the same state.
 */
#include "Views/Components/KeyboardSettingsView.h"

#include "Models/LanguageManager.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Views/Components/DesktopShortcutCommandView.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/SettingsComponents.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace kavra {

namespace {

// The platform's standard orange of a warning.
QColor warningOrange(const Theme& theme) {
    // Lightness runs from 0 to 255, so 128 halves it: a background at 30 gets the slightly lighter
    // orange, one at 240 the deeper.
    return theme.background.lightness() < 128 ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

}  // namespace

KeyboardSettingsView::KeyboardSettingsView(SidebarHotkeyManaging& hotkeys, const Theme& theme, QWidget* parent)
    : QWidget(parent), manager_(&hotkeys), recorder_(&hotkeys), theme_(theme) {
    setObjectName(QStringLiteral("KeyboardSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto* group = new SettingsGroup(QStringLiteral("Shortcuts"), theme, this);
    column->addWidget(group);

    // Holds the hint, the record button and the reset button together, so refresh() can hide all
    // three at once when the desktop runs a command instead.
    auto* trailing = trailing_ = new QWidget(this);
    auto* line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    hint_ = plainTextLabel(trailing);
    hint_->setObjectName(QStringLiteral("ShortcutRecordingHint"));
    hint_->setText(localized(QStringLiteral("Press keys...")));
    hint_->setFont(textFont(TextStyle::caption));
    hint_->setContentsMargins(8, 0, 8, 0);
    line->addWidget(hint_);

    recordButton_ = new QPushButton(trailing);
    recordButton_->setObjectName(QStringLiteral("ShortcutRecordButton"));
    recordButton_->setFlat(true);
    kavraCursor(recordButton_);
    // The button has no text of its own: the shortcut and the pencil are labels in this layout,
    // from which refresh() takes the button's size.
    auto* label = new QHBoxLayout(recordButton_);
    label->setContentsMargins(8, 4, 8, 4);
    label->setSpacing(6);
    shortcutLabel_ = plainTextLabel(recordButton_);
    shortcutLabel_->setObjectName(QStringLiteral("ShortcutLabel"));
    QFont mono = textFont(TextStyle::body, QFont::Medium);
    mono.setStyleHint(QFont::Monospace);
    // The style hint above steers Qt's font matching if no family of this name is found.
    mono.setFamilies({QStringLiteral("monospace")});
    shortcutLabel_->setFont(mono);
    // Mouse events pass through to the button beneath, which keeps its whole face one click
    // target.
    shortcutLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(shortcutLabel_);
    pencil_ = new QLabel(recordButton_);
    pencil_->setObjectName(QStringLiteral("ShortcutEditSymbol"));
    pencil_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(pencil_);
    connect(recordButton_, &QPushButton::clicked, this, &KeyboardSettingsView::toggleRecording);
    line->addWidget(recordButton_);

    resetButton_ = new QPushButton(localized(QStringLiteral("Reset")), trailing);
    resetButton_->setObjectName(QStringLiteral("ShortcutResetButton"));
    resetButton_->setFont(textFont(TextStyle::caption));
    kavraCursor(resetButton_);
    connect(resetButton_, &QPushButton::clicked, this, &KeyboardSettingsView::resetToDefault);
    line->addWidget(resetButton_);

    shortcutRow_ = new SettingsRow(QStringLiteral("Global Shortcut"),
                                   QStringLiteral("Toggle the sidebar from anywhere."), theme, trailing, group);
    group->addRow(shortcutRow_);

    // How the desktop takes the shortcut, where it is not ours to grab.
    routeDivider_ = new SettingsDivider(theme, group);
    group->addRow(routeDivider_);
    routeRow_ = new QWidget(group);
    auto* routeColumn = new QVBoxLayout(routeRow_);
    routeColumn->setContentsMargins(16, 16, 16, 16);
    routeNote_ = plainTextLabel(routeRow_);
    routeNote_->setObjectName(QStringLiteral("ShortcutAssignedByDesktopNote"));
    routeNote_->setFont(textFont(TextStyle::caption));
    // Wrapping makes the height depend on the width, which is why fitRouteRow() has to work the
    // row's height out.
    routeNote_->setWordWrap(true);
    routeColumn->addWidget(routeNote_);
    command_ = new DesktopShortcutCommandView(theme, routeRow_);
    // The closure holds the manager through a QPointer, which turns null once the manager is
    // destroyed; a copy then returns false instead of reaching a dead object.
    command_->setCopier([manager = QPointer<SidebarHotkeyManaging>(&hotkeys)](const QString& line) {
        return manager && manager->copyCommandLine(line);
    });
    routeColumn->addWidget(command_);
    group->addRow(routeRow_);

    statusDivider_ = new SettingsDivider(theme, group);
    group->addRow(statusDivider_);
    statusRow_ = new QWidget(group);
    auto* statusLine = new QHBoxLayout(statusRow_);
    statusLine->setContentsMargins(16, 16, 16, 16);
    statusLabel_ = plainTextLabel(statusRow_);
    statusLabel_->setObjectName(QStringLiteral("ShortcutStatusMessage"));
    statusLabel_->setFont(textFont(TextStyle::caption));
    statusLabel_->setWordWrap(true);
    statusLine->addWidget(statusLabel_, 1);
    group->addRow(statusRow_);

    errorDivider_ = new SettingsDivider(theme, group);
    group->addRow(errorDivider_);
    errorRow_ = new QWidget(group);
    auto* errorLine = new QHBoxLayout(errorRow_);
    errorLine->setContentsMargins(16, 16, 16, 16);
    errorLine->setSpacing(10);
    errorIcon_ = new QLabel(errorRow_);
    errorIcon_->setObjectName(QStringLiteral("ShortcutRegistrationErrorSymbol"));
    errorLine->addWidget(errorIcon_, 0, Qt::AlignVCenter);
    errorLabel_ = plainTextLabel(errorRow_);
    errorLabel_->setObjectName(QStringLiteral("ShortcutRegistrationError"));
    errorLabel_->setFont(textFont(TextStyle::caption));
    errorLabel_->setWordWrap(true);
    errorLine->addWidget(errorLabel_, 1);
    group->addRow(errorRow_);

    if (manager_) {
        connect(manager_, &SidebarHotkeyManaging::currentShortcutChanged, this, &KeyboardSettingsView::refresh);
        connect(manager_, &SidebarHotkeyManaging::registrationErrorChanged, this, &KeyboardSettingsView::refresh);
        // On these routes the record button is hidden or disabled and could no longer cancel, so a
        // recording under way is ended here.
        connect(manager_, &SidebarHotkeyManaging::hotKeyRouteChanged, this, [this] {
            if (manager_ && (manager_->hotKeyRoute() == HotKeyRoute::desktopCommand || desktopOwnsKeys()))
                stopRecording(std::nullopt);
            refresh();
        });
    }
    // Comes before refresh(), which fixes the record button's size from its layout: without the
    // pencil's picture in place, the first size would leave no room for it.
    restyle(theme);
    refresh();
}

// Needs both the route and a desktop that keeps its assigned keys. On the same route with another
// desktop the user can still record, and with no manager the answer is false.
bool KeyboardSettingsView::desktopOwnsKeys() const {
    return manager_ && manager_->hotKeyRoute() == HotKeyRoute::assignedByDesktop &&
           desktopKeepsAssignedKeys(manager_->desktopName());
}

void KeyboardSettingsView::toggleRecording() {
    // Backs up the disabled button, so a call by another way cannot start a recording either.
    if (desktopOwnsKeys()) return;
    if (recorder_.isRecording()) {
        stopRecording(localized(QStringLiteral("Recording cancelled.")));
    } else {
        startRecording();
    }
}

void KeyboardSettingsView::startRecording() {
    // Ends any earlier recording before the new one starts. The refresh() at the end comes after
    // start(), so the controls are drawn from the recorder's new state.
    stopRecording(std::nullopt);
    statusMessage_ = localized(QStringLiteral("Press a combination..."));
    recorder_.start([this](const ShortcutRecorder::Outcome& outcome) { handle(outcome); });
    refresh();
}

// Also runs when nothing is being recorded, as from handle() or on hiding. Without a message,
// statusMessage_ keeps what it held.
void KeyboardSettingsView::stopRecording(const std::optional<QString>& message) {
    recorder_.stop();
    if (message) statusMessage_ = message;
    refresh();
}

// The recorder has already stopped when this runs.
void KeyboardSettingsView::handle(const ShortcutRecorder::Outcome& outcome) {
    using Kind = ShortcutRecorder::Outcome::Kind;
    // The order of the tests picks the message: a cancelled outcome returns before its shortcut is
    // looked at, and an unsupported key pressed alone asks for a modifier rather than reporting a
    // general failure.
    if (outcome.kind == Kind::cancelled) return stopRecording(localized(QStringLiteral("Recording cancelled.")));
    // The mask keeps just the modifier bits: a letter alone leaves 0 and is refused, while Ctrl
    // with a letter leaves a bit set and goes on.
    if ((outcome.shortcut.modifiersRawValue & keys::modifierMask) == 0)
        return stopRecording(localized(QStringLiteral("Add at least one modifier (Ctrl, Alt, Shift, Super)")));
    if (outcome.kind == Kind::unsupported || !manager_)
        return stopRecording(localized(QStringLiteral("Could not set this shortcut.")));
    // The manager gets the top-level window's id before it is asked to change anything.
    // internalWinId() does not create a native window and gives 0 if there is none yet.
    manager_->setAskingWindow(static_cast<std::uint32_t>(window()->internalWinId()));
    if (manager_->updateShortcut(outcome.shortcut))
        return stopRecording(localized(QStringLiteral("Shortcut set to %@"), {outcome.shortcut.displayString()}));
    // The manager's own error is preferred; a failure that left none still gets a general message,
    // so the attempt never ends without an answer.
    const auto error = manager_->registrationError();
    stopRecording(error ? error->userMessage() : localized(QStringLiteral("Could not set this shortcut.")));
}

void KeyboardSettingsView::resetToDefault() {
    // Besides a missing manager, these are the states in which refresh() hides the reset button
    // itself.
    if (!manager_ || recorder_.isRecording() || desktopOwnsKeys()) return;
    manager_->setAskingWindow(static_cast<std::uint32_t>(window()->internalWinId()));
    if (manager_->resetToDefault()) {
        statusMessage_ = localized(QStringLiteral("Reset to default"));
    } else {
        const auto error = manager_->registrationError();
        statusMessage_ = error ? error->userMessage() : localized(QStringLiteral("Could not set this shortcut."));
    }
    refresh();
}

void KeyboardSettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A recording must not go on taking keys for a view that is no longer shown.
    stopRecording(std::nullopt);
}

// Works everything out afresh from the current state, so callers need not say what changed. It
// uses the row widgets unchecked and may therefore run only after the constructor has made them.
void KeyboardSettingsView::refresh() {
    const bool recording = recorder_.isRecording();
    // No manager counts as the grabbed route, which keeps the desktop's row hidden.
    const HotKeyRoute route = manager_ ? manager_->hotKeyRoute() : HotKeyRoute::grabbed;
    // The route decides the layout: grabbed shows the controls alone, assignedByDesktop the
    // controls with the note, and desktopCommand the command in place of both.
    trailing_->setVisible(route != HotKeyRoute::desktopCommand);
    routeDivider_->setVisible(route != HotKeyRoute::grabbed);
    routeRow_->setVisible(route != HotKeyRoute::grabbed);
    routeNote_->setVisible(route == HotKeyRoute::assignedByDesktop);
    if (manager_) routeNote_->setText(assignedShortcutNote(manager_->desktopName()));
    command_->setVisible(route == HotKeyRoute::desktopCommand);
    if (manager_ && route == HotKeyRoute::desktopCommand)
        command_->setContent(manager_->desktopName(), manager_->toggleCommand());
    hint_->setVisible(recording);
    // Keys the desktop keeps are shown, with no control that cannot change them.
    const bool owned = desktopOwnsKeys();
    recordButton_->setEnabled(!owned);
    pencil_->setVisible(!recording && !owned);
    resetButton_->setVisible(!recording && !owned);
    // While recording on the assigned route, the label falls through to the manager's own shortcut
    // instead of the desktop's keys.
    if (!manager_) {
        shortcutLabel_->clear();
    } else if (route == HotKeyRoute::assignedByDesktop && !recording) {
        shortcutLabel_->setText(assignedShortcutText(manager_->assignedKeys()));
    } else {
        shortcutLabel_->setText(manager_->currentShortcutDisplayString());
    }
    // Each divider is shown and hidden with its row, or a line would be left with nothing under
    // it.
    statusDivider_->setVisible(statusMessage_.has_value());
    statusRow_->setVisible(statusMessage_.has_value());
    statusLabel_->setText(statusMessage_.value_or(QString()));
    const auto error = manager_ ? manager_->registrationError() : std::nullopt;
    errorDivider_->setVisible(error.has_value());
    errorRow_->setVisible(error.has_value());
    errorLabel_->setText(error ? error->userMessage() : QString());
    // A push button sizes itself for its own text; this one shows a row of labels.
    recordButton_->setFixedSize(recordButton_->layout()->sizeHint());
    // The button's border and the status colour depend on whether a recording runs, so they are
    // redone on each refresh.
    restyle(theme_);
    // Comes last because the height is measured from the texts and visibility set above.
    fitRouteRow();
}

void KeyboardSettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A narrower card wraps the note into more lines, so the height is taken again.
    fitRouteRow();
}

// The card's rows are laid out without asking a wrapped text's height for the
// width it gets: the row of the desktop's route takes the height of its lines
// at the card's width, no more (the rest went above and below the sentence)
// and no less. The width is the card's, not the row's own, which is stale
// while the row was hidden.
void KeyboardSettingsView::fitRouteRow() {
    QLayout* card = routeRow_->parentWidget() ? routeRow_->parentWidget()->layout() : nullptr;
    // isVisibleTo() tells whether the row would show if this view did, so the height can be set
    // before the window opens.
    if (!card || !routeRow_->isVisibleTo(this)) return;
    QLayout* column = routeRow_->layout();
    const QMargins margins = column->contentsMargins();
    // With the margins of 16 on each side, a card 500 wide leaves 468 for the text.
    const int width = card->contentsRect().width() - margins.left() - margins.right();
    // The card has no usable width before its first layout; a later resize brings the call back.
    if (width <= 0) return;
    // Starts from the top and bottom margins: 32, plus a note 30 high, makes a row of 62.
    int needed = margins.top() + margins.bottom();
    int shown = 0;
    for (int i = 0; i < column->count(); ++i) {
        QWidget* widget = column->itemAt(i)->widget();
        // isHidden() is true just for widgets hidden themselves, so the ones meant to show are
        // counted even while the window is closed.
        if (!widget || widget->isHidden()) continue;
        if (widget == command_)
            needed += command_->fitToWidth(width);
        else
            needed += widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
        ++shown;
    }
    // Spacing lies between widgets: one shown adds none, two add one gap, and the max keeps an
    // empty column from subtracting.
    needed += column->spacing() * std::max(shown - 1, 0);
    // A fixed height sets both minimum and maximum, hence both are compared. Skipping an equal
    // height avoids another round of layout, which could lead back here through resizeEvent().
    if (routeRow_->minimumHeight() != needed || routeRow_->maximumHeight() != needed) routeRow_->setFixedHeight(needed);
}

bool KeyboardSettingsView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) {
        // Stored as well as applied, since refresh() restyles from theme_ and would otherwise
        // bring the old colours back. The event still goes on to QWidget.
        theme_ = themeOf(this);
        restyle(theme_);
    }
    return QWidget::event(event);
}

void KeyboardSettingsView::restyle(const Theme& theme) {
    const bool recording = recorder_.isRecording();
    // The accent as text: a shade of it that reads on the section's card.
    const QColor accentInk = readableInk(theme.accent, theme.surface);
    setStyleSheetIfChanged(hint_, QStringLiteral("color: %1;").arg(cssColor(accentInk)));
    setStyleSheetIfChanged(
        recordButton_,
        QStringLiteral("QPushButton#ShortcutRecordButton { background: %1; border: 1px solid %2; border-radius: 6px;"
                       " padding: 0; }")
            .arg(cssColor(theme.background), cssColor(recording ? theme.accent : theme.border)));
    setStyleSheetIfChanged(shortcutLabel_, QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    // The symbols are sized from the caption font's height, so they grow with the text beside
    // them: at a height of 15 the pencil is asked for at 15 and the warning sign at 17.
    const int captionSize = QFontMetrics(textFont(TextStyle::caption)).height();
    pencil_->setPixmap(symbolPixmap(QStringLiteral("pencil"), theme.textSecondary, captionSize, devicePixelRatioF()));
    // The status line takes the accent while it prompts for keys and falls back to the secondary
    // colour for results.
    setStyleSheetIfChanged(statusLabel_,
                           QStringLiteral("color: %1;").arg(cssColor(recording ? accentInk : theme.textSecondary)));
    errorIcon_->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), warningOrange(theme),
                                       captionSize + 2, devicePixelRatioF()));
    setStyleSheetIfChanged(errorLabel_, QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    setStyleSheetIfChanged(routeNote_, QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
}

}  // namespace kavra
