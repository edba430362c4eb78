#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavra {

// The storage side of the application as the screens show it: which first
// screen waits (the walkthrough, the storage-mode choice), the storage-mode
// migration's progress and the export or import's progress. Its state
// changes only through the model (AppModelStorageModes.cpp,
// AppModelDataTransfer.cpp), whose steps come with each change; a view reads
// it and follows its signals. Owned by AppModel. Main thread.
class StorageState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showModePicker READ showModePicker NOTIFY showModePickerChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(bool isMigrating READ isMigrating NOTIFY isMigratingChanged)
    Q_PROPERTY(bool migrationFinished READ migrationFinished NOTIFY migrationFinishedChanged)
    Q_PROPERTY(bool isPasswordPromptPresented READ isPasswordPromptPresented NOTIFY isPasswordPromptPresentedChanged)
    Q_PROPERTY(QString migrationTitle READ migrationTitle NOTIFY migrationTitleChanged)
    Q_PROPERTY(QString migrationDetail READ migrationDetail NOTIFY migrationDetailChanged)
    Q_PROPERTY(double migrationProgress READ migrationProgress NOTIFY migrationProgressChanged)
    Q_PROPERTY(qint64 migrationTotal READ migrationTotal NOTIFY migrationTotalChanged)
    Q_PROPERTY(QStringList migrationLogs READ migrationLogs NOTIFY migrationLogsChanged)
    Q_PROPERTY(bool isDataTransferInProgress READ isDataTransferInProgress NOTIFY isDataTransferInProgressChanged)
    Q_PROPERTY(QString dataTransferTitle READ dataTransferTitle NOTIFY dataTransferTitleChanged)
    Q_PROPERTY(QString dataTransferDetail READ dataTransferDetail NOTIFY dataTransferDetailChanged)
    Q_PROPERTY(double dataTransferProgress READ dataTransferProgress NOTIFY dataTransferProgressChanged)
    Q_PROPERTY(QString dataTransferMessage READ dataTransferMessageText NOTIFY dataTransferMessageChanged)
    Q_PROPERTY(bool dataTransferMessageIsError READ dataTransferMessageIsError NOTIFY dataTransferMessageIsErrorChanged)

public:
    explicit StorageState(QObject* parent = nullptr);
    ~StorageState() override;

    // The first screens.
    bool showModePicker() const { return showModePicker_; }
    bool showOnboarding() const { return showOnboarding_; }

    // The storage-mode migration. Progress runs from 0 to 1; the log keeps
    // its last 200 lines.
    bool isMigrating() const { return isMigrating_; }
    bool migrationFinished() const { return migrationFinished_; }
    bool isPasswordPromptPresented() const { return isPasswordPromptPresented_; }
    const QString& migrationTitle() const { return migrationTitle_; }
    const QString& migrationDetail() const { return migrationDetail_; }
    double migrationProgress() const { return migrationProgress_; }
    qint64 migrationTotal() const { return migrationTotal_; }
    const QStringList& migrationLogs() const { return migrationLogs_; }

    // Export and import. Progress runs from 0 to 1; the message is none until
    // a transfer ends.
    bool isDataTransferInProgress() const { return isDataTransferInProgress_; }
    const QString& dataTransferTitle() const { return dataTransferTitle_; }
    const QString& dataTransferDetail() const { return dataTransferDetail_; }
    double dataTransferProgress() const { return dataTransferProgress_; }
    const std::optional<QString>& dataTransferMessage() const { return dataTransferMessage_; }
    QString dataTransferMessageText() const { return dataTransferMessage_.value_or(QString()); }
    bool dataTransferMessageIsError() const { return dataTransferMessageIsError_; }

signals:
    void showModePickerChanged();
    void showOnboardingChanged();
    void isMigratingChanged();
    void migrationFinishedChanged();
    void isPasswordPromptPresentedChanged();
    void migrationTitleChanged();
    void migrationDetailChanged();
    void migrationProgressChanged();
    void migrationTotalChanged();
    void migrationLogsChanged();
    void isDataTransferInProgressChanged();
    void dataTransferTitleChanged();
    void dataTransferDetailChanged();
    void dataTransferProgressChanged();
    void dataTransferMessageChanged();
    void dataTransferMessageIsErrorChanged();

private:
    friend class AppModel;
    // Each stores a changed value and announces it; true when it changed.
    bool setShowModePicker(bool value);
    bool setShowOnboarding(bool value);
    bool setMigrating(bool value);
    bool setMigrationFinished(bool value);
    bool setPasswordPromptPresented(bool value);
    bool setMigrationTitle(const QString& value);
    bool setMigrationDetail(const QString& value);
    bool setMigrationProgress(double value);
    bool setMigrationTotal(qint64 value);
    bool setMigrationLogs(const QStringList& value);
    bool setDataTransferInProgress(bool value);
    bool setDataTransferTitle(const QString& value);
    bool setDataTransferDetail(const QString& value);
    bool setDataTransferProgress(double value);
    bool setDataTransferMessage(const std::optional<QString>& value);
    bool setDataTransferMessageIsError(bool value);
    // Not setDataTransferMessage(std::nullopt): GCC reads the empty optional as uninitialized.
    bool clearDataTransferMessage();

    bool showModePicker_ = false;
    bool showOnboarding_ = false;
    bool isMigrating_ = false;
    bool migrationFinished_ = false;
    bool isPasswordPromptPresented_ = false;
    QString migrationTitle_;
    QString migrationDetail_;
    double migrationProgress_ = 0;
    qint64 migrationTotal_ = 0;
    QStringList migrationLogs_;
    bool isDataTransferInProgress_ = false;
    QString dataTransferTitle_;
    QString dataTransferDetail_;
    double dataTransferProgress_ = 0;
    std::optional<QString> dataTransferMessage_;
    bool dataTransferMessageIsError_ = false;
};

}  // namespace kavra
