#include "Views/Components/PreviewTextView.h"

#include "Views/Components/TextStyle.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kavra {

PreviewTextView::PreviewTextView(const ClipListItem& item, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewTextView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("PreviewTextContent"));
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(textFont(TextStyle::body));
    column->addWidget(text_);
    setItem(item);
}

void PreviewTextView::setItem(const ClipListItem& item) {
    const QString text = previewText(item);
    if (text_->toPlainText() != text) text_->setPlainText(text);
}

QString PreviewTextView::previewText(const ClipListItem& item) {
    if (item.textContent) return *item.textContent;
    if (!item.isFile) return item.displayTitle;
    return item.displaySubtitle.value_or(QString());
}

}  // namespace kavra
