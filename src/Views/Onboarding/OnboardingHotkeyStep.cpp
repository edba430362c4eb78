/*
 * Lets the user see, record and reset the global shortcut, and shows the desktop's own route where
 * the application cannot grab keys itself. Button clicks, the manager's signals and the recorder's
 * outcome change a little state (isRecording_, the status message), and refresh() then redraws the
 * page from that state and the manager. The manager may be missing or go away, so each use checks
 * for it. Apart from this, the badge's pulse schedules its own next frame from pageAppeared()
 * until pageDisappeared(). Delayed status clearings are told apart by statusClearToken_.
 */
#include "Views/Onboarding/OnboardingHotkeyStep.h"

#include "Models/LanguageManager.h"
#include "Platform/KeyCodes.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Views/Components/DesktopShortcutCommandView.h"
#include "Views/Components/Motion.h"
#include "Views/Components/ShortcutRecorder.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/SystemColors.h"
#include "Views/Components/TextStyle.h"
#include "Views/Onboarding/ShortcutKeysView.h"
#include "Views/Onboarding/SymbolBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>

namespace kavra {
namespace {

const QColor kHotkeyReadyGreen(0x34, 0xC7, 0x59);

// The shortcut card: the panel colour in a rounded outline that turns accent
// and 2 px wide while recording.
class ShortcutCard final : public QWidget {
public:
    ShortcutCard(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {}

    // refresh() calls this each time it runs; the early return keeps calls that change nothing
    // from repainting the card.
    void setRecording(bool isRecording) {
        if (isRecording == isRecording_) return;
        isRecording_ = isRecording;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal line = isRecording_ ? 2 : 1;
        QPainterPath shape;
        // Inset by half the line, 0.5 or 1 px, so the outline stays inside the widget at both
        // widths instead of being clipped at its edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 16, 16);
        painter.fillPath(shape, theme_.panel);
        painter.setPen(QPen(isRecording_ ? theme_.accent : theme_.border, line));
        painter.drawPath(shape);
    }

private:
    // A copy, so the card does not depend on the lifetime of the theme it was given.
    Theme theme_;
    bool isRecording_ = false;
};

}  // namespace

// Builds the widgets first, then connects, and calls refresh() last, because refresh() touches
// nearly all of them. Texts that depend on state, such as the record button's, stay empty until
// then.
OnboardingHotkeyStep::OnboardingHotkeyStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingHotkeyStep"), parent),
      hotkeyManager_(environment.hotkeyManager) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(36);
    page->setAlignment(Qt::AlignCenter);

    // Header, card and tip are widgets of their own, not bare layouts, so that each can have its
    // own entrance.
    header_ = new QWidget(this);
    auto* header = new QVBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    // A keyboard, not the command key's sign: shortcuts here are Ctrl, Alt, Shift and Super.
    badge_ = new SymbolBadge(QStringLiteral("keyboard"), 50, theme().accent, withOpacity(theme().accent, 0.6),
                             withOpacity(theme().accent, 0.15), header_);
    header->addWidget(badge_, 0, Qt::AlignHCenter);
    header->addWidget(makeOnboardingLabel(localized(QStringLiteral("Global Shortcut")),
                                          onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary,
                                          0, header_));
    header->addWidget(makeOnboardingLabel(localized(QStringLiteral("Access Kavra from anywhere")),
                                          textFont(TextStyle::body), theme().textSecondary, 0, header_));
    page->addWidget(header_, 0, Qt::AlignHCenter);

