// The file dialogs of the desktop, window-modal through QFileDialog::open().
#include "Views/Components/FilePicking.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace kavra {

namespace {

class FileDialogPicking final : public FilePicking {
public:
    // The save mode is set before selectFile(), so the offered name lands in a dialog that already
    // accepts new files. open() returns at once; the answer comes through makeDialog's connection.
    void pickSaveFile(QWidget* window, const SaveFileRequest& request, FilePickCompletion completion) override {
        QFileDialog* dialog = makeDialog(window, request.nameFilters, request.folder, std::move(completion));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(request.defaultSuffix);
        dialog->selectFile(request.defaultName);
        dialog->open();
    }

    void pickOpenFile(QWidget* window, const OpenFileRequest& request, FilePickCompletion completion) override {
        QFileDialog* dialog = makeDialog(window, request.nameFilters, request.folder, std::move(completion));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->open();
    }

private:
    // Builds what both pickers share and takes over the completion. The caller still sets the
    // modes and calls open().
    static QFileDialog* makeDialog(QWidget* window, const QStringList& filters, const QString& folder,
                                   FilePickCompletion completion) {
        // Never the process's working folder, which is wherever it was started from.
        auto* dialog = new QFileDialog(window, QString(), folder.isEmpty() ? QDir::homePath() : folder);
        // Deletion on close is deferred to the event loop, so the finished handler below can still
        // read the selected files.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setNameFilters(filters);
        // The answer is taken once, whichever way the dialog ends.
        auto answer = std::make_shared<FilePickCompletion>(std::move(completion));
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
            if (!*answer) return;
            // Moved out before it runs, which leaves the shared one empty: a second finished
            // signal, even one raised from inside the completion, stops at the check above.
            const FilePickCompletion run = std::exchange(*answer, nullptr);
            const QStringList files = dialog->selectedFiles();
            // Accepting without a file name counts as cancelling: the completion gets nullopt, not
            // an empty path.
            if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
                run(files.first());
            } else {
                run(std::nullopt);
            }
        });
        return dialog;
    }
};

}  // namespace

std::shared_ptr<FilePicking> FilePicking::makeDefault() { return std::make_shared<FileDialogPicking>(); }

}  // namespace kavra
