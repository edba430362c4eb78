#pragma once

#include "Platform/RepeatingTimer.h"
#include "Platform/TimerSource.h"
#include "Views/Components/Animation.h"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace kavra {

// The search tutorial's animated search field: it looks like the history's
// search field but takes no focus and no input. While shown it types the
// sample query one user-perceived character every 0.1 s behind a cursor that
// blinks every 0.5 s, holds the whole query for 2 s, clears it, waits 1 s and
// types it again; the cleared query fades out as the placeholder fades in
// (the text is empty at once). Showing starts a run (whatever the field's opacity), hiding
// stops it; a token tells the current run's timer firings and delayed actions
// from those of an earlier run. Painted; at most 350 px wide. Main thread.
class DemoSearchBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumFieldWidth = 350;
    // The sample query; not translated.
    static QString demoSearchText();

    // `timers` must outlive the field.
    explicit DemoSearchBar(TimerSource& timers, QWidget* parent = nullptr);
    ~DemoSearchBar() override;

    // The part of the query typed so far.
    const QString& demoText() const { return demoText_; }
    bool isCursorShown() const { return showCursor_; }
    // The placeholder shows while nothing is typed.
    bool isPlaceholderShown() const { return demoText_.isEmpty(); }
    bool hasTypingTimer() const { return typingTimer_ && typingTimer_->isPending(); }
    bool hasCursorTimer() const { return cursorTimer_ && cursorTimer_->isPending(); }
    // How far the placeholder has come in over a cleared query: 0 hidden, 1 shown.
    double placeholderOpacity() const;
    bool isFading() const { return fade_.isAnimating(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startAnimations();
    void stopAnimations();
    void startTypingAnimation(const QUuid& token);
    void startCursorBlink(const QUuid& token);
    void setDemoText(const QString& text);

    TimerSource& timers_;
    QString demoText_;
    bool showCursor_ = true;
    std::shared_ptr<RepeatingTimer> typingTimer_;
    std::shared_ptr<RepeatingTimer> cursorTimer_;
    // The hold before the clear and the pause before typing again.
    TimerHandle delayedAction_;
    QUuid animationToken_ = QUuid::createUuid();
    // The query just cleared, while it fades out.
    QString clearedText_;
    double clearProgress_ = 1.0;
    Animator fade_;
};

}  // namespace kavra
