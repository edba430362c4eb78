/*
 * Shows the onboarding page that asks for accessibility permission, with the card that explains
 * how to get it. The view model holds the answer: polling and the "Check Again" button make it
 * look again, and its change signals lead to updateActions() and updateCard(), which bring the
 * widgets in line. The icon reads the view model at each paint, so a repaint is enough for it.
 * Polling starts when the page appears and ends when it disappears or a check succeeds. The
 * constructor must build the card before it calls updateCard(), which compares against it.
 */
#include "Views/Onboarding/OnboardingPermissionStep.h"

#include "Models/LanguageManager.h"
#include "Models/OnboardingState.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <utility>

namespace kavra {
namespace {

constexpr auto pollInterval = std::chrono::milliseconds(2000);

// The view layer's standard green.
QColor systemGreen(const Theme& theme) {
    return theme.colorScheme == ColorScheme::dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
}

// The circle with the hand, or the green shield once trusted.
class PermissionIcon final : public QWidget {
public:
    PermissionIcon(const Theme& theme, const OnboardingViewModel& viewModel, QWidget* parent)
        : QWidget(parent), theme_(theme), viewModel_(viewModel) {
        setFixedSize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool granted = viewModel_.accessibilityGranted();
        const QColor tint = granted ? systemGreen(theme_) : theme_.accent;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(tint, 0.15));
        painter.drawEllipse(rect());
        // The symbol is centred by its logical size: a size of 56 would put its corner at (120 -
        // 56) / 2 = 32 on both axes. The device pixel ratio is passed separately, so the position
        // needs no scaling.
        const int size = onboardingSymbolPixels(56);
        const QPixmap symbol =
            symbolPixmap(granted ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("hand.raised.fill"), tint,
                         size, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - size) / 2.0, (height() - size) / 2.0), symbol);
    }

private:
    const Theme& theme_;
    const OnboardingViewModel& viewModel_;
};

// "1." in a 20-point column, so that the full stops line up, then the text.
QLayout* makeInstructionRow(qint64 number, const QString& text, const Theme& theme, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* digits = new QLabel(QStringLiteral("%1.").arg(number), parent);
    digits->setFont(textFont(TextStyle::callout, QFont::DemiBold));
    digits->setFixedWidth(20);
    digits->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QPalette palette = digits->palette();
    palette.setColor(QPalette::WindowText, theme.accent);
    digits->setPalette(palette);
    // The card is 400 wide: its padding, the number column and the gap leave this much.
    auto* line =
        makeOnboardingLabel(text, textFont(TextStyle::callout), theme.textSecondary, 400 - 2 * 16 - 20 - 12, parent);
    // The width just passed is 400 - 32 - 20 - 12 = 336. A change to the card's margins, the
    // digits' width or the row spacing has to be repeated in that sum.
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(digits, 0, Qt::AlignTop);
    row->addWidget(line, 0, Qt::AlignTop);
    row->addStretch(1);
    return row;
}

// What grants the permission on this desktop, step by step.
QStringList instructionTexts(AccessibilityGrant grant) {
    // bySession leaves the switch and gets the list at the end, as would a value outside the
    // enumeration, so a list is returned in every case. The card numbers the texts by position, so
    // their order matters.
    switch (grant) {
        case AccessibilityGrant::bySession: break;
        case AccessibilityGrant::askedByDesktop:
            return {
                localized(QStringLiteral("When your desktop asks, allow Kavra Clipboard Manager to control the "
                                         "keyboard")),
                localized(QStringLiteral("If you dismissed the request, click 'Check Again' to be asked again")),
                localized(QStringLiteral("Without it, paste the chosen clip yourself with Ctrl+V")),
            };
        case AccessibilityGrant::notOffered:
            return {
                localized(QStringLiteral("Paste at the cursor is unavailable on this desktop")),
                localized(QStringLiteral("Clips you choose in the sidebar stay on the clipboard")),
                localized(QStringLiteral("Paste them into your app with Ctrl+V")),
            };
    }
    return {
        localized(QStringLiteral("Log out and choose an X11 (Xorg) desktop at the login screen")),
        localized(QStringLiteral("Make sure the X server offers the XTEST "
                                 "extension (it is on by default)")),
        localized(QStringLiteral("Start Kavra Clipboard Manager again")),
        localized(QStringLiteral("Return here and click 'Check Again'")),
    };
}

}  // namespace

