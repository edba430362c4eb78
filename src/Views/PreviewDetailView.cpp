/*
 * Shows one clip's title and text in a read-only dialog and reports its closing once. The button,
 * Escape and the window's close all lead through reject() to done(), which is why the callback is
 * run there and nowhere else.
 */
#include "Views/PreviewDetailView.h"

#include "Application/LanguageManager.h"
#include "Views/Components/TextStyle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace kavra {

PreviewDetailView::PreviewDetailView(const ClipListItem& item, PreviewOrigin, bool, std::function<void()> onClose,
                                     QWidget* parent)
    : QDialog(parent), eventId_(item.id), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("PreviewDetailView"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(item.displayTitle);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(item.displayTitle, this);
    title->setObjectName(QStringLiteral("PreviewTitle"));
    // Without this QLabel guesses the format, and a clip title that looks like HTML would be
    // rendered instead of shown as written.
    title->setTextFormat(Qt::PlainText);
    title->setFont(textFont(TextStyle::headline));
    column->addWidget(title);
    // A clip without text content opens with an empty field.
    auto* text = new QPlainTextEdit(item.textContent.value_or(QString()), this);
    text->setObjectName(QStringLiteral("PreviewText"));
    text->setReadOnly(true);
    column->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(localized(QStringLiteral("Close")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(560, 420);
}

// The dialog is finished first, so `onClose` runs when it is already hidden. exchange() empties
// the member before the call, so a further done(), even one made from within the callback, finds
// nothing to run.
void PreviewDetailView::done(int result) {
    QDialog::done(result);
    if (auto close = std::exchange(onClose_, nullptr)) close();
}

}  // namespace kavra
