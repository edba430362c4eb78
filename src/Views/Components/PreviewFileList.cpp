/*
 * Draws the paths of a clip of several files as rows of icon, name and folder. The model holds the
 * presentation and prepares nothing ahead: a request for a role makes that row's path and derives
 * the answer from it. The delegate asks for three of these roles while painting, and the view
 * joins the two and owns both as child objects.
 */
#include "Views/Components/PreviewFileList.h"

#include "Views/Components/ClipRowIcons.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kavra {
namespace {

constexpr int kIconSize = 20;
constexpr int kRowHeight = 40;

class FileRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), kRowHeight);
    }

    // The 40-pixel cell loses 2 pixels above and below, and the icon and the text block are each
    // centred on what remains. For a cell starting at y 0 the centre is 19, so the icon starts at
    // 9; fonts 17 and 14 pixels high make a block of 32 that starts at 3.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The delegate needs a widget as its parent, since the theme is looked up through it; the
        // list passes itself.
        const Theme& theme = themeOf(qobject_cast<const QWidget*>(parent()));
        painter->save();
        const QRect row = option.rect.adjusted(0, 2, 0, -2);
        const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
        const QRect iconRect(row.left(), row.center().y() - kIconSize / 2, kIconSize, kIconSize);
        if (!icon.isNull()) painter->drawPixmap(iconRect, icon);
        // right() is the icon's last pixel, left + 19, so adding 9 leaves a gap of 8.
        const int textLeft = iconRect.right() + 9;
        const QFont nameFont = textFont(TextStyle::callout);
        const QFont folderFont = textFont(TextStyle::caption);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics folderMetrics(folderFont);
        const int width = std::max(row.right() - textLeft, 1);
        const int top = row.center().y() - (nameMetrics.height() + 1 + folderMetrics.height()) / 2;
        painter->setFont(nameFont);
        painter->setPen(theme.textPrimary);
        painter->drawText(
            QRect(textLeft, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(index.data(PreviewFileListModel::nameRole).toString(), Qt::ElideRight, width));
        painter->setFont(folderFont);
        painter->setPen(theme.textTertiary);
        painter->drawText(
            QRect(textLeft, top + nameMetrics.height() + 1, width, folderMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            folderMetrics.elidedText(index.data(PreviewFileListModel::folderRole).toString(), Qt::ElideMiddle, width));
        painter->restore();
    }
};

}  // namespace

PreviewFileListModel::PreviewFileListModel(PreviewFilePresentation files, QObject* parent)
    : QAbstractListModel(parent), files_(std::move(files)) {}

int PreviewFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(files_.count());
}

QVariant PreviewFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= files_.count()) return {};
    const QString path = files_.path(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return path;
        case nameRole: return QFileInfo(path).fileName();
        case folderRole: return QFileInfo(path).path();
        case Qt::DecorationRole: {
            // By name only: the list may name thousands of files on any mount.
            ClipListItem file;
            file.isFile = true;
            file.fileURL = QUrl::fromLocalFile(path);
            // Without an icon the row carries a null pixmap, which paint() skips while the text
            // keeps its place.
            return ClipRowIcons::shared().fileIcon(file).value_or(QPixmap());
        }
        default: return {};
    }
}

PreviewFileList::PreviewFileList(const PreviewFilePresentation& files, QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("PreviewFileList"));
    // setModel() and setItemDelegate() take no ownership; being children of the list is what frees
    // both.
    setModel(new PreviewFileListModel(files, this));
    setItemDelegate(new FileRowDelegate(this));
    // Lets the view use the size of one row for all, so a long list is not measured row by row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setSpacing(3);
    viewport()->setAutoFillBackground(false);
}

}  // namespace kavra
