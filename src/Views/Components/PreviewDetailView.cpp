/*
 * Shows one clip behind a gate, using four stacked pages of which the last holds the clip's card.
 * Signals from the vault, the model, capture control and the preferences lead to updateGate, which
 * builds the card when the gate opens and destroys it when the gate closes. The item, tab, zoom
 * and workspace are kept in the view and not in the card, so a rebuilt card takes them up again.
 * Copying, history and the activity log go through the model, and counters make late answers and
 * timers harmless. Key presses arrive through an application-wide filter that exists only as long
 * as the card.
 */
#include "Views/Components/PreviewDetailView.h"

#include "Models/LanguageManager.h"
#include "Platform/NotificationCenter.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "ViewModels/CaptureControl.h"
#include "ViewModels/ResultsController.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/EditableTextInput.h"
#include "Views/Components/PreviewActivityLogView.h"
#include "Views/Components/PreviewBodyView.h"
#include "Views/Components/PreviewMetaView.h"
#include "Views/Components/PreviewRichTypesView.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>
#include <utility>

namespace kavra {

namespace {

// How long the check mark stands in for the copy icon after a copy.
constexpr auto kCopyFlashDuration = std::chrono::milliseconds(600);
constexpr int kActivityLimit = 50;
// The activity block keeps this height however many entries it has; a longer list scrolls inside
// it.
constexpr int kActivityHeight = 180;
// Fixed and not taken from the theme, so the confirmation looks the same in each.
const QColor kConfirmGreen(52, 199, 89);

// The card and its dividers paint their own colours: a style sheet on the card
// would put every view inside it under the style-sheet style, and building the
// card re-polished all of them.
class CardFrame final : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // The corners outside the rounded shape are left unpainted, so whatever lies behind the card
    // shows there. The theme is read at each paint, so a theme change needs a repaint and no
    // stored colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeOf(this).background);
        painter.drawRoundedRect(rect(), 12, 12);
    }
};

class Divider final : public QFrame {
public:
    explicit Divider(QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("PreviewDivider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), themeOf(this).border); }
};

QFrame* divider(QWidget* parent) { return new Divider(parent); }

}  // namespace

// Sees each key press once, as the preview's own window receives it, before
// the window's widgets; presses of other windows pass untouched.
class PreviewDetailView::KeyFilter final : public QObject {
public:
    // Installed on the application and not on the view, as a press reaches the window object
    // before any widget. The destructor takes it out again, so the filter's lifetime is the time
    // the view listens for keys.
    explicit KeyFilter(PreviewDetailView& view) : view_(view) { qApp->installEventFilter(this); }
    ~KeyFilter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends the same press first to the window and then to widgets. Accepting window
        // objects alone is what keeps a press from being handled twice.
        if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
        const QWidget* window = view_.window();
        // Before the native window exists its handle is null, which matches no watched object, so
        // presses pass through.
        if (!window || watched != window->windowHandle()) return false;
        // A true result stops the press here, and the focused widget does not see it.
        return view_.handleKey(static_cast<QKeyEvent*>(event));
    }

private:
    PreviewDetailView& view_;
};

// What exists only while the gate shows the clip.
struct PreviewDetailView::Card {
    // These pointers own nothing: the widgets sit under frame in Qt's parent tree and go when it
    // is deleted. richTypes stays null until the Details tab is first shown.
    QFrame* frame = nullptr;
    PreviewMetaView* header = nullptr;
    QToolButton* copyButton = nullptr;
    QToolButton* historyButton = nullptr;
    QLabel* zoomLabel = nullptr;
    QTabBar* tabs = nullptr;
    QStackedWidget* content = nullptr;
    PreviewBodyView* body = nullptr;
    PreviewRichTypesView* richTypes = nullptr;
    PreviewActivityLogView* activity = nullptr;
};

