/*
 * Builds the widgets of the paste-queue panel once and afterwards only shows, hides, enables and
 * fills them. Clicks change the shared queue state and leave the widgets alone; the state's
 * signals then lead to refresh(), which works out the whole display again, so every panel on the
 * same queue follows. The place given at construction decides whether the header button pastes or
 * copies, and which texts appear. Colours and pixmaps come from restyle(), which has to run before
 * refresh() because it makes the chevron due for redrawing. The build steps must be finished
 * before either of them runs, since both use the child widgets without null checks.
 */
#include "Views/Components/PasteQueueView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/CaptureControl.h"
#include "ViewModels/PasteQueueState.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/PasteQueueList.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra {

namespace {

// The counts the add-recent menu offers.
constexpr int recentCounts[] = {3, 5, 10, 20};
// Size of the check mark in the queue-complete line; the header symbols pass their own sizes, 14
// and 10.
constexpr int symbolPoints = 12;

// Texts longer than a source line; lupdate joins the pieces.
const char* const collectNoteText = QT_TRANSLATE_NOOP(
    "Kavra",
    "Turn on collection, copy your clips, then paste them in the same order. Or add clips from history using +.");
// The macro only marks the literal for translation; localized() is applied where the text is set.
// The ↩ makes it a non-ASCII literal, which is why it is read there with QString::fromUtf8.
const char* const sidebarUsageText = QT_TRANSLATE_NOOP(
    "Kavra", "Open the sidebar and press Ctrl+↩ to paste the next clip. The queue stays ready between pastes.");
const char* const mainUsageText = QT_TRANSLATE_NOOP(
    "Kavra", "Copy Next advances the queue. Paste with Ctrl+V in your destination, or use Paste Next in the sidebar.");

// Starts without text: refresh() fills the collect note, which depends on the capture state, while
// the usage note is set once when built.
QLabel* wrappingNote(QWidget* parent) {
    QLabel* label = plainTextLabel(parent, textFont(TextStyle::caption));
    label->setWordWrap(true);
    return label;
}

// TabFocus keeps the button reachable by keyboard, while a mouse click on it does not take the
// focus away from the widget that has it.
QPushButton* captionButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(textFont(TextStyle::caption));
    button->setFocusPolicy(Qt::TabFocus);
    kavraCursor(button);
    return button;
}

// The accessibility identifier of a control: its object name and accessible name.
void identify(QWidget* widget, const QString& identifier) {
    // For the toggle this name is also the selector in restyle()'s style sheet, so the two must
    // change together.
    widget->setObjectName(identifier);
    widget->setAccessibleName(identifier);
}

}  // namespace

// The queue, capture control and preferences are held by reference and must outlive the panel. The
// child widgets belong to the Qt parent tree.
PasteQueueView::PasteQueueView(PasteQueueState& queue, const CaptureControl& capture, const AppPreferences& preferences,
                               PasteQueuePlace place, int selectedCount, QWidget* parent)
    : QFrame(parent),
      queue_(queue),
      capture_(capture),
      preferences_(preferences),
      place_(place),
      selectedCount_(selectedCount) {
    // The style sheet selector in restyle() matches this object name; with another name the panel
    // loses its background.
    setObjectName(QStringLiteral("PasteQueue"));
    setAccessibleName(QStringLiteral("PasteQueue"));
    // Lets the background from the style sheet be painted on this QFrame subclass.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(10);

    // Each step appends to the column, so the order of these calls is the order from top to
    // bottom.
    buildHeader();
    buildStatusLine();
    buildExpandedSection();

    // The braced list works because the four signals have the same pointer type; one with other
    // parameters needs its own connect. They can share a slot because refresh() reads the full
    // state and does not care which of them fired.
    for (auto signal :
         {&PasteQueueState::pasteQueueChanged, &PasteQueueState::isPasteQueueExpandedChanged,
          &PasteQueueState::isQueueOperationInFlightChanged, &PasteQueueState::isSidebarPasteInFlightChanged})
        connect(&queue_, signal, this, &PasteQueueView::refresh);
    // Pausing capture changes whether collecting can be switched on and which note stands below
    // the switch.
    connect(&capture_, &CaptureControl::isCapturePausedChanged, this, &PasteQueueView::refresh);
    // Masking changes the titles but not the entries, so handing the same entries to the model
    // again would not repaint the rows. titlesChanged() does that, and refresh() updates the title
    // in the status line.
    for (auto signal :
         {&AppPreferences::sensitiveRevealRequiresAuthChanged, &AppPreferences::sensitiveRevealUnlockedChanged})
        connect(&preferences_, signal, this, [this] {
            listModel_->titlesChanged();
            refresh();
        });
    // Signals report later changes only, so the state that already exists has to be drawn once
    // here.
    restyle();
    refresh();
}

