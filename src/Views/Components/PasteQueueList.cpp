/*
 * Shows the paste queue as a list whose row buttons are painted, not child widgets. The model
 * holds a copy of the entries and answers the view's roles. The delegate paints a row and the view
 * hit-tests the mouse, both with the same PasteQueueRowLayout, so what is drawn and what can be
 * clicked stay aligned. The view never edits the entries: a click hands an entry's id to one of
 * the actions, and a new list arrives through setEntries, whose model reset also refits the
 * height.
 */
#include "Views/Components/PasteQueueList.h"

#include "Models/LanguageManager.h"
#include "Views/Components/SymbolIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QEvent>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace kavra {

namespace {

constexpr int horizontalPadding = 6;
constexpr int spacing = 8;
constexpr int positionWidth = 20;
constexpr int symbolSize = 14;
// The clickable square; paint insets it by 3 on each side, so the symbol in it is 12 wide.
constexpr int buttonSize = 18;
constexpr double cornerRadius = 5;

QString buttonSymbol(PasteQueueRowButton button) {
    switch (button) {
        case PasteQueueRowButton::moveEarlier: return QStringLiteral("chevron.up");
        case PasteQueueRowButton::moveLater: return QStringLiteral("chevron.down");
        case PasteQueueRowButton::remove: return QStringLiteral("xmark");
    }
    return {};
}

}  // namespace

// --- Layout ---

PasteQueueRowLayout PasteQueueRowLayout::of(const QRect& itemRect) {
    PasteQueueRowLayout layout;
    layout.background = QRect(itemRect.left(), itemRect.top(), itemRect.width(), rowHeight);
    const QRect inner = layout.background.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const int middle = inner.center().y();
    // QRect::right() is the last pixel inside, so one more gives the edge just past it. For an
    // item at x 0 and 300 wide, inner runs from 6 to 293 and right starts at 294.
    int right = inner.right() + 1;
    // Buttons are placed from the right edge inwards, the last one first. From 294, three of them
    // start at 276, 250 and 224, and right ends at 216, which leaves the usual gap of 8 before the
    // title's end.
    for (int i = int(layout.buttons.size()) - 1; i >= 0; --i) {
        layout.buttons[i] = QRect(right - buttonSize, middle - buttonSize / 2, buttonSize, buttonSize);
        right -= buttonSize + spacing;
    }
    int left = inner.left();
    layout.position = QRect(left, inner.top(), positionWidth, rowHeight);
    left += positionWidth + spacing;
    layout.symbol = QRect(left, middle - symbolSize / 2, symbolSize, symbolSize);
    left += symbolSize + spacing;
    // The title takes what is left: in the 300 wide row it starts at 56 and is 216 - 56 = 160
    // wide. In a very narrow row left can pass right, and the width then stays 0 instead of
    // turning negative.
    layout.title = QRect(left, inner.top(), std::max(0, right - left), rowHeight);
    return layout;
}

int PasteQueueRowLayout::listHeight(qsizetype count) {
    // The product is computed as qsizetype and narrowed after the cap, so a long queue does not
    // overflow int. An empty queue gives 0; beyond the cap the list scrolls.
    return int(std::min<qsizetype>(count * (rowHeight + rowSpacing), maxListHeight));
}

std::optional<PasteQueueRowButton> PasteQueueRowLayout::buttonAt(const QPoint& point) const {
    // buttons[i] is the place of allPasteQueueRowButtons[i], a pairing that paint relies on too.
    // Neighbours are 8 apart and each grows by 3 sideways, so the enlarged areas do not overlap
    // and at most one can match.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // A little slack around each small button.
        if (buttons[i].adjusted(-3, -5, 3, 5).contains(point)) return allPasteQueueRowButtons[i];
    }
    return std::nullopt;
}

// --- Model ---

PasteQueueListModel::PasteQueueListModel(std::function<QString(const PasteQueue::Entry&)> title, QObject* parent)
    : QAbstractListModel(parent), title_(std::move(title)) {}

void PasteQueueListModel::setEntries(const QList<PasteQueue::Entry>& entries) {
    // An equal list skips the reset, which would make the view drop its state and refit its height
    // for nothing.
    if (entries == entries_) return;
    beginResetModel();
    entries_ = entries;
    endResetModel();
}

void PasteQueueListModel::titlesChanged() {
    // Titles are not stored but asked from title_ on each read, so telling the view to read again
    // is enough. An empty list has no first or last index to report.
    if (!entries_.isEmpty()) emit dataChanged(index(0), index(int(entries_.size()) - 1));
}

int PasteQueueListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant PasteQueueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const PasteQueue::Entry& entry = entries_.at(index.row());
    switch (role) {
        case Qt::DisplayRole: return title_(entry);
        // Forced rich text of escaped characters: a title's markup shows literally.
        case Qt::ToolTipRole: return QStringLiteral("<qt>%1</qt>").arg(title_(entry).toHtmlEscaped());
        // Numbered from 1 like the painted position, while IdentifierRole counts from 0. The title
        // is filled in last, so a "%1" inside it stays as it is.
        case Qt::AccessibleTextRole: return QStringLiteral("%1. %2").arg(index.row() + 1).arg(title_(entry));
        case EntryIdRole: return entry.id;
        case SymbolRole: return entry.symbol;
        case IdentifierRole: return QStringLiteral("PasteQueueRow_%1").arg(index.row());
        default: return {};
    }
}

// --- Painting ---

namespace {

class PasteQueueRowDelegate final : public QStyledItemDelegate {
public:
    // The list is also the delegate's QObject parent and deletes it, so list_ needs no ownership
    // of its own.
    explicit PasteQueueRowDelegate(PasteQueueList& list) : QStyledItemDelegate(&list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The item is taller than its painted background by rowSpacing, which makes the gap
        // between rows. listHeight uses the same sum, so the two must change together.
        return {option.rect.width(), PasteQueueRowLayout::rowHeight + PasteQueueRowLayout::rowSpacing};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Theme& theme = themeOf(&list_);
        const PasteQueueRowLayout layout = PasteQueueRowLayout::of(option.rect);
        const bool first = index.row() == 0;
        const qreal ratio = painter->device()->devicePixelRatioF();
        // The view paints its rows with one painter, so the font, pen and hints set here are
        // undone at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (first) {
            QPainterPath band;
            band.addRoundedRect(QRectF(layout.background), cornerRadius, cornerRadius);
            QColor fill = theme.accent;
            fill.setAlphaF(0.1f);
            painter->fillPath(band, fill);
        }
        painter->setFont(textFont(TextStyle::caption, QFont::DemiBold));
        painter->setPen(first ? theme.accent : theme.textSecondary);
        painter->drawText(layout.position, Qt::AlignCenter, QString::number(index.row() + 1));

        painter->drawPixmap(layout.symbol, symbol(index.data(PasteQueueListModel::SymbolRole).toString(),
                                                  theme.textSecondary, layout.symbol.width(), ratio));

        const QFont titleFont = textFont(TextStyle::caption);
        painter->setFont(titleFont);
        painter->setPen(theme.textPrimary);
        // Plain text, cut to one line: titles come from other applications.
        const QString title = QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString().simplified(),
                                                                 Qt::ElideRight, layout.title.width());
        painter->drawText(layout.title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);

        for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
            const PasteQueueRowButton button = allPasteQueueRowButtons[i];
            // Asked anew at each paint, so setBusy needs just a repaint to fade the buttons.
            const bool enabled = list_.isButtonEnabled(index.row(), button);
            QColor tint = theme.textSecondary;
            if (!enabled) tint.setAlphaF(0.35f);
            painter->drawPixmap(layout.buttons[i].adjusted(3, 3, -3, -3),
                                symbol(buttonSymbol(button), tint, buttonSize - 6, ratio));
        }
        painter->restore();
    }

private:
    // Each symbol is drawn from its SVG once per tint and size, not per paint.
    const QPixmap& symbol(const QString& name, const QColor& tint, int size, qreal ratio) const {
        // The key names everything the pixmap depends on. A new theme colour or a screen with
        // another pixel ratio therefore gets its own pixmap instead of a stale one.
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(tint.rgba()).arg(size).arg(ratio);
        auto found = symbols_.find(key);
        // A later insert may move the hash's values, so the returned reference is good only until
        // the next call; paint draws from it at once.
        if (found == symbols_.end()) found = symbols_.insert(key, symbolPixmap(name, tint, size, ratio));
        return *found;
    }

    PasteQueueList& list_;
    mutable QHash<QString, QPixmap> symbols_;
};

}  // namespace

// --- View ---

