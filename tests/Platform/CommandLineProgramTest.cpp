// What a key binding or an autostart entry runs: the `kavra` command that
// handed over to this application, else this executable; never passed on.
#include "Platform/CommandLineProgram.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace kavra {
namespace {

TEST(CommandLineProgram, TheFrontThatHandedOverIsTheCommandAndNoChildSeesIt) {
    qputenv(kCommandPathVariable, "/bin/sh");
    takeCommandLineProgramFromEnvironment();
    EXPECT_EQ(commandLineProgramPath(), QStringLiteral("/bin/sh"));
    EXPECT_FALSE(qEnvironmentVariableIsSet(kCommandPathVariable));

    // One that is gone, or none: this executable.
    qputenv(kCommandPathVariable, "/nonexistent/kavra");
    takeCommandLineProgramFromEnvironment();
    EXPECT_EQ(commandLineProgramPath(), QCoreApplication::applicationFilePath());
    takeCommandLineProgramFromEnvironment();
    EXPECT_EQ(commandLineProgramPath(), QCoreApplication::applicationFilePath());
}

}  // namespace
}  // namespace kavra
