/*
 * Sets up a scratch application state, then builds an AppModel that captures from a live
 * clipboard. prepareCaptureFolder() has to run first, since it redirects process-wide settings
 * that the constructor does not set itself. The constructor picks its clipboard sources, puts them
 * into the model's dependencies through a monitor factory, and checks the result.
 */
#include "CaptureModel.h"

#include "BenchHistoryFolder.h"
#include "BenchModel.h"

#include "Models/SecurityMode.h"
#include "Platform/ImageTranscoder.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/DesktopEntryAppIconProvider.h"
#include "Platform/Linux/X11/X11Pasteboard.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/AppModelDependencies.h"

#include <QStringList>

#include <utility>

namespace kavra::bench {

std::shared_ptr<EncryptionManaging> prepareCaptureFolder(const QDir& root) {
    UserDefaults::setStandardFile(root.filePath(QStringLiteral("preferences.json")));
    AppModel::setAppSupportOverride(root.path());
    // Must follow setStandardFile(), so that the scratch preferences are the ones cleared, and
    // precede the onboarding flag, which it would wipe.
    UserDefaults::standard().clear();
    SecurityModeManager::set(SecurityMode::plain);
    UserDefaults::standard().setBool(AppModel::onboardingCompletedKey, true);
    return makeBenchVault(root);
}

// The parameters are named apart from the members because a parameter called `pasteboard` would
// hide the member in the body, and be null there after the move.
CaptureModel::CaptureModel(const std::shared_ptr<EncryptionManaging>& vault, std::shared_ptr<TextRecognizer> recognizer,
                           std::shared_ptr<Pasteboard> givenPasteboard, std::shared_ptr<Workspace> givenWorkspace)
    : pasteboard(givenPasteboard ? std::move(givenPasteboard) : std::make_shared<X11Pasteboard>()),
      workspace(givenWorkspace ? std::move(givenWorkspace)
                               : std::make_shared<X11Workspace>(std::make_shared<DesktopEntryIndex>(
                                                                    DesktopEntryAppIconProvider::defaultDataDirs()),
                                                                std::make_shared<DesktopEntryAppIconProvider>())) {
    check(pasteboard->isAvailable(), "the clipboard can be watched");
    AppModelOptions modelOptions;
    AppModelDependencies record = benchModelDependencies(vault);
    // Captures `this` and lends the workspace as a raw pointer, so this object must stay at its
    // address and outlive the monitor.
    record.clipboardMonitorFactory = [this](ClipboardMonitor::Handler handler) {
        return std::make_unique<ClipboardMonitor>(
            ClipboardMonitor::Timing{},
            ClipboardMonitor::Sources{
                .pasteboard = pasteboard, .workspace = workspace.get(), .imageTranscoder = makeQtImageTranscoder()},
            std::move(handler));
    };
    record.textRecognizer = std::move(recognizer);
    // This copies `record`, so replacements made to it later would not reach the model.
    modelOptions.dependencies = record;
    modelOptions.arguments = QStringList{QStringLiteral("kavra")};
    model = std::make_unique<AppModel>(std::move(modelOptions));
    // A failure here throws out of the constructor, which destroys the members already built,
    // `model` first.
    check(model->store() != nullptr, "the storage opened");
    check(model->monitor() != nullptr, "the monitor runs");
}

}  // namespace kavra::bench
