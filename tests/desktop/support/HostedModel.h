#pragma once

// The model hosted in a desktop test process as the entry hosts it, for the
// tests that link the application's libraries (kavra_ui): preferences and
// storage in the desktop's scratch tree, a plain history, and the helpers
// those tests share. Header-only: the support library links no model.
#include "DesktopTestSupport.h"

#include "Models/SecurityMode.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/LinuxDesktopServices.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/Linux/X11/X11Workspace.h"
#include "Services/Hotkeys/SidebarHotkeyManager.h"
#include "Services/Hotkeys/SidebarManager.h"
#include "ViewModels/AppModel.h"
#include "ViewModels/AppModelDependencies.h"
#include "Views/Components/InstalledAppIcons.h"

#include <QFile>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>

namespace kavra::test {

// Which clipboard the hosted model reads and writes.
enum class HostedClipboard {
    standIn,  // the model's default: the live X11 clipboard is left alone
    live,     // the X server's CLIPBOARD, through the platform layer
};

// The desktop the hosted models share, made once per process as the entry
// makes its own: one clipboard, whose change counts capture and copy-back
// (the model's and the sidebar's) compare, and the window list over the
// default desktop entries, whose icons the rows and the preview show. Without
// the input side: each sidebar set-up connects its own. Never destroyed.
// Main thread.
inline const DesktopServices& hostedDesktop() {
    static const auto* services = [] {
        auto* made = new DesktopServices(makeLinuxDesktop());
        installAppIconProvider(made->appIconProvider);
        return made;
    }();
    return *services;
}

// The desktop of one sidebar set-up: the shared clipboard, `workspace`, and
// an input side of its own.
inline DesktopServices hostedSidebarDesktop(std::shared_ptr<Workspace> workspace) {
    DesktopServices services = hostedDesktop();
    services.workspace = std::move(workspace);
    return withLinuxInput(std::move(services));
}

// A model over a new history in "<scratch>/<supportFolder>" in `mode` (plain
// unless told), with the preferences in "<scratch>/preferences.json". Its
// dependencies come from `dependencies` (the live ones when none), called
// once the preferences point into the scratch tree: a vault reads its mode
// there. The live ones are over hostedDesktop(), with the entry's text
// recognizer. None when its store did not open. Main thread.
inline std::unique_ptr<AppModel> makeHostedModel(const QString& supportFolder, HostedClipboard clipboard,
                                                 SecurityMode mode = SecurityMode::plain,
                                                 const std::function<AppModelDependencies()>& dependencies = {}) {
    const QString scratch = desktop().scratchPath();
    qputenv("KAVRA_DEFAULTS_FILE", QFile::encodeName(scratch + QStringLiteral("/preferences.json")));
    AppModel::setAppSupportOverride(scratch + u'/' + supportFolder);
    SecurityModeManager::set(mode);
    AppModelOptions options;
    options.arguments = QStringList{QStringLiteral("kavra")};
    if (clipboard == HostedClipboard::live) options.pasteboard = hostedDesktop().pasteboard;
    if (dependencies) {
        options.dependencies = dependencies();
    } else {
        options.dependencies = AppModelDependencies::makeLive(hostedDesktop());
        options.dependencies->textRecognizer = std::make_shared<TesseractTextRecognizer>();
    }
    // The process-wide managers, as the entry hands them in.
    if (!options.dependencies->hotkeyManager)
        options.dependencies->hotkeyManager =
            std::shared_ptr<SidebarHotkeyManaging>(std::shared_ptr<void>(), &SidebarHotkeyManager::shared());
    options.sidebarManager = &SidebarManager::shared();
    auto model = std::make_unique<AppModel>(std::move(options));
    if (!model->store()) return nullptr;
    return model;
}

// The X11 workspace over this desktop's desktop entries, as the sidebar uses it.
inline std::shared_ptr<X11Workspace> makeHostedWorkspace() {
    return std::make_shared<X11Workspace>(std::make_shared<DesktopEntryIndex>(QStringList{desktop().dataHome()}),
                                          nullptr);
}

// Runs `work` on a thread of its own and returns its result: the store
// refuses calls from the GUI thread.
template <typename F>
auto offMainThread(F work) {
    std::optional<std::invoke_result_t<F&>> result;
    std::thread worker([&] { result.emplace(work()); });
    worker.join();
    return std::move(*result);
}

// kavra_textfieldwindow in front: the paste target of the sidebar's tests.
struct TargetField {
    ChildProcess process;
    QString window;
    QString fieldFile;  // what the field holds
    QString keyLog;     // the keys it received

    // Opens it with files named after `name` and activates it; false when
    // it did not come up in front. With `reportedBy`, also waits until that
    // workspace has reported the activation: a report still queued when the
    // sidebar shows reads as the user going back to the target, which hides it.
    bool open(const QString& name, XdotoolWait wait = XdotoolWait::blocking, Workspace* reportedBy = nullptr) {
        fieldFile = desktop().scratchPath() + QStringLiteral("/field-") + name;
        keyLog = desktop().scratchPath() + QStringLiteral("/keys-") + name;
        bool reported = false;
        QMetaObject::Connection watch;
        if (reportedBy)
            watch = QObject::connect(reportedBy, &Workspace::applicationActivated, [&](const RunningApplication& app) {
                reported = reported || QString::number(app.window) == window;
            });
        window = startHelperWindow(process, "kavra_textfieldwindow", {fieldFile, keyLog});
        const bool inFront = !window.isEmpty() && activateWindow(window, wait) &&
                             (!reportedBy || waitUntil([&] { return reported; }));
        QObject::disconnect(watch);
        return inFront;
    }
};

}  // namespace kavra::test
