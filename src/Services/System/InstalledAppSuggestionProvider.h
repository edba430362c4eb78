#pragma once

#include "Models/ClipModels.h"
#include "Platform/InstalledApplications.h"
#include "Platform/TimerSource.h"
#include "Platform/Workspace.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace kavra {

// Whether the caller of a scan has given up on it; asked at each of the
// scan's checkpoints. Any thread.
using ScanCancellation = std::function<bool()>;

// The applications the "@" filter offers beyond those the history recorded:
// the running ones and the installed ones, as one sorted list kept for two
// minutes, plus the built-in list offered before any scan answers. One
// instance serves both result lists.
// The cache is guarded by a mutex; scans run on a thread pool, off the main
// thread, and are not coalesced (the last to finish fills the cache). Not
// copyable.
class InstalledAppSuggestionProvider : public std::enable_shared_from_this<InstalledAppSuggestionProvider> {
public:
    struct Options {
        // The installed applications; none: no application counts as installed.
        std::shared_ptr<const InstalledApplications> applications = nullptr;
        // The running applications; asked on the main thread before a scan.
        // None: no application counts as running.
        std::function<QList<RunningApplication>()> runningApplications = nullptr;
        // The cache's clock (its monotonic time); none: TimerSource::system().
        std::shared_ptr<TimerSource> clock = nullptr;
        // Where scans run; none: QThreadPool::globalInstance(). Must outlive
        // the provider's scans.
        QThreadPool* pool = nullptr;
    };
    // A completed scan is reused for this long.
    static constexpr std::int64_t cacheLifetimeMillis = 120'000;

    // The process's instance, which both result lists share: the one the
    // entry installed (its desktop's installed and running applications),
    // else one made on first use with neither, which offers the built-in
    // list. Never destroyed. Main thread.
    static const std::shared_ptr<InstalledAppSuggestionProvider>& shared();
    // Makes `provider` the process's instance, before the result lists that
    // take shared() are made. Main thread.
    static void installShared(std::shared_ptr<InstalledAppSuggestionProvider> provider);

    explicit InstalledAppSuggestionProvider(Options options);
    InstalledAppSuggestionProvider(const InstalledAppSuggestionProvider&) = delete;
    InstalledAppSuggestionProvider& operator=(const InstalledAppSuggestionProvider&) = delete;

    using Completion = std::function<void(QList<SearchAppSuggestion>)>;

    // The entries of allSuggestions whose name or bundle contains the
    // normalized filter, at most `limit`. Main thread; `done` runs later on
    // the main thread, unless `context` is gone by then.
    void suggestions(const QString& filter, int limit, QObject* context, ScanCancellation cancelled, Completion done);
    // The whole sorted list: the cache while it is younger than two minutes,
    // else a new scan that fills it. A scan cancelled meanwhile gives the
    // empty list and leaves the cache as it was. Main thread; `done` as above.
    void allSuggestions(QObject* context, ScanCancellation cancelled, Completion done);
    // The cached list while it is fresh, else none. Any thread.
    std::optional<QList<SearchAppSuggestion>> cachedSuggestions() const;

    // The built-in list offered before a scan answers: the Debian desktop's
    // file manager, browser, text editor and terminal, in that order.
    static QList<SearchAppSuggestion> fallbackSuggestions();
    // filterSuggestions over the built-in list; never touches the disk. Any thread.
    static QList<SearchAppSuggestion> immediateSuggestions(const QString& filter, int limit);
    // `normalizedFilter` empty: the first `limit` entries; else, in order, the
    // entries whose name or present bundle, normalized, contains it, at most
    // `limit`. Pure; any thread.
    static QList<SearchAppSuggestion> filterSuggestions(const QList<SearchAppSuggestion>& list,
                                                        const QString& normalizedFilter, int limit);
    // The filter trimmed and normalized for search. Pure; any thread.
    static QString normalizedFilter(const QString& filter);
    // The identity of an application here and in the suggestion merge: the
    // normalized name, "|", the normalized bundle (empty when absent).
    static QString suggestionKey(const SearchAppSuggestion& suggestion);

    // One scan: `running` first, then the scan of `applications` (none:
    // nothing installed), each named by its name with its id as the bundle,
    // de-duplicated by key, the first of a key kept; the built-in list when
    // nothing was found; sorted by name, case-insensitively, stable. None
    // when `cancelled` answered true at a checkpoint. Any thread (a pool
    // thread).
    static std::optional<QList<SearchAppSuggestion>> scanInstalledApplications(
        const QList<SearchAppSuggestion>& running, const InstalledApplications* applications,
        const ScanCancellation& cancelled);
    // The running applications with a name, in order, names and bundles
    // trimmed (a blank bundle is absent). Pure; any thread.
    static QList<SearchAppSuggestion> runningApplicationSuggestions(const QList<RunningApplication>& applications);

private:
    void store(const QList<SearchAppSuggestion>& list);

    const std::shared_ptr<const InstalledApplications> applications_;
    const std::function<QList<RunningApplication>()> runningApplications_;
    const std::shared_ptr<TimerSource> clock_;
    QThreadPool* const pool_;
    mutable std::mutex mutex_;
    std::optional<QList<SearchAppSuggestion>> cachedSuggestions_;
    std::optional<std::int64_t> cacheTimestamp_;  // monotonic milliseconds
};

}  // namespace kavra
