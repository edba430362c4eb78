/*
 * Shows a clip's text with a find bar, a language menu, word wrap, Format and Reset. It keeps the
 * clip's original text and the text on display, which Format may replace and Reset restores. A new
 * text is shown plain at once, while a job detects its language and works out the colours; Format
 * and searches in long texts run as jobs too. Results come back on the application's thread
 * through runJob() and carry the generation they were started for, so one that a later change has
 * overtaken is dropped. The widgets are refreshed by relabel(), updateControls() and applyTheme().
 */
#include "Views/Components/PreviewTextView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/PreviewPresenting.h"
#include "Views/Components/HighlightedTextView.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextPreview/TextPreviewFormatter.h"
#include "Views/Components/TextPreview/TextPreviewLanguageDetector.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavra {
namespace {

using Language = TextPreviewLanguage;

// Jobs of all text previews share two threads: one detection or Format may
// run beside another preview's.
QThreadPool& previewTextPool() {
    // Made on the first call and never deleted, so no pool destructor runs at program exit, where
    // it would wait for unfinished jobs.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

// Whether text takes more than limit bytes of UTF-8 (a lone surrogate counts
// as the three bytes of its replacement).
bool exceedsUtf8(QStringView text, qsizetype limit) {
    // One UTF-16 unit takes at most three bytes, so a short text is cleared without a scan.
    // Otherwise the bytes are summed until they pass the limit: "aé€" against a limit of 5 adds 1
    // + 2 + 3 = 6 and returns true. Each half of a surrogate pair counts two, which gives the pair
    // its four bytes.
    if (text.size() * 3 <= limit) return false;
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
        if (bytes > limit) return true;
    }
    return false;
}

// Only tells whether a query is blank, for the match label and the scroll request. The search
// itself is given the query as typed, spaces included.
QString trimmedQuery(const QString& query) { return query.trimmed(); }

}  // namespace

PreviewTextView::PreviewTextView(const ClipListItem& item, QWidget* parent, PreviewTextViewOptions options)
    : QWidget(parent), options_(std::move(options)), item_(item) {
    if (!options_.executor)
        options_.executor = [](std::function<void()> job) { previewTextPool().start(std::move(job)); };
    originalText_ = previewText(item);
    displayText_ = originalText_;
    sourceContentId_ = item.contentId;
    // The widgets must exist before applyTheme() and rebuildBaseAttributedText(), which use them
    // unchecked. The texts are set earlier, because building the controls already refreshes their
    // state.
    buildControls();
    connect(&LanguageManager::shared(), &LanguageManager::refreshTokenChanged, this, [this] { relabel(); });
    applyTheme();
    rebuildBaseAttributedText(true);
}

PreviewTextView::~PreviewTextView() {
    // Jobs share ownership of these counters and may read them after the view is gone. The -1
    // marks waiting colouring and search jobs as stale, so they return without doing their work.
    liveGeneration_->store(-1);
    liveSearchGeneration_->store(-1);
}

// Text content wins even when it is an empty string, which leads to the empty page. Without it, a
// file gives its subtitle or nothing, and other clips give their display title.
QString PreviewTextView::previewText(const ClipListItem& item) {
    if (item.textContent) return *item.textContent;
    if (!item.isFile) return item.displayTitle;
    return item.displaySubtitle.value_or(QString());
}

// With the automatic choice this is the last detection that was applied, so it can still belong to
// the previous text until the running job lands.
TextPreviewLanguage PreviewTextView::effectiveLanguage() const {
    return languageSelection_ != Language::automatic ? languageSelection_ : detectedLanguage_;
}

void PreviewTextView::setItem(const ClipListItem& item) {
    item_ = item;
    updateTextSource({.contentId = item.contentId, .text = previewText(item)});
    // updateTextSource() returns early when id and text are the same, yet the new item may differ
    // in isFullyHydrated, on which the Format button depends.
    updateControls();
}

