#pragma once

namespace kavra::test {

// Asks the shared test main for a QGuiApplication instead of a
// QCoreApplication, so that the store's GUI-thread guard fires for the whole
// suite. Call from a static initializer of a suite's test file.
bool requestGuiApplication();

}  // namespace kavra::test