PreviewDetailView::PreviewDetailView(AppModel& model, const ClipListItem& item, PreviewPresentationOrigin origin,
                                     bool usesWindowSize, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      model_(model),
      item_(item),
      origin_(origin),
      usesWindowSize_(usesWindowSize),
      onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("PreviewDetailView"));
    // updateGate uses the Gate value as page index, so the pages have to be added in that enum's
    // order: locked, sensitive, waiting, content.
    pages_ = new QStackedLayout(this);

    auto* lockedPage = new QWidget(this);  // nothing at all while the vault is locked
    pages_->addWidget(lockedPage);

    sensitivePage_ = new QWidget(this);
    sensitivePage_->setObjectName(QStringLiteral("PreviewSensitiveContentLocked"));
    auto* sensitiveColumn = new QVBoxLayout(sensitivePage_);
    sensitiveColumn->setSpacing(12);
    sensitiveColumn->addStretch();
    sensitiveSymbol_ = new QLabel(sensitivePage_);
    sensitiveSymbol_->setAlignment(Qt::AlignCenter);
    sensitiveColumn->addWidget(sensitiveSymbol_);
    sensitiveText_ = new QLabel(sensitivePage_);
    sensitiveText_->setObjectName(QStringLiteral("PreviewSensitiveContentLockedText"));
    sensitiveText_->setTextFormat(Qt::PlainText);
    sensitiveText_->setAlignment(Qt::AlignCenter);
    sensitiveColumn->addWidget(sensitiveText_);
    unlockButton_ = new QPushButton(sensitivePage_);
    unlockButton_->setObjectName(QStringLiteral("PreviewUnlockSensitiveButton"));
    unlockButton_->setCursor(Qt::PointingHandCursor);
    // Merely asks the model; the page changes once one of the signals connected below leads to
    // updateGate.
    connect(unlockButton_, &QPushButton::clicked, this, [this] { model_.unlockSensitiveContentAccess(); });
    sensitiveColumn->addWidget(unlockButton_, 0, Qt::AlignCenter);
    sensitiveColumn->addStretch();
    pages_->addWidget(sensitivePage_);

    auto* waitingPage = new QWidget(this);
    waitingPage->setObjectName(QStringLiteral("PreviewWaitingForClip"));
    auto* waitingColumn = new QVBoxLayout(waitingPage);
    waitingColumn->addWidget(new BusyIndicator(24, waitingPage), 0, Qt::AlignCenter);
    pages_->addWidget(waitingPage);

    cardHost_ = new QWidget(this);
    auto* hostColumn = new QVBoxLayout(cardHost_);
    hostColumn->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(cardHost_);

    // These signals cover inputs of evaluateGate that can change without a new item. A handler
    // carries no state of its own; updateGate looks at everything afresh.
    connect(&model_.vaultLock(), &VaultLock::isUnlockedChanged, this, &PreviewDetailView::updateGate);
    connect(&model_, &AppModel::explicitlySensitiveContentIdsChanged, this, &PreviewDetailView::updateGate);
    connect(&model_.captureControl(), &CaptureControl::appCapturePoliciesChanged, this, &PreviewDetailView::updateGate);
    for (auto signal : {&AppPreferences::sensitiveRevealRequiresAuthChanged,
                        &AppPreferences::sensitiveRevealUnlockedChanged, &AppPreferences::sensitiveHandlingChanged})
        connect(&model_.preferences(), signal, this, &PreviewDetailView::updateGate);
    connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this, &PreviewDetailView::retranslate);

    updateSize();
    retranslate();
    // Comes last because it may build the card at once, which needs cardHost_ and its layout.
    updateGate();
}

// The card is taken down while the members still exist. Left to the base class, its widgets would
// outlive card_ and the counters that their callbacks use.
PreviewDetailView::~PreviewDetailView() { removeCard(); }

// --- Item and gate ---

void PreviewDetailView::setItem(const ClipListItem& item) {
    // Both facts are taken before item_ and the gate change, as they cannot be told afterwards.
    const bool newContent = item.contentId != item_.contentId;
    const bool hadCard = card_ != nullptr;
    item_ = item;
    updateSize();
    updateGate();
    // A card that updateGate has just built already has the new item and has started its own log
    // request, so only a card that was there before needs the updates below.
    if (!hadCard || !card_) return;
    card_->header->setItem(item_);
    card_->body->setItem(item_);
    if (card_->richTypes) card_->richTypes->setContentId(item_.contentId);
    updateTrailing();
    // The log belongs to the content, not the event: moving to another event of the same content
    // keeps the list without a new request.
    if (newContent) loadActivityLog();
}