PasteQueueList::PasteQueueList(PasteQueueListModel& model, Actions actions, QWidget* parent)
    : QListView(parent), model_(model), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("PasteQueueList"));
    setAccessibleName(QStringLiteral("PasteQueueList"));
    setModel(&model_);
    setItemDelegate(new PasteQueueRowDelegate(*this));
    // Lets the view measure one row for all, which holds because sizeHint ignores the entry.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, move events arrive only while a mouse button is held, and the hover cursor
    // would not follow the pointer.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView#PasteQueueList { background: transparent; }"));
    // The row count changes in setEntries alone, and always within a reset, so this one signal
    // keeps the height right. The direct call below covers a model that already has entries.
    connect(&model_, &QAbstractItemModel::modelReset, this, &PasteQueueList::updateHeight);
    updateHeight();
}

void PasteQueueList::updateHeight() { setFixedHeight(PasteQueueRowLayout::listHeight(model_.rowCount())); }

void PasteQueueList::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    viewport()->update();
}

bool PasteQueueList::isButtonEnabled(int row, PasteQueueRowButton button) const {
    // Rows out of range count as disabled, which also keeps the lookup in clickButton within
    // bounds. While busy, even removing is off.
    if (busy_ || row < 0 || row >= model_.rowCount()) return false;
    switch (button) {
        case PasteQueueRowButton::moveEarlier: return row > 0;
        // In a queue of three, row 0 cannot move earlier and row 2 cannot move later; a single
        // entry can only be removed.
        case PasteQueueRowButton::moveLater: return row < model_.rowCount() - 1;
        case PasteQueueRowButton::remove: return true;
    }
    return false;
}

void PasteQueueList::clickButton(int row, PasteQueueRowButton button) {
    if (!isButtonEnabled(row, button)) return;
    // The id is copied before the action runs, since the action may lead to new entries, after
    // which the row could stand for another one.
    const QUuid id = model_.entries().at(row).id;
    const auto& action = button == PasteQueueRowButton::moveEarlier ? actions_.moveEarlier
                         : button == PasteQueueRowButton::moveLater ? actions_.moveLater
                                                                    : actions_.remove;
    if (action) action(id);
}

QString PasteQueueList::buttonHelp(PasteQueueRowButton button) {
    switch (button) {
        case PasteQueueRowButton::moveEarlier: return localized(QStringLiteral("Move earlier"));
        case PasteQueueRowButton::moveLater: return localized(QStringLiteral("Move later"));
        case PasteQueueRowButton::remove: return localized(QStringLiteral("Remove from queue"));
    }
    return {};
}

void PasteQueueList::mouseReleaseEvent(QMouseEvent* event) {
    // The position, indexAt and visualRect all use viewport coordinates, so a scrolled list needs
    // no correction.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const PasteQueueRowLayout layout = PasteQueueRowLayout::of(visualRect(index));
        if (const auto button = layout.buttonAt(event->position().toPoint())) {
            // A hit on a disabled button does nothing in clickButton but still ends here, so the
            // base class does not see that release.
            clickButton(index.row(), *button);
            event->accept();
            return;
        }
    }
    QListView::mouseReleaseEvent(event);
}

void PasteQueueList::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Row and button are compared together: going from one row's button to the same button of the
    // next row may lead from an enabled one to a disabled one.
    std::optional<std::pair<int, PasteQueueRowButton>> hovered;
    if (index.isValid()) {
        if (const auto button = PasteQueueRowLayout::of(visualRect(index)).buttonAt(event->position().toPoint()))
            hovered = std::pair(index.row(), *button);
    }
    if (hovered != hovered_) {
        hovered_ = hovered;
        viewport()->setCursor(hovered && isButtonEnabled(hovered->first, hovered->second) ? Qt::PointingHandCursor
                                                                                          : Qt::ArrowCursor);
    }
    QListView::mouseMoveEvent(event);
}

void PasteQueueList::leaveEvent(QEvent* event) {
    // Forgetting the last target makes a return to the same button count as a change, so the
    // cursor is set again.
    hovered_.reset();
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}

bool PasteQueueList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            // Over a button the tooltip is its help text, elsewhere in the row the full title,
            // which may be cut short in the painting.
            const auto button = PasteQueueRowLayout::of(visualRect(index)).buttonAt(help->pos());
            QToolTip::showText(help->globalPos(), button ? buttonHelp(*button) : index.data(Qt::ToolTipRole).toString(),
                               viewport());
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

bool PasteQueueList::event(QEvent* event) {
    // Colours are read from the theme during painting, so a repaint is all a theme change needs
    // here.
    if (event->type() == ThemeChangeEvent::eventType()) viewport()->update();
    return QListView::event(event);
}

}  // namespace kavra
