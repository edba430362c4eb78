#pragma once

class QCoreApplication;

namespace kavra::test {

// Asks the shared test main for a QGuiApplication instead of a
// QCoreApplication, so that the store's GUI-thread guard fires for the whole
// suite. Call from a static initializer of a suite's test file.
bool requestGuiApplication();

// Makes the application object of a suite that needs another kind (widget
// suites make a QApplication); the shared main calls it instead.
using ApplicationFactory = QCoreApplication* (*)(int& argc, char** argv);
bool requestApplication(ApplicationFactory factory);

}  // namespace kavra::test