void PreviewTextView::updateTextSource(const TextSource& source) {
    if (source.contentId == sourceContentId_ && source.text == originalText_) return;
    // Asked before the texts are replaced, as the answer must concern the old ones. If the same
    // clip gets new text while a formatted version is on display, that version stays and Reset
    // then leads to the new original. Another clip always replaces the display.
    const bool wasFormatted = isFormatted();
    const bool newClip = source.contentId != sourceContentId_;
    sourceContentId_ = source.contentId;
    originalText_ = source.text;
    if (newClip || !wasFormatted) displayText_ = source.text;
    if (newClip) {
        searchQuery_.clear();
        // Keeps the clearing from reaching setSearchQuery(); the rebuild below runs the search for
        // the new text once.
        const QSignalBlocker blocker(findField_);
        findField_->clear();
        selectedMatchIndex_ = 0;
        scrollToRange_.reset();
        languageSelection_ = Language::automatic;
    }
    rebuildBaseAttributedText(true);
}

// A language picked by hand decides the colours on its own, so detection is run again only for the
// automatic choice.
void PreviewTextView::displayTextChanged() { rebuildBaseAttributedText(languageSelection_ == Language::automatic); }

// The base text: plain at once, then the job's colours (and detection) once
// they land. The search follows the new text immediately.
void PreviewTextView::rebuildBaseAttributedText(bool detect) {
    // The plain counter is compared on the main thread, while the atomic copy lets a waiting job
    // see that it is stale. Clearing baseLanded_ keeps Format disabled until the language of this
    // text is known.
    const int generation = ++textGeneration_;
    liveGeneration_->store(generation);
    baseLanded_ = false;
    // The page follows the original text, not the displayed one, so a Format that returned nothing
    // would still leave the bar with Reset in reach.
    stack_->setCurrentWidget(originalText_.isEmpty() ? emptyState_ : content_);
    textView_->setContent(displayText_, TextPreviewSyntaxHighlighter::plain(displayText_));
    rebuildSearchOverlay(false);
    updateControls();

    struct Base {
        std::optional<Language> detected;
        std::vector<TextColourRun> runs;
    };
    // The job may run on another thread and outlive the view, so it works on these copies and
    // touches no member.
    const QString text = displayText_;
    const Language selection = languageSelection_;
    const Language lastDetected = detectedLanguage_;
    const std::shared_ptr<std::atomic<int>> live = liveGeneration_;
    runJob<std::optional<Base>>(
        [=]() -> std::optional<Base> {
            if (live->load() != generation) return std::nullopt;  // stale: skipped before it starts
            Base base;
            if (detect) base.detected = TextPreviewLanguageDetector::detect(text);
            const Language language =
                selection != Language::automatic ? selection : base.detected.value_or(lastDetected);
            // Above the limit the text stays uncoloured, but its detection has run, so the
            // language label and Format still work from it.
            base.runs = exceedsUtf8(text, kColouringLimit) ? TextPreviewSyntaxHighlighter::plain(text)
                                                           : TextPreviewSyntaxHighlighter::highlight(text, language);
            return base;
        },
        [this, generation](std::optional<Base> base) {
            if (base) applyBase(generation, base->detected, std::move(base->runs));
        });
}

void PreviewTextView::applyBase(int generation, std::optional<TextPreviewLanguage> detected,
                                std::vector<TextColourRun> runs) {
    // The job checks its generation only before it starts, so the text may have changed while it
    // ran. Past this check displayText_ is the very text the runs were made for, and their
    // positions fit it.
    if (generation != textGeneration_) return;
    if (detected) detectedLanguage_ = *detected;
    // Must be set before the controls are updated, since the Format button reads it.
    baseLanded_ = true;
    textView_->setContent(displayText_, std::move(runs));
    relabel();
    updateControls();
    emit baseTextApplied();
}