    card_ = new ShortcutCard(theme(), this);
    auto* card = new QVBoxLayout(card_);
    card->setContentsMargins(24, 24, 24, 24);
    card->setSpacing(20);
    currentLabel_ = makeOnboardingLabel(localized(QStringLiteral("Your current shortcut:")),
                                        textFont(TextStyle::headline), theme().textSecondary, 0, card_);
    card->addWidget(currentLabel_);
    keysView_ = new ShortcutKeysView(card_);
    keysView_->setAnimationClock(&environment.timers);
    card->addWidget(keysView_, 0, Qt::AlignHCenter);
    QFont assignedFont = onboardingFont(OnboardingTextStyle::title, QFont::Medium);
    // The style hint guides the font matching if the family named below is not found.
    assignedFont.setStyleHint(QFont::Monospace);
    assignedFont.setFamilies({QStringLiteral("monospace")});
    assignedKeys_ = makeOnboardingLabel(QString(), assignedFont, theme().textPrimary, 0, card_);
    assignedKeys_->setObjectName(QStringLiteral("OnboardingAssignedShortcut"));
    card->addWidget(assignedKeys_, 0, Qt::AlignHCenter);
    assignedNote_ = makeOnboardingLabel(
        localized(QStringLiteral("Your desktop assigns this shortcut. Recording a new one asks it again.")),
        textFont(TextStyle::callout), theme().textSecondary, 360, card_);
    card->addWidget(assignedNote_, 0, Qt::AlignHCenter);
    command_ = new DesktopShortcutCommandView(theme(), card_);
    // Holds the manager weakly and does not capture the page, so a copy asked for after the
    // manager is gone just reports failure.
    command_->setCopier([manager = QPointer<SidebarHotkeyManaging>(environment.hotkeyManager)](const QString& line) {
        return manager && manager->copyCommandLine(line);
    });
    command_->setFixedWidth(420);
    card->addWidget(command_, 0, Qt::AlignHCenter);