// --- Instructions card ---

ManualInstructionsView::ManualInstructionsView(const Theme& theme, AccessibilityGrant grant, QWidget* parent)
    : QWidget(parent), theme_(theme), grant_(grant) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* info = new QLabel(this);
    info->setPixmap(symbolPixmap(QStringLiteral("info.circle.fill"), theme.accent, 16, devicePixelRatioF()));
    header->addWidget(info);
    auto* title = makeOnboardingLabel(localized(QStringLiteral("Manual Setup")), textFont(TextStyle::headline),
                                      theme.textPrimary, 0, this);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(title, 1);
    column->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    qint64 number = 1;
    for (const QString& text : instructionTexts(grant))
        rows->addLayout(makeInstructionRow(number++, text, theme, this));
    // The rows must be in the layout before the size is computed below, as the card takes that
    // size once. The width is first cut to 400 and then raised to the layout's minimum, so a row
    // that cannot shrink that far widens the card.
    column->addLayout(rows);
    // Its wrapped rows have fixed sizes: so has the card.
    setFixedSize(column->totalSizeHint().boundedTo(QSize(400, QWIDGETSIZE_MAX)).expandedTo(column->totalMinimumSize()));
}

void ManualInstructionsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A one-unit pen is centred on its path, so the half-unit inset keeps the whole border inside
    // the widget: a 400-wide card gets its outline from 0.5 to 399.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, theme_.surface);
    painter.setPen(QPen(theme_.border, 1.0));
    painter.drawPath(shape);
}

// --- Page ---

