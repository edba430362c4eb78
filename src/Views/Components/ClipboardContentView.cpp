/*
 * Builds a fixed-size dialog that lists the entries of one clipboard snapshot as collapsible rows,
 * or shows an empty state when it has none. Each row keeps its own copy of its entry and builds a
 * header, a divider and one preview, or a notice in the preview's place while it is masked. An
 * unlock click passes from the row to the dialog, which reveals at once or waits for the
 * preferences to report the unlock, then unmasks its rows together. Widgets are built first and
 * coloured by a restyle pass, so that pass has to follow any build; the dialog repeats it on theme
 * and language changes and hands it on to the rows.
 */
#include "Views/Components/ClipboardContentView.h"

#include "Models/LanguageManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferences.h"
#include "Views/Components/Animation.h"
#include "Views/Components/Motion.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Components/TypeRowText.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Theming.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kavra {

namespace {

// Height caps in logical pixels. A text box grows with its content up to its cap and scrolls
// beyond it.
constexpr int kTextMaxHeight = 200;
constexpr int kDumpMaxHeight = 120;
// Together with the width below, this gives a picture 652 x 200 logical pixels at most: 720 - 32 -
// 20 - 16 = 652. The 720 and the paddings repeat numbers set in the dialog's constructor and in
// buildContent, so they have to change together.
constexpr int kImageMaxHeight = 200;
// The widest image a row draws: the sheet less the list's and the row's padding.
constexpr int kImageMaxWidth = 720 - 2 * 16 - 2 * 10 - 16;

// Makes a text box just tall enough for its text, up to maxHeight. Height is counted in blocks,
// that is paragraphs, so a paragraph that wraps still counts as one line and the scroll bar takes
// the rest. With a line spacing of 16 and margins of 12, three paragraphs give 48 + 8 + 12 = 68,
// while twenty give 340 and are cut to a cap of 200.
QPlainTextEdit* scrollingText(QWidget* parent, const QString& objectName, const QString& text, const QFont& font,
                              int maxHeight) {
    QPlainTextEdit* area = typeRowTextBox(parent, objectName, text, font);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const int lines = std::max(1, int(area->document()->blockCount()));
    const int margins = int(2 * area->document()->documentMargin()) + area->contentsMargins().top() +
                        area->contentsMargins().bottom() + 4;
    // Half a line of slack: the text's own layout spaces lines a little wider.
    const int lineSpacing = area->fontMetrics().lineSpacing();
    area->setFixedHeight(std::min(maxHeight, lines * lineSpacing + lineSpacing / 2 + margins));
    return area;
}

}  // namespace

// One entry: a header that toggles the row (symbol, identifier, description,
// category, size, chevron) and, while expanded, its preview, or the masked
// notice while the snapshot hides it. A click on the header opens or closes
// the preview over 0.2 s (it grows and fades in, or shrinks and fades out,
// from wherever it stands); the row's state changes at once. Main thread.
class PasteboardTypeRow final : public QWidget {
public:
    // The build order is also the order from top to bottom: header, divider, preview. restyle
    // comes last because it colours widgets that the two build methods create. onUnlock has to be
    // callable, since the unlock button invokes it without a check.
    PasteboardTypeRow(const PasteboardTypeEntry& entry, int position, bool masked, std::function<void()> onUnlock,
                      TimerSource& clock, QWidget* parent)
        : QWidget(parent),
          entry_(entry),
          position_(position),
          masked_(masked),
          onUnlock_(std::move(onUnlock)),
          motion_(clock, this) {
        setObjectName(QStringLiteral("PasteboardType_%1").arg(position_));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
        buildHeader();
        divider_ = new QWidget(this);
        divider_->setFixedHeight(1);
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(10, 0, 10, 0);
        inset->addWidget(divider_);
        column_->addLayout(inset);
        buildContent();
        restyle();
    }

    bool isExpanded() const { return expanded_; }

