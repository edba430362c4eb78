#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kavra {

// Where a save dialog starts and what it offers.
struct SaveFileRequest {
    QStringList nameFilters;  // e.g. "*.kavra *.json"
    QString defaultName;      // the file name offered
    QString defaultSuffix;    // added to a name typed without one
    QString folder;           // where it opens; empty: the user's home folder
};

struct OpenFileRequest {
    QStringList nameFilters;
    QString folder;  // where it opens; empty: the user's home folder
};

// The chosen file's path; none when the user cancelled.
using FilePickCompletion = std::function<void(const std::optional<QString>& path)>;

// Asks the user for a file, modal to one window only: each call returns at
// once and its completion runs later on the main thread, exactly once (none
// when the dialog is closed without a file). The pickers take files only, one
// at a time. Main thread.
class FilePicking {
public:
    virtual ~FilePicking() = default;
    virtual void pickSaveFile(QWidget* window, const SaveFileRequest& request, FilePickCompletion completion) = 0;
    virtual void pickOpenFile(QWidget* window, const OpenFileRequest& request, FilePickCompletion completion) = 0;

    // The desktop's file dialogs.
    static std::shared_ptr<FilePicking> makeDefault();
};

}  // namespace kavra
