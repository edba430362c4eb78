/*
 * Presents the history list to assistive technology as a tree of list, rows and buttons, although
 * rows and buttons are no widgets of their own. Qt reaches the list through the installed factory,
 * and the list and its rows create their children on demand, register them with QAccessible and
 * keep the ids. Rows and buttons store just an event id, plus an identifier for a button, and look
 * up the current row and layout whenever they are asked. The texts of a row come from
 * clipRowAccessibleText().
 */
#include "Views/Components/ClipRowAccessibility.h"

#include "Models/LanguageManager.h"
#include "ViewModels/ClipRowHydration.h"
#include "Views/Components/ClipRowLayout.h"
#include "Views/Components/HistoryListView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <mutex>

namespace kavra {

std::optional<ClipRowAccessibleText> clipRowAccessibleText(const ClipRowConfiguration& configuration,
                                                           const ClipRowState& state) {
    // Without a prefix the row gets no accessible texts at all, and its interface then answers
    // with empty strings.
    if (!configuration.accessibilityPrefix) return std::nullopt;
    const ClipListItem& shown = displayedItem(configuration, state);
    const bool locked = configuration.isSensitiveLocked;
    // A prefix of "clip" and an id of 42 give "clip_42".
    ClipRowAccessibleText text{.identifier =
                                   *configuration.accessibilityPrefix + QLatin1Char('_') + QString::number(shown.id)};
    // Returns before the summary, title or content is looked at, so a locked row speaks a fixed
    // phrase that tells no more than whether it is a file, and its value stays empty.
    if (locked) {
        text.label = shown.isFile ? localized(QStringLiteral("Sensitive Clip"))
                                  : localized(QStringLiteral("Sensitive content hidden. Unlock to view."));
        return text;
    }
    const QString summary = ClipRowSearch::accessibilitySearchSummary(configuration, shown);
    if (shown.isFile) {
        // Several files without a single URL, say three of them, get the collective title; one
        // file, or an item with a URL, gets its display title. The file test comes first, so a
        // search summary never replaces a file's label, though it still becomes the value.
        text.label = !shown.fileURL && shown.fileCount >= 2 ? fileRowTitle(shown) : shown.displayTitle;
    } else if (!summary.isEmpty()) {
        text.label = summary;
    } else {
        // Reached for a text row without a search summary; the title stands in when no text
        // content is loaded.
        text.label = shown.textContent.value_or(shown.displayTitle);
    }
    // Both strings are cut to the same limit, so a very long clip does not hand its whole text to
    // a screen reader.
    text.label = boundedPrefix(text.label, clipRowAccessibleTextLimit);
    text.value = boundedPrefix(summary, clipRowAccessibleTextLimit);
    return text;
}

namespace {

// Child interfaces kept before the ones of rows no longer listed are dropped.
constexpr qsizetype keptRowInterfaces = 512;

// Asks the top-level widget, since an embedded view usually has no native window of its own. Null
// when the view is gone or its window has not been created yet.
QWindow* windowOf(const QWidget* widget) { return widget ? widget->window()->windowHandle() : nullptr; }

// A row of the list, found again by its event id at every question, so that
// paging or a new list never makes it speak for another clip.
class ClipRowAccessible;

// One button inside a row, backed by no QObject. Its questions about text, place and state start
// with found(), so a button that has disappeared answers with empty values instead of stale ones.
class ClipRowButtonAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ClipRowButtonAccessible(HistoryListView* view, qint64 eventId, QString identifier)
        : view_(view), eventId_(eventId), identifier_(std::move(identifier)) {}

