#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace kavra::test {

// Asks the shared test main for a QGuiApplication instead of a
// QCoreApplication, so that the store's GUI-thread guard fires for the whole
// suite. Call from a static initializer of a suite's test file.
bool requestGuiApplication();

// Asks the shared test main to make its application with `factory` (for a
// widgets suite: a QApplication, on the offscreen platform unless one is set).
// Call from a static initializer of a suite's test file.
using TestApplicationFactory = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;
bool requestApplication(TestApplicationFactory factory);

}  // namespace kavra::test