    // The state, divider and header change at once; only the preview moves over time. The
    // animation starts from shown_ rather than from an end, so a click that reopens a row closing
    // at 0.4 runs from 0.4 to 1.0 without a jump.
    void setExpanded(bool expanded, bool animated = false) {
        if (expanded == expanded_) return;
        expanded_ = expanded;
        divider_->setVisible(expanded_);
        restyle();
        // A row that is not on screen has no movement to show, so it goes straight to its end
        // state. Stopping the animator first keeps an earlier run from overwriting that state with
        // a later step.
        if (!animated || !isVisible() || !content_) {
            motion_.stopAll();
            showContent(expanded_ ? 1.0 : 0.0);
            return;
        }
        motion_.play(this, motion::rowExpansion(), shown_, expanded_ ? 1.0 : 0.0,
                     [this](double shown) { showContent(shown); });
    }

    // Swaps the notice for the real preview, or back, by building the content anew. The restyle
    // afterwards is needed because the new widgets have no theme colours yet, and the lock symbol
    // has no picture until then.
    void setMasked(bool masked) {
        if (masked == masked_) return;
        masked_ = masked;
        buildContent();
        restyle();
    }

    // Applies the current theme to the header and to whatever the preview holds. Preview widgets
    // are looked up by object name because which of them exist depends on the entry and the
    // masking, and buildContent replaces them; a name that is not found is skipped. Renaming an
    // object in a build method without renaming it here leaves that widget unstyled.
    void restyle() {
        const Theme& theme = themeOf(this);
        const qreal ratio = devicePixelRatioF();
        restyleTypeRow({.symbol = symbol_,
                        .identifier = typeId_,
                        .description = description_,
                        .category = badge_,
                        .size = size_,
                        .chevron = chevron_,
                        .divider = divider_},
                       PasteboardTypeEntry::iconName(entry_.category), expanded_, theme, ratio);
        if (!content_) return;
        if (auto* text = content_->findChild<QPlainTextEdit*>(QStringLiteral("PasteboardTypeText")))
            text->setStyleSheet(typeRowTextStyle(theme.textPrimary));
        if (auto* dump = content_->findChild<QPlainTextEdit*>(QStringLiteral("PasteboardTypeDump")))
            dump->setStyleSheet(typeRowTextStyle(theme.textSecondary));
        for (const char* tertiary : {"PasteboardTypeImageSize", "PasteboardTypeNoData", "PasteboardTypeNotRead"})
            if (auto* label = content_->findChild<QLabel*>(QLatin1String(tertiary)))
                label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textTertiary)));
        if (auto* notice = content_->findChild<QLabel*>(QStringLiteral("PasteboardTypeMaskedNotice")))
            notice->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
        if (auto* unlock = content_->findChild<QPushButton*>(QStringLiteral("PasteboardTypeUnlockButton")))
            unlock->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid "
                                                 "%2; border-radius: 6px; padding: 4px 10px; }")
                                      .arg(cssColor(theme.accent), cssColor(theme.border)));
        if (auto* lock = content_->findChild<QLabel*>(QStringLiteral("PasteboardTypeMaskedSymbol")))
            lock->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), theme.textSecondary, 16, ratio));
        update();
    }

protected:
    // Toggles on the release of the left button over the header and consumes that event. Other
    // buttons and other events take the default path.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == header_ && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            setExpanded(!expanded_, /*animated=*/true);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        const Theme& theme = themeOf(this);
        paintTypeRowFrame(this, theme, theme.border, 1);
    }

