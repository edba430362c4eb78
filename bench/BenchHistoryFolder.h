#pragma once

// The seeded history the timed drivers share: its folder (the store's files,
// the vault's secret items and a marker naming the history it holds), the
// vault that opens it, reuse of a kept history with --keep, and the figure
// printing and checks of the drivers.

#include "StoreBenchHistory.h"

#include "Models/SecurityMode.h"
#include "Services/Security/EncryptionManager.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace kavra::bench {

double percentile(std::vector<double> samples, double fraction);
// Prints "name value unit".
void figure(const QString& name, double value, const char* unit);
// Throws std::runtime_error naming `what` when the condition is false.
void check(bool condition, const char* what);
// The field of /proc/self/status named `field` ("VmRSS", "VmHWM") in KiB;
// none when the file cannot be read or has no such field.
std::optional<long> statusKiB(const char* field);
// Starts a new peak: the kernel sets the high-water mark (VmHWM) back to the
// current resident size.
void resetPeakRss();

// What names one seeded history and where it lives.
struct HistoryOptions {
    qint64 clips = 1000;
    SecurityMode mode = SecurityMode::plain;
    QString dir;  // empty: a scratch folder removed at the end
    quint64 seed = 1;
    bool keep = false;  // reuse a matching history found there, and leave it there
    QString password = QStringLiteral("bench password");
};

// Parses the history options shared by the drivers from args[i] (advancing
// i past a value); false when args[i] is not one of them. Calls `usage` for a
// bad value.
bool parseHistoryOption(const QStringList& args, qsizetype& i, HistoryOptions& options, void (*usage)());

// The store's files and the vault's secret items inside the bench folder.
struct BenchFolder {
    QDir root;
    QString db() const { return root.filePath(QStringLiteral("kavra.db")); }
    QString blobs() const { return root.filePath(QStringLiteral("blobs")); }
    QString secrets() const { return root.filePath(QStringLiteral("secrets")); }
    QString marker() const { return root.filePath(QStringLiteral("history.txt")); }

    void clear() const;
    qint64 databaseBytes() const;
};

// The folder of one run, its vault (unlocked in encrypted mode) and whether
// a kept history was found there.
class SeededHistory {
public:
    explicit SeededHistory(const HistoryOptions& options);
    // Removes the history unless it is to be kept.
    ~SeededHistory();

    const BenchFolder& folder() const { return folder_; }
    const std::shared_ptr<EncryptionManager>& vault() const { return vault_; }
    const HistoryGenerator& generator() const { return generator_; }
    HistoryGenerator& generator() { return generator_; }
    // Opens the store and, when no matching history was kept, writes it.
    std::shared_ptr<ClipStore> openStore();
    // How long the last openStore() took to open a history that was already
    // written (ms); none when it had to write one.
    std::optional<double> lastOpenMs() const { return lastOpenMs_; }

private:
    HistoryOptions options_;
    std::unique_ptr<QTemporaryDir> temporary_;
    BenchFolder folder_;
    bool reuse_ = false;
    std::optional<double> lastOpenMs_;
    std::shared_ptr<EncryptionManager> vault_;
    HistoryGenerator generator_;
};

// A plain history of `clips` where an application run in `folder` opens it
// (`folder`/data), kept there for it: one already kept with the same clips is
// reused. True when it had to be written.
bool seedAppHistory(const QString& folder, qint64 clips);

}  // namespace kavra::bench
