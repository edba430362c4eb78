#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

namespace kavra {

// The paths of a multiple-file clip, one row each, in order; no cap. Main thread.
class PreviewFileListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { nameRole = Qt::UserRole + 1, folderRole };

    explicit PreviewFileListModel(QStringList paths, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the path; nameRole: its last component; folderRole: the
    // folder that holds it; Qt::DecorationRole: its icon by name.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList paths_;
};

// The list of a multiple-file clip: uniform rows of icon, name and folder
// (elided in the middle), painted by one delegate. Main thread.
class PreviewFileList final : public QListView {
    Q_OBJECT

public:
    explicit PreviewFileList(const QStringList& paths, QWidget* parent = nullptr);
};

}  // namespace kavra
