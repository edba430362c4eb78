/*
 * Stores the values that the screens show and announces each change once. A setter passes the new
 * value to assignIfChanged and emits its signal only when that reports a change, so setting the
 * same value again is silent. The value is in place before the signal goes out, so a slot that
 * reads the property back sees the new one. No setter touches another's field: a caller that
 * changes several values sends one signal for each and has to choose the order itself.
 */
#include "ViewModels/StorageState.h"

#include "ViewModels/AssignIfChanged.h"

namespace kavra {

StorageState::StorageState(QObject* parent) : QObject(parent) {}

StorageState::~StorageState() = default;

bool StorageState::setShowModePicker(bool value) {
    if (!assignIfChanged(showModePicker_, value)) return false;
    emit showModePickerChanged();
    return true;
}

bool StorageState::setShowOnboarding(bool value) {
    if (!assignIfChanged(showOnboarding_, value)) return false;
    emit showOnboardingChanged();
    return true;
}

bool StorageState::setMigrating(bool value) {
    if (!assignIfChanged(isMigrating_, value)) return false;
    emit isMigratingChanged();
    return true;
}

// Independent of isMigrating_: neither setter resets the other's flag, so the caller has to move
// both.
bool StorageState::setMigrationFinished(bool value) {
    if (!assignIfChanged(migrationFinished_, value)) return false;
    emit migrationFinishedChanged();
    return true;
}

bool StorageState::setPasswordPromptPresented(bool value) {
    if (!assignIfChanged(isPasswordPromptPresented_, value)) return false;
    emit isPasswordPromptPresentedChanged();
    return true;
}

bool StorageState::setMigrationTitle(const QString& value) {
    if (!assignIfChanged(migrationTitle_, value)) return false;
    emit migrationTitleChanged();
    return true;
}

bool StorageState::setMigrationDetail(const QString& value) {
    if (!assignIfChanged(migrationDetail_, value)) return false;
    emit migrationDetailChanged();
    return true;
}

// The value is not clamped here; the caller keeps it between 0 and 1.
bool StorageState::setMigrationProgress(double value) {
    if (!assignIfChanged(migrationProgress_, value)) return false;
    emit migrationProgressChanged();
    return true;
}

bool StorageState::setMigrationTotal(qint64 value) {
    if (!assignIfChanged(migrationTotal_, value)) return false;
    emit migrationTotalChanged();
    return true;
}

// Takes the whole list, not a line to append, and does not shorten it; the caller passes a log
// already cut to its limit.
bool StorageState::setMigrationLogs(const QStringList& value) {
    if (!assignIfChanged(migrationLogs_, value)) return false;
    emit migrationLogsChanged();
    return true;
}

bool StorageState::setDataTransferInProgress(bool value) {
    if (!assignIfChanged(isDataTransferInProgress_, value)) return false;
    emit isDataTransferInProgressChanged();
    return true;
}

bool StorageState::setDataTransferTitle(const QString& value) {
    if (!assignIfChanged(dataTransferTitle_, value)) return false;
    emit dataTransferTitleChanged();
    return true;
}

bool StorageState::setDataTransferDetail(const QString& value) {
    if (!assignIfChanged(dataTransferDetail_, value)) return false;
    emit dataTransferDetailChanged();
    return true;
}

bool StorageState::setDataTransferProgress(double value) {
    if (!assignIfChanged(dataTransferProgress_, value)) return false;
    emit dataTransferProgressChanged();
    return true;
}

bool StorageState::setDataTransferMessage(const std::optional<QString>& value) {
    if (!assignIfChanged(dataTransferMessage_, value)) return false;
    emit dataTransferMessageChanged();
    return true;
}

bool StorageState::setDataTransferMessageIsError(bool value) {
    if (!assignIfChanged(dataTransferMessageIsError_, value)) return false;
    emit dataTransferMessageIsErrorChanged();
    return true;
}

// Leaves dataTransferMessageIsError_ as it was, so that flag says something only while a message
// is present.
bool StorageState::clearDataTransferMessage() {
    if (!dataTransferMessage_) return false;
    dataTransferMessage_.reset();
    emit dataTransferMessageChanged();
    return true;
}

}  // namespace kavra
