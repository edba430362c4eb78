/*
 * Shows one type entry as a clickable header with a preview below it that exists only while the
 * row is open or fading shut. A click merely emits toggleRequested; the state changes through
 * setExpanded, which starts a build on the thread pool and plays the height and opacity change.
 * The result returns to the application's thread through the event queue and is taken only if
 * previewGeneration_ still matches. showContent applies each animation step and removes the
 * content at the end of a collapse, while restyle brings colours, texts and accessible state in
 * line.
 */
#include "Views/Components/RichTypeEntryRow.h"

#include "Models/LanguageManager.h"
#include "ViewModels/PasteboardTypeEntry.h"
#include "Views/Components/Animation.h"
#include "Views/Components/BusyIndicator.h"
#include "Views/Components/Motion.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TypeRowText.h"
#include "Views/Onboarding/OnboardingPage.h"
#include "Views/Theming.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace kavra {

namespace {

constexpr int kPreviewMaxHeight = 200;

}  // namespace

RichTypeEntryRow::RichTypeEntryRow(RichTypeEntry entry, int position, QWidget* parent, TimerSource* clock)
    : QWidget(parent), entry_(std::move(entry)), position_(position) {
    // Without a clock motion_ stays null, and setExpanded then jumps straight to the end state.
    if (clock) motion_ = std::make_unique<Animator>(*clock, this);
    setObjectName(QStringLiteral("RichType_%1").arg(position_));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    const TypeRowHeader header = makeTypeRowHeader(this, this, QStringLiteral("RichType"), position_, entry_.typeId,
                                                   PasteboardTypeEntry::typeDescription(entry_.typeId));
    header_ = header.widget;
    symbol_ = header.symbol;
    typeId_ = header.identifier;
    description_ = header.description;
    QHBoxLayout* line = header.line;
    badge_ = plainTextLabel(header_, caption2Font());
    badge_->setObjectName(QStringLiteral("RichTypeItemBadge"));
    // An index below 1 hides the badge, though restyle still sets its text.
    badge_->setVisible(entry_.itemIndex >= 1);
    line->addWidget(badge_);
    pill_ = plainTextLabel(header_, caption2Font());
    pill_->setObjectName(QStringLiteral("RichTypeCategory"));
    pill_->setText(PasteboardTypeEntry::label(PasteboardTypeEntry::categoryOf(entry_.typeId)));
    line->addWidget(pill_);
    const TypeRowTrailer trailer = addTypeRowSizeAndChevron(header_, line, QStringLiteral("RichType"),
                                                            PasteboardTypeEntry::formattedSize(entry_.dataSize));
    size_ = trailer.size;
    chevron_ = trailer.chevron;
    column_->addWidget(header_);

    divider_ = new QWidget(this);
    divider_->setFixedHeight(1);
    divider_->setVisible(false);
    auto* dividerInset = new QHBoxLayout;
    dividerInset->setContentsMargins(10, 0, 10, 0);
    dividerInset->addWidget(divider_);
    column_->addLayout(dividerInset);
    restyle();
}

RichTypeEntryRow::~RichTypeEntryRow() = default;

void RichTypeEntryRow::setExpanded(bool expanded, bool animated) {
    // Repeating the current state must not start a second build or discard a preview that is
    // already shown.
    if (expanded == expanded_) return;
    expanded_ = expanded;
    divider_->setVisible(expanded_);
    // A row that is not visible skips the animation and takes its final state at once.
    const bool moves = animated && motion_ && isVisible();
    if (expanded_) {
        startPreview();
    } else {
        // Collapsing drops the preview; a build still running is dropped too.
        // Its picture stays only while it fades.
        ++previewGeneration_;
        preview_.reset();
        // During an animated collapse the content has to live on; showContent deletes it when the
        // progress reaches 0.
        if (!moves) {
            delete content_;
            content_ = nullptr;
        }
    }
    restyle();
    if (!moves) {
        // Stopped before the final state is applied, or a later step of a running animation would
        // overwrite it.
        if (motion_) motion_->stopAll();
        showContent(expanded_ ? 1.0 : 0.0);
        return;
    }
    // Starts at shown_ rather than at 0 or 1, so a change of direction midway does not jump:
    // collapsing at 0.4 runs from 0.4 to 0.
    motion_->play(this, motion::rowExpansion(), shown_, expanded_ ? 1.0 : 0.0,
                  [this](double shown) { showContent(shown); });
}

// Applies a progress from 0 (closed) to 1 (open). The value is recorded even without content,
// because the next animation starts from it.
void RichTypeEntryRow::showContent(double shown) {
    shown_ = shown;
    if (!content_) return;
    if (shown >= 1.0) {
        // The height cap is lifted fully once open, so that a preview replacing the busy indicator
        // later can take the room it needs.
        content_->setMaximumHeight(QWIDGETSIZE_MAX);
        applyMotion(content_, 1.0, {}, 1.0);
        return;
    }
    // The expanded_ check keeps the content alive when an opening animation reports 0 at its
    // start.
    if (shown <= 0.0 && !expanded_) {
        delete content_;
        content_ = nullptr;
        return;
    }
    // The size hint is read at each step, so a preview that arrives midway changes the target. A
    // hint of 120 at progress 0.5 caps the height at 60; a negative progress counts as 0.
    content_->setMaximumHeight(static_cast<int>(std::max(0.0, shown) * content_->sizeHint().height()));
    applyMotion(content_, std::max(0.0, shown), {}, 1.0);
}

void RichTypeEntryRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void RichTypeEntryRow::startPreview() {
    // Each start and each collapse takes a new number. Open, close and open again gives 1, 2 and
    // 3, so the result of build 1 is dropped although the row is open again.
    const std::uint64_t generation = ++previewGeneration_;
    ++previewBuilds_;
    // Content of a collapse that is still fading may be left here and must go before the new one
    // is added.
    delete content_;
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("RichTypeContent_%1").arg(position_));
    auto* pad = new QVBoxLayout(content_);
    pad->setContentsMargins(10, 10, 10, 10);
    pad->addWidget(new BusyIndicator(16, content_), 0, Qt::AlignLeft);
    column_->addWidget(content_);

    const qreal ratio = devicePixelRatioF();
    // The 20 are the content's left and right margins; the minimum of 200 serves a row that is
    // still narrow. A width of 420 at ratio 2 asks for a box of 800 by 400 device pixels.
    const int drawnWidth = std::max(200, width() - 20);
    RepresentationPreviewRequest request{
        .typeId = entry_.typeId,
        .data = entry_.data,
        .imageBox = QSize(int(drawnWidth * ratio), int(kPreviewMaxHeight * ratio)),
    };
    // The row can be destroyed while the build runs. The worker only passes this pointer on and
    // builds from the request; the row itself is touched in the queued call alone.
    QPointer<RichTypeEntryRow> self(this);
    QThreadPool::globalInstance()->start([self, generation, request = std::move(request)] {
        RepresentationPreview built = buildRepresentationPreview(request);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, built = std::move(built)]() mutable {
                if (!self || generation != self->previewGeneration_ || !self->expanded_) return;
                self->preview_ = std::move(built);
                self->showPreview();
                emit self->previewReady();
            },
            Qt::QueuedConnection);
    });
}

void RichTypeEntryRow::showPreview() {
    if (!content_ || !preview_) return;
    const Theme& theme = themeOf(this);
    // The old layout has to go first, as a widget that has a layout does not accept another.
    delete content_->layout();
    // Direct children only: deeper ones are deleted by their parents, and listing them too would
    // delete them twice.
    qDeleteAll(content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* pad = new QVBoxLayout(content_);
    pad->setContentsMargins(10, 10, 10, 10);
    if (preview_->kind == RepresentationPreview::Kind::image) {
        auto* picture = new QLabel(content_);
        picture->setObjectName(QStringLiteral("RichTypeImage"));
        const qreal ratio = devicePixelRatioF();
        QImage image = preview_->image;
        const QSize box(int(std::max(200, width() - 40) * ratio), int(kPreviewMaxHeight * ratio));
        // Pictures are only ever shrunk. With a box of 800 by 400, one of 1600 by 400 becomes 800
        // by 200, while one of 300 by 100 keeps its pixels.
        if (image.width() > box.width() || image.height() > box.height())
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap pixmap = QPixmap::fromImage(image);
        // Makes the label measure in logical pixels: 800 pixels at ratio 2 take up a width of 400.
        pixmap.setDevicePixelRatio(ratio);
        picture->setPixmap(pixmap);
        pad->addWidget(picture, 0, Qt::AlignLeft);
        return;
    }
    QPlainTextEdit* text =
        typeRowTextBox(content_, QStringLiteral("RichTypeText"), preview_->text, monospacedCaptionFont());
    text->setStyleSheet(typeRowTextStyle(theme.textPrimary));
    // Counts paragraphs, so wrapped lines add nothing to the height. At a line spacing of 15, 10
    // paragraphs allow 162 pixels and 20 are held to 200.
    const int lines = std::max(1, int(text->document()->blockCount()));
    text->setMaximumHeight(std::min(kPreviewMaxHeight, lines * text->fontMetrics().lineSpacing() + 12));
    text->setMinimumHeight(std::min(kPreviewMaxHeight, 3 * text->fontMetrics().lineSpacing()));
    pad->addWidget(text);
}

bool RichTypeEntryRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit toggleRequested();
        // The release is consumed here; expanded_ stays as it is until setExpanded is called.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool RichTypeEntryRow::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType() || event->type() == QEvent::LanguageChange) restyle();
    return QWidget::event(event);
}

// Safe to repeat at any time, since it derives everything from entry_, expanded_ and the current
// theme. The constructor, setExpanded and theme or language changes all come through here, which
// is why the translated texts are set here.
void RichTypeEntryRow::restyle() {
    const Theme& theme = themeOf(this);
    const PasteboardTypeEntry::Category category = PasteboardTypeEntry::categoryOf(entry_.typeId);
    restyleTypeRow({.symbol = symbol_,
                    .identifier = typeId_,
                    .description = description_,
                    .category = pill_,
                    .size = size_,
                    .chevron = chevron_,
                    .divider = divider_},
                   PasteboardTypeEntry::iconName(category), expanded_, theme, devicePixelRatioF());
    badge_->setText(localized(QStringLiteral("Item %@"), {QString::number(entry_.itemIndex)}));
    badge_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 3px; padding: 1px 4px;")
                              .arg(cssColor(theme.textSecondary), cssColor(theme.background)));
    if (content_) {
        // There is no such text box while the busy indicator or a picture is shown, so the search
        // may find nothing.
        if (auto* text = content_->findChild<QPlainTextEdit*>(QStringLiteral("RichTypeText")))
            text->setStyleSheet(typeRowTextStyle(theme.textPrimary));
    }
    const QString state = expanded_ ? localized(QStringLiteral("expanded")) : localized(QStringLiteral("collapsed"));
    header_->setAccessibleDescription(state);
    setAccessibleDescription(state);
    update();
}

void RichTypeEntryRow::paintEvent(QPaintEvent*) {
    const Theme& theme = themeOf(this);
    paintTypeRowFrame(this, theme, selected_ ? theme.accent : theme.border, selected_ ? 2 : 1);
}

}  // namespace kavra
