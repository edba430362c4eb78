#pragma once

// An application model capturing the clipboard of the desktop the bench runs
// on, as the capture drivers build it: preferences and a plain store in a
// scratch folder, the X11 pasteboard and workspace (or those given), and the
// live clipboard monitor reading them.

#include "Platform/Pasteboard.h"
#include "Platform/Workspace.h"
#include "Services/Security/EncryptionManaging.h"
#include "ViewModels/AppModel.h"

#include <QDir>

#include <memory>

namespace kavra {
class TextRecognizer;
}

namespace kavra::bench {

// Points the preferences and the model's storage at `root`, cleared, in plain
// mode with the walkthrough done; a fresh vault whose secret items are there.
// Main thread.
std::shared_ptr<EncryptionManaging> prepareCaptureFolder(const QDir& root);

// The model over `vault`'s plain store in the folder prepareCaptureFolder()
// set, its monitor watching `pasteboard` and `workspace` (when null, the X11
// ones); `recognizer`, when given, recognises its images. Throws unless the
// storage opened and the monitor runs. Not copyable. Main thread.
struct CaptureModel {
    CaptureModel(const std::shared_ptr<EncryptionManaging>& vault, std::shared_ptr<TextRecognizer> recognizer = {},
                 std::shared_ptr<Pasteboard> pasteboard = {}, std::shared_ptr<Workspace> workspace = {});
    CaptureModel(const CaptureModel&) = delete;
    CaptureModel& operator=(const CaptureModel&) = delete;

    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<AppModel> model;  // last: its monitor reads the two above
};

}  // namespace kavra::bench