OnboardingPermissionStep::OnboardingPermissionStep(const OnboardingPageEnvironment& environment, QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingPermissionStep"), parent) {
    // Refers to the view model itself, so the skip lambda below, which captures it by reference,
    // stays usable after the constructor returns.
    OnboardingViewModel& viewModel = environment.viewModel;
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(32);

    icon_ = new PermissionIcon(theme(), viewModel, this);
    column->addWidget(icon_, 0, Qt::AlignHCenter);

    texts_ = new QWidget(this);
    auto* textColumn = new QVBoxLayout(texts_);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(12);
    textColumn->addWidget(
        makeOnboardingLabel(localized(QStringLiteral("Accessibility Permission")),
                            onboardingFont(OnboardingTextStyle::title, QFont::Bold), theme().textPrimary, 0, texts_),
        0, Qt::AlignHCenter);
    textColumn->addWidget(makeOnboardingLabel(localized(QStringLiteral("Kavra needs accessibility permission to "
                                                                       "use global keyboard shortcuts.")),
                                              textFont(TextStyle::body), theme().textSecondary, 400, texts_),
                          0, Qt::AlignHCenter);
    column->addWidget(texts_, 0, Qt::AlignHCenter);

    actions_ = new QWidget(this);
    auto* actionColumn = new QVBoxLayout(actions_);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(16);

    // Groups the two buttons and the card, so that updateActions() can take them all away with one
    // setVisible().
    waiting_ = new QWidget(actions_);
    auto* waitingColumn = new QVBoxLayout(waiting_);
    waitingColumn->setContentsMargins(0, 0, 0, 0);
    waitingColumn->setSpacing(16);
    auto* checkAgain = new QPushButton(localized(QStringLiteral("Check Again")), waiting_);
    checkAgain->setIcon(
        symbolIcon(QStringLiteral("arrow.clockwise"), checkAgain->palette().color(QPalette::ButtonText), 14));
    checkAgain->setAutoDefault(true);
    checkAgain->setCursor(Qt::PointingHandCursor);
    checkAgain_ = checkAgain;
    waitingColumn->addWidget(checkAgain, 0, Qt::AlignHCenter);
    // Made even while it stays hidden, because updateCard() and checkAgain() call it without a
    // null test.
    card_ = new ManualInstructionsView(theme(), viewModel.accessibilityGrant(), waiting_);
    card_->hide();
    waitingColumn->addWidget(card_, 0, Qt::AlignHCenter);
    auto* skip = new QPushButton(localized(QStringLiteral("Skip for Now")), waiting_);
    skip->setFlat(true);
    skip->setAutoDefault(true);
    skip->setCursor(Qt::PointingHandCursor);
    skip->setFont(textFont(TextStyle::caption));
    skip->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                       " padding: 8px 6px 0px 6px; }")
                            .arg(theme().textTertiary.name(QColor::HexArgb)));
    skip_ = skip;
    waitingColumn->addWidget(skip, 0, Qt::AlignHCenter);
    actionColumn->addWidget(waiting_, 0, Qt::AlignHCenter);
    column->addWidget(actions_, 0, Qt::AlignHCenter);

    connect(checkAgain, &QPushButton::clicked, this, &OnboardingPermissionStep::checkAgain);
    // The old page goes later: its own button may be what moves on.
    connect(skip, &QPushButton::clicked, this, [&viewModel] { viewModel.nextStep(); });
    connect(&viewModel, &OnboardingViewModel::accessibilityGrantedChanged, this,
            &OnboardingPermissionStep::updateActions);
    connect(&viewModel, &OnboardingViewModel::accessibilityGrantChanged, this, &OnboardingPermissionStep::updateCard);

    prepareEntrance(icon_, {.rise = 0, .fromScale = 0.5});
    prepareEntrance(texts_, {.rise = 20});
    prepareEntrance(actions_, {});
    // The signals report changes alone, so a state that already holds when the page is made has to
    // be applied by hand.
    updateActions();
    updateCard();
}

void OnboardingPermissionStep::pageAppeared() {
    playEntrance(icon_, AnimationCurve::spring(0.6, 0.7, 0.1));
    playEntrance(texts_, AnimationCurve::spring(0.5, 0.8, 0.3));
    playEntrance(actions_, AnimationCurve::spring(0.5, 0.8, 0.3));
    // Where the desktop asks the user for it (the remote-desktop portal), this page asks.
    environment().viewModel.requestAccessibility(static_cast<std::uint32_t>(window()->internalWinId()));
    startPolling();
}

void OnboardingPermissionStep::pageDisappeared() { stopPolling(); }

void OnboardingPermissionStep::startPolling() {
    // A second appearance replaces the timer rather than leaving it running.
    stopPolling();
    pollTimer_ = every(pollInterval, [this] {
        // The check runs as its own task on the main thread, after the tick.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The page may have left the screen between the tick and this queued call, so the
                // test is made here and not at the tick.
                if (!isOnScreen()) return;
                // A success ends the polling until the page appears again, so this timer does not
                // notice a permission withdrawn while the page stays up.
                if (environment().viewModel.checkAccessibility()) stopPolling();
            },
            Qt::QueuedConnection);
    });
}

void OnboardingPermissionStep::stopPolling() {
    pollTimer_.cancel();
    pollTimer_ = {};
}

void OnboardingPermissionStep::checkAgain() {
    OnboardingViewModel& viewModel = environment().viewModel;
    // Where the desktop asks the user, after a refusal too.
    viewModel.requestAccessibility(static_cast<std::uint32_t>(window()->internalWinId()));
    viewModel.checkAccessibility();
    // The order of the tests matters. A grant stops before the exchange, so showInstructions_
    // stays as it was. Otherwise the first press sets it and goes on, and later presses find it
    // set and leave the card alone. The last test covers a card that updateCard() already shows
    // because nothing is offered: it is not animated again, but the flag now keeps it visible if
    // the kind of grant changes.
    if (viewModel.accessibilityGranted() || std::exchange(showInstructions_, true) || !card_->isHidden()) return;
    // At p = 0.25 a card 200 high sits 150 below its place. The callback reads card_ at each step,
    // so it moves the current card even after updateCard() has replaced the old one.
    card_->show();
    // The card slides in from below while it fades in.
    animate(card_, AnimationCurve::spring(0.4, 0.8), 0.0, 1.0, [this](double p) {
        if (card_) applyMotion(card_, p, QPointF(0.0, (1.0 - p) * card_->height()), 1.0);
    });
}

