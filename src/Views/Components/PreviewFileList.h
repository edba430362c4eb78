#pragma once

#include "Views/Components/PreviewFilePresentation.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

namespace kavra {

// The paths of a multiple-file clip, one row each, in order; no cap. Main thread.
class PreviewFileListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { nameRole = Qt::UserRole + 1, folderRole };

    // `files`: a multiple-file presentation.
    explicit PreviewFileListModel(PreviewFilePresentation files, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the path; nameRole: its last component; folderRole: the
    // folder that holds it; Qt::DecorationRole: its icon by name.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    PreviewFilePresentation files_;
};

// The list of a multiple-file clip: uniform rows of icon, name and folder
// (elided in the middle), painted by one delegate. Main thread.
class PreviewFileList final : public QListView {
    Q_OBJECT

public:
    explicit PreviewFileList(const PreviewFilePresentation& files, QWidget* parent = nullptr);
};

}  // namespace kavra
