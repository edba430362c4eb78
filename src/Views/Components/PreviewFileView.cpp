#include "Views/Components/PreviewFileView.h"

#include "Views/Components/TextStyle.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>

namespace kavra {

PreviewFileView::PreviewFileView(const ClipListItem& item, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewFileView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    paths_ = new QPlainTextEdit(this);
    paths_->setObjectName(QStringLiteral("PreviewFilePaths"));
    paths_->setReadOnly(true);
    paths_->setFrameShape(QFrame::NoFrame);
    paths_->setFont(textFont(TextStyle::body));
    column->addWidget(paths_);
    setItem(item);
}

void PreviewFileView::setItem(const ClipListItem& item) {
    QStringList lines;
    if (item.fileURLs) {
        for (const QUrl& url : *item.fileURLs) lines.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    } else if (item.fileURL) {
        lines.append(item.fileURL->isLocalFile() ? item.fileURL->toLocalFile() : item.fileURL->toString());
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (paths_->toPlainText() != text) paths_->setPlainText(text);
}

}  // namespace kavra
