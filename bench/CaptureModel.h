#pragma once

// An application model capturing the X11 clipboard of the desktop the bench
// runs on, as the capture drivers build it: preferences and a plain store in
// a scratch folder, the X11 pasteboard and workspace, and the live clipboard
// monitor reading them.

#include "Platform/Linux/X11Pasteboard.h"
#include "Platform/Linux/X11Workspace.h"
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
// set, its monitor watching the X11 clipboard; `recognizer`, when given,
// recognises its images. Throws unless the storage opened and the monitor
// runs. Not copyable. Main thread.
struct CaptureModel {
    CaptureModel(const std::shared_ptr<EncryptionManaging>& vault, std::shared_ptr<TextRecognizer> recognizer = {});
    CaptureModel(const CaptureModel&) = delete;
    CaptureModel& operator=(const CaptureModel&) = delete;

    std::shared_ptr<X11Pasteboard> pasteboard;
    X11Workspace workspace;
    std::unique_ptr<AppModel> model;  // last: its monitor reads the two above
};

}  // namespace kavra::bench