void OnboardingPermissionStep::updateCard() {
    const AccessibilityGrant grant = environment().viewModel.accessibilityGrant();
    // A card's texts are fixed when it is made, so another kind of grant needs a new card.
    if (card_->grant() != grant) {
        auto* column = static_cast<QVBoxLayout*>(waiting_->layout());
        auto* card = new ManualInstructionsView(theme(), grant, waiting_);
        card->hide();
        // The old card's index is needed, so the new one goes in before the old is deleted. With
        // the buttons at 0 and 2 and the card at 1, the new card takes 1 and pushes the old one to
        // 2; deleting that takes it out of the layout, and "Skip for Now" is back at 2.
        column->insertWidget(column->indexOf(card_), card, 0, Qt::AlignHCenter);
        delete card_;
        card_ = card;
    }
    // Where nothing is offered there is nothing to wait for: it says so at once.
    card_->setVisible(showInstructions_ || grant == AccessibilityGrant::notOffered);
}

void OnboardingPermissionStep::updateActions() {
    const bool granted = environment().viewModel.accessibilityGranted();
    icon_->update();
    // Nothing to do while the shown state matches; the badge test lets a granted state through as
    // long as no badge exists. The first call without permission returns here too, since waiting_
    // has not been hidden.
    if (granted == shownGranted_ && (badge_ || !granted)) return;
    shownGranted_ = granted;
    waiting_->setVisible(!granted);
    if (!granted) {
        if (badge_) badge_->hide();
        return;
    }
    // Built on the first grant and kept: losing the permission hides it, and a new grant shows the
    // same widget again.
    if (!badge_) {
        const QColor green = systemGreen(theme());
        auto* badge = new QWidget(actions_);
        auto* row = new QHBoxLayout(badge);
        row->setContentsMargins(20, 12, 20, 12);
        row->setSpacing(8);
        auto* mark = new QLabel(badge);
        mark->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle.fill"), green, 16, devicePixelRatioF()));
        row->addWidget(mark);
        QFont font = textFont(TextStyle::body, QFont::Medium);
        // The text lies on a tenth of green over the page background, so the ink is chosen against
        // that mix and not against the plain background.
        const QColor ink = readableInk(green, blended(green, 0.1, theme().background));
        auto* text = makeOnboardingLabel(localized(QStringLiteral("Permission granted!")), font, ink, 0, badge);
        row->addWidget(text);
        badge->setAttribute(Qt::WA_StyledBackground);
        badge->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 10px;").arg(withOpacity(green, 0.1).name(QColor::HexArgb)));
        // The badge's style sheet has no selector and so applies to its children as well; without
        // these two lines the labels would paint the translucent green a second time over the
        // badge.
        text->setStyleSheet(QStringLiteral("background: transparent;"));
        mark->setStyleSheet(QStringLiteral("background: transparent;"));
        actions_->layout()->addWidget(badge);
        actions_->layout()->setAlignment(badge, Qt::AlignHCenter);
        badge_ = badge;
    }
    badge_->show();
    // A badge made off screen, as when the constructor finds the permission granted, appears
    // without an animation.
    if (!isOnScreen()) return;
    // The badge scales in while it fades in.
    animate(badge_, AnimationCurve::spring(0.4, 0.8), 0.0, 1.0, [this](double p) { applyMotion(badge_, p, {}, p); });
}

}  // namespace kavra