PasteQueueView::~PasteQueueView() = default;

// --- Derived values ---

bool PasteQueueView::busy() const { return queue_.isQueueOperationInFlight() || queue_.isSidebarPasteInFlight(); }

// Shared by the header button and the bottom copy button. Two entries with one capture still
// pending give false, and so does an empty queue or a running operation.
bool PasteQueueView::canUseNext() const {
    const PasteQueue& queue = queue_.pasteQueue();
    return !queue.entries.isEmpty() && queue.pendingCaptures == 0 && !busy();
}

// Both the list rows and the status line get their titles here, so they mask alike. All three
// conditions must hold: with authentication required and not yet unlocked, a sensitive entry shows
// the placeholder, while an ordinary one beside it keeps its title.
QString PasteQueueView::title(const PasteQueue::Entry& entry) const {
    if (preferences_.sensitiveRevealRequiresAuth() && !preferences_.sensitiveRevealUnlocked() && entry.isSensitive)
        return localized(QStringLiteral("Sensitive content"));
    return entry.title;
}

// The count matters only to the add-selected button, which refresh() shows in the sidebar alone.
// An unchanged count returns early and saves a full redraw.
void PasteQueueView::setSelectedCount(int count) {
    if (selectedCount_ == count) return;
    selectedCount_ = count;
    refresh();
}

// The header button passes isSidebar(), so it pastes in the sidebar and copies in the main window;
// the bottom button passes false and copies.
void PasteQueueView::useNext(bool paste) {
    queue_.useNextQueuedClip(paste ? QueuedClipUse::paste : QueuedClipUse::copy);
}

// --- Building ---