    bool isValid() const override { return found().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return windowOf(view_); }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const std::optional<Found> button = found();
        if (!button) return {};
        switch (kind) {
            case QAccessible::Name: return button->element.accessibleLabel;
            case QAccessible::Description: return button->element.tooltip;
            case QAccessible::Value: return button->element.text;  // the queue number
            // The row's indexOfChild() recognises a button by this text, so it must stay the
            // identifier that the layout uses.
            case QAccessible::UserText: return identifier_;
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const std::optional<Found> button = found();
        if (!button) return {};
        // The button's rectangle is relative to its row and the row's to the viewport, so the two
        // origins are added before mapping to the screen. A row at (0, 120) with a button at (300,
        // 8) gives (300, 128) in the viewport.
        const QRect row = view_->visualRect(view_->listModel().index(button->row));
        return QRect(view_->viewport()->mapToGlobal(row.topLeft() + button->element.rect.topLeft()),
                     button->element.rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!found()) state.invisible = true;
        return state;
    }
    // The result is an untyped pointer, so the cast must select the action base first: with two
    // base classes its address differs from that of the object. Without this answer Qt would not
    // find the press action.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Press is the one action offered. It becomes a click at the button's centre, in row
        // coordinates, on the row where the clip is now; nothing happens when the button is gone.
        if (name != pressAction()) return;
        if (const std::optional<Found> button = found())
            view_->clickRow(button->row, button->element.rect.center(), Qt::NoModifier);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    struct Found {
        int row = -1;
        ClipRowElement element;
    };
    // The button as the row lays it out now; none when the row or the button is gone.
    std::optional<Found> found() const {
        // The view may be destroyed while an assistive client still holds this interface; the
        // QPointer is then null.
        if (!view_) return std::nullopt;
        const int row = view_->listModel().rowOf(eventId_);
        if (row < 0) return std::nullopt;
        const ClipRowLayout layout = view_->rowLayout(row);
        const ClipRowElement* element = layout.find(identifier_);
        if (!element || !element->button) return std::nullopt;
        // The element is copied because the layout it points into ends with this function.
        return Found{.row = row, .element = *element};
    }

    QPointer<HistoryListView> view_;
    qint64 eventId_;
    QString identifier_;
};

// One listed clip. It follows its event id when the clip moves to another index, and becomes
// invalid when the id is no longer in the model.
class ClipRowAccessible final : public QAccessibleInterface {
public:
    ClipRowAccessible(HistoryListView* view, qint64 eventId) : view_(view), eventId_(eventId) {}
    ~ClipRowAccessible() override {
        // The row registered its buttons, so it also has to delete them; QAccessible would
        // otherwise keep them after the row is gone.
        for (const QAccessible::Id id : std::as_const(buttons_)) QAccessible::deleteAccessibleInterface(id);
    }

    qint64 eventId() const { return eventId_; }
    int row() const { return view_ ? view_->listModel().rowOf(eventId_) : -1; }

    bool isValid() const override { return row() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return windowOf(view_); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QString> ids = buttonIdentifiers();
        if (index < 0 || index >= ids.size()) return nullptr;
        // Cached by identifier, not by index. When the first of two buttons disappears, the second
        // moves from index 1 to 0 and still gets its old interface back.
        auto cached = buttons_.constFind(ids[index]);
        if (cached != buttons_.constEnd()) return QAccessible::accessibleInterface(*cached);
        auto* button = new ClipRowButtonAccessible(view_, eventId_, ids[index]);
        buttons_.insert(ids[index], QAccessible::registerAccessibleInterface(button));
        return button;
    }
    int childCount() const override { return static_cast<int>(buttonIdentifiers().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return static_cast<int>(buttonIdentifiers().indexOf(child->text(QAccessible::UserText)));
    }
    // Takes screen coordinates, as the button rectangles are already global. A point between the
    // buttons gives null.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* button = child(i);
            if (button && button->rect().contains(x, y)) return button;
        }
        return nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        const std::optional<ClipRowAccessibleText> text = rowText();
        if (!text) return {};
        switch (kind) {
            case QAccessible::Name: return text->label;
            case QAccessible::Value: return text->value;
            case QAccessible::UserText: return text->identifier;
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const int at = row();
        if (at < 0) return {};
        const QRect local = view_->visualRect(view_->listModel().index(at));
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const int at = row();
        // Checked first because the calls below need a row that exists.
        if (at < 0) {
            state.invisible = true;
            return state;
        }
        const ClipRowConfiguration configuration = view_->rowConfiguration(at);
        state.selectable = true;
        // Selection and cursor are separate: several rows may be selected while the cursor row is
        // the one reported as focused.
        state.selected = configuration.isSelected;
        state.focused = configuration.isCursor;
        const QRect local = view_->visualRect(view_->listModel().index(at));
        // Scrolled-out rows stay in the tree and are marked offscreen. In a viewport 400 pixels
        // high, a row starting at y = 400 is offscreen, while one starting at 399 still counts as
        // visible.
        state.offscreen = !view_->viewport()->rect().intersects(local);
        return state;
    }

private:
    std::optional<ClipRowAccessibleText> rowText() const {
        const int at = row();
        if (at < 0) return std::nullopt;
        const ClipRowConfiguration configuration = view_->rowConfiguration(at);
        return clipRowAccessibleText(configuration, view_->rowState(configuration.item.id));
    }
    // The identifiers of the buttons the row shows now, in the cluster's order.
    QList<QString> buttonIdentifiers() const {
        const int at = row();
        if (at < 0) return {};
        const ClipRowLayout layout = view_->rowLayout(at);
        QList<QString> ids;
        for (const ClipRowElement* button : layout.buttons()) ids.append(button->identifier);
        return ids;
    }

