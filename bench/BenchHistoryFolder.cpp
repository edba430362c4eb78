/*
 * Prepares a generated clip history on disk for a timed run and reuses a kept one when it matches,
 * next to small helpers for figures, checks and options. SeededHistory picks the folder, decides
 * on reuse, clears what does not match and builds the vault, all in its constructor; openStore()
 * then opens the store and fills it if needed. A marker file ties the two together: it is written
 * only once the history is complete, and its text must equal the requested options for a later run
 * to reuse the data. Failures surface as exceptions from check().
 */
#include "BenchHistoryFolder.h"

#include "Platform/Linux/FileSecretStore.h"
#include "Platform/Linux/LinuxBiometricAuthenticator.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kavra::bench {

// Picks the sample at the nearest rank, without interpolating. For 20 samples and 0.95 the index
// is 0.95 * 19 + 0.5 = 18.55, cut to 18, the 19th smallest. No samples give 0.
double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

void figure(const QString& name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name.toUtf8().constData(), value, unit);
    // Into a pipe or file stdout is buffered in blocks; flushing shows each figure at once and
    // keeps it if a later step ends the process abruptly.
    std::fflush(stdout);
}

void check(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(std::string("check failed: ") + what);
}

std::optional<long> statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    // The colon makes the match exact, so a field whose name merely begins with the given one is
    // not taken. A line "VmRSS:    5120 kB" yields 5120.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return std::nullopt;
}

void resetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

bool parseHistoryOption(const QStringList& args, qsizetype& i, HistoryOptions& options, void (*usage)()) {
    const QString& arg = args[i];
    const auto value = [&]() -> QString {
        // The usage callback must not return: the next line would read past the end of args.
        if (i + 1 >= args.size()) usage();
        return args[++i];
    };
    bool ok = true;
    if (arg == QLatin1String("--clips")) {
        options.clips = value().toLongLong(&ok);
        ok = ok && options.clips > 0;
    } else if (arg == QLatin1String("--mode")) {
        const QString mode = value();
        if (mode == QLatin1String("plain"))
            options.mode = SecurityMode::plain;
        else if (mode == QLatin1String("encrypted"))
            options.mode = SecurityMode::encrypted;
        else
            ok = false;
    } else if (arg == QLatin1String("--db-dir")) {
        options.dir = value();
    } else if (arg == QLatin1String("--seed")) {
        options.seed = value().toULongLong(&ok);
    } else if (arg == QLatin1String("--keep")) {
        options.keep = true;
    } else if (arg == QLatin1String("--password")) {
        options.password = value();
    } else {
        return false;
    }
    if (!ok) usage();
    return true;
}

// Removes items by name instead of the whole root, because the root may be a folder given with
// --db-dir. The marker and the vault's secrets go together with the database, so the next vault
// starts from nothing.
void BenchFolder::clear() const {
    for (const QString& name : {QStringLiteral("kavra.db"), QStringLiteral("kavra.db-wal"),
                                QStringLiteral("kavra.db-shm"), QStringLiteral("history.txt")})
        QFile::remove(root.filePath(name));
    for (const QString& folder : {blobs(), secrets(), root.filePath(QStringLiteral("prune"))})
        QDir(folder).removeRecursively();
}

// Counts the write-ahead log too, since recent writes may not have reached the main file yet. A
// missing file adds 0; blobs are not included.
qint64 BenchFolder::databaseBytes() const {
    qint64 total = 0;
    for (const QString& name : {QStringLiteral("kavra.db"), QStringLiteral("kavra.db-wal")})
        total += QFileInfo(root.filePath(name)).size();
    return total;
}

