/*
 * Builds the data section of the settings: five action rows (reset, export and import of settings,
 * export and import of history) above a status block for the running or last transfer. Each button
 * leads through a message box, a file picker or both to a call on the model, and an encrypted
 * history file takes one more step through a password sheet. The model reports back through the
 * signals of its vault lock and storage state, which all end in `refresh()`, the one place that
 * sets what is enabled and shown. Pickers, boxes and sheets answer by callback, so nothing here
 * blocks, and a path chosen for an encrypted file is held in a member until the sheet answers.
 */
#include "Views/Components/DataSettingsView.h"

#include "Models/LanguageManager.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppMessages.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppPreferenceKeys.h"
#include "ViewModels/StorageState.h"
#include "ViewModels/VaultLock.h"
#include "Views/Components/FilePicking.h"
#include "Views/Components/KavraCursor.h"
#include "Views/Components/PasswordPromptSheet.h"
#include "Views/Components/SettingsComponents.h"
#include "Views/Components/StyleSheet.h"
#include "Views/Components/TextLabel.h"
#include "Views/Components/TextStyle.h"
#include "Views/Theming.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace kavra {

namespace {

// One list entry holding both patterns makes one filter that matches either suffix; two entries
// would be two filters to switch between.
const QStringList historyFileFilters{QStringLiteral("*.kavra *.json")};
const QStringList settingsFileFilters{QStringLiteral("*.kavrasettings *.json")};

// The folder a file dialog opens in: where a file of its kind (history or
// settings) was last chosen, kept in the preferences so that a regular
// backup finds its folder again after a restart; the home folder until then,
// or once that folder is gone.
QString fileDialogFolder(const QString& key) {
    const std::optional<QString> folder = UserDefaults::standard().stringValue(key);
    return folder && !folder->isEmpty() && QFileInfo(*folder).isDir() ? *folder : QDir::homePath();
}

// Stores the folder alone, without the file name: choosing /home/u/backups/a.kavra keeps
// /home/u/backups. History and settings pass different keys, so each kind remembers its own
// folder.
void rememberFileDialogFolder(const QString& key, const QString& file) {
    UserDefaults::standard().setString(key, QFileInfo(file).absolutePath());
}

// The platform's standard red of a failure.
QColor failureRed(const Theme& theme) {
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a background of lightness 30
    // takes the first red, a white one (255) the second.
    return theme.background.lightness() < 128 ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

}  // namespace

// The date is read on the first call and kept for the rest of the process, so every default name
// made in one run carries the same stamp. Year first, with padded month and day, makes exported
// files sort by date when sorted by name.
QString dataExportDateStamp() {
    static const QString stamp = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    return stamp;
}

// Gives for example KavraClipboardHistory-2024-03-09.kavra. The ending agrees with
// `historyFileFilters` and with the default suffix that `exportHistory` passes; change the three
// together.
QString defaultHistoryExportName() {
    return QStringLiteral("KavraClipboardHistory-") + dataExportDateStamp() + QStringLiteral(".kavra");
}

// Gives for example KavraSettings-2024-03-09.kavrasettings. The ending has to stay among the
// patterns of `settingsFileFilters`, or an export would be filtered out when the user wants to
// import it.
QString defaultSettingsExportName() {
    return QStringLiteral("KavraSettings-") + dataExportDateStamp() + QStringLiteral(".kavrasettings");
}

// A null `files` falls back to the default picker, so `files_` can be used without a check. The
// widgets come first, then the connections, then one `refresh()`, because that call touches every
// button and every part of the status block.
DataSettingsView::DataSettingsView(AppModel& model, const Theme& theme, std::shared_ptr<FilePicking> files,
                                   QWidget* parent)
    : QWidget(parent), model_(&model), files_(files ? std::move(files) : FilePicking::makeDefault()), theme_(theme) {
    setObjectName(QStringLiteral("DataSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    auto* group = new SettingsGroup(QStringLiteral("Data"), theme, this);
    column->addWidget(group);

    // Makes one row and hands back its button, which `refresh()` later enables or disables. The
    // divider goes above each row but the first, so the group neither starts nor ends with a stray
    // line.
    const auto addRow = [&](const QString& title, const QString& subtitle, const QString& label, const QString& name,
                            void (DataSettingsView::*action)(), bool first) {
        auto* button = new QPushButton(localized(label), this);
        button->setObjectName(name);
        kavraCursor(button);
        connect(button, &QPushButton::clicked, this, action);
        if (!first) group->addRow(new SettingsDivider(theme, group));
        group->addRow(new SettingsRow(title, subtitle, theme, button, group));
        return button;
    };
    resetButton_ =
        addRow(QStringLiteral("Reset Everything"), QStringLiteral("Clear all clips and settings."),
               QStringLiteral("Reset"), QStringLiteral("ResetAllButton"), &DataSettingsView::confirmReset, true);
    exportSettingsButton_ = addRow(
        QStringLiteral("Export Settings"), QStringLiteral("Save app preferences (password not included)."),
        QStringLiteral("Export"), QStringLiteral("ExportSettingsButton"), &DataSettingsView::exportSettings, false);
    importSettingsButton_ = addRow(
        QStringLiteral("Import Settings"), QStringLiteral("Load app preferences from a settings export."),
        QStringLiteral("Import"), QStringLiteral("ImportSettingsButton"), &DataSettingsView::importSettings, false);
    exportHistoryButton_ = addRow(QStringLiteral("Export History"),
                                  QStringLiteral("Save your clipboard history to a file."), QStringLiteral("Export"),
                                  QStringLiteral("ExportHistoryButton"), &DataSettingsView::chooseExportMode, false);
    importHistoryButton_ =
        addRow(QStringLiteral("Import History"), QStringLiteral("Merge history from a previous export."),
               QStringLiteral("Import"), QStringLiteral("ImportHistoryButton"), &DataSettingsView::confirmHistoryImport,
               false);

    // The status block is the group's last row and is built once. `refresh()` shows and hides it
    // together with this divider, so that no line is left under the last button while there is
    // nothing to report.
    statusDivider_ = new SettingsDivider(theme, group);
    group->addRow(statusDivider_);
    status_ = new QWidget(group);
    status_->setObjectName(QStringLiteral("DataTransferStatus"));
    auto* statusColumn = new QVBoxLayout(status_);
    statusColumn->setContentsMargins(16, 16, 16, 16);
    statusColumn->setSpacing(6);
    statusTitle_ = plainTextLabel(status_);
    statusTitle_->setObjectName(QStringLiteral("DataTransferTitle"));
    statusTitle_->setFont(textFont(TextStyle::callout));
    statusColumn->addWidget(statusTitle_);
    statusProgress_ = new QProgressBar(status_);
    statusProgress_->setObjectName(QStringLiteral("DataTransferProgress"));
    // Counts in thousandths, since QProgressBar takes whole numbers and the model's progress is a
    // fraction from 0 to 1.
    statusProgress_->setRange(0, 1000);
    statusProgress_->setTextVisible(false);
    statusProgress_->setFixedHeight(6);
    statusColumn->addWidget(statusProgress_);
    statusLine_ = plainTextLabel(status_);
    statusLine_->setObjectName(QStringLiteral("DataTransferStatusLine"));
    statusLine_->setFont(textFont(TextStyle::caption));
    statusLine_->setWordWrap(true);
    statusColumn->addWidget(statusLine_);
    group->addRow(status_);

    connect(&model.vaultLock(), &VaultLock::isUnlockedChanged, this, &DataSettingsView::refresh);
    // The braced list deduces a single element type, so a signal added here must have the same
    // signature as the others. One transfer step may emit several of them, and `refresh()` then
    // runs once for each, so it must stay cheap and give the same result when repeated.
    for (auto signal : {&StorageState::isMigratingChanged, &StorageState::isDataTransferInProgressChanged,
                        &StorageState::dataTransferTitleChanged, &StorageState::dataTransferDetailChanged,
                        &StorageState::dataTransferProgressChanged, &StorageState::dataTransferMessageChanged,
                        &StorageState::dataTransferMessageIsErrorChanged})
        connect(&model.storageState(), signal, this, &DataSettingsView::refresh);
    refresh();
}

// The sheet is a child of this view and would be deleted with it, but only after the members are
// gone. Deleting it here means it goes while the pending paths and guarded pointers still exist.
DataSettingsView::~DataSettingsView() {
    // A sheet or dialog still up answers nothing once the section is gone.
    if (sheet_) delete sheet_.data();
    // The box is a child of the window, not of this view, so without this line it would stay on
    // screen after the section is gone.
    if (dialog_) delete dialog_.data();
}

// Null when no message box is up, since the box's `finished` handler clears the pointer.
QMessageBox* DataSettingsView::activeDialog() const { return dialog_; }

// Null when no sheet is up, in the same way as `activeDialog()`.
PasswordPromptSheet* DataSettingsView::passwordSheet() const { return sheet_; }

// Derives the whole visible state from the model and keeps none of its own, so it can run at any
// time and in any order of signals.
void DataSettingsView::refresh() {
    if (!model_) return;
    const bool transferring = model_->storageState().isDataTransferInProgress();
    // Settings need no unlocked vault, history does. With the vault locked and nothing running,
    // both settings buttons are enabled and both history buttons are not; during a migration or a
    // transfer all four are disabled.
    const bool canTransferSettings = !model_->storageState().isMigrating() && !transferring;
    const bool canTransferData = model_->vaultLock().isUnlocked() && canTransferSettings;
    resetButton_->setEnabled(!model_->storageState().isMigrating());
    exportSettingsButton_->setEnabled(canTransferSettings);
    importSettingsButton_->setEnabled(canTransferSettings);
    exportHistoryButton_->setEnabled(canTransferData);
    importHistoryButton_->setEnabled(canTransferData);

    const bool showStatus = transferring || model_->storageState().dataTransferMessage().has_value();
    // Must be read before `setVisible` below changes it. `isHidden()` tells the block's own state,
    // whereas `isVisible()` is also false while a parent is hidden and would make the block seem
    // to appear again at each refresh.
    const bool appears = showStatus && status_->isHidden();
    statusDivider_->setVisible(showStatus);
    status_->setVisible(showStatus);
    // The section's last line may lie below the page's fold: a transfer's
    // progress and outcome are scrolled into view when they come.
    if (appears) {
        // Put off to the next turn of the event loop, so that the rest of this refresh sets the
        // texts and visibility before the block's place is measured.
        QTimer::singleShot(0, status_, [status = QPointer<QWidget>(status_)] {
            // Another refresh may have hidden the block again before the timer fired.
            if (!status || status->isHidden()) return;
            // Climbs to the nearest enclosing scroll area; a section placed outside of one is left
            // as it is.
            for (QWidget* up = status->parentWidget(); up; up = up->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    // Laid out first: the block has only just been shown.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    // Keeps 16 pixels free above or below the block and none at its sides.
                    scroll->ensureWidgetVisible(status, 0, 16);
                    return;
                }
            }
        });
    }
    // Title and bar belong to a running transfer only. Once it ends, the block stays up with just
    // the line below, which then carries the outcome.
    statusTitle_->setVisible(transferring);
    statusProgress_->setVisible(transferring);
    statusTitle_->setText(model_->storageState().dataTransferTitle());
    // Clamped first, then rounded by adding a half before the cut to int: 0.4567 gives 457.2 and
    // so 457, while 1.2 is held at 1000.
    statusProgress_->setValue(int(std::clamp(model_->storageState().dataTransferProgress(), 0.0, 1.0) * 1000.0 + 0.5));
    statusLine_->setText(transferring ? model_->storageState().dataTransferDetail()
                                      : model_->storageState().dataTransferMessageText());
    // The line's color depends on whether the message is an error, so it is set anew with each
    // change of state and not just with the theme.
    restyle(theme_);
}

// Stores the new theme before restyling, because dialogs and sheets opened later take their colors
// from `theme_`. The event still goes on to QWidget.
bool DataSettingsView::event(QEvent* event) {
    if (event->type() == ThemeChangeEvent::eventType()) {
        theme_ = themeOf(this);
        restyle(theme_);
    }
    return QWidget::event(event);
}

// Colors only the parts this view styles itself: the status block and the reset button.
void DataSettingsView::restyle(const Theme& theme) {
    setStyleSheetIfChanged(statusTitle_, QStringLiteral("color: %1;").arg(cssColor(theme.textPrimary)));
    // With no model there is no error, so the line falls back to the secondary text color.
    const bool isError = model_ && model_->storageState().dataTransferMessageIsError();
    setStyleSheetIfChanged(
        statusLine_, QStringLiteral("color: %1;")
                         .arg(cssColor(isError ? readableInk(failureRed(theme), theme.surface) : theme.textSecondary)));
    // The radius of 3 is half the bar's fixed height of 6, which makes its ends round; change the
    // two together.
    setStyleSheetIfChanged(statusProgress_,
                           QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(cssColor(theme.border), cssColor(theme.accent)));
    // A style sheet color applies to the disabled state too, so that state gets a rule of its own,
    // or the button would look active during a migration.
    setStyleSheetIfChanged(
        resetButton_, QStringLiteral("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                          .arg(cssColor(readableInk(theme.destructive, theme.surface)), cssColor(theme.textTertiary)));
}

// --- Dialogs ---

QMessageBox* DataSettingsView::makeDialog(const QString& title, const QString& message) {
    // One box at a time. `reject()` emits `finished` before it returns, so the handler below has
    // already cleared `dialog_` for the old box when the new one is made.
    if (dialog_) dialog_->reject();
    auto* box = new QMessageBox(window());
    // The box deletes itself when closed, so callers use the returned pointer only to add buttons
    // and open it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    // Plain text keeps characters such as < or & in a translation from being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setPalette(themePalette(theme_));
    // Wide enough for the window manager to show the whole title beside its
    // buttons: a message box is only as wide as its text.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        QFont bold = box->font();
        bold.setBold(true);
        const int width = QFontMetrics(bold).horizontalAdvance(title) + 160;
        // An empty item of no height in a new last row, spanning all columns, forces the minimum
        // width: a title 200 pixels wide in bold asks for 360. Without a grid layout the box just
        // keeps its own width.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    dialog_ = box;
    connect(box, &QDialog::finished, this, [this, box] {
        // Clears the pointer only if it still means this box, so that a late `finished` of an
        // older one cannot drop its successor.
        if (dialog_ == box) dialog_ = nullptr;
    });
    return box;
}

void DataSettingsView::confirmReset() {
    QMessageBox* box = makeDialog(
        localized(QStringLiteral("Reset Everything?")),
        localized(QStringLiteral("This will remove all clips and settings for both plain and encrypted modes.")));
    // One role for all keeps the buttons in the order given.
    QPushButton* erase = box->addButton(localized(QStringLiteral("Erase all data")), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::ActionRole);
    erase->setObjectName(QStringLiteral("ResetConfirmButton"));
    // Cancel answers both Escape and Enter, so the data is erased only when the erase button
    // itself is chosen.
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    connect(erase, &QPushButton::clicked, this, [this] {
        if (model_) model_->resetEverything();
    });
    // `open()` returns at once, unlike `exec()`; the answer comes later through the button's
    // `clicked` signal.
    box->open();
}

void DataSettingsView::chooseExportMode() {
    QMessageBox* box =
        makeDialog(localized(QStringLiteral("Export Mode")), localized(QStringLiteral("Choose export format.")));
    QPushButton* encrypted =
        box->addButton(localized(QStringLiteral("Export Encrypted (Default)")), QMessageBox::ActionRole);
    QPushButton* plain = box->addButton(localized(QStringLiteral("Export Plain")), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::ActionRole);
    box->setEscapeButton(cancel);
    // Enter takes the encrypted export, so writing the clips unencrypted needs a deliberate
    // choice. Escape leaves without exporting.
    box->setDefaultButton(encrypted);
    connect(encrypted, &QPushButton::clicked, this, [this] { exportHistory(ClipboardExportMode::encrypted); });
    connect(plain, &QPushButton::clicked, this, [this] { exportHistory(ClipboardExportMode::plain); });
    box->open();
}

void DataSettingsView::confirmHistoryImport() {
    QMessageBox* box =
        makeDialog(localized(QStringLiteral("Import Clipboard History?")),
                   localized(QStringLiteral("Imported clips will be merged into your current history.")));
    QPushButton* import = box->addButton(localized(QStringLiteral("Import")), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(localized(QStringLiteral("Cancel")), QMessageBox::ActionRole);
    box->setEscapeButton(cancel);
    // Enter cancels here as well, since a merge changes the current history. The file is picked
    // only after the import button is pressed.
    box->setDefaultButton(cancel);
    connect(import, &QPushButton::clicked, this, &DataSettingsView::importHistory);
    box->open();
}

// --- Files ---

void DataSettingsView::exportHistory(ClipboardExportMode mode) {
    // The picker may answer after this view is gone, so the callback holds a guarded pointer
    // instead of `this`.
    QPointer<DataSettingsView> self(this);
    files_->pickSaveFile(window(),
                         SaveFileRequest{.nameFilters = historyFileFilters,
                                         .defaultName = defaultHistoryExportName(),
                                         .defaultSuffix = QStringLiteral("kavra"),
                                         .folder = fileDialogFolder(AppPreferenceKeys::historyFileFolder)},
                         [self, mode](const std::optional<QString>& file) {
                             // Comes before the check of `self`: the folder is worth keeping even
                             // if the view has gone, and storing it needs nothing from the view.
                             if (file) rememberFileDialogFolder(AppPreferenceKeys::historyFileFolder, *file);
                             // An empty `file` means that none was chosen, and the export ends
                             // here.
                             if (!self || !self->model_ || !file) return;
                             if (!isEncrypted(mode)) {
                                 self->model_->exportClipboardHistory(*file, ClipboardExportMode::plain, std::nullopt);
                                 return;
                             }
                             // The file is not written yet: its path waits here until the sheet
                             // delivers a password.
                             self->pendingExportFile_ = file;
                             self->showPasswordSheet(PasswordUse::exportHistory);
                         });
}

void DataSettingsView::importHistory() {
    QPointer<DataSettingsView> self(this);
    files_->pickOpenFile(window(),
                         OpenFileRequest{.nameFilters = historyFileFilters,
                                         .folder = fileDialogFolder(AppPreferenceKeys::historyFileFolder)},
                         [self](const std::optional<QString>& file) {
                             if (file) rememberFileDialogFolder(AppPreferenceKeys::historyFileFolder, *file);
                             if (self && file) self->importHistoryFile(*file);
                         });
}

// Looks into the file to learn whether it is encrypted, whatever its suffix says. A plain file is
// imported at once, an encrypted one after the password sheet.
void DataSettingsView::importHistoryFile(const QString& file) {
    if (!model_) return;
    ClipboardExportMode mode = ClipboardExportMode::plain;
    try {
        // Reads at most the header's first MiB, of a regular file only.
        mode = model_->inspectClipboardExportMode(file);
    } catch (const std::exception& error) {
        // A file whose mode cannot be read is reported through the model and not imported, so
        // `mode` is used below only when the inspection succeeded.
        model_->reportUnreadableImportFile(error);
        return;
    }
    if (!isEncrypted(mode)) {
        model_->importClipboardHistory(file, std::nullopt);
        return;
    }
    pendingImportFile_ = file;
    showPasswordSheet(PasswordUse::importHistory);
}

// Has no password step, unlike the history export: the model gets the path as soon as a file is
// chosen.
void DataSettingsView::exportSettings() {
    QPointer<DataSettingsView> self(this);
    files_->pickSaveFile(window(),
                         SaveFileRequest{.nameFilters = settingsFileFilters,
                                         .defaultName = defaultSettingsExportName(),
                                         .defaultSuffix = QStringLiteral("kavrasettings"),
                                         .folder = fileDialogFolder(AppPreferenceKeys::settingsFileFolder)},
                         [self](const std::optional<QString>& file) {
                             if (file) rememberFileDialogFolder(AppPreferenceKeys::settingsFileFolder, *file);
                             if (self && self->model_ && file) self->model_->exportAppSettings(*file);
                         });
}

// Asks for no confirmation either: choosing a file starts the import, and dismissing the picker is
// the way to back out.
void DataSettingsView::importSettings() {
    QPointer<DataSettingsView> self(this);
    files_->pickOpenFile(window(),
                         OpenFileRequest{.nameFilters = settingsFileFilters,
                                         .folder = fileDialogFolder(AppPreferenceKeys::settingsFileFolder)},
                         [self](const std::optional<QString>& file) {
                             if (file) rememberFileDialogFolder(AppPreferenceKeys::settingsFileFolder, *file);
                             if (self && self->model_ && file) self->model_->importAppSettings(*file);
                         });
}

// --- Password sheet ---

void DataSettingsView::showPasswordSheet(PasswordUse use) {
    if (sheet_) sheet_->reject();
    const bool exporting = use == PasswordUse::exportHistory;
    // Shown in English, as given.
    const PasswordPromptTexts texts =
        exporting ? PasswordPromptTexts{.title = QStringLiteral("Export Password"),
                                        .message = QStringLiteral("Set a password for encrypted export."),
                                        .actionTitle = QStringLiteral("Export")}
                  : PasswordPromptTexts{.title = QStringLiteral("Import Password"),
                                        .message = QStringLiteral("Enter password for encrypted export."),
                                        .actionTitle = QStringLiteral("Import")};
    QPointer<DataSettingsView> self(this);
    sheet_ = new PasswordPromptSheet(
        texts, theme_,
        [self] {
            if (self) self->finishPasswordSheet();
        },
        [self, use](const QString& password) {
            if (!self) return;
            // Copied out first, because `finishPasswordSheet()` below clears both pending paths;
            // reading the member after it would find nothing.
            std::optional<QString> file =
                use == PasswordUse::exportHistory ? self->pendingExportFile_ : self->pendingImportFile_;
            self->finishPasswordSheet();
            // Without a pending path there is nothing to export or import, and the password is
            // dropped.
            if (!file || !self->model_) return;
            if (use == PasswordUse::exportHistory) {
                self->model_->exportClipboardHistory(*file, ClipboardExportMode::encrypted, password);
            } else {
                self->model_->importClipboardHistory(*file, password);
            }
        },
        this);
    // Compares with the sheet this connection was made for, so the end of an older sheet leaves a
    // newer one in `sheet_`.
    connect(sheet_, &QDialog::finished, this, [this, sheet = sheet_.data()] {
        if (sheet_ == sheet) sheet_ = nullptr;
    });
    sheet_->open();
}

// Runs from both of the sheet's callbacks, with and without a password, so that no path is left
// over for a later sheet. It clears both, as a sheet serves only one of them.
void DataSettingsView::finishPasswordSheet() {
    pendingExportFile_.reset();
    pendingImportFile_.reset();
}

}  // namespace kavra