private:
    // Takes the widgets made by the shared header helpers into fields so that restyle can reach
    // them later. The badge is added before the size and chevron, which places it to their left.
    void buildHeader() {
        const TypeRowHeader header = makeTypeRowHeader(this, this, QStringLiteral("PasteboardType"), position_,
                                                       entry_.typeIdentifier, entry_.displayName.value_or(QString()));
        header_ = header.widget;
        symbol_ = header.symbol;
        typeId_ = header.identifier;
        description_ = header.description;
        description_->setWordWrap(true);  // no line limit for the description
        QHBoxLayout* line = header.line;
        badge_ = plainTextLabel(header_, caption2Font());
        badge_->setObjectName(QStringLiteral("PasteboardTypeCategory"));
        badge_->setText(PasteboardTypeEntry::label(entry_.category));
        line->addWidget(badge_, 0, Qt::AlignVCenter);
        const TypeRowTrailer trailer =
            addTypeRowSizeAndChevron(header_, line, QStringLiteral("PasteboardType"), entry_.formattedSize());
        size_ = trailer.size;
        chevron_ = trailer.chevron;
        chevron_->setObjectName(QStringLiteral("PasteboardTypeChevron"));
        column_->addWidget(header_);
    }

    // The preview `shown` of the way in: 0 hidden, 1 whole; in between it is
    // cut to that part of its height and faded as much.
    void showContent(double shown) {
        // Recorded before anything else, since a toggle in mid-animation reads it as its starting
        // point.
        shown_ = shown;
        if (!content_) return;
        // An opening preview shows from its first frame, a closing one until its last.
        if (shown >= 1.0 || (shown <= 0.0 && !expanded_)) {
            // Lifts the height cap left by the last animation step; otherwise the preview would
            // stay cut when it is next shown whole.
            content_->setMaximumHeight(QWIDGETSIZE_MAX);
            applyMotion(content_, 1.0, {}, 1.0);
            content_->setVisible(shown >= 1.0);
            return;
        }
        content_->show();
        // The cap is a share of the preview's current size hint: at 0.5 a preview 120 high is cut
        // to 60 and drawn at half strength. The lower bound of 0 keeps a value below zero from
        // reaching the size or the fade.
        content_->setMaximumHeight(static_cast<int>(std::max(0.0, shown) * content_->sizeHint().height()));
        applyMotion(content_, std::max(0.0, shown), {}, 1.0);
    }

    // The preview, built once per masking state: masked data never reaches a widget.
    void buildContent() {
        // A running animation would go on driving the new content from the old position, so it is
        // stopped and shown_ is set to the end that matches expanded_.
        motion_.stopAll();
        shown_ = expanded_ ? 1.0 : 0.0;
        delete content_;
        content_ = new QWidget(this);
        content_->setObjectName(QStringLiteral("PasteboardTypeContent_%1").arg(position_));
        content_->setVisible(expanded_);
        auto* pad = new QVBoxLayout(content_);
        pad->setContentsMargins(10, 10, 10, 10);
        // The first match wins: masking goes before all data, then text, picture, the late notice,
        // the raw dump and finally the line for no data. An entry with both text and a picture
        // therefore shows its text, and one marked as not read in time shows the notice even if it
        // has a raw preview.
        if (masked_) {
            buildMaskedNotice(pad);
        } else if (entry_.textContent) {
            pad->addWidget(scrollingText(content_, QStringLiteral("PasteboardTypeText"), *entry_.textContent,
                                         monospacedCaptionFont(), kTextMaxHeight));
        } else if (entry_.imageContent) {
            buildImage(pad);
        } else if (entry_.extent == PasteboardTypeEntry::Extent::notReadInTime) {
            auto* late = plainTextLabel(content_, textFont(TextStyle::caption));
            late->setObjectName(QStringLiteral("PasteboardTypeNotRead"));
            late->setWordWrap(true);
            late->setText(localized(QStringLiteral("Not read in time: the copying app was too slow to send this type.")));
            pad->addWidget(late);
        } else if (entry_.rawDataPreview) {
            // The dump keeps the monospaced face but takes the smaller caption's point size.
            QFont font = monospacedCaptionFont();
            font.setPointSizeF(caption2Font().pointSizeF());
            pad->addWidget(scrollingText(content_, QStringLiteral("PasteboardTypeDump"), *entry_.rawDataPreview, font,
                                         kDumpMaxHeight));
        } else {
            auto* none = plainTextLabel(content_, textFont(TextStyle::caption));
            none->setObjectName(QStringLiteral("PasteboardTypeNoData"));
            none->setText(localized(QStringLiteral("No data available for this type.")));
            pad->addWidget(none);
        }
        column_->addWidget(content_);
    }

    // The lock label stays blank here; restyle gives it its picture, in the theme's colour and at
    // the screen's scale.
    void buildMaskedNotice(QVBoxLayout* pad) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* lock = new QLabel(content_);
        lock->setObjectName(QStringLiteral("PasteboardTypeMaskedSymbol"));
        line->addWidget(lock);
        auto* notice = plainTextLabel(content_, textFont(TextStyle::caption));
        notice->setObjectName(QStringLiteral("PasteboardTypeMaskedNotice"));
        notice->setText(localized(QStringLiteral("Sensitive content hidden. Unlock to view.")));
        line->addWidget(notice, 1);
        auto* unlock = new QPushButton(localized(QStringLiteral("Unlock sensitive content")), content_);
        unlock->setObjectName(QStringLiteral("PasteboardTypeUnlockButton"));
        unlock->setCursor(Qt::PointingHandCursor);
        // The row does not unmask itself. It only asks the dialog, which decides whether
        // authentication is needed and later calls setMasked on its rows.
        connect(unlock, &QPushButton::clicked, this, [this] { onUnlock_(); });
        line->addWidget(unlock);
        pad->addLayout(line);
    }

    // Fits the picture into the box in device pixels, rounds its corners and hands it to a label
    // at the screen's scale. At a ratio of 2 the box is 1304 x 400, so an image of 2608 x 400
    // becomes 1304 x 200 and covers 652 x 100 logical pixels.
    void buildImage(QVBoxLayout* pad) {
        pad->setSpacing(6);
        // The caption states the size recorded in the entry, not that of the scaled picture below
        // it. An entry without a valid size gets no caption.
        if (entry_.imagePixelSize.isValid()) {
            auto* dimensions = plainTextLabel(content_, caption2Font());
            dimensions->setObjectName(QStringLiteral("PasteboardTypeImageSize"));
            // Not a catalog text: the format is the same in every language.
            dimensions->setText(
                QStringLiteral("%1 x %2 px").arg(entry_.imagePixelSize.width()).arg(entry_.imagePixelSize.height()));
            pad->addWidget(dimensions);
        }
        const qreal ratio = devicePixelRatioF();
        QImage image = *entry_.imageContent;
        const QSize box(int(kImageMaxWidth * ratio), int(kImageMaxHeight * ratio));
        // Only shrinks. An image that already fits keeps its pixels, so a small one is not blown
        // up.
        if (image.width() > box.width() || image.height() > box.height())
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap rounded(image.size());
        // A new pixmap has undefined content, and the clip leaves the corners unpainted, so they
        // have to be cleared first.
        rounded.fill(Qt::transparent);
        {
            // The block ends the painter before the pixmap is changed and copied to the label; a
            // pixmap should not be altered while it is being painted on.
            QPainter painter(&rounded);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            // Painting happens in device pixels, because the ratio is set on the pixmap only
            // afterwards. The radius is therefore multiplied by hand: at a ratio of 2 it is 8
            // device pixels, which show as 4.
            clip.addRoundedRect(QRectF(rounded.rect()), 4 * ratio, 4 * ratio);
            painter.setClipPath(clip);
            painter.drawImage(0, 0, image);
        }
        rounded.setDevicePixelRatio(ratio);
        auto* picture = new QLabel(content_);
        picture->setObjectName(QStringLiteral("PasteboardTypeImage"));
        picture->setPixmap(rounded);
        pad->addWidget(picture, 0, Qt::AlignLeft);
    }

    // The row's own copy, kept whole even while masked, because unmasking builds the preview from
    // it.
    PasteboardTypeEntry entry_;
    int position_;
    // Rows start open. This is the state asked for and changes at the click, while shown_ follows
    // it over the animation.
    bool expanded_ = true;
    bool masked_;
    std::function<void()> onUnlock_;
    QVBoxLayout* column_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* symbol_ = nullptr;
    QLabel* typeId_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* content_ = nullptr;
    // How much of the preview is visible. At rest it is 1 for an open row and 0 for a closed one.
    double shown_ = 1.0;
    // Declared last, so it is destroyed before the other fields that its step callback uses.
    Animator motion_;
};

