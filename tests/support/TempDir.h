#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kavra::test {

// A scratch folder removed with its contents when the test ends.
class TempDir {
public:
    TempDir() : dir_(QStringLiteral("/tmp/kavra-test-XXXXXX")) {}
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Redirects the standard preferences to a fresh file for one test.
class ScratchDefaults {
public:
    ScratchDefaults();
    ~ScratchDefaults();

private:
    TempDir dir_;
};

}  // namespace kavra::test