    statusLine_ = new QWidget(card_);
    auto* status = new QHBoxLayout(statusLine_);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    statusSymbol_ = new QLabel(statusLine_);
    statusText_ = new QLabel(statusLine_);
    statusText_->setFont(textFont(TextStyle::callout));
    statusSymbol_->setFont(textFont(TextStyle::callout));
    status->addWidget(statusSymbol_);
    status->addWidget(statusText_);
    // Starts hidden, in line with statusShown_; refresh() shows it with the first message.
    statusLine_->hide();
    card->addWidget(statusLine_, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    recordButton_ = new QPushButton(card_);
    // In a dialog an auto-default button would answer the Enter key; neither button here should be
    // pressed that way.
    recordButton_->setAutoDefault(false);
    useDefaultButton_ = new QPushButton(localized(QStringLiteral("Use Default")), card_);
    useDefaultButton_->setAutoDefault(false);
    buttons->addWidget(recordButton_);
    buttons->addWidget(useDefaultButton_);
    buttons->addStretch(1);
    card->addLayout(buttons);
    page->addWidget(card_, 0, Qt::AlignHCenter);

    tip_ = new QWidget(this);
    auto* tip = new QHBoxLayout(tip_);
    tip->setContentsMargins(0, 0, 0, 0);
    tip->setSpacing(8);
    auto* bulb = new QLabel(tip_);
    bulb->setPixmap(symbolPixmap(QStringLiteral("lightbulb.fill"), kSystemYellow, 14, devicePixelRatioF()));
    tip->addWidget(bulb);
    tip->addWidget(
        makeOnboardingLabel(localized(QStringLiteral("Tip: Use a combination like Ctrl+Alt+V or Ctrl+Super+C")),
                            textFont(TextStyle::callout), theme().textSecondary, 0, tip_));
    page->addWidget(tip_, 0, Qt::AlignHCenter);

    // Sets the starting pose that playEntrance() in pageAppeared() leads out of. Each widget
    // prepared here needs its playEntrance() there.
    prepareEntrance(header_, {.rise = 0, .fromScale = 0.9});
    prepareEntrance(card_, {.rise = 20, .fromScale = 1});
    prepareEntrance(tip_, {.rise = 0, .fromScale = 1});

    connect(recordButton_, &QPushButton::clicked, this, [this] { toggleRecording(); });
    connect(useDefaultButton_, &QPushButton::clicked, this, [this] { resetToDefault(); });
    // Without a manager there is nothing to listen to, and the page shows the default shortcut.
    if (SidebarHotkeyManaging* manager = hotkeyManager()) {
        connect(manager, &SidebarHotkeyManaging::currentShortcutChanged, this, [this] { refresh(); });
        connect(manager, &SidebarHotkeyManaging::hotKeyRouteChanged, this, [this] {
            const SidebarHotkeyManaging* current = hotkeyManager();
            // On these routes refresh() hides the record button, which also serves as Cancel. A
            // recording left running would go on taking keys with no button to end it.
            if (isRecording_ && current && (current->hotKeyRoute() == HotKeyRoute::desktopCommand || desktopOwnsKeys()))
                stopRecording(std::nullopt, StatusLook::success);
            refresh();
        });
    }
    recorder_ = std::make_unique<ShortcutRecorder>(hotkeyManager());
    refresh();
}

OnboardingHotkeyStep::~OnboardingHotkeyStep() {
    // The recorder must not outlive the page, or the application keeps
    // handing it every key. Nothing else is drawn: the managers may be gone.
    ++statusClearToken_;
    clearTimer_.cancel();
    recorder_->stop();
}

// Falls back to the default without a manager, which also keeps the "Use Default" button hidden,
// as refresh() compares against the same value.
SidebarShortcut OnboardingHotkeyStep::currentShortcut() const {
    const SidebarHotkeyManaging* manager = hotkeyManager_.data();
    return manager ? manager->currentShortcut() : SidebarShortcut::defaultShortcut();
}

void OnboardingHotkeyStep::pageAppeared() {
    playEntrance(header_, motion::pageHeaderEntrance());
    playEntrance(card_, motion::pageContentEntrance());
    playEntrance(tip_, motion::pageContentEntrance());
    showKeyAnimation_ = true;
    // The pulse's time zero. Each tick measures from here instead of adding up intervals, so late
    // timers do not make the pulse drift.
    pulseStartMillis_ = environment().timers.monotonicMillis();
    schedulePulse(0);
    refresh();
}

void OnboardingHotkeyStep::hideEvent(QHideEvent* event) {
    // The leaving sequence runs before the page's timers go.
    if (isOnScreen()) leave();
    OnboardingPage::hideEvent(event);
}

// Resting the circle at 1.0 matches the start of the pulse, so the next schedulePulse(0) compares
// with the circle that is really drawn.
void OnboardingHotkeyStep::pageDisappeared() {
    pulseTick_.cancel();
    badge_->setCircleScale(1.0);
}

// Does the same as stopRecording() without a message, except for its refresh(). The raised token
// also disarms a clearing that is already on its way.
void OnboardingHotkeyStep::leave() {
    ++statusClearToken_;
    clearTimer_.cancel();
    // No redraw here: the hide may come from the window's destruction, when
    // no child widget may be made; the next appearance redraws.
    if (recorder_) recorder_->stop();
    isRecording_ = false;
}

// A triangle wave through easeInOut: the fraction climbs from 0 to 1 over pulseSeconds and falls
// back over the next. At half of pulseSeconds it is 0.5, at one 1, at one and a half 0.5 again,
// and at two it starts over. Negative times count as 0. The scale runs from 1.0 to 1.1.
double OnboardingHotkeyStep::pulseScaleAt(double seconds) {
    const double phase = std::fmod(std::max(seconds, 0.0), 2 * pulseSeconds);
    const double fraction = phase <= pulseSeconds ? phase / pulseSeconds : (2 * pulseSeconds - phase) / pulseSeconds;
    return 1.0 + 0.1 * easeInOut(fraction);
}

double OnboardingHotkeyStep::pulseScale() const { return badge_->circleScale(); }

namespace {

// Whether the pulse's frame `millis` into it draws the circle, last drawn at
// `drawn`: when the circle has moved half a pixel since (it grows 10 px over a
// swell; a repaint for less shows nothing and costs a frame's paint), and on
// the last frame before each turn, so that the largest and the smallest
// circle are drawn.
bool pulseFrameDraws(double drawn, std::int64_t millis) {
    const auto swell = std::int64_t(std::lround(OnboardingHotkeyStep::pulseSeconds * 1000.0));
    // Rounds up to a multiple of the swell. With a swell of 1000 ms, 1990 gives 2989 / 1000 * 1000
    // = 2000; a time exactly on a turn gives itself.
    const std::int64_t nextTurn = (millis + swell - 1) / swell * swell;
    // True when the frame after this one would come later than the turn, which makes this the last
    // frame at or before it.
    if (nextTurn < millis + frameInterval.count()) return true;
    const double next = OnboardingHotkeyStep::pulseScaleAt(double(millis) / 1000.0);
    return std::abs(next - drawn) * SymbolBadge::circleDiameter >= 0.5;
}

}  // namespace

// Draws the circle for the time that has really passed, not for the frame that was planned, so a
// late wake-up lands at the right size.
void OnboardingHotkeyStep::tickPulse() {
    const std::int64_t millis = environment().timers.monotonicMillis() - pulseStartMillis_;
    badge_->setCircleScale(pulseScaleAt(double(millis) / 1000.0));
    schedulePulse(millis);
}

void OnboardingHotkeyStep::schedulePulse(std::int64_t millis) {
    // The page wakes only for the next frame that draws, on the same frame
    // grid, and stays idle through the ones between. Every swell ends in a
    // turn, so one is found within a swell.
    const double drawn = badge_->circleScale();
    const std::int64_t frame = frameInterval.count();
    // The bound that ends the search in any case. With a swell of 1000 ms and frames of 16 ms it
    // is 63 + 1 = 64 frames.
    const auto longest = std::int64_t(std::ceil(pulseSeconds * 1000.0 / double(frame))) + 1;
    std::int64_t frames = 1;
    while (frames < longest && !pulseFrameDraws(drawn, millis + frames * frame)) ++frames;
    // The handle is kept so that pageDisappeared() can cancel the tick; otherwise the chain would
    // keep renewing itself.
    pulseTick_ = after(frames * frameInterval, [this] { tickPulse(); });
}

// Both conditions count: a desktop may assign the keys and still let the application ask for
// others, and then recording stays possible. False without a manager.
bool OnboardingHotkeyStep::desktopOwnsKeys() const {
    const SidebarHotkeyManaging* manager = hotkeyManager();
    return manager && manager->hotKeyRoute() == HotKeyRoute::assignedByDesktop &&
           desktopKeepsAssignedKeys(manager->desktopName());
}

void OnboardingHotkeyStep::toggleRecording() {
    // Checked here as well as in refresh(), because the button's visibility is only as recent as
    // the last refresh.
    if (desktopOwnsKeys()) return;
    if (isRecording_) {
        stopRecording(localized(QStringLiteral("Recording cancelled.")), StatusLook::success);
        return;
    }
    startRecording();
}

// Ends whatever recording is running before starting anew, so the recorder is never started twice
// in a row from here. The stop comes before the prompt and the flag, since it resets isRecording_.
void OnboardingHotkeyStep::startRecording() {
    stopRecording(std::nullopt, StatusLook::success);
    ++statusClearToken_;
    // The prompt stays while the page records: no clearing is scheduled.
    setStatus(localized(QStringLiteral("Press a key combination...")), StatusLook::success);
    // Set before start(): an outcome clears the flag through stopRecording(), and setting it
    // afterwards could undo that.
    isRecording_ = true;
    recorder_->start([this](const ShortcutRecorder::Outcome& outcome) { handle(outcome); });
    refresh();
}

// The common end of a recording. A message is shown and cleared after a delay; with std::nullopt
// the status text is left alone, and raising the token disarms a clearing still pending.
void OnboardingHotkeyStep::stopRecording(std::optional<QString> message, StatusLook look) {
    if (recorder_) recorder_->stop();
    isRecording_ = false;
    if (message) {
        setStatus(*message, look);
        clearStatusAfterDelay();
    } else {
        ++statusClearToken_;
    }
    refresh();
}

// Checks what was recorded from the plainest reason for refusal to the costliest, and asks the
// manager last. Each path goes through stopRecording(), so one outcome ends the recording and the
// user must press the button to try again.
void OnboardingHotkeyStep::handle(const ShortcutRecorder::Outcome& outcome) {
    using Kind = ShortcutRecorder::Outcome::Kind;
    if (outcome.kind == Kind::cancelled) {
        stopRecording(localized(QStringLiteral("Recording cancelled.")), StatusLook::success);
        return;
    }
    // Bits outside the mask neither pass for a modifier nor reach the stored shortcut. This test
    // precedes the one for unsupported keys, so a lone key without a name is answered with the
    // request for a modifier.
    const std::uint64_t modifiers = outcome.shortcut.modifiersRawValue & keys::modifierMask;
    if (modifiers == 0) {
        stopRecording(localized(QStringLiteral("Please add a modifier like Ctrl, Alt, or Super")), StatusLook::warning);
        return;
    }
    const QString couldNotSet = localized(QStringLiteral("Could not set this shortcut."));
    // A key the key-code table cannot name could never be grabbed.
    if (outcome.kind == Kind::unsupported) {
        stopRecording(couldNotSet, StatusLook::warning);
        return;
    }
    const SidebarShortcut shortcut{.keyCode = outcome.shortcut.keyCode, .modifiersRawValue = modifiers};
    if (!SidebarShortcut::isShortcutAllowed(shortcut)) {
        stopRecording(localized(QStringLiteral("This shortcut is reserved. Try another.")), StatusLook::warning);
        return;
    }
    SidebarHotkeyManaging* manager = hotkeyManager();
    // Must come before updateShortcut(), so the manager knows the window when it makes its
    // request. internalWinId() does not create a native window; it gives 0 if there is none yet.
    if (manager) manager->setAskingWindow(static_cast<std::uint32_t>(window()->internalWinId()));
    if (manager && manager->updateShortcut(shortcut)) {
        stopRecording(localized(QStringLiteral("Shortcut set to %@"), {shortcut.displayString()}), StatusLook::success);
        return;
    }
    // The manager's own reason is preferred; the general text covers a missing manager and a
    // failure without details.
    const std::optional<HotkeyRegistrationError> error = manager ? manager->registrationError() : std::nullopt;
    stopRecording(error ? error->userMessage() : couldNotSet, StatusLook::warning);
}

void OnboardingHotkeyStep::clearStatusAfterDelay() {
    // Each call makes earlier clearings stale: if one captured 5 and this call raises the token to
    // 6, the older callback finds 5 != 6 and returns.
    const std::uint64_t token = ++statusClearToken_;
    clearTimer_.cancel();
    clearTimer_ = after(statusClearDelay, [this, token] {
        // Only the latest clearing acts, and never over a recording's prompt.
        if (token != statusClearToken_ || isRecording_) return;
        statusMessage_.reset();
        refresh();
    });
}

// Does not go through stopRecording(), as the button is hidden while a recording runs. It
// therefore sets the status, schedules its clearing and refreshes by itself.
void OnboardingHotkeyStep::resetToDefault() {
    if (desktopOwnsKeys()) return;
    SidebarHotkeyManaging* manager = hotkeyManager();
    if (manager) manager->setAskingWindow(static_cast<std::uint32_t>(window()->internalWinId()));
    if (manager && manager->resetToDefault()) {
        setStatus(localized(QStringLiteral("Reset to default")), StatusLook::success);
    } else {
        const std::optional<HotkeyRegistrationError> error = manager ? manager->registrationError() : std::nullopt;
        setStatus(error ? error->userMessage() : localized(QStringLiteral("Could not set this shortcut.")),
                  StatusLook::warning);
    }
    clearStatusAfterDelay();
    refresh();
}

// Only stores the message; it appears with the next refresh(), which the callers must see to.
void OnboardingHotkeyStep::setStatus(const QString& message, StatusLook look) {
    statusMessage_ = message;
    statusLook_ = look;
}

// Sets the page from the current state alone, so it can be called at any time and repeatedly. A
// grabbed shortcut shows the key view and the buttons. Assigned keys show as text with a note, and
// the key view takes the text's place while recording. The desktopCommand route leaves the command
// view in the card and hides the shortcut, the buttons and the tip. A missing manager counts as
// grabbed.
void OnboardingHotkeyStep::refresh() {
    const SidebarHotkeyManaging* manager = hotkeyManager();
    const HotKeyRoute route = manager ? manager->hotKeyRoute() : HotKeyRoute::grabbed;
    currentLabel_->setVisible(route != HotKeyRoute::desktopCommand);
    keysView_->setVisible(route == HotKeyRoute::grabbed || (route == HotKeyRoute::assignedByDesktop && isRecording_));
    assignedKeys_->setVisible(route == HotKeyRoute::assignedByDesktop && !isRecording_);
    assignedNote_->setVisible(route == HotKeyRoute::assignedByDesktop);
    command_->setVisible(route == HotKeyRoute::desktopCommand);
    tip_->setVisible(route != HotKeyRoute::desktopCommand);
    if (manager && route == HotKeyRoute::assignedByDesktop) {
        assignedKeys_->setText(assignedShortcutText(manager->assignedKeys()));
        assignedNote_->setText(assignedShortcutNote(manager->desktopName()));
    }
    if (manager && route == HotKeyRoute::desktopCommand)
        command_->setContent(manager->desktopName(), manager->toggleCommand());
    keysView_->setShortcut(currentShortcut());
    keysView_->setRecording(isRecording_);
    // The cast relies on the constructor having made card_ a ShortcutCard; the type is local to
    // this source, hence no typed member.
    static_cast<ShortcutCard*>(card_)->setRecording(isRecording_);
    recordButton_->setText(isRecording_ ? localized(QStringLiteral("Cancel"))
                                        : localized(QStringLiteral("Change Shortcut")));
    const QColor buttonTint = isRecording_ ? theme().accentText : recordButton_->palette().color(QPalette::ButtonText);
    recordButton_->setIcon(
        symbolIcon(isRecording_ ? QStringLiteral("stop.circle") : QStringLiteral("record.circle"), buttonTint, 14));
    // The empty sheet gives the button back its normal look after a recording.
    recordButton_->setStyleSheet(
        isRecording_
            ? QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; padding: 5px 12px; }")
                  .arg(theme().accent.name(), theme().accentText.name())
            : QString());
    // Keys the desktop keeps (KDE Plasma) change in its settings alone, as the note says.
    const bool owned = desktopOwnsKeys();
    recordButton_->setVisible(route != HotKeyRoute::desktopCommand && !owned);
    useDefaultButton_->setVisible(route != HotKeyRoute::desktopCommand && !owned && !isRecording_ &&
                                  currentShortcut() != SidebarShortcut::defaultShortcut());

