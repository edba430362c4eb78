#pragma once

#include <QString>

#include <functional>

namespace kavra::bench {

// Starts a private X server and window manager (the desktop tests' harness)
// and a QGuiApplication on it, then runs `body` with the server's scratch
// folder. A failed start or an exception out of `body` is printed as an error
// and gives 1.
int runOnDesktop(int argc, char** argv, const std::function<int(const QString& scratchPath)>& body);

}  // namespace kavra::bench
