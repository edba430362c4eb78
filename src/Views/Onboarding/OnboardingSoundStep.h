#pragma once

#include "Views/Onboarding/OnboardingPage.h"

#include <QAbstractButton>

#include <optional>

class QCheckBox;

namespace kavra {

// One option of the copy-sound page: its symbol, its name ("Off" translated,
// sound names as they are) and a check mark when chosen. Drawn with the
// window palette. Main thread.
class SoundOptionButton final : public QAbstractButton {
    Q_OBJECT

public:
    SoundOptionButton(QString name, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    bool isSelected() const { return selected_; }
    // Sets the choice and, at once, its look.
    void setSelected(bool selected);
    // How chosen the option looks (colours, shadow, check mark): 0 not, 1
    // chosen; a spring may pass 1 on its way.
    double look() const { return look_; }
    void setLook(double look);
    // "speaker.slash.fill" for "Off", else "speaker.wave.2.fill".
    QString iconName() const;
    QString displayName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    bool selected_ = false;
    double look_ = 0.0;
};

// The sixth page: the copy sound (or "Off"), played at each choice, and
// whether the completion turns launch at login on. The marks follow the
// page's own choice, read from the model each time the page appears. Drawn
// with the window palette. Main thread.
class OnboardingSoundStep final : public OnboardingPage {
    Q_OBJECT

public:
    explicit OnboardingSoundStep(const OnboardingPageEnvironment& environment, QWidget* parent = nullptr);

    // The reserved option that stands for no sound.
    static const QString offOption;

    const QList<SoundOptionButton*>& options() const { return options_; }
    QCheckBox* launchAtLoginToggle() const { return launchAtLogin_; }
    bool isSelected(const QString& name) const;

protected:
    void pageAppeared() override;

private:
    void selectSound(const QString& name);
    // Clicks change the marks with a spring; the page's start values at once.
    void updateMarks(bool animated = false);

    QWidget* headerIcon_ = nullptr;
    QList<QWidget*> headerTexts_;
    QList<SoundOptionButton*> options_;
    QCheckBox* launchAtLogin_ = nullptr;
    QWidget* tip_ = nullptr;
    std::optional<QString> selectedSound_;
    bool soundEnabled_ = true;
};

}  // namespace kavra
