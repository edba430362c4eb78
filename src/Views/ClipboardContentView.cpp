/*
 * Fills a two-column table from the snapshot while the dialog is constructed, so the snapshot is
 * not needed afterwards. The Close button goes through reject(), which ends in done(), where the
 * close callback runs.
 */
#include "Views/ClipboardContentView.h"

#include "Application/LanguageManager.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace kavra {

ClipboardContentView::ClipboardContentView(const ClipboardContentSnapshot& snapshot, std::function<void()> onClose,
                                           QWidget* parent)
    : QDialog(parent), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("ClipboardContentView"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(localized(QStringLiteral("View Clipboard Content")));
    setFixedSize(720, 540);
    auto* column = new QVBoxLayout(this);
    auto* table = new QTableWidget(static_cast<int>(snapshot.representations.size()), 2, this);
    table->setObjectName(QStringLiteral("ClipboardContentTable"));
    table->setHorizontalHeaderLabels({localized(QStringLiteral("Type")), localized(QStringLiteral("Size"))});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row for each representation, in the snapshot's order. The table takes ownership of the
    // items. Sizes follow the default locale: 1536 bytes read "1.50 KiB" in English.
    for (int row = 0; row < snapshot.representations.size(); ++row) {
        const auto& representation = snapshot.representations[row];
        table->setItem(row, 0, new QTableWidgetItem(representation.type));
        table->setItem(row, 1, new QTableWidgetItem(QLocale().formattedDataSize(representation.bytes)));
    }
    column->addWidget(table, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(localized(QStringLiteral("Close")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

void ClipboardContentView::done(int result) {
    QDialog::done(result);
    // The callback is moved out of the member before it runs, so a second or nested done() finds
    // it empty and does not call it again. It runs last, from a local variable, after the dialog
    // has been hidden and its result set, and no member is used after it.
    if (auto close = std::exchange(onClose_, nullptr)) close();
}

}  // namespace kavra
