// Start-up of automated interface runs: everything stays in the run's
// scratch folder, which the entry checked before the model was made.
#include "ViewModels/AppModel.h"

#include "Services/Security/EncryptionManaging.h"
#include "ViewModels/UITestConfig.h"

#include <QDir>
#include <QFileInfo>

namespace kavra {

// Works only under the override root: with no override set it returns at once and deletes nothing,
// so startAutomatedRun must set the scratch folder first.
void AppModel::removeStoreDirs() {
    const auto root = appSupportOverride();
    if (!root) return;
    for (const QString& name : {plainFolderName, encryptedFolderName})
        QDir(QDir(*root).filePath(name)).removeRecursively();
}

void AppModel::startAutomatedRun(const QStringList& arguments) {
    const QString scratch = uiTestConfig_->dataDirectory();
    // The entry made and marked the folder; without the mark no switch acts.
    if (!QFileInfo(QDir(scratch).filePath(uiTestScratchMarkerName)).isFile()) {
        // This path returns before the override is set, so no store folder is removed and no mode
        // is changed.
        setUnlocked(false);
        setErrorMessage(
            QStringLiteral("Failed to open environment: the automated run's scratch folder was not prepared."));
        return;
    }
    // Has to precede the reset below, because removeStoreDirs does nothing without an override.
    setAppSupportOverride(scratch);

    ProcessInfo info = ProcessInfo::current();
    // The caller's argument list replaces the process's own before the merge, so the switches come
    // from what was passed in.
    info.arguments = arguments;
    const QHash<QString, QString> environment = UITestLaunchEnvironment::mergedEnvironment(info);
    // Only the exact string "1" switches a flag on; "true" or a missing key, which gives an empty
    // string, counts as off.
    const auto isOne = [&](const char* key) { return environment.value(QLatin1String(key)) == QStringLiteral("1"); };

    if (uiTestConfig_->resetOnLaunch || isOne("UITEST_CLEAR_ALL_DATA")) {
        removeStoreDirs();
        dependencies_.securityModeManager->clear();
        dependencies_.encryptionManager->clearVault();
    }
    // Onboarding returns before configureEnvironment, and plain mode goes to the member and the
    // encryption manager but not to securityModeManager.
    if (isOne("UITEST_SHOW_ONBOARDING")) {
        securityMode_ = SecurityMode::plain;
        dependencies_.encryptionManager->setMode(SecurityMode::plain);
        setNeedsSetup(false);
        setUnlocked(false);
        setShowModePicker(false);
        setShowOnboarding(true);
        return;
    }

    // Only the exact value "encrypted" selects encryption; a missing key or "Encrypted" gives
    // plain.
    const SecurityMode mode =
        environment.value(QStringLiteral("UITEST_FORCE_SECURITY_MODE")) == QStringLiteral("encrypted")
            ? SecurityMode::encrypted
            : SecurityMode::plain;
    dependencies_.securityModeManager->set(mode);
    dependencies_.encryptionManager->setMode(mode);
    securityMode_ = mode;
    setShowModePicker(false);
    setShowOnboarding(false);
    uiTestStartupLog(QStringLiteral("AppModel init about to configure environment mode=") + rawValue(mode), arguments);
    configureEnvironment(mode);
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // Logged after configureEnvironment so that the two flags show its result.
    uiTestStartupLog(QStringLiteral("AppModel init finished configure environment mode=") + rawValue(mode) +
                         QStringLiteral(" unlocked=") + flag(isUnlocked()) + QStringLiteral(" needsSetup=") +
                         flag(needsSetup()),
                     arguments);
    uiTestStartupLog(QStringLiteral("AppModel init UITest branch complete"), arguments);
}

}  // namespace kavra
