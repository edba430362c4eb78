#pragma once

#include "Models/ClipModels.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

namespace kavra {

class ResultsController;

// The rows of one result list (the controller's searchResults), keyed by
// event id. A published list that extends the shown one by rows at its end
// inserts them (the view keeps its place); an equal list of ids refreshes
// the rows; anything else resets. Main thread.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EventIdRole = Qt::UserRole + 1 };

    explicit HistoryListModel(QObject* parent = nullptr);

    // Follows the controller's searchResults from now on.
    void bind(ResultsController& results);
    // Shows `rows` by the rules above.
    void setRows(const QList<ClipListItem>& rows);

    const QList<ClipListItem>& rows() const { return rows_; }
    // The item of a valid row.
    const ClipListItem& item(int row) const { return rows_.at(row); }
    // The row of an event; -1 when absent.
    int rowOf(qint64 eventId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Qt::DisplayRole: the title; EventIdRole: the event id.
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Before each setRows, while the view still shows the rows it had, and
    // after it, when it shows the new ones.
    void rowsAboutToChange();
    void rowsChanged();

private:
    // The first row of each id, from `from` on (0: all again).
    void indexRows(qsizetype from);

    QList<ClipListItem> rows_;
    QHash<qint64, int> rowById_;
};

}  // namespace kavra