// The first match wins, so a locked vault hides the clip whatever the other settings say. Waiting
// applies while reveal needs authentication, has not been unlocked, and the item is not fully
// hydrated; when setItem then brings the hydrated item, the same settings give content.
PreviewDetailView::Gate PreviewDetailView::evaluateGate() const {
    if (!model_.vaultLock().isUnlocked()) return Gate::locked;
    if (model_.isSensitiveItemLocked(item_)) return Gate::sensitiveLocked;
    if (model_.preferences().sensitiveRevealRequiresAuth() && !model_.preferences().sensitiveRevealUnlocked() &&
        !item_.isFullyHydrated)
        return Gate::waiting;
    return Gate::content;
}

void PreviewDetailView::updateGate() {
    const Gate next = evaluateGate();
    // An unchanged gate needs no work, except for content without a card: there the stored value
    // already matches, but the card still has to be built.
    if (next == gate_ && (next != Gate::content || card_)) return;
    gate_ = next;
    if (gate_ == Gate::content) {
        createCard();
    } else {
        removeCard();
    }
    // The page is switched after the card is built or removed, and the signal follows, so
    // listeners find both in their new state.
    pages_->setCurrentIndex(static_cast<int>(gate_));
    emit gateChanged();
}

void PreviewDetailView::updateSize() {
    // In this mode the size is left to the surrounding window; otherwise the view is fixed to a
    // size worked out anew for each item.
    if (usesWindowSize_) return;
    setFixedSize(previewContainerSize(item_, primaryScreenVisibleFrame()).toSize());
}

// --- The card ---

void PreviewDetailView::createCard() {
    if (card_) return;
    // Set before the widgets are made, because the calls at the end of this method skip the card's
    // parts while card_ is null.
    card_ = std::make_unique<Card>();
    Card& card = *card_;
    card.frame = new CardFrame(cardHost_);
    card.frame->setObjectName(QStringLiteral("PreviewCard"));
    cardHost_->layout()->addWidget(card.frame);
    auto* column = new QVBoxLayout(card.frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* trailing = new QWidget;
    auto* slot = new QHBoxLayout(trailing);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(12);
    card.copyButton = new QToolButton(trailing);
    card.copyButton->setObjectName(QStringLiteral("PreviewCopyButton"));
    card.copyButton->setAutoRaise(true);
    card.copyButton->setIconSize(QSize(22, 22));
    card.copyButton->setCursor(Qt::PointingHandCursor);
    connect(card.copyButton, &QToolButton::clicked, this, &PreviewDetailView::copyClip);
    slot->addWidget(card.copyButton);
    card.historyButton = new QToolButton(trailing);
    card.historyButton->setObjectName(QStringLiteral("PreviewShowHistoryAroundClipButton"));
    card.historyButton->setAutoRaise(true);
    card.historyButton->setIconSize(QSize(22, 22));
    card.historyButton->setCursor(Qt::PointingHandCursor);
    // Reads item_ at the click, so the button follows later setItem calls.
    connect(card.historyButton, &QToolButton::clicked, this, [this] { showHistoryAround(item_.id); });
    slot->addWidget(card.historyButton);
    card.zoomLabel = new QLabel(trailing);
    card.zoomLabel->setObjectName(QStringLiteral("PreviewZoomLabel"));
    card.zoomLabel->setTextFormat(Qt::PlainText);
    card.zoomLabel->setFont(textFont(TextStyle::caption));
    slot->addWidget(card.zoomLabel);
    card.header = new PreviewMetaView(item_, onClose_, trailing, card.frame);
    column->addWidget(card.header);

    card.tabs = new QTabBar(card.frame);
    card.tabs->setObjectName(QStringLiteral("PreviewTabPicker"));
    card.tabs->setDrawBase(false);
    card.tabs->setExpanding(false);
    card.tabs->setFocusPolicy(Qt::NoFocus);
    card.tabs->addTab(QString());
    card.tabs->addTab(QString());
    // PreviewTab's value serves as the tab index here, and the lambda below maps index 1 back to
    // details, so the two tabs must keep their order.
    card.tabs->setCurrentIndex(static_cast<int>(selectedTab_));
    // Connected after the tabs are filled and selected: QTabBar already signals when its first tab
    // is added, and setSelectedTab would then use the content stack, which does not exist yet.
    connect(card.tabs, &QTabBar::currentChanged, this,
            [this](int index) { setSelectedTab(index == 1 ? PreviewTab::details : PreviewTab::preview); });
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 6, 16, 6);
    tabRow->addStretch();
    tabRow->addWidget(card.tabs);
    tabRow->addStretch();
    column->addLayout(tabRow);
    column->addWidget(divider(card.frame));

    card.content = new QStackedWidget(card.frame);
    card.body = new PreviewBodyView(model_, item_, model_.blobFileReader(), onClose_, card.content);
    card.body->setImageScale(imageScale_);
    card.body->setWorkspace(workspace_);
    // Zoom travels in a circle: the body reports a scale, setImageScale stores it and hands it
    // back to the body. The equality check there ends the round.
    connect(card.body, &PreviewBodyView::imageScaleChanged, this, &PreviewDetailView::setImageScale);
    connect(card.body, &PreviewBodyView::imageFitScaleChanged, this, &PreviewDetailView::updateTrailing);
    card.content->addWidget(card.body);
    column->addWidget(card.content, 1);
    column->addWidget(divider(card.frame));

    card.activity = new PreviewActivityLogView(
        [this](const ClipActivityLogItem& entry) { showHistoryAround(entry.id); }, card.frame);
    card.activity->setFixedHeight(kActivityHeight);
    column->addWidget(card.activity);

    keyFilter_ = std::make_unique<KeyFilter>(*this);
    // The tab bar already shows Details, but the page behind it is created by setSelectedTab. The
    // tab has not changed, so no signal goes out.
    if (selectedTab_ == PreviewTab::details) setSelectedTab(PreviewTab::details);
    // The tab titles, button texts and icons are still empty up to here; these three calls fill
    // them in for the current language and theme.
    retranslate();
    restyleCard();
    updateTrailing();
    loadActivityLog();
}

