#pragma once

#include "Models/ClipModels.h"
#include "ViewModels/Theme.h"
#include "Views/Components/TextPreview/TextPreviewLanguage.h"
#include "Views/Components/TextPreview/TextPreviewSearch.h"
#include "Views/Components/TextPreview/TextPreviewSyntaxHighlighter.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QStackedLayout;
class QToolButton;

namespace kavra {

class HighlightedTextView;

// Runs a job off the GUI thread (tests run it inline or hold it).
using PreviewTextExecutor = std::function<void(std::function<void()> job)>;

// What the text preview needs from outside it; tests replace each.
struct PreviewTextViewOptions {
    // Detection, colouring, Format and large searches; empty: a pool thread.
    PreviewTextExecutor executor;
    // Whether the application holds the keyboard; empty: Qt's application state.
    std::function<bool()> isApplicationActive;
    // Brings the preview window forward; empty: PreviewPresenting::shared().
    std::function<void()> focusForUserInteraction;
};

// The body of the Preview tab for a text clip: the clip's text read-only in a
// HighlightedTextView, coloured by language, under a control bar with an
// in-text find field and its match navigation, a language menu, the language
// in effect, Reset, word wrap and Format (JSON and XML). A clip without text
// shows "No Preview".
//
// The view keeps its state while the preview hands it new items (setItem):
// another clip clears the query, the match and the language; the fully loaded
// text of the same clip keeps them and any formatting.
//
// Detection, colouring and Format run on the executor, as does the search of a
// text over the colouring limit. Each job carries the view's generation and
// copies of its inputs; a result applies only while its generation is
// current, and a stale job is skipped before it starts. Until a result lands
// the text shows plain, the label the last detection, and Format stays
// disabled. Main thread.
class PreviewTextView final : public QWidget {
    Q_OBJECT

public:
    // The colouring limit: texts of more UTF-8 bytes show plain.
    static constexpr qsizetype kColouringLimit = 262'144;

    explicit PreviewTextView(const ClipListItem& item, QWidget* parent = nullptr, PreviewTextViewOptions options = {});
    ~PreviewTextView() override;

    // Takes up a new item in place (another clip, or the full text of this one).
    void setItem(const ClipListItem& item);

    // The text shown for an item: its text content (even empty), else the
    // title of a non-file, else the subtitle or nothing.
    static QString previewText(const ClipListItem& item);

    // The state the control bar shows (tests and the bench read it).
    const QString& displayText() const { return displayText_; }
    const QString& originalText() const { return originalText_; }
    TextPreviewLanguage languageSelection() const { return languageSelection_; }
    TextPreviewLanguage detectedLanguage() const { return detectedLanguage_; }
    TextPreviewLanguage effectiveLanguage() const;
    const std::vector<TextRange>& searchRanges() const { return *searchRanges_; }
    qsizetype selectedMatchIndex() const { return selectedMatchIndex_; }
    const std::optional<TextRange>& scrollToRange() const { return scrollToRange_; }
    const std::optional<QString>& formatErrorMessage() const { return formatErrorMessage_; }
    bool wordWrapEnabled() const { return wordWrapEnabled_; }
    bool isFormatted() const { return displayText_ != originalText_; }
    HighlightedTextView* textView() const { return textView_; }

signals:
    // A base text (colours or plain) was applied to the text view.
    void baseTextApplied();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TextSource {
        qint64 contentId = 0;
        QString text;
    };

    void buildControls();
    void updateTextSource(const TextSource& source);
    void displayTextChanged();
    void rebuildBaseAttributedText(bool detect);
    void applyBase(int generation, std::optional<TextPreviewLanguage> detected, std::vector<TextColourRun> runs);
    void rebuildSearchOverlay(bool shouldScrollToSelectedMatch);
    void applySearch(TextPreviewSearchResult result, bool shouldScroll);
    void setSearchQuery(const QString& query);
    void setSelectedMatchIndex(qsizetype index);
    void moveToMatch(int delta);
    void setLanguageSelection(TextPreviewLanguage language);
    void formatText();
    void resetText();
    void focusFindField();
    void setScrollToRange(std::optional<TextRange> range);
    void showFormatError();
    void relabel();
    void updateControls();
    void applyTheme();
    void updateWrapIcon();
    QString effectiveLanguageLabel() const;
    QString matchIndexLabel() const;
    // Runs work on the executor; deliver applies its result on this thread.
    void post(std::function<void()> work);
    template <typename Result>
    void runJob(std::function<Result()> work, std::function<void(Result)> apply);

    PreviewTextViewOptions options_;
    ClipListItem item_;
    QString originalText_;
    qint64 sourceContentId_ = 0;
    QString displayText_;
    QString searchQuery_;
    std::shared_ptr<const std::vector<TextRange>> searchRanges_ = std::make_shared<const std::vector<TextRange>>();
    qsizetype selectedMatchIndex_ = 0;
    std::optional<TextRange> scrollToRange_;
    TextPreviewLanguage languageSelection_ = TextPreviewLanguage::automatic;
    TextPreviewLanguage detectedLanguage_ = TextPreviewLanguage::plainText;
    std::optional<QString> formatErrorMessage_;
    bool wordWrapEnabled_ = false;
    bool baseLanded_ = false;
    bool formatRunning_ = false;
    bool darkTheme_ = false;
    int textGeneration_ = 0;
    int searchGeneration_ = 0;
    // The generations jobs compare against before they start: colouring and
    // detection, and the search of a text over the colouring limit.
    std::shared_ptr<std::atomic<int>> liveGeneration_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> liveSearchGeneration_ = std::make_shared<std::atomic<int>>(0);

    QStackedLayout* stack_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel* emptySymbol_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* controlBar_ = nullptr;
    QWidget* findFrame_ = nullptr;
    QLabel* findSymbol_ = nullptr;
    QLineEdit* findField_ = nullptr;
    QToolButton* clearButton_ = nullptr;
    QLabel* matchLabel_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QToolButton* languageMenuButton_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QLabel* effectiveLabel_ = nullptr;
    QToolButton* resetButton_ = nullptr;
    QToolButton* wrapToggle_ = nullptr;
    QToolButton* formatButton_ = nullptr;
    HighlightedTextView* textView_ = nullptr;
    QPointer<QMessageBox> alert_;
};

}  // namespace kavra
