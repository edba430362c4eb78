/*
 * Draws a migration's title, detail, progress bar, percentage, log and closing button from one set
 * of inputs. setInputs() replaces the whole set and refresh() carries it to the widgets, so the
 * card keeps no progress of its own. The log is the exception: syncLog() compares the new lines
 * with those shown and adds rows where it can instead of rebuilding them. restyle() recolours what
 * exists, and rows made later read the theme for themselves.
 */
#include "Views/MigrationProgressCard.h"

#include "Models/LanguageManager.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kavra {

namespace {

constexpr int kBarWidth = 280;
constexpr int kLogHeight = 120;

}  // namespace

MigrationProgressCard::MigrationProgressCard(MigrationProgressInputs inputs, std::function<void()> onClose,
                                             QWidget* parent)
    : QFrame(parent), inputs_(std::move(inputs)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("MigrationProgressCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    title_ = plainTextLabel(this);
    title_->setObjectName(QStringLiteral("MigrationProgressTitle"));
    title_->setFont(systemFont(15, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    detail_ = plainTextLabel(this);
    detail_->setObjectName(QStringLiteral("MigrationProgressDetail"));
    detail_->setFont(textFont(TextStyle::body));
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setWordWrap(true);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(title_);
    heading->addWidget(detail_);
    column->addLayout(heading);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("MigrationProgressBar"));
    // A thousand steps rather than a hundred: on a bar 280 pixels wide one percent is 2.8 pixels,
    // which would move in visible jumps.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedSize(kBarWidth, 6);
    percentage_ = plainTextLabel(this);
    percentage_->setObjectName(QStringLiteral("MigrationProgressPercentage"));
    percentage_->setFont(textFont(TextStyle::caption));
    percentage_->setAlignment(Qt::AlignCenter);
    auto* progress = new QVBoxLayout;
    progress->setSpacing(4);
    progress->addWidget(bar_, 0, Qt::AlignHCenter);
    progress->addWidget(percentage_);
    column->addLayout(progress);

    logArea_ = new QScrollArea(this);
    logArea_->setObjectName(QStringLiteral("MigrationProgressLog"));
    logArea_->setFixedHeight(kLogHeight);
    // With the content kept at the viewport's width and no horizontal bar, long lines wrap instead
    // of running out of sight.
    logArea_->setWidgetResizable(true);
    logArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logContent_ = new QWidget(logArea_);
    logContent_->setObjectName(QStringLiteral("MigrationProgressLogContent"));
    logRows_ = new QVBoxLayout(logContent_);
    logRows_->setContentsMargins(8, 8, 8, 8);
    logRows_->setSpacing(4);
    // This stretch must remain the last item of the layout: syncLog() inserts each row just before
    // it.
    logRows_->addStretch(1);
    logArea_->setWidget(logContent_);
    column->addWidget(logArea_);

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("MigrationProgressButton"));
    button_->setMinimumHeight(32);
    button_->setMinimumWidth(120);
    connect(button_, &QPushButton::clicked, this, [this] {
        // Checked against the inputs as well as through the button's enabled state, so an
        // unfinished migration cannot be closed from here. The callback may be empty.
        if (inputs_.finished && onClose_) onClose_();
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);

    restyle();
    refresh();
}

void MigrationProgressCard::setInputs(MigrationProgressInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

// Cuts off rather than rounds, so 0.999 gives 99 and 100 appears only when progress has reached 1.
// Values out of range are clamped (1.7 gives 100), while NaN and both infinities give 0.
int MigrationProgressCard::percentage(double progress) {
    if (!std::isfinite(progress)) return 0;
    return static_cast<int>(std::trunc(std::clamp(progress, 0.0, 1.0) * 100));
}

// Empty without a total, as a share of no clips says nothing. With a progress of 0.5 and a total
// of 250, the text is built from "50" and the count 250.
QString MigrationProgressCard::percentageText() const {
    if (inputs_.total < 1) return {};
    return localizedCount(QStringLiteral("%@%% of %n clips"), inputs_.total,
                          {QString::number(percentage(inputs_.progress))});
}

void MigrationProgressCard::refresh() {
    // Non-finite values must be caught before clamping, as a NaN would pass through clamp and
    // reach lround. The bar rounds to its finer steps while the text truncates: 0.456 sets the bar
    // to 456 of 1000 and the text to 45.
    const double progress = std::isfinite(inputs_.progress) ? std::clamp(inputs_.progress, 0.0, 1.0) : 0.0;
    bar_->setValue(static_cast<int>(std::lround(progress * bar_->maximum())));
    percentage_->setVisible(inputs_.total >= 1);
    button_->setEnabled(inputs_.finished);
    syncLog();
    refreshTexts();
}

void MigrationProgressCard::refreshTexts() {
    title_->setText(inputs_.title.isEmpty() ? localized(QStringLiteral("Migrating...")) : inputs_.title);
    detail_->setText(inputs_.detail.isEmpty() ? localized(QStringLiteral("Working...")) : inputs_.detail);
    percentage_->setText(percentageText());
    button_->setText(inputs_.finished ? localized(QStringLiteral("Done")) : localized(QStringLiteral("Migrating...")));
}

void MigrationProgressCard::syncLog() {
    const QStringList& logs = inputs_.logs;
    // Set before the early return below: at first both lists are empty and count as equal, yet the
    // area still has to be hidden.
    logArea_->setVisible(!logs.isEmpty());
    if (logs == shownLogs_) return;
    // Lines only added: rows for the new ones. Anything else (the model
    // dropped its oldest lines, or cleared them): all rows anew.
    const bool appended =
        logs.size() >= shownLogs_.size() && std::equal(shownLogs_.cbegin(), shownLogs_.cend(), logs.cbegin());
    // With "a, b" shown, "a, b, c" only adds a row for c, while "b, c" fails the prefix comparison
    // and rebuilds. The size test comes first because std::equal would otherwise read past the end
    // of a shorter new list.
    if (!appended) {
        // Rows leave the layout and the screen at once, though their deletion waits for the event
        // loop; otherwise old and new lines would show together until then.
        for (QLabel* row : rows_) {
            logRows_->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        rows_.clear();
        // Emptying this makes the loop below start at 0 and build all lines; after a pure addition
        // it starts at the first new one.
        shownLogs_.clear();
    }
    const QString colour = cssColor(themeOf(this).textSecondary);
    for (qsizetype i = shownLogs_.size(); i < logs.size(); ++i) {
        QLabel* row = plainTextLabel(logContent_);
        row->setWordWrap(true);
        row->setFont(textFont(TextStyle::caption));
        row->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        row->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
        row->setText(QStringLiteral("\u2022 ") + logs.at(i));
        // Before the closing stretch, so the lines stay at the top.
        logRows_->insertWidget(logRows_->count() - 1, row);
        // Shown now: the layout would show it only later, and counts a
        // hidden row as no height when the scroll area asks.
        row->show();
        // Kept in the order of the lines, so that a rebuild can remove these rows and restyle()
        // can recolour them.
        rows_.append(row);
        ++logRowsMade_;
    }
    // Recorded last, because the loop above takes its starting index from the old list.
    shownLogs_ = logs;
}

bool MigrationProgressCard::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) restyle();
    return QFrame::event(event);
}

void MigrationProgressCard::restyle() {
    const Theme& theme = themeOf(this);
    // The rules name their objects because QLabel is itself a QFrame: a bare QFrame rule would put
    // the card's background and border round every label inside it.
    setStyleSheet(QStringLiteral("QFrame#MigrationProgressCard { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }"
                                 "QScrollArea#MigrationProgressLog { background: %3; border: 1px solid %2; "
                                 "border-radius: 8px; }"
                                 "QWidget#MigrationProgressLogContent { background: transparent; }")
                      .arg(cssColor(theme.panel), cssColor(theme.border), cssColor(theme.surface)));
    // Keeps the viewport from filling itself with its palette colour over the background that the
    // style sheet gives the log area.
    logArea_->viewport()->setAutoFillBackground(false);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    detail_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    percentage_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    for (QLabel* row : rows_) row->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textSecondary)));
    button_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 6px 18px; }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(cssColor(theme.accent), cssColor(theme.accentText), cssColor(theme.accent, 0.35),
                 cssColor(theme.accentText, 0.8)));
}

}  // namespace kavra