    // Compares with what is shown, so the fade starts when a message comes or goes, not when one
    // message replaces another or an unrelated refresh runs.
    if (statusMessage_.has_value() != statusShown_) {
        statusShown_ = statusMessage_.has_value();
        if (statusShown_) statusLine_->show();
        // Starts from the present progress: a message that returns while the old one is faded to
        // 0.3 goes from 0.3 up to 1 without a jump.
        animate(&statusProgress_, motion::standard(), statusProgress_, statusShown_ ? 1.0 : 0.0,
                [this](double progress) {
                    statusProgress_ = progress;
                    // The line slides by its own height as it fades. At 20 px high and progress
                    // 0.25 it sits 20 * 0.75 = 15 px from its place, and at progress 1 exactly on
                    // it.
                    const double rise = statusLine_->sizeHint().height();
                    applyMotion(statusLine_, progress, QPointF(0.0, rise * (1.0 - progress)), 1.0);
                    // Gone once faded out; a message come back meanwhile keeps it.
                    if (progress <= 0.0 && !statusShown_) statusLine_->hide();
                });
    }
    // Skipped once the message is cleared, so the old text and symbol stay in the labels while the
    // line fades out.
    if (statusMessage_) {
        const bool warning = statusLook_ == StatusLook::warning;
        statusText_->setText(*statusMessage_);
        // The warning text takes an ink derived from the orange and the background, as small
        // letters need more contrast than the symbol, which keeps the plain orange.
        setLabelColor(statusText_, warning ? readableInk(kSystemOrange, theme().background) : theme().textSecondary);
        // One text line high, so the symbol scales with the font and does not stretch the line.
        const int symbolSize = QFontMetrics(statusText_->font()).height();
        statusSymbol_->setPixmap(symbolPixmap(
            warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"),
            warning ? kSystemOrange : kHotkeyReadyGreen, symbolSize, devicePixelRatioF()));
    }
}

}  // namespace kavra