// Up to the limit the search runs right here and the matches are current on return. A longer text
// is searched in a job, and until that lands searchRanges_ still holds the earlier matches.
// Raising the generation in both cases makes results that are still under way stale.
void PreviewTextView::rebuildSearchOverlay(bool shouldScrollToSelectedMatch) {
    const int generation = ++searchGeneration_;
    if (!exceedsUtf8(displayText_, kColouringLimit)) {
        applySearch(TextPreviewSearch::highlights(displayText_, searchQuery_, selectedMatchIndex_),
                    shouldScrollToSelectedMatch);
        return;
    }
    liveSearchGeneration_->store(generation);
    const QString text = displayText_;
    const QString query = searchQuery_;
    const qsizetype index = selectedMatchIndex_;
    const int textGeneration = textGeneration_;
    const std::shared_ptr<std::atomic<int>> live = liveSearchGeneration_;
    runJob<std::optional<TextPreviewSearchResult>>(
        [=]() -> std::optional<TextPreviewSearchResult> {
            // A later keystroke made it stale: skipped before it starts.
            if (live->load() != generation) return std::nullopt;
            return TextPreviewSearch::highlights(text, query, index);
        },
        [=, this](std::optional<TextPreviewSearchResult> result) {
            // Ranges are positions in the text that was searched, so they may be applied only
            // while both query and text are still the ones the job copied.
            if (!result || generation != searchGeneration_ || textGeneration != textGeneration_) return;
            applySearch(std::move(*result), shouldScrollToSelectedMatch);
        });
}

// The matches are shared with the text view, which marks those on screen:
// hundreds of thousands of them are neither copied nor all made into marks.
void PreviewTextView::applySearch(TextPreviewSearchResult result, bool shouldScroll) {
    searchRanges_ = std::make_shared<const std::vector<TextRange>>(std::move(result.ranges));
    textView_->setSearchMatches(searchRanges_, result.selectedRange);
    // A match to go to replaces the pending scroll, and a blank query drops it. In the remaining
    // cases, such as typing on while the first match is selected, a pending request is left alone.
    if (shouldScroll && result.selectedRange) {
        setScrollToRange(result.selectedRange);
    } else if (trimmedQuery(searchQuery_).isEmpty()) {
        setScrollToRange(std::nullopt);
    }
    matchLabel_->setText(matchIndexLabel());
    matchLabel_->setAccessibleName(matchLabel_->text());
    updateControls();
}

// A new query starts again from the first match. Only a change of index asks for a scroll: coming
// from the fourth match does, while typing with the first one selected just redraws the marks.
void PreviewTextView::setSearchQuery(const QString& query) {
    if (query == searchQuery_) return;
    searchQuery_ = query;
    if (selectedMatchIndex_ != 0) {
        selectedMatchIndex_ = 0;
        rebuildSearchOverlay(true);
    } else {
        rebuildSearchOverlay(false);
    }
    // For a long text the search result comes later, but the clear button must follow the query at
    // once.
    updateControls();
}

void PreviewTextView::setSelectedMatchIndex(qsizetype index) {
    if (index == selectedMatchIndex_) return;
    selectedMatchIndex_ = index;
    rebuildSearchOverlay(true);
}

void PreviewTextView::moveToMatch(int delta) {
    const auto count = static_cast<qsizetype>(searchRanges_->size());
    if (count == 0) return;
    // From the match shown: after Format or Reset the stored index may lie
    // past the end of the new list.
    const qsizetype current = std::clamp<qsizetype>(selectedMatchIndex_, 0, count - 1);
    // Adding count keeps the left side from going negative, so the step wraps both ways: with 3
    // matches, 0 - 1 + 3 = 2 goes to the last one. This holds for steps no larger than count; the
    // buttons pass -1 and 1. A stored index of 7 is first clamped to 2, and a step forward then
    // gives 0.
    const qsizetype next = (current + delta + count) % count;
    // With a single match the index does not change and setSelectedMatchIndex() would do nothing,
    // so the scroll back to that match is requested here.
    if (next == selectedMatchIndex_) {
        setScrollToRange((*searchRanges_)[static_cast<std::size_t>(next)]);
        return;
    }
    setSelectedMatchIndex(next);
}

void PreviewTextView::setLanguageSelection(TextPreviewLanguage language) {
    if (language == languageSelection_) return;
    languageSelection_ = language;
    // Recolours even when the text is the same. The new generation also makes a running Format
    // stale, since it was started for the former language.
    rebuildBaseAttributedText(language == Language::automatic);
    relabel();
}