void PasteQueueView::buildHeader() {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // The button has no text of its own. Its content is a row of labels in a layout, and refresh()
    // sizes the button from that layout.
    toggle_ = new QPushButton(this);
    identify(toggle_, QStringLiteral("PasteQueueToggle"));
    toggle_->setFlat(true);
    toggle_->setFocusPolicy(Qt::TabFocus);
    kavraCursor(toggle_);
    auto* label = new QHBoxLayout(toggle_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(6);
    chevron_ = new QLabel(toggle_);
    headerSymbol_ = new QLabel(toggle_);
    headerTitle_ = plainTextLabel(toggle_, textFont(TextStyle::callout, QFont::DemiBold),
                                  localized(QStringLiteral("Paste Queue")));
    countBadge_ = plainTextLabel(toggle_, textFont(TextStyle::caption, QFont::DemiBold));
    countBadge_->setObjectName(QStringLiteral("PasteQueueCount"));
    countBadge_->setContentsMargins(6, 2, 6, 2);
    for (QLabel* part : {chevron_, headerSymbol_, headerTitle_, countBadge_}) {
        // Mouse events pass through the labels to the button beneath, so the whole row is one
        // click target.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(part);
    }
    // Flips the shared state rather than the widgets; the panel opens or closes when the changed
    // signal reaches refresh().
    connect(toggle_, &QPushButton::clicked, this,
            [this] { queue_.setPasteQueueExpanded(!queue_.isPasteQueueExpanded()); });
    row->addWidget(toggle_);
    row->addStretch(1);

    collectingMark_ = new QLabel(this);
    collectingMark_->setObjectName(QStringLiteral("PasteQueueCollectingMark"));
    collectingMark_->setToolTip(localized(QStringLiteral("Collecting new copies")));
    row->addWidget(collectingMark_);

    // place_ is set at construction and not changed afterwards, so label, tooltip and action are
    // chosen once here and refresh() leaves them alone.
    nextButton_ =
        captionButton(localized(isSidebar() ? QStringLiteral("Paste Next") : QStringLiteral("Copy Next")), this);
    identify(nextButton_, QStringLiteral("PasteQueueNextButton"));
    nextButton_->setToolTip(
        isSidebar() ? localized(QStringLiteral("Paste next queued clip (Ctrl+↩)"))
                    : localized(QStringLiteral("Copy next clip, then press Ctrl+V in your destination app.")));
    connect(nextButton_, &QPushButton::clicked, this, [this] { useNext(isSidebar()); });
    // The header keeps its height when the first clip comes in: the list
    // under the panel must not move under the pointer.
    QSizePolicy keepsItsPlace = nextButton_->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    nextButton_->setSizePolicy(keepsItsPlace);
    row->addWidget(nextButton_);
    // layout() returns a plain QLayout, which has no addLayout(). The cast holds because the
    // constructor installed a QVBoxLayout before calling this.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

// Builds three alternatives for the same spot; refresh() shows at most one of them. With an empty,
// expanded queue and nothing completed, none is shown.
void PasteQueueView::buildStatusLine() {
    nextLine_ = new QWidget(this);
    identify(nextLine_, QStringLiteral("PasteQueueNextItem"));
    auto* row = new QHBoxLayout(nextLine_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    nextLabel_ =
        plainTextLabel(nextLine_, textFont(TextStyle::caption, QFont::DemiBold), localized(QStringLiteral("Next:")));
    nextTitle_ = plainTextLabel(nextLine_, textFont(TextStyle::caption));
    nextTitle_->setObjectName(QStringLiteral("PasteQueueNextTitle"));
    // One line, however long the title: the label may shrink below its text.
    nextTitle_->setMinimumWidth(0);
    nextTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nextSpinner_ = new BusyIndicator(12, nextLine_);
    nextSpinner_->setObjectName(QStringLiteral("PasteQueueSpinner"));
    nextShortcut_ = plainTextLabel(nextLine_, textFont(TextStyle::caption), QStringLiteral("Ctrl+↩"));
    nextShortcut_->setObjectName(QStringLiteral("PasteQueueShortcutHint"));
    row->addWidget(nextLabel_);
    // The stretch gives the title the width its neighbours leave. As its size policy ignores the
    // text width, a long clip title cannot widen the panel.
    row->addWidget(nextTitle_, 1);
    row->addWidget(nextSpinner_);
    row->addWidget(nextShortcut_);
    layout()->addWidget(nextLine_);

    completeLine_ = new QWidget(this);
    completeLine_->setObjectName(QStringLiteral("PasteQueueComplete"));
    auto* complete = new QHBoxLayout(completeLine_);
    complete->setContentsMargins(0, 0, 0, 0);
    complete->setSpacing(4);
    completeSymbol_ = new QLabel(completeLine_);
    completeText_ =
        plainTextLabel(completeLine_, textFont(TextStyle::caption), localized(QStringLiteral("Queue complete")));
    complete->addWidget(completeSymbol_);
    complete->addWidget(completeText_);
    complete->addStretch(1);
    layout()->addWidget(completeLine_);

    emptyHint_ = plainTextLabel(this, textFont(TextStyle::caption),
                                localized(QStringLiteral("Paste several clips one at a time.")));
    emptyHint_->setObjectName(QStringLiteral("PasteQueueEmptyHint"));
    layout()->addWidget(emptyHint_);
}

// Everything here is a child of expanded_, so refresh() hides the section with one call and need
// not fill it while it is collapsed.
void PasteQueueView::buildExpandedSection() {
    expanded_ = new QWidget(this);
    expanded_->setObjectName(QStringLiteral("PasteQueueExpanded"));
    auto* column = new QVBoxLayout(expanded_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    collectToggle_ = new QCheckBox(localized(QStringLiteral("Collect New Copies")), expanded_);
    identify(collectToggle_, QStringLiteral("PasteQueueCollectToggle"));
    collectToggle_->setFont(textFont(TextStyle::caption));
    kavraCursor(collectToggle_);
    // clicked fires for user action and not for setChecked(), so when refresh() copies the state
    // into the box, that does not come back as a new queue change.
    connect(collectToggle_, &QCheckBox::clicked, this,
            [this](bool on) { queue_.modifyPasteQueue([on](PasteQueue& queue) { queue.setCollecting(on); }); });
    column->addWidget(collectToggle_);
    collectNote_ = wrappingNote(expanded_);
    collectNote_->setObjectName(QStringLiteral("PasteQueueCollectNote"));
    column->addWidget(collectNote_);

    auto* addRow = new QHBoxLayout();
    addRow->setSpacing(8);
    addRecent_ = new QToolButton(expanded_);
    identify(addRecent_, QStringLiteral("PasteQueueAddRecent"));
    addRecent_->setText(localized(QStringLiteral("Add Recent Copies")));
    addRecent_->setFont(textFont(TextStyle::caption));
    // The button has no action besides its menu, so a press opens the menu at once.
    addRecent_->setPopupMode(QToolButton::InstantPopup);
    addRecent_->setAutoRaise(true);
    kavraCursor(addRecent_);
    // setMenu() does not take ownership; the parent given here is what frees the menu with its
    // button.
    auto* menu = new QMenu(addRecent_);
    // Each action captures its own count by value, so the third one asks for 10 copies whenever it
    // is chosen, long after the loop has ended.
    for (const int count : recentCounts) {
        menu->addAction(localized(QStringLiteral("Last %@ copies (oldest first)"), {QString::number(count)}), this,
                        [this, count] { queue_.addRecentCopiesToPasteQueue(count); });
    }
    addRecent_->setMenu(menu);
    addRow->addWidget(addRecent_);
    addRow->addStretch(1);
    // The text carries the selection count, so refresh() sets it whenever the button is offered.
    addSelected_ = captionButton(QString(), expanded_);
    identify(addSelected_, QStringLiteral("PasteQueueAddSelected"));
    connect(addSelected_, &QPushButton::clicked, this, [this] { queue_.addSidebarSelectionToPasteQueue(); });
    addRow->addWidget(addSelected_);
    column->addLayout(addRow);

    // The callback captures the panel, so the model must not ask for titles after the panel is
    // gone; making it the panel's child ties their lifetimes together.
    listModel_ = new PasteQueueListModel([this](const PasteQueue::Entry& entry) { return title(entry); }, this);
    // Copied into each row action, so those outlive this function. The actions name the entry by
    // id and not by row, and so still reach the intended entry after the order has changed.
    const auto change = [this](auto operation) { queue_.modifyPasteQueue(operation); };
    // The offset -1 moves an entry one place earlier and 1 moves it one place later.
    list_ = new PasteQueueList(
        *listModel_,
        {.moveEarlier = [change](const QUuid& id) { change([id](PasteQueue& queue) { queue.move(id, -1); }); },
         .moveLater = [change](const QUuid& id) { change([id](PasteQueue& queue) { queue.move(id, 1); }); },
         .remove = [change](const QUuid& id) { change([id](PasteQueue& queue) { queue.remove(id); }); }},
        expanded_);
    column->addWidget(list_);

    bottomBar_ = new QWidget(expanded_);
    bottomBar_->setObjectName(QStringLiteral("PasteQueueBottomBar"));
    auto* bar = new QHBoxLayout(bottomBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bottomCopyNext_ = captionButton(localized(QStringLiteral("Copy Next")), bottomBar_);
    bottomCopyNext_->setObjectName(QStringLiteral("PasteQueueCopyNextButton"));
    bottomCopyNext_->setToolTip(
        localized(QStringLiteral("Copy next clip, then press Ctrl+V in your destination app.")));
    connect(bottomCopyNext_, &QPushButton::clicked, this, [this] { useNext(false); });
    // In the main window the header button already copies, so this second way to use the next clip
    // appears in the sidebar alone, where the header button pastes.
    bottomCopyNext_->setVisible(isSidebar());
    bar->addWidget(bottomCopyNext_);
    bar->addStretch(1);
    reverseButton_ = captionButton(localized(QStringLiteral("Reverse Order")), bottomBar_);
    reverseButton_->setObjectName(QStringLiteral("PasteQueueReverseButton"));
    connect(reverseButton_, &QPushButton::clicked, this,
            [this] { queue_.modifyPasteQueue([](PasteQueue& queue) { queue.reverse(); }); });
    bar->addWidget(reverseButton_);
    clearButton_ = captionButton(localized(QStringLiteral("Clear Queue")), bottomBar_);
    clearButton_->setObjectName(QStringLiteral("PasteQueueClearButton"));
    connect(clearButton_, &QPushButton::clicked, this, [this] { queue_.clearPasteQueue(); });
    bar->addWidget(clearButton_);
    column->addWidget(bottomBar_);

    usageNote_ = wrappingNote(expanded_);
    usageNote_->setObjectName(QStringLiteral("PasteQueueUsageNote"));
    usageNote_->setText(localized(QString::fromUtf8(isSidebar() ? sidebarUsageText : mainUsageText)));
    column->addWidget(usageNote_);
    layout()->addWidget(expanded_);
}

// --- Drawing ---

void PasteQueueView::restyle() {
    // Runs at construction and on each theme change. Pixmaps have their colour baked in, so they
    // are made anew here, at the screen's pixel ratio to stay sharp.
    const Theme& theme = themeOf(this);
    const qreal ratio = devicePixelRatioF();
    // The selector names this one object because QLabel is a QFrame too: a bare QFrame rule would
    // also paint the background behind every label in the panel.
    setStyleSheetIfChanged(this,
                           QStringLiteral("QFrame#PasteQueue { background: %1; }").arg(cssColor(theme.panel, 0.7)));
    const QString primary = QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.textPrimary));
    const QString secondary = QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.textSecondary));
    setStyleSheetIfChanged(toggle_,
                           QStringLiteral("QPushButton#PasteQueueToggle { border: none; background: transparent; "
                                          "padding: 0; }"));
    for (QLabel* label : {headerTitle_, chevron_, headerSymbol_}) setStyleSheetIfChanged(label, primary);
    setStyleSheetIfChanged(countBadge_, QStringLiteral("color: %1; background: %2; border-radius: 5px;")
                                            .arg(cssColor(theme.textPrimary), cssColor(theme.accent, 0.15)));
    headerSymbol_->setPixmap(symbolPixmap(QStringLiteral("list.number"), theme.textPrimary, 14, ratio));
    collectingMark_->setPixmap(symbolPixmap(QStringLiteral("record.circle.fill"), theme.accent, 14, ratio));
    setStyleSheetIfChanged(
        nextButton_,
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 5px; padding: 3px 10px; }"
                       "QPushButton:disabled { color: %3; background: %4; }")
            .arg(cssColor(theme.accentText), cssColor(theme.accent), cssColor(theme.textTertiary),
                 cssColor(theme.accent, 0.25)));
    for (QLabel* label : {nextLabel_, nextTitle_}) setStyleSheetIfChanged(label, secondary);
    setStyleSheetIfChanged(nextShortcut_,
                           QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.textTertiary)));
    const QString accent = QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.accent));
    setStyleSheetIfChanged(completeText_, accent);
    completeSymbol_->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle"), theme.accent, symbolPoints, ratio));
    for (QLabel* label : {emptyHint_, collectNote_, usageNote_}) setStyleSheetIfChanged(label, secondary);
    // The right padding keeps room for the menu arrow, which the last rule places at the right
    // edge, so that it does not cover the text.
    setStyleSheetIfChanged(addRecent_,
                           QStringLiteral("QToolButton { color: %1; background: transparent; border: none; "
                                          "padding-right: 14px; }"
                                          "QToolButton:disabled { color: %2; }"
                                          "QToolButton::menu-indicator { subcontrol-position: right center; }")
                               .arg(cssColor(theme.accent), cssColor(theme.textTertiary)));
    // Forgets which chevron was drawn. Otherwise refresh() would find the same name and keep the
    // pixmap in the old colour, so a refresh() must follow.
    chevron_->setProperty("chevronDrawn", QVariant());
    // An item view paints its rows on the viewport, so the update has to go there and not to the
    // list itself.
    list_->viewport()->update();
}

