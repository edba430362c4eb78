// The suite's application object is a QApplication: its tests build widgets.
#include "support/TestApplication.h"

#include <QApplication>

namespace {
const bool kWidgetApplication =
    kavra::test::requestApplication([](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    });
}  // namespace