void PreviewDetailView::removeCard() {
    if (!card_) return;
    // What was pending belongs to the card that goes: the confirmation's
    // reset and the activity answer change nothing any more.
    ++copyFlashToken_;
    // Done while the card still exists, since ending the flash redraws the copy button. The raised
    // token makes a running timer do nothing when it fires.
    setCopyFlash(false);
    ++activityGeneration_;
    // Stops listening for keys before the widgets go, as handleKey acts on the card.
    keyFilter_.reset();
    // Takes every widget that Card points at along with it, so the struct must be dropped right
    // after.
    delete card_->frame;
    card_.reset();
}

PreviewBodyView* PreviewDetailView::body() const { return card_ ? card_->body : nullptr; }
PreviewRichTypesView* PreviewDetailView::richTypes() const { return card_ ? card_->richTypes : nullptr; }
PreviewActivityLogView* PreviewDetailView::activityLog() const { return card_ ? card_->activity : nullptr; }
bool PreviewDetailView::isKeyFilterInstalled() const { return keyFilter_ != nullptr; }

// Remembers the tab even without a card, for createCard to restore. The Details page is made on
// first use and then kept, so switching back and forth does not rebuild it while the card lasts.
void PreviewDetailView::setSelectedTab(PreviewTab tab) {
    const bool changed = tab != selectedTab_;
    selectedTab_ = tab;
    if (card_) {
        if (tab == PreviewTab::details && !card_->richTypes) {
            card_->richTypes = new PreviewRichTypesView(model_, item_.contentId, card_->content);
            card_->content->addWidget(card_->richTypes);
        }
        card_->content->setCurrentWidget(tab == PreviewTab::details ? static_cast<QWidget*>(card_->richTypes)
                                                                    : card_->body);
        // Without the blocker, moving the tab bar would emit currentChanged and enter this method
        // again.
        const QSignalBlocker blocker(card_->tabs);
        card_->tabs->setCurrentIndex(static_cast<int>(tab));
        updateTrailing();
    }
    // Sent after the card has switched, and left out when the same tab is set again, although the
    // card is still brought into line in that case.
    if (changed) emit selectedTabChanged();
}

