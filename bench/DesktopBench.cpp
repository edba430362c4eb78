#include "DesktopBench.h"

#include "DesktopTestSupport.h"
#include "XServerHarness.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <memory>

namespace kavra::test {
namespace {
XServerHarness* currentHarness = nullptr;
}
XServerHarness& desktop() { return *currentHarness; }
}  // namespace kavra::test

namespace kavra::bench {

int runOnDesktop(int argc, char** argv, const std::function<int(const QString& scratchPath)>& body) {
    QString error;
    const std::unique_ptr<test::XServerHarness> harness = test::XServerHarness::start(&error);
    if (!harness) {
        std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return 1;
    }
    test::currentHarness = harness.get();
    QGuiApplication app(argc, argv);
    try {
        return body(harness->scratchPath());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "error: %s\n", failure.what());
    }
    return 1;
}

}  // namespace kavra::bench
