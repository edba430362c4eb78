#pragma once

#include "Models/ClipboardStreamRecords.h"
#include "ViewModels/Theme.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace kavra {

class AppModel;
class FilePicking;
class PasswordPromptSheet;
class SettingsDivider;

// The default export file names carry the date of the first one offered in
// the process ("2025-03-07"), so a run past midnight keeps the first day's.
QString dataExportDateStamp();
QString defaultHistoryExportName();   // "KavraClipboardHistory-<date>.kavra"
QString defaultSettingsExportName();  // "KavraSettings-<date>.kavrasettings"

// The Data section: erase everything, export and import the preferences and
// the history. It asks for confirmation, a file, the export mode and, where
// needed, a password, hands the request to the model and shows the model's
// transfer progress and result. It reads no file itself (the model inspects an
// import's header) and keeps a chosen file only while its password sheet is
// up; the typed password is never kept. The model outlives it. Main thread.
class DataSettingsView final : public QWidget {
    Q_OBJECT

public:
    DataSettingsView(AppModel& model, const Theme& theme, std::shared_ptr<FilePicking> files,
                     QWidget* parent = nullptr);
    ~DataSettingsView() override;

    // The confirmation dialog or password sheet now up, if any.
    QMessageBox* activeDialog() const;
    PasswordPromptSheet* passwordSheet() const;
    // Whether a chosen file waits for its password.
    bool hasPendingFile() const { return pendingExportFile_.has_value() || pendingImportFile_.has_value(); }

    // What each row's button does.
    void confirmReset();
    void exportSettings();
    void importSettings();
    void chooseExportMode();
    void confirmHistoryImport();

protected:
    bool event(QEvent* event) override;

private:
    void exportHistory(ClipboardExportMode mode);
    void importHistory();
    void importHistoryFile(const QString& file);
    enum class PasswordUse { exportHistory, importHistory };
    void showPasswordSheet(PasswordUse use);
    void finishPasswordSheet();
    QMessageBox* makeDialog(const QString& title, const QString& message);
    void refresh();
    void restyle(const Theme& theme);

    QPointer<AppModel> model_;
    std::shared_ptr<FilePicking> files_;
    Theme theme_;
    QPushButton* resetButton_ = nullptr;
    QPushButton* exportSettingsButton_ = nullptr;
    QPushButton* importSettingsButton_ = nullptr;
    QPushButton* exportHistoryButton_ = nullptr;
    QPushButton* importHistoryButton_ = nullptr;
    SettingsDivider* statusDivider_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* statusTitle_ = nullptr;
    QProgressBar* statusProgress_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QPointer<QMessageBox> dialog_;
    QPointer<PasswordPromptSheet> sheet_;
    std::optional<QString> pendingExportFile_;
    std::optional<QString> pendingImportFile_;
};

}  // namespace kavra
