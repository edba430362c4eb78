#pragma once

#include <QString>

namespace kavra {

// Shows a file in the desktop's file browser. Main thread.
class FileRevealing {
public:
    virtual ~FileRevealing() = default;
    // Opens the file browser with the file selected (or its folder opened
    // when the browser cannot select). Failures are the browser's to show.
    virtual void revealFile(const QString& filePath) = 0;
};

}  // namespace kavra