void PreviewDetailView::setWorkspace(std::shared_ptr<Workspace> workspace) {
    workspace_ = std::move(workspace);
    if (card_) card_->body->setWorkspace(workspace_);
}

void PreviewDetailView::setImageScale(double scale) {
    // Ends the round trip with the body, which may report back the scale it was just given.
    if (scale == imageScale_) return;
    imageScale_ = scale;
    if (card_) {
        card_->body->setImageScale(scale);
        updateTrailing();
    }
    emit imageScaleChanged(scale);
}

// Refreshes what depends on the flash, tab, zoom and theme in one go, so callers need not know
// which part changed.
void PreviewDetailView::updateTrailing() {
    if (!card_) return;
    const Theme& theme = themeOf(this);
    card_->copyButton->setIcon(copyFlash_ ? symbolIcon(QStringLiteral("checkmark.circle.fill"), kConfirmGreen, 22)
                                          : symbolIcon(QStringLiteral("doc.on.doc.circle.fill"), theme.accent, 22));
    card_->historyButton->setIcon(symbolIcon(QStringLiteral("clock.arrow.circlepath"), theme.textSecondary, 22));
    const bool showsZoom = item_.hasImage && selectedTab_ == PreviewTab::preview;
    // The scale the image is drawn at: 100% is one device pixel for each of
    // the picture's pixels, not the zoom's start, where the image fits the view.
    const double fit = card_->body->imageFitScale();
    // With a zoom of 1.0 and a fit of 0.5 the label reads 50%. A fit of 0 means no image is drawn
    // yet, and the zoom alone is used, giving 100% for 1.0.
    const double drawn = fit > 0 ? imageScale_ * fit : imageScale_;
    // The cast cuts off decimals, so the small addend makes up for binary rounding: 0.29 * 100
    // comes out just below 29 and would otherwise read 28%.
    const QString zoom = QString::number(static_cast<long long>(drawn * 100 + 1e-6)) + QLatin1Char('%');
    card_->zoomLabel->setVisible(showsZoom);
    card_->zoomLabel->setText(zoom);
    card_->zoomLabel->setAccessibleName(zoom);
    card_->zoomLabel->setAccessibleDescription(zoom);
}

// --- Actions ---

void PreviewDetailView::copyClip() {
    // The completion may run after the view has been closed, so it holds a guarded pointer and not
    // this.
    QPointer<PreviewDetailView> self(this);
    // The write goes out with capture suppressed; completeCopy records the copy event itself once
    // the write is done.
    model_.copyClip({.item = item_,
                     .sound = AppModel::CopySound::silent,
                     .capture = AppModel::WriteCapture::suppressed,
                     .callbacks = {.completion = [self] {
                         if (self) self->completeCopy();
                     }}});
}

void PreviewDetailView::completeCopy() {
    model_.recordCopyEventForExistingClip(item_);
    // A second copy extends the flash. With copies 300 ms apart, the first timer holds token 1,
    // finds 2 and does nothing; the second ends the flash at 900 ms.
    const std::uint64_t token = ++copyFlashToken_;
    setCopyFlash(true);
    model_.timerSource().singleShot(kCopyFlashDuration, this, [this, token] {
        if (token == copyFlashToken_) setCopyFlash(false);
    });
}

void PreviewDetailView::setCopyFlash(bool on) {
    // Keeps copyFlashChanged to real changes, for instance when removeCard clears a flash that was
    // not on.
    if (on == copyFlash_) return;
    copyFlash_ = on;
    updateTrailing();
    emit copyFlashChanged();
}

void PreviewDetailView::showHistoryAround(std::int64_t eventId) {
    const bool sidebar = origin_ == PreviewPresentationOrigin::sidebar;
    ResultsController& results = sidebar ? model_.sidebarResults() : model_.mainResults();
    // The limit holds for each side of the event: up to 60 entries before and 60 after for the
    // sidebar, 30 and 30 elsewhere.
    const int limit = sidebar ? 60 : 30;
    results.showHistoryAroundEvent(
        {.eventId = eventId, .limitBefore = limit, .limitAfter = limit, .scroll = ContextScroll::toCenter});
    // Closing is the last step, and nothing in this method touches the view after it. The callback
    // may be empty.
    if (onClose_) onClose_();
}