// Sets everything from the current state without relying on what was shown before, so calling it
// again is harmless.
void PasteQueueView::refresh() {
    const PasteQueue& queue = queue_.pasteQueue();
    const bool expanded = queue_.isPasteQueueExpanded();
    const bool hasEntries = !queue.entries.isEmpty();
    const bool isBusy = busy();
    const Theme& theme = themeOf(this);

    // Header.
    const QString chevronName = expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    // The label remembers the name of its last pixmap, so the symbol is rendered only when the
    // panel opens or closes or after restyle() has cleared the name.
    if (chevron_->property("chevronDrawn").toString() != chevronName) {
        chevron_->setPixmap(symbolPixmap(chevronName, theme.textPrimary, 10, devicePixelRatioF()));
        chevron_->setProperty("chevronDrawn", chevronName);
    }
    // Must come before the toggle is sized: going from 9 to 10 entries widens the badge, and the
    // fixed size has to include it.
    countBadge_->setText(QString::number(queue.entries.size()));
    // A button sizes itself by its own text; this one holds a row of labels.
    toggle_->setFixedSize(toggle_->layout()->sizeHint());
    collectingMark_->setVisible(queue.isCollecting);
    nextButton_->setVisible(hasEntries);
    nextButton_->setEnabled(canUseNext());

    // Status line: the next clip, else done, else (collapsed) the hint.
    nextLine_->setVisible(hasEntries);
    // For example, an empty queue with three completed clips shows this line, while with none
    // completed the hint appears instead, provided the panel is collapsed.
    completeLine_->setVisible(!hasEntries && queue.completedCount >= 1);
    emptyHint_->setVisible(!hasEntries && queue.completedCount < 1 && !expanded);
    if (hasEntries) {
        const QString shown = title(queue.entries.first());
        // Collapses line breaks and runs of spaces, so a clip titled "a", a line break and "b"
        // reads "a b" on the single line.
        nextTitle_->setText(shown.simplified());
        nextLine_->setAccessibleName(QStringLiteral("PasteQueueNextItem"));
        // Spins under the same conditions that make canUseNext() false for a filled queue. The
        // shortcut hint takes its place in the sidebar once the next clip can be used.
        const bool spinning = isBusy || queue.pendingCaptures > 0;
        nextSpinner_->setVisible(spinning);
        nextShortcut_->setVisible(!spinning && isSidebar());
    }

    // Expanded section.
    expanded_->setVisible(expanded);
    // The widgets below keep their old values while collapsed and are brought up to date by the
    // refresh that expanding triggers. Whatever must be right in a collapsed panel belongs above
    // this line.
    if (!expanded) return;
    {
        // Keeps the box from emitting toggled while it merely takes over the state; the inner
        // scope ends the blocking right after.
        const QSignalBlocker quiet(collectToggle_);
        collectToggle_->setChecked(queue.isCollecting);
    }
    // Paused capture prevents starting to collect but not stopping: paused and not collecting
    // disables the box, paused and already collecting leaves it usable.
    collectToggle_->setEnabled(!(capture_.isCapturePaused() && !queue.isCollecting));
    collectNote_->setText(capture_.isCapturePaused() ? localized(QStringLiteral("Clipboard capture is paused."))
                                                     : localized(QString::fromUtf8(collectNoteText)));
    addRecent_->setEnabled(!isBusy);
    const bool offerSelected = isSidebar() && selectedCount_ > 0;
    addSelected_->setVisible(offerSelected);
    if (offerSelected) {
        addSelected_->setText(localized(QStringLiteral("Add Selected (%@)"), {QString::number(selectedCount_)}));
        addSelected_->setEnabled(!isBusy);
    }
    listModel_->setEntries(queue.entries);
    list_->setBusy(isBusy);
    list_->setVisible(hasEntries);
    bottomBar_->setVisible(hasEntries);
    bottomCopyNext_->setEnabled(canUseNext());
    // Reversing a single entry changes nothing, so at least two are needed.
    reverseButton_->setEnabled(!isBusy && queue.entries.size() >= 2);
    clearButton_->setEnabled(!isBusy);
}

bool PasteQueueView::event(QEvent* event) {
    // restyle() comes first, as it clears the chevron mark that refresh() then acts on. The event
    // still goes on to the base class.
    if (event->type() == ThemeChangeEvent::eventType()) {
        restyle();
        refresh();
    }
    return QFrame::event(event);
}

}  // namespace kavra