// Builds the header, then either the empty state or the scrolling list, and styles everything at
// the end, once the labels exist. The texts of the header and the empty state are set by that last
// step too.
ClipboardContentView::ClipboardContentView(ClipboardContentSnapshot snapshot, std::function<void()> onClose,
                                           AppModel& model, QWidget* parent)
    : QDialog(parent), snapshot_(std::move(snapshot)), onClose_(std::move(onClose)), model_(model) {
    setObjectName(QStringLiteral("ClipboardContentView"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(localized(QStringLiteral("Clipboard Content")));
    // The width is also the starting number of kImageMaxWidth.
    setFixedSize(720, 540);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    divider_ = new QWidget(this);
    divider_->setFixedHeight(1);
    column->addWidget(divider_);
    if (snapshot_.entries.isEmpty()) {
        column->addWidget(buildEmptyState(), 1);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("ClipboardContentList"));
        // The list takes the width of the viewport, which fits with the horizontal scroll bar
        // being off: rows wrap or shrink instead of running out sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_ = new QWidget(scroll);
        list_->setObjectName(QStringLiteral("ClipboardContentRows"));
        auto* rows = new QVBoxLayout(list_);
        rows->setContentsMargins(16, 16, 16, 16);
        rows->setSpacing(12);
        for (qsizetype i = 0; i < snapshot_.entries.size(); ++i) {
            const PasteboardTypeEntry& entry = snapshot_.entries[i];
            // The position is the entry's index from 0 and ends up in the row's object names, such
            // as PasteboardType_0. Masking is decided per entry, so hidden and open rows can stand
            // side by side.
            auto* row = new PasteboardTypeRow(
                entry, int(i), snapshot_.isMasked(entry), [this] { requestReveal(); }, model_.timerSource(), list_);
            rows_.append(row);
            rows->addWidget(row);
        }
        // Takes up the spare height, so that a few short rows stay at the top instead of being
        // spread out.
        rows->addStretch(1);
        // Qt wants the layout in place before the widget is handed to the scroll area, so this
        // follows the filling of the rows.
        scroll->setWidget(list_);
        column->addWidget(scroll, 1);
    }
    // Finishes a reveal that had to wait for authentication. The pending flag limits it to unlocks
    // this dialog asked for; one started elsewhere leaves the rows masked until their button is
    // clicked. A change back to locked is ignored here.
    connect(&model_.preferences(), &AppPreferences::sensitiveRevealUnlockedChanged, this, [this] {
        if (revealPending_ && model_.preferences().sensitiveRevealUnlocked()) reveal();
    });
    restyle();
}

ClipboardContentView::~ClipboardContentView() = default;

// The box in device pixels that buildImage scales into, by the same sum; the two have to stay
// equal. Fractions are dropped: a ratio of 1.25 gives 815 x 250.
QSize ClipboardContentView::imageBox(qreal devicePixelRatio) {
    return {int(kImageMaxWidth * devicePixelRatio), int(kImageMaxHeight * devicePixelRatio)};
}

// Creates the labels without text; restyle fills them in, so a language change needs no rebuild.
QWidget* ClipboardContentView::buildHeader() {
    auto* header = new QWidget(this);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(16, 12, 16, 12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = plainTextLabel(header, textFont(TextStyle::headline));
    title_->setObjectName(QStringLiteral("ClipboardContentTitle"));
    titles->addWidget(title_);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(12);
    itemCount_ = plainTextLabel(header, textFont(TextStyle::caption));
    itemCount_->setObjectName(QStringLiteral("ClipboardContentItemCount"));
    typeCount_ = plainTextLabel(header, textFont(TextStyle::caption));
    typeCount_->setObjectName(QStringLiteral("ClipboardContentTypeCount"));
    changeCount_ = plainTextLabel(header, textFont(TextStyle::caption));
    changeCount_->setObjectName(QStringLiteral("ClipboardContentChangeCount"));
    counts->addWidget(itemCount_);
    counts->addWidget(typeCount_);
    counts->addWidget(changeCount_);
    counts->addStretch(1);
    titles->addLayout(counts);
    line->addLayout(titles, 1);
    closeButton_ = new QToolButton(header);
    closeButton_->setObjectName(QStringLiteral("ClipboardContentCloseButton"));
    closeButton_->setAutoRaise(true);
    closeButton_->setCursor(Qt::PointingHandCursor);
    closeButton_->setIconSize(QSize(20, 20));
    // Goes through reject and so ends in done, like the Escape key, which is where the close
    // callback runs.
    connect(closeButton_, &QToolButton::clicked, this, &QDialog::reject);
    line->addWidget(closeButton_, 0, Qt::AlignTop);
    return header;
}

// The stretches above and below centre the symbol and text vertically. Both stay blank until
// restyle fills them.
QWidget* ClipboardContentView::buildEmptyState() {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("ClipboardContentEmptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(12);
    column->addStretch(1);
    emptySymbol_ = new QLabel(empty);
    emptySymbol_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptySymbol_);
    emptyText_ = plainTextLabel(empty, textFont(TextStyle::title2));
    emptyText_->setObjectName(QStringLiteral("ClipboardContentEmptyText"));
    emptyText_->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyText_);
    column->addStretch(1);
    return empty;
}

// Reveals at once when no authentication is required or the unlock is already in force. Otherwise
// it asks the model for the unlock and returns with the rows still masked; the signal connected in
// the constructor carries on from there.
void ClipboardContentView::requestReveal() {
    if (!model_.preferences().sensitiveRevealRequiresAuth() || model_.preferences().sensitiveRevealUnlocked()) {
        reveal();
        return;
    }
    // Set before the call, so that an unlock reported while the call is still running is not
    // missed.
    revealPending_ = true;
    model_.unlockSensitiveContentAccess();
}

// Unmasks the rows together, whichever one was clicked. Both ways in lead here, and revealed_
// makes a second call do nothing, so previews are not built again.
void ClipboardContentView::reveal() {
    revealPending_ = false;
    if (revealed_) return;
    revealed_ = true;
    for (PasteboardTypeRow* row : std::as_const(rows_)) row->setMasked(false);
}

// Lets the dialog close first, then tells the owner. The callback is moved out of the field before
// it runs, so it is called at most once even if done is entered again, and an empty one is
// skipped.
void ClipboardContentView::done(int result) {
    QDialog::done(result);
    if (auto close = std::exchange(onClose_, nullptr)) close();
}

// The dialog's own fill: its palette may still be the one a sheet pinned
// before the theme came, seen wherever no list covers it (the empty state).
void ClipboardContentView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), themeOf(this).background);
    QDialog::paintEvent(event);
}