void PreviewDetailView::loadActivityLog() {
    // A newer request or removeCard raises the counter, so an answer for earlier content cannot
    // overwrite the current list.
    const std::uint64_t generation = ++activityGeneration_;
    isLoadingActivity_ = true;
    // The previous items go along, but the activity view shows its loading line while the flag is
    // set.
    if (card_) card_->activity->setState(activityItems_, isLoadingActivity_);
    QPointer<PreviewDetailView> self(this);
    model_.fetchActivityLog(item_.contentId, kActivityLimit, [self, generation](QList<ClipActivityLogItem> items) {
        if (!self || generation != self->activityGeneration_) return;
        self->activityItems_ = std::move(items);
        self->isLoadingActivity_ = false;
        if (self->card_) self->card_->activity->setState(self->activityItems_, false);
        emit self->activityChanged();
    });
}

// --- Keys ---

bool PreviewDetailView::handleKey(const QKeyEvent* event) {
    // An open menu or other popup has the keyboard.
    if (QApplication::activePopupWidget()) return false;
    const PreviewKeyOutcome outcome = previewKeyOutcome({
        .key = event->key(),
        .modifiers = event->modifiers(),
        .tab = selectedTab_,
        .editableTextInputFocused = isEditableTextInput(QApplication::focusWidget()),
    });
    switch (outcome) {
        case PreviewKeyOutcome::passed: return false;
        case PreviewKeyOutcome::showPreview: setSelectedTab(PreviewTab::preview); return true;
        case PreviewKeyOutcome::showDetails: setSelectedTab(PreviewTab::details); return true;
        case PreviewKeyOutcome::switchTab:
            setSelectedTab(selectedTab_ == PreviewTab::preview ? PreviewTab::details : PreviewTab::preview);
            return true;
        // The remaining outcomes are commands handled elsewhere: they are posted by name, and the
        // press counts as used whether or not anyone listens.
        default: NotificationCenter::shared().post(previewDetailsCommandName(outcome)); return true;
    }
}

// --- Look ---

bool PreviewDetailView::event(QEvent* event) {
    // Icons and label colours were computed from the old theme, so they are set again. The
    // activity view handles its own theme event.
    if (event->type() == ThemeChangeEvent::eventType()) {
        retranslate();
        restyleCard();
        updateTrailing();
    }
    return QWidget::event(event);
}

// Sets texts together with theme colours, which is why both language and theme changes call it.
// The sensitive page is kept up to date even while hidden, so it is right when the gate turns to
// it.
void PreviewDetailView::retranslate() {
    const Theme& theme = themeOf(this);
    sensitiveText_->setText(localized(QStringLiteral("Sensitive content hidden. Unlock to view.")));
    setTextColor(sensitiveText_, theme.textSecondary);
    unlockButton_->setText(localized(QStringLiteral("Unlock sensitive content")));
    sensitiveSymbol_->setPixmap(
        symbolPixmap(QStringLiteral("lock.fill"), theme.textSecondary, 22, devicePixelRatioF()));
    if (!card_) return;
    card_->tabs->setTabText(0, localized(QStringLiteral("Preview")));
    card_->tabs->setTabText(1, localized(QStringLiteral("Details")));
    card_->copyButton->setAccessibleName(localized(QStringLiteral("Copy Clip")));
    card_->copyButton->setToolTip(localized(QStringLiteral("Copy to clipboard")));
    const QString history = localized(QStringLiteral("Show history around this clip"));
    card_->historyButton->setAccessibleName(history);
    card_->historyButton->setToolTip(history);
}

void PreviewDetailView::restyleCard() {
    if (!card_) return;
    // The zoom label's text comes from updateTrailing; its colour is set here, when the card is
    // built or the theme changes.
    setTextColor(card_->zoomLabel, themeOf(this).textSecondary);
    card_->frame->update();
}

}  // namespace kavra