// Allows one run at a time. The flag is set before the job is handed over, because an executor may
// run it at once and clear the flag before runJob() returns.
void PreviewTextView::formatText() {
    if (formatRunning_) return;
    formatRunning_ = true;
    updateControls();
    const QString text = displayText_;
    const Language language = effectiveLanguage();
    const int generation = textGeneration_;
    runJob<TextPreviewFormatResult>([=] { return TextPreviewFormatter::format(text, language); },
                                    [this, generation](TextPreviewFormatResult result) {
                                        // Cleared before the stale check, or a dropped result
                                        // would leave Format disabled for good.
                                        formatRunning_ = false;
                                        if (generation != textGeneration_) {
                                            updateControls();
                                            return;
                                        }
                                        if (auto* formatted = std::get_if<QString>(&result)) {
                                            // An unchanged text needs no rebuild. A changed one
                                            // goes through displayTextChanged(), which starts a
                                            // new generation with its own colours and matches.
                                            if (*formatted != displayText_) {
                                                displayText_ = *formatted;
                                                displayTextChanged();
                                            }
                                        } else {
                                            formatErrorMessage_ =
                                                std::get<TextPreviewFormatterError>(result).errorDescription();
                                            showFormatError();
                                        }
                                        updateControls();
                                    });
}

// Language choice, query and selected index survive a reset. The index may then lie past the new
// matches, which moveToMatch() and matchIndexLabel() allow for.
void PreviewTextView::resetText() {
    if (displayText_ == originalText_) return;
    displayText_ = originalText_;
    displayTextChanged();
}

void PreviewTextView::focusFindField() {
    const bool active = options_.isApplicationActive ? options_.isApplicationActive()
                                                     : QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!active) {
        if (options_.focusForUserInteraction) {
            options_.focusForUserInteraction();
        } else {
            PreviewPresenting::shared().focusForUserInteraction();
        }
    }
    // Deferred to the event loop, so the mouse press that led here is finished before the focus
    // moves. With the field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, findField_, [field = findField_] { field->setFocus(Qt::MouseFocusReason); });
}

void PreviewTextView::setScrollToRange(std::optional<TextRange> range) {
    // Stored before the request goes out: if the text view serves it at once, the
    // scrollRequestServed handler resets the range and that reset must come last. An empty range
    // is only forgotten here; nothing is sent to the text view.
    scrollToRange_ = range;
    if (range) textView_->setScrollRequest(range);
}

void PreviewTextView::showFormatError() {
    if (!formatErrorMessage_) return;
    auto* alert = new QMessageBox(QMessageBox::Warning, localized(QStringLiteral("Format Failed")),
                                  *formatErrorMessage_, QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("PreviewTextFormatFailedAlert"));
    // The message may quote characters that look like markup, and they must appear as they are.
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(localized(QStringLiteral("OK")), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this] { formatErrorMessage_.reset(); });
    alert_ = alert;
    // open() returns at once. The box deletes itself when closed, and its finished signal clears
    // the message.
    alert->open();
}

QString PreviewTextView::effectiveLanguageLabel() const {
    if (languageSelection_ != Language::automatic) return localized(displayName(languageSelection_));
    return localized(QStringLiteral("Auto (%@)"), {localized(displayName(detectedLanguage_))});
}

// Gives a dash for a blank query, "0/0" without matches, else the one-based position. A stored
// index past the end shows the last match: index 7 with 3 matches gives min(7, 2) + 1, so "3/3".
QString PreviewTextView::matchIndexLabel() const {
    if (trimmedQuery(searchQuery_).isEmpty()) return QStringLiteral("\u2014");
    const auto count = static_cast<qsizetype>(searchRanges_->size());
    if (count == 0) return QStringLiteral("0/0");
    return QStringLiteral("%1/%2").arg(std::min(selectedMatchIndex_, count - 1) + 1).arg(count);
}

template <typename Result>
void PreviewTextView::runJob(std::function<Result()> work, std::function<void(Result)> apply) {
    // Runs work wherever the executor puts it and apply on the application's thread. The apply
    // functions use the view directly, so the pointer is tested right before the call, on that
    // thread. An executor that runs jobs on the application's thread gets its result applied
    // before runJob() returns, so callers must set their state first.
    QPointer<PreviewTextView> self(this);
    options_.executor([self, work = std::move(work), apply = std::move(apply)]() mutable {
        // work() runs here, while the capture is built, and so on the job's thread; only its
        // result travels with deliver.
        auto deliver = [self, apply = std::move(apply), result = work()]() mutable {
            if (self) apply(std::move(result));
        };
        // The application may be gone already: its destructor waits for the
        // pool's jobs after it stops being the instance.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        if (QThread::currentThread() == app->thread()) {
            deliver();
        } else {
            QMetaObject::invokeMethod(app, std::move(deliver), Qt::QueuedConnection);
        }
    });
}