bool ClipboardContentView::event(QEvent* event) {
    // The theme event's type is compared here rather than in a switch because it comes from a
    // function call, not a constant. The event still goes on to the base class afterwards.
    if (event->type() == ThemeChangeEvent::eventType() || event->type() == QEvent::LanguageChange) restyle();
    return QDialog::event(event);
}

// Sets texts as well as colours, because it also answers language changes. The style sheet set
// here causes style change events, which event() does not react to, so the pass does not start
// itself again.
void ClipboardContentView::restyle() {
    const Theme& theme = themeOf(this);
    const qreal ratio = devicePixelRatioF();
    setStyleSheet(QStringLiteral("QDialog#ClipboardContentView, QWidget#ClipboardContentRows, "
                                 "QScrollArea#ClipboardContentList { background: %1; }")
                      .arg(cssColor(theme.background)));
    title_->setText(localized(QStringLiteral("Clipboard Content")));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    const QString secondary = QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary));
    itemCount_->setText(localizedCount(QStringLiteral("%n items"), snapshot_.itemCount));
    itemCount_->setStyleSheet(secondary);
    // Counts the entries, that is the rows shown; the item count beside it is a separate number
    // from the snapshot.
    typeCount_->setText(localizedCount(QStringLiteral("%n types"), snapshot_.entries.size()));
    typeCount_->setStyleSheet(secondary);
    changeCount_->setText(localized(QStringLiteral("Change Count: %@"), {QString::number(snapshot_.changeCount)}));
    changeCount_->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(readableInk(theme.textTertiary, theme.background))));
    closeButton_->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark.circle.fill"), theme.textSecondary, 20, ratio)));
    closeButton_->setAccessibleName(localized(QStringLiteral("Close")));
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.border)));
    // One check covers both widgets, since buildEmptyState creates the symbol and the text
    // together.
    if (emptySymbol_) {
        emptySymbol_->setPixmap(symbolPixmap(QStringLiteral("clipboard"), theme.textTertiary, 40, ratio));
        emptyText_->setText(localized(QStringLiteral("Clipboard is empty")));
        emptyText_->setStyleSheet(secondary);
    }
    for (PasteboardTypeRow* row : std::as_const(rows_)) row->restyle();
}

}  // namespace kavra
