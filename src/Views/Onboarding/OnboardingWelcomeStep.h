#pragma once

#include "Models/AppLanguage.h"
#include "Models/SensitiveContentHandling.h"
#include "Views/Onboarding/OnboardingPage.h"

#include <QAbstractButton>

namespace kavra {

// The fixed texts of a language tile, the same in every display language.
QString greeting(AppLanguage language);
QString languageName(AppLanguage language);

// Whether a tile's change of selection animates.
enum class SelectionChange { immediate, animated };

// One language tile, 100 by 80 points: the greeting above the language's
// name, accent-filled and 5 % larger when selected, its border half accent
// while hovered. Animates on its page's clock. Main thread.
class LanguageButton final : public QAbstractButton {
    Q_OBJECT

public:
    LanguageButton(OnboardingPage& page, AppLanguage language, QWidget* parent = nullptr);

    AppLanguage language() const { return language_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected, SelectionChange change = SelectionChange::animated);
    bool isHovered() const { return hovered_; }
    // The border colour drawn now.
    QColor borderColor() const;
    double displayedScale() const { return scale_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    OnboardingPage& page_;
    AppLanguage language_;
    bool selected_ = false;
    bool hovered_ = false;
    double scale_ = 1.0;
    double hover_ = 0.0;
};

// The first page: greeting, display language and the handling of clips
// marked sensitive. Every choice is the model's at the click. Main thread.
class OnboardingWelcomeStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingWelcomeStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    // The tiles in their order: English, Simplified and Traditional Chinese,
    // Japanese.
    const QList<LanguageButton*>& languageButtons() const { return tiles_; }

protected:
    void pageAppeared() override;

private:
    void updateSelection(SelectionChange change);

    QWidget* logo_ = nullptr;
    QWidget* titleBlock_ = nullptr;
    QWidget* languages_ = nullptr;
    QWidget* markers_ = nullptr;
    QList<LanguageButton*> tiles_;
    QAbstractButton* keep_ = nullptr;
    QAbstractButton* ignore_ = nullptr;
};

}  // namespace kavra