bool PreviewTextView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) applyTheme();
    return QWidget::event(event);
}

bool PreviewTextView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == findFrame_ || watched == findSymbol_ || watched == findField_))
        focusFindField();
    // The press is not consumed, so the field still places its cursor where the user clicked.
    return QWidget::eventFilter(watched, event);
}

// Builds both pages and connects the signals. Texts are filled in by relabel() at the end, which
// needs all the labelled widgets to exist, and colours and icons come from applyTheme().
void PreviewTextView::buildControls() {
    stack_ = new QStackedLayout(this);

    emptyState_ = new QWidget(this);
    emptyState_->setObjectName(QStringLiteral("PreviewTextEmptyState"));
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->setContentsMargins(40, 40, 40, 40);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch();
    emptySymbol_ = new QLabel(emptyState_);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    emptyLabel_ = new QLabel(emptyState_);
    emptyLabel_->setObjectName(QStringLiteral("PreviewTextEmptyLabel"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setFont(textFont(TextStyle::headline));
    emptyLayout->addWidget(emptySymbol_);
    emptyLayout->addWidget(emptyLabel_);
    emptyLayout->addStretch();
    stack_->addWidget(emptyState_);

    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    controlBar_ = new QWidget(content_);
    controlBar_->setObjectName(QStringLiteral("PreviewTextControlBar"));
    // Makes the plain widget paint the background that applyTheme() sets in the style sheet.
    controlBar_->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(controlBar_);
    bar->setContentsMargins(12, 10, 12, 10);
    bar->setSpacing(10);

    findFrame_ = new QWidget(controlBar_);
    findFrame_->setObjectName(QStringLiteral("PreviewTextFindFrame"));
    findFrame_->setAttribute(Qt::WA_StyledBackground);
    auto* find = new QHBoxLayout(findFrame_);
    find->setContentsMargins(10, 6, 10, 6);
    find->setSpacing(6);
    findSymbol_ = new QLabel(findFrame_);
    findField_ = new QLineEdit(findFrame_);
    findField_->setObjectName(QStringLiteral("PreviewTextFindField"));
    findField_->setFrame(false);
    QFont findFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    findFont.setPointSizeF(textFont(TextStyle::callout).pointSizeF());
    findField_->setFont(findFont);
    findField_->setMinimumWidth(140);
    clearButton_ = new QToolButton(findFrame_);
    clearButton_->setObjectName(QStringLiteral("PreviewTextClearSearchButton"));
    clearButton_->setAutoRaise(true);
    // Clicking the button leaves the focus in the field, so the user can type the next query
    // straight away.
    clearButton_->setFocusPolicy(Qt::NoFocus);
    find->addWidget(findSymbol_);
    find->addWidget(findField_, 1);
    find->addWidget(clearButton_);
    // The frame and the symbol are filtered along with the field, so a click next to the text also
    // starts a search.
    for (QObject* part :
         {static_cast<QObject*>(findFrame_), static_cast<QObject*>(findSymbol_), static_cast<QObject*>(findField_)})
        part->installEventFilter(this);
    connect(findField_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchQuery(text); });
    connect(clearButton_, &QToolButton::clicked, this, [this] {
        findField_->clear();
        // Clearing the field already leads to an empty search, but for a long text that search
        // lands later; the pending scroll is dropped now.
        setScrollToRange(std::nullopt);
    });

    matchLabel_ = new QLabel(controlBar_);
    matchLabel_->setObjectName(QStringLiteral("PreviewTextSearchIndexLabel"));
    matchLabel_->setFont(textFont(TextStyle::caption));
    matchLabel_->setMinimumWidth(48);
    matchLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const auto toolButton = [&](const char* name) {
        auto* button = new QToolButton(controlBar_);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        return button;
    };
    previousButton_ = toolButton("PreviewTextSearchPrevButton");
    nextButton_ = toolButton("PreviewTextSearchNextButton");
    connect(previousButton_, &QToolButton::clicked, this, [this] { moveToMatch(-1); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { moveToMatch(1); });

    auto* divider = new QFrame(controlBar_);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(20);

    languageMenuButton_ = toolButton("PreviewTextLanguageMenu");
    languageMenuButton_->setPopupMode(QToolButton::InstantPopup);
    languageMenuButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    languageMenuButton_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the name
    languageMenuButton_->setFont(textFont(TextStyle::caption));
    languageMenu_ = new QMenu(languageMenuButton_);
    languageMenu_->setObjectName(QStringLiteral("PreviewTextLanguageMenuItems"));
    for (const Language language : allTextPreviewLanguages) {
        QAction* action = languageMenu_->addAction(QString());
        action->setObjectName(QStringLiteral("PreviewTextLanguageOption_") + rawValue(language));
        action->setCheckable(true);
        // relabel() reads the language back from here to name and check each action.
        action->setData(static_cast<int>(language));
        connect(action, &QAction::triggered, this, [this, language] { setLanguageSelection(language); });
    }
    languageMenuButton_->setMenu(languageMenu_);

    effectiveLabel_ = new QLabel(controlBar_);
    effectiveLabel_->setObjectName(QStringLiteral("PreviewTextEffectiveLanguageLabel"));
    effectiveLabel_->setFont(textFont(TextStyle::caption));

    resetButton_ = toolButton("PreviewTextResetButton");
    connect(resetButton_, &QToolButton::clicked, this, [this] { resetText(); });
    wrapToggle_ = toolButton("PreviewTextWrapToggle");
    connect(wrapToggle_, &QToolButton::clicked, this, [this] {
        wordWrapEnabled_ = !wordWrapEnabled_;
        textView_->setWordWrap(wordWrapEnabled_ ? WordWrap::on : WordWrap::off);
        relabel();
        updateWrapIcon();
    });
    formatButton_ = toolButton("PreviewTextFormatButton");
    connect(formatButton_, &QToolButton::clicked, this, [this] { formatText(); });

    bar->addWidget(findFrame_);
    bar->addWidget(matchLabel_);
    bar->addWidget(previousButton_);
    bar->addWidget(nextButton_);
    bar->addWidget(divider);
    bar->addWidget(languageMenuButton_);
    bar->addWidget(effectiveLabel_);
    bar->addStretch(1);
    bar->addWidget(resetButton_);
    bar->addWidget(wrapToggle_);
    bar->addWidget(formatButton_);

    auto* line = new QFrame(content_);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("PreviewTextDivider"));
    textView_ = new HighlightedTextView(content_);
    // A click in the text ends the pending scroll, as does serving it.
    connect(textView_, &HighlightedTextView::contentClicked, this, [this] { scrollToRange_.reset(); });
    connect(textView_, &HighlightedTextView::scrollRequestServed, this, [this] { scrollToRange_.reset(); });
    contentLayout->addWidget(controlBar_);
    contentLayout->addWidget(line);
    contentLayout->addWidget(textView_, 1);
    stack_->addWidget(content_);
    relabel();
}

// Rewrites the texts that depend on the interface language, the chosen or detected language, the
// matches or the wrap state. It can be repeated at any time, so a change in one of these simply
// calls it again.
void PreviewTextView::relabel() {
    emptyLabel_->setText(localized(QStringLiteral("No Preview")));
    findField_->setPlaceholderText(localized(QStringLiteral("Find…")));
    clearButton_->setAccessibleName(localized(QStringLiteral("Clear search")));
    previousButton_->setAccessibleName(localized(QStringLiteral("Previous match")));
    nextButton_->setAccessibleName(localized(QStringLiteral("Next match")));
    languageMenuButton_->setText(localized(displayName(languageSelection_)));
    for (QAction* action : languageMenu_->actions()) {
        const auto language = static_cast<Language>(action->data().toInt());
        action->setText(localized(displayName(language)));
        action->setChecked(language == languageSelection_);
    }
    effectiveLabel_->setText(effectiveLanguageLabel());
    effectiveLabel_->setAccessibleName(effectiveLabel_->text());
    matchLabel_->setText(matchIndexLabel());
    matchLabel_->setAccessibleName(matchLabel_->text());
    resetButton_->setText(localized(QStringLiteral("Reset")));
    formatButton_->setText(localized(QStringLiteral("Format")));
    wrapToggle_->setToolTip(wordWrapEnabled_ ? localized(QStringLiteral("Disable Word Wrap"))
                                             : localized(QStringLiteral("Enable Word Wrap")));
    wrapToggle_->setAccessibleName(wordWrapEnabled_ ? localized(QStringLiteral("Word Wrap On"))
                                                    : localized(QStringLiteral("Word Wrap Off")));
    updateControls();
}

void PreviewTextView::updateControls() {
    // Tests the query as typed: one made of spaces shows a dash for the matches but can still be
    // cleared.
    clearButton_->setVisible(!searchQuery_.isEmpty());
    // searchRanges_ is read unchecked, so it must point to a list, even an empty one, before the
    // first search: buildControls() already ends up here.
    previousButton_->setEnabled(!searchRanges_->empty());
    nextButton_->setEnabled(!searchRanges_->empty());
    resetButton_->setVisible(isFormatted());
    // Format waits for baseLanded_ because effectiveLanguage() may still name the previous text's
    // language until then.
    formatButton_->setEnabled(item_.isFullyHydrated && supportsFormatting(effectiveLanguage()) && baseLanded_ &&
                              !formatRunning_);
}

void PreviewTextView::applyTheme() {
    const Theme& theme = themeOf(this);
    textView_->setTheme(theme);
    const auto hex = [](const QColor& c) { return c.name(QColor::HexArgb); };
    // The selectors match object names such as those given in buildControls(), so renaming a
    // widget there loses its style. HexArgb keeps the alpha of translucent theme colours.
    setStyleSheetIfChanged(this, QStringLiteral("#PreviewTextControlBar { background: %1; }"
                                 "#PreviewTextFindFrame { background: %2; border: 1px solid %3; border-radius: 8px; }"
                                 "#PreviewTextFindField { background: transparent; color: %4; }"
                                 "#PreviewTextSearchIndexLabel, #PreviewTextEmptyLabel { color: %5; }"
                                 "#PreviewTextEffectiveLanguageLabel { color: %6; }"
                                 "#PreviewTextLanguageMenu { background: %2; border: 1px solid %3; border-radius: 8px;"
                                 " padding: 4px 10px; color: %4; }"
                                 "#PreviewTextLanguageMenu::menu-indicator { image: none; }"
                                 "#PreviewTextContent { color: %4; background: transparent; }")
                      .arg(hex(theme.panel), hex(theme.surface), hex(theme.border), hex(theme.textPrimary),
                           hex(theme.textSecondary), hex(readableInk(theme.textTertiary, theme.panel))));
    // Icons and pixmaps are drawn in a fixed colour that the style sheet does not reach, so each
    // theme change makes them anew.
    findSymbol_->setPixmap(
        symbolPixmap(QStringLiteral("magnifyingglass"), theme.textSecondary, 14, devicePixelRatioF()));
    clearButton_->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), theme.textSecondary, 14));
    previousButton_->setIcon(symbolIcon(QStringLiteral("chevron.up"), theme.textPrimary, 14));
    nextButton_->setIcon(symbolIcon(QStringLiteral("chevron.down"), theme.textPrimary, 14));
    languageMenuButton_->setIcon(symbolIcon(QStringLiteral("chevron.down"), theme.textSecondary, 10));
    updateWrapIcon();
    emptySymbol_->setPixmap(symbolPixmap(QStringLiteral("eye.slash"), theme.textSecondary, 48, devicePixelRatioF()));
}

// Apart from applyTheme: a toggle changes only this icon, and recolouring the
// whole document for it is costly on long texts.
void PreviewTextView::updateWrapIcon() {
    const Theme& theme = themeOf(this);
    wrapToggle_->setIcon(wordWrapEnabled_ ? symbolIcon(QStringLiteral("text.word.spacing"), theme.accent, 16)
                                          : symbolIcon(QStringLiteral("arrow.right.to.line"), theme.textSecondary, 16));
}

}  // namespace kavra
