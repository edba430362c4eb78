/*
 * Keeps a Qt list model in step with a controller's search results, comparing event ids to choose
 * between refresh, insertion and reset. bind loads the current results and calls setRows again on
 * each change signal. setRows updates the id index together with the rows, before the end of the
 * insertion or reset is announced, so rowOf already fits what views then read.
 */
#include "ViewModels/HistoryListModel.h"

#include "ViewModels/ResultsController.h"

namespace kavra {

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

void HistoryListModel::bind(ResultsController& results) {
    connect(&results, &ResultsController::searchResultsChanged, this,
            [this, &results] { setRows(results.searchResults()); });
    setRows(results.searchResults());
}

namespace {
bool sameIds(const QList<ClipListItem>& rows, const QList<ClipListItem>& other, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        if (rows.at(i).id != other.at(i).id) return false;
    }
    return true;
}
}  // namespace

void HistoryListModel::setRows(const QList<ClipListItem>& rows) {
    emit rowsAboutToChange();
    const qsizetype shown = rows_.size();
    // With 1, 2 shown, the ids 1, 2, 3 extend the list, while 2, 1 or a lone 1 reset it. The size
    // test comes first because sameIds reads `shown` rows from both lists.
    if (rows.size() >= shown && sameIds(rows_, rows, shown)) {
        if (shown > 0) {
            // The ids are unchanged here, so rowById_ stays right without reindexing.
            for (qsizetype i = 0; i < shown; ++i) rows_[i] = rows.at(i);
            emit dataChanged(index(0), index(static_cast<int>(shown) - 1));
        }
        if (rows.size() > shown) {
            beginInsertRows({}, static_cast<int>(shown), static_cast<int>(rows.size()) - 1);
            rows_ = rows;
            indexRows(shown);
            endInsertRows();
        }
        emit rowsChanged();
        return;
    }
    beginResetModel();
    rows_ = rows;
    indexRows(0);
    endResetModel();
    emit rowsChanged();
}

int HistoryListModel::rowOf(qint64 eventId) const { return rowById_.value(eventId, -1); }

void HistoryListModel::indexRows(qsizetype from) {
    if (from == 0) rowById_.clear();
    for (qsizetype i = from; i < rows_.size(); ++i) {
        // A repeated id keeps its first row.
        if (!rowById_.contains(rows_.at(i).id)) rowById_.insert(rows_.at(i).id, static_cast<int>(i));
    }
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value instead of an out-of-range read.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const ClipListItem& row = rows_.at(index.row());
    switch (role) {
        case Qt::DisplayRole: return row.displayTitle;
        case EventIdRole: return row.id;
        default: return {};
    }
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

}  // namespace kavra
