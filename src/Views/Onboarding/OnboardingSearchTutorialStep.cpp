/*
 * Builds the walkthrough page that introduces search: a header, a column of feature cards and a
 * demo search field. The entrances are prepared in the constructor and played by pageAppeared(),
 * where the header's is played at every appearance and those of the cards and the field just once.
 * A repeating timer then walks the highlight from card to card until the page disappears. A card
 * can be sliding in and changing its highlight at the same time, so the two animations run under
 * different keys.
 */
#include "Views/Onboarding/OnboardingSearchTutorialStep.h"

#include "Models/LanguageManager.h"
#include "Views/Onboarding/DemoSearchBar.h"
#include "Views/Onboarding/FeatureCard.h"
#include "Views/Onboarding/TutorialDrawing.h"

#include <QVBoxLayout>

#include <array>

namespace kavra {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kHighlightInterval{2500};
constexpr double kCardSlide = -30.0;
constexpr double kCardStagger = 0.15;
constexpr double kFieldDelay = 0.5;

// The cards in display order, their texts looked up now.
std::array<FeatureCardContent, OnboardingSearchTutorialStep::featureCount> features() {
    return {{
        {.icon = QStringLiteral("magnifyingglass"),
         .title = localized(QStringLiteral("Instant Search")),
         .description = localized(QStringLiteral("Type to search your entire clipboard history"))},
        {.icon = QStringLiteral("text.quote"),
         .title = localized(QStringLiteral("Exact Phrases")),
         .description = localized(QStringLiteral("Use \"quotes\" for exact phrase matching"))},
        {.icon = QStringLiteral("clock.arrow.circlepath"),
         .title = localized(QStringLiteral("Context History")),
         .description = localized(QStringLiteral("See what you copied before and after any clip"))},
    }};
}

// A key of the animator for a card's look, apart from the card's entrance.
const void* highlightKey(const FeatureCard* card) { return reinterpret_cast<const char*>(card) + 1; }

}  // namespace

OnboardingSearchTutorialStep::OnboardingSearchTutorialStep(const OnboardingPageEnvironment& environment,
                                                           QWidget* parent)
    : OnboardingPage(environment, QStringLiteral("OnboardingSearchTutorialStep"), parent) {
    QVBoxLayout* column = makeTutorialColumn(this);
    header_ = addTutorialHeader(column, theme(), QStringLiteral("text.magnifyingglass"), 56,
                                localized(QStringLiteral("Powerful Search")),
                                localized(QStringLiteral("Find anything you've copied")))
                  .group;
    prepareEntrance(header_, {.rise = 0.0, .fromScale = 0.9});

    auto* cards = new QWidget(this);
    cards->setMaximumWidth(maximumCardsWidth);
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(16);
    for (FeatureCardContent& feature : features()) {
        auto* card = new FeatureCard(std::move(feature), cards);
        // True for the first card alone, because cards_ is still empty when it is made.
        card->setHighlighted(cards_.empty());
        applySlide(card, QPointF(kCardSlide, 0.0), 0.0);
        cardColumn->addWidget(card);
        cards_.push_back(card);
    }
    column->addWidget(cards, 0, Qt::AlignHCenter);

    demoField_ = new DemoSearchBar(environment.timers, this);
    prepareEntrance(demoField_, {.rise = 20.0, .fromScale = 1.0});
    column->addWidget(demoField_, 0, Qt::AlignHCenter);
}

void OnboardingSearchTutorialStep::pageAppeared() {
    playEntrance(header_, AnimationCurve::spring(0.6, 0.7, 0.1));
    // The cards start at 0, 0.15 and 0.3 and the field at 0.5, so they come in from top to bottom.
    // The flag keeps a return to the page from sliding them in again.
    if (!featuresAppeared_) {
        featuresAppeared_ = true;
        // Each card and the field override the change's own animation.
        for (std::size_t index = 0; index < cards_.size(); ++index) {
            FeatureCard* card = cards_[index];
            animate(card, AnimationCurve::spring(0.5, 0.8, static_cast<double>(index) * kCardStagger), 0.0, 1.0,
                    [card](double progress) { applySlide(card, QPointF(kCardSlide, 0.0), progress); });
        }
        playEntrance(demoField_, AnimationCurve::spring(0.5, 0.8, kFieldDelay));
    }
    startHighlightAnimation();
}

void OnboardingSearchTutorialStep::pageDisappeared() { stopHighlightAnimation(); }

void OnboardingSearchTutorialStep::startHighlightAnimation() {
    // A second appearance must not leave two timers moving the highlight. currentHighlight_ is
    // kept, so the walk goes on from the card it stopped at; with three cards, 2 is followed by (2
    // + 1) % 3 = 0.
    highlightTimer_.cancel();
    highlightTimer_ =
        every(kHighlightInterval, [this] { setCurrentHighlight((currentHighlight_ + 1) % featureCount); });
}

void OnboardingSearchTutorialStep::stopHighlightAnimation() { highlightTimer_.cancel(); }

void OnboardingSearchTutorialStep::setCurrentHighlight(int index) {
    currentHighlight_ = index;
    for (std::size_t card = 0; card < cards_.size(); ++card) {
        FeatureCard* view = cards_[card];
        const bool highlighted = static_cast<int>(card) == index;
        // A step from card 0 to card 1 changes those two; a third card is left alone, and so is
        // its animation.
        if (view->isHighlighted() == highlighted) continue;
        // The card's own spring, not the tick's ease-in-out, moves its look.
        const double from = view->highlightAmount();
        // The starting amount was read before this line, so a card that turns back halfway, at 0.4
        // say, moves on from 0.4 instead of jumping to a full or empty highlight.
        view->setHighlighted(highlighted);
        animate(highlightKey(view), AnimationCurve::spring(0.3, 0.7), from, highlighted ? 1.0 : 0.0,
                [view](double amount) { view->setHighlightAmount(amount); });
    }
}

}  // namespace kavra
