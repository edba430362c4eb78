#pragma once

#include "Services/Clipboard/PasteQueue.h"
#include "ViewModels/Theme.h"

#include <QAbstractListModel>
#include <QListView>
#include <QRect>

#include <array>
#include <functional>
#include <optional>

namespace kavra {

// The buttons of one queue row, left to right.
enum class PasteQueueRowButton { moveEarlier, moveLater, remove };
inline constexpr std::array<PasteQueueRowButton, 3> allPasteQueueRowButtons{
    PasteQueueRowButton::moveEarlier, PasteQueueRowButton::moveLater, PasteQueueRowButton::remove};

// Where the parts of a queue row go inside its rect. Pure; any thread.
struct PasteQueueRowLayout {
    static constexpr int rowHeight = 30;
    static constexpr int rowSpacing = 4;
    static constexpr int maxListHeight = 136;  // four rows without scrolling

    QRect background;  // the row's own 30-point band
    QRect position;
    QRect symbol;
    QRect title;
    std::array<QRect, 3> buttons;  // in allPasteQueueRowButtons order

    static PasteQueueRowLayout of(const QRect& itemRect);
    // The height of a list of `count` rows: count × 34, at most 136.
    static int listHeight(qsizetype count);
    std::optional<PasteQueueRowButton> buttonAt(const QPoint& point) const;
};

// The queue's entries as list rows for PasteQueueList; the panel hands it
// each new queue. Titles are asked of the panel when a row is drawn, so only
// visible rows cost anything. Main thread.
class PasteQueueListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,  // QUuid
        SymbolRole,                      // the entry's symbol name
        IdentifierRole,                  // "PasteQueueRow_" + index
    };

    // `title` gives what a row shows for an entry (masked when it must be).
    explicit PasteQueueListModel(std::function<QString(const PasteQueue::Entry&)> title, QObject* parent = nullptr);

    // Takes the queue's entries; rows change only when the entries did.
    void setEntries(const QList<PasteQueue::Entry>& entries);
    const QList<PasteQueue::Entry>& entries() const { return entries_; }
    // Titles changed (masking switched): repaint every row.
    void titlesChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display, tooltip and accessible text: the shown title (as plain text).
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::function<QString(const PasteQueue::Entry&)> title_;
    QList<PasteQueue::Entry> entries_;
};

// The panel's list of queued clips ("PasteQueueList"): one painted row per
// entry, its three buttons acting through the callbacks, disabled while busy
// and at the ends. Its height follows the number of rows. Main thread.
class PasteQueueList final : public QListView {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QUuid&)> moveEarlier;
        std::function<void(const QUuid&)> moveLater;
        std::function<void(const QUuid&)> remove;
    };

    PasteQueueList(PasteQueueListModel& model, Actions actions, QWidget* parent = nullptr);

    PasteQueueListModel& entriesModel() { return model_; }
    // Busy disables every row button.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    bool isButtonEnabled(int row, PasteQueueRowButton button) const;
    // Acts as a click on that button of that row would.
    void clickButton(int row, PasteQueueRowButton button);
    // The help text (and accessible name) of a button.
    static QString buttonHelp(PasteQueueRowButton button);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateHeight();

    PasteQueueListModel& model_;
    Actions actions_;
    bool busy_ = false;
    std::optional<std::pair<int, PasteQueueRowButton>> hovered_;
};

}  // namespace kavra