namespace {

std::shared_ptr<EncryptionManager> makeVault(const BenchFolder& folder, const HistoryOptions& options) {
    EncryptionManager::Options vaultOptions;
    vaultOptions.creationIterations = 10000;  // derived once per run; the figures are about the store
    vaultOptions.service = QStringLiteral("app.kavra.ClipboardManager.bench");
    vaultOptions.fallbackBaseDir = folder.root.filePath(QStringLiteral("legacy"));
    auto vault = std::make_shared<EncryptionManager>(std::make_shared<FileSecretStore>(folder.secrets()),
                                                     std::make_shared<LinuxBiometricAuthenticator>(), vaultOptions);
    vault->setMode(options.mode);
    if (options.mode == SecurityMode::encrypted) {
        // A kept history comes with its vault, which has to be unlocked; after clear() there is
        // none and a new one is made. The password is not part of the marker, so a kept history
        // asked for with another password can match there and is stopped by the check below if no
        // master key results.
        if (vault->hasExistingVault())
            vault->unlockWithPassword(options.password);
        else
            vault->initializeVault(options.password);
        check(vault->masterKey().has_value(), "the vault is unlocked");
    }
    return vault;
}

QString markerText(const HistoryOptions& options) {
    return QStringLiteral("clips=%1 seed=%2 mode=%3\n")
        .arg(options.clips)
        .arg(options.seed)
        .arg(options.mode == SecurityMode::encrypted ? QStringLiteral("encrypted") : QStringLiteral("plain"));
}

bool reusable(const BenchFolder& folder, const HistoryOptions& options) {
    QFile marker(folder.marker());
    if (!marker.open(QIODevice::ReadOnly)) return false;
    // The whole text is compared, so a different count, seed or mode, or a marker cut short, means
    // seeding again.
    return QString::fromUtf8(marker.readAll()) == markerText(options) && QFileInfo::exists(folder.db());
}

void writeMarker(const BenchFolder& folder, const HistoryOptions& options) {
    QFile marker(folder.marker());
    check(marker.open(QIODevice::WriteOnly | QIODevice::Truncate), "the history marker can be written");
    marker.write(markerText(options).toUtf8());
}

// Fills `temporary` only when no folder was named. QTemporaryDir deletes its folder when
// destroyed, so --keep has a lasting effect only together with --db-dir.
QString rootFor(const HistoryOptions& options, std::unique_ptr<QTemporaryDir>& temporary) {
    if (!options.dir.isEmpty()) {
        QDir().mkpath(options.dir);
        return options.dir;
    }
    temporary = std::make_unique<QTemporaryDir>();
    check(temporary->isValid(), "a scratch folder can be made");
    return temporary->path();
}

}  // namespace

// Members are initialized in the order the class declares them: temporary_ has to stay ahead of
// folder_, because rootFor assigns it while folder_ is being built.
SeededHistory::SeededHistory(const HistoryOptions& options)
    : options_(options), folder_{QDir(rootFor(options, temporary_))}, generator_(options.seed, options.clips) {
    UserDefaults::setStandardFile(folder_.root.filePath(QStringLiteral("preferences.json")));
    reuse_ = options.keep && reusable(folder_, options);
    // Must come before makeVault: clear() deletes the secrets folder, and would take a newly
    // initialized vault's items with it.
    if (!reuse_) folder_.clear();
    vault_ = makeVault(folder_, options);
}

SeededHistory::~SeededHistory() {
    if (!options_.keep) folder_.clear();
}

std::shared_ptr<ClipStore> SeededHistory::openStore() {
    const auto openStart = Clock::now();
    auto store = std::make_shared<ClipStore>(folder_.db(), folder_.blobs(), vault_);
    if (reuse_) lastOpenMs_ = msSince(openStart);
    if (!reuse_) {
        // The marker goes before the first write and returns after the last, so an interrupted run
        // leaves a history without a marker, which the next run clears and writes anew.
        QFile::remove(folder_.marker());
        const auto start = Clock::now();
        generator_.populate(*store);
        std::fprintf(stderr, "generated %lld clips in %.1f s\n", static_cast<long long>(options_.clips),
                     msSince(start) / 1000.0);
        writeMarker(folder_, options_);
        // Further calls on this object now open the written history and time that, instead of
        // generating it again.
        reuse_ = true;
    }
    return store;
}

bool seedAppHistory(const QString& folder, qint64 clips) {
    HistoryOptions history;
    history.clips = clips;
    history.dir = folder + QStringLiteral("/data/KavraClipboardManagerPlain");
    history.keep = true;  // the app opens it after this process let it go
    SeededHistory seeded(history);
    // The returned store is dropped at the end of this statement, which releases it before the
    // application opens the files. lastOpenMs() is empty exactly when this call had to generate.
    seeded.openStore();
    return !seeded.lastOpenMs().has_value();
}

}  // namespace kavra::bench
