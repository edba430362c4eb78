#pragma once

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace kavra::test {

// Makes the suite's application object; suites of widgets hand in one that
// builds a QApplication, which this Widgets-free library cannot name.
using ApplicationFactory = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;

// Asks the shared test main for a QGuiApplication instead of a
// QCoreApplication, so that the store's GUI-thread guard fires for the whole
// suite. Call from a static initializer of a suite's test file.
bool requestGuiApplication();
// Like requestGuiApplication, with the suite's own application object (under
// the offscreen platform unless QT_QPA_PLATFORM says otherwise).
bool requestApplication(ApplicationFactory factory);

}  // namespace kavra::test