    QPointer<HistoryListView> view_;
    qint64 eventId_;
    // Mutable because child() is const in Qt's interface, yet creates buttons on first request.
    mutable QHash<QString, QAccessible::Id> buttons_;
};

// The root of the tree. It replaces the children QAccessibleWidget would report, the view's child
// widgets, with the model's rows.
class HistoryListAccessible final : public QAccessibleWidget {
public:
    explicit HistoryListAccessible(HistoryListView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~HistoryListAccessible() override {
        // Deleting a row also runs its destructor, which removes the row's buttons.
        for (const QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
    }

    HistoryListView* view() const { return static_cast<HistoryListView*>(widget()); }

    // The row of that event, made once while it stays listed.
    QAccessibleInterface* rowInterface(qint64 eventId) const {
        auto cached = rows_.constFind(eventId);
        if (cached != rows_.constEnd()) return QAccessible::accessibleInterface(*cached);
        // This is a threshold, not a hard cap. With 512 rows cached, a request for another first
        // drops those no longer listed; if all are still listed, the cache grows to 513.
        if (rows_.size() >= keptRowInterfaces) dropUnlistedRows();
        auto* row = new ClipRowAccessible(view(), eventId);
        rows_.insert(eventId, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    int childCount() const override { return view()->listModel().rowCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Goes from the index to the event id, so the same clip keeps its interface when rows are
        // inserted above it.
        return rowInterface(view()->listModel().item(index).id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface of another kind, including a row's button, fails the cast and gives -1.
        const auto* row = dynamic_cast<const ClipRowAccessible*>(child);
        return row ? view()->listModel().rowOf(row->eventId()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // indexAt() expects viewport coordinates, while Qt passes screen coordinates here.
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    void dropUnlistedRows() const {
        for (auto it = rows_.begin(); it != rows_.end();) {
            if (view()->listModel().rowOf(it.key()) >= 0) {
                ++it;
                continue;
            }
            // The interface goes before its entry, which holds the id needed to delete it. erase()
            // returns the next position, so the loop must not advance again.
            QAccessible::deleteAccessibleInterface(it.value());
            it = rows_.erase(it);
        }
    }

    mutable QHash<qint64, QAccessible::Id> rows_;
};

// Defined down here because it needs the complete list class. Going through rowInterface() returns
// the cached row, so a button's parent is the same object that the list hands out as its child.
QAccessibleInterface* ClipRowButtonAccessible::parent() const {
    auto* list = dynamic_cast<HistoryListAccessible*>(QAccessible::queryAccessibleInterface(view_.data()));
    return list ? list->rowInterface(eventId_) : nullptr;
}

QAccessibleInterface* historyListFactory(const QString&, QObject* object) {
    // Null for other objects leaves them to Qt's remaining factories.
    if (auto* view = qobject_cast<HistoryListView*>(object)) return new HistoryListAccessible(view);
    return nullptr;
}

}  // namespace

void installHistoryListAccessibility() {
    static std::once_flag installed;
    // Repeated calls, even from several threads, install the factory once.
    std::call_once(installed, [] { QAccessible::installFactory(historyListFactory); });
}

}  // namespace kavra
