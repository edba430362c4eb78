#include "ViewModels/StorageState.h"

namespace kavra {

namespace {
template <typename T>
bool assignStorageStateField(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

StorageState::StorageState(QObject* parent) : QObject(parent) {}

StorageState::~StorageState() = default;

bool StorageState::setShowModePicker(bool value) {
    if (!assignStorageStateField(showModePicker_, value)) return false;
    emit showModePickerChanged();
    return true;
}

bool StorageState::setShowOnboarding(bool value) {
    if (!assignStorageStateField(showOnboarding_, value)) return false;
    emit showOnboardingChanged();
    return true;
}

bool StorageState::setMigrating(bool value) {
    if (!assignStorageStateField(isMigrating_, value)) return false;
    emit isMigratingChanged();
    return true;
}

bool StorageState::setMigrationFinished(bool value) {
    if (!assignStorageStateField(migrationFinished_, value)) return false;
    emit migrationFinishedChanged();
    return true;
}

bool StorageState::setPasswordPromptPresented(bool value) {
    if (!assignStorageStateField(isPasswordPromptPresented_, value)) return false;
    emit isPasswordPromptPresentedChanged();
    return true;
}

bool StorageState::setMigrationTitle(const QString& value) {
    if (!assignStorageStateField(migrationTitle_, value)) return false;
    emit migrationTitleChanged();
    return true;
}

bool StorageState::setMigrationDetail(const QString& value) {
    if (!assignStorageStateField(migrationDetail_, value)) return false;
    emit migrationDetailChanged();
    return true;
}

bool StorageState::setMigrationProgress(double value) {
    if (!assignStorageStateField(migrationProgress_, value)) return false;
    emit migrationProgressChanged();
    return true;
}

bool StorageState::setMigrationTotal(qint64 value) {
    if (!assignStorageStateField(migrationTotal_, value)) return false;
    emit migrationTotalChanged();
    return true;
}

bool StorageState::setMigrationLogs(const QStringList& value) {
    if (!assignStorageStateField(migrationLogs_, value)) return false;
    emit migrationLogsChanged();
    return true;
}

bool StorageState::setDataTransferInProgress(bool value) {
    if (!assignStorageStateField(isDataTransferInProgress_, value)) return false;
    emit isDataTransferInProgressChanged();
    return true;
}

bool StorageState::setDataTransferTitle(const QString& value) {
    if (!assignStorageStateField(dataTransferTitle_, value)) return false;
    emit dataTransferTitleChanged();
    return true;
}

bool StorageState::setDataTransferDetail(const QString& value) {
    if (!assignStorageStateField(dataTransferDetail_, value)) return false;
    emit dataTransferDetailChanged();
    return true;
}

bool StorageState::setDataTransferProgress(double value) {
    if (!assignStorageStateField(dataTransferProgress_, value)) return false;
    emit dataTransferProgressChanged();
    return true;
}

bool StorageState::setDataTransferMessage(const std::optional<QString>& value) {
    if (!assignStorageStateField(dataTransferMessage_, value)) return false;
    emit dataTransferMessageChanged();
    return true;
}

bool StorageState::setDataTransferMessageIsError(bool value) {
    if (!assignStorageStateField(dataTransferMessageIsError_, value)) return false;
    emit dataTransferMessageIsErrorChanged();
    return true;
}

bool StorageState::clearDataTransferMessage() {
    if (!dataTransferMessage_) return false;
    dataTransferMessage_.reset();
    emit dataTransferMessageChanged();
    return true;
}

}  // namespace kavra
