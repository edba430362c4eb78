// Applications for the "@" filter: the running ones and the installed ones,
// scanned on a pool thread and cached for two minutes.
#include "Services/System/InstalledAppSuggestionProvider.h"

#include "Services/Search/SearchNormalization.h"

#include <QCollator>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

namespace kavra {
namespace {

// Hands `list` to `done` on the main thread, unless `context` is gone by then.
void deliver(const QPointer<QObject>& context, const InstalledAppSuggestionProvider::Completion& done,
             QList<SearchAppSuggestion> list) {
    // Queued even when the caller is already on the main thread, so a cached list also arrives
    // after allSuggestions has returned, just as a scanned one does.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [context, done, list = std::move(list)]() mutable {
            // Tested when the queued call runs, not when it was posted, so a context destroyed in
            // between drops the list. A context that was null from the start means done is not
            // called at all.
            if (context) done(std::move(list));
        },
        Qt::QueuedConnection);
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The suggestions of a scan, keyed, the first of a key kept.
class SuggestionSet {
public:
    void add(const SearchAppSuggestion& suggestion) {
        // A repeated key is ignored, so the order in which a scan adds its sources decides whose
        // spelling of the name is kept.
        const QString key = InstalledAppSuggestionProvider::suggestionKey(suggestion);
        if (keys_.contains(key)) return;
        keys_.insert(key);
        list_.append(suggestion);
    }
    bool isEmpty() const { return list_.isEmpty(); }
    // Moves the list out but leaves the keys, so the set is spent afterwards: adding a suggestion
    // it has already seen would be ignored.
    QList<SearchAppSuggestion> take() { return std::move(list_); }

private:
    QSet<QString> keys_;
    QList<SearchAppSuggestion> list_;
};

// Returns the slot itself, so that shared() can fill it and installShared() can replace it. No
// lock protects it, hence the main thread rule on both.
std::shared_ptr<InstalledAppSuggestionProvider>& sharedProvider() {
    // Lives for the process: a scan still running holds it too.
    static auto* instance = new std::shared_ptr<InstalledAppSuggestionProvider>();
    return *instance;
}

}  // namespace

const std::shared_ptr<InstalledAppSuggestionProvider>& InstalledAppSuggestionProvider::shared() {
    std::shared_ptr<InstalledAppSuggestionProvider>& instance = sharedProvider();
    if (!instance) instance = std::make_shared<InstalledAppSuggestionProvider>(Options{});
    return instance;
}

void InstalledAppSuggestionProvider::installShared(std::shared_ptr<InstalledAppSuggestionProvider> provider) {
    // Holders that copied the earlier pointer keep using the earlier provider and its cache; only
    // later reads of the slot see this one.
    sharedProvider() = std::move(provider);
}

InstalledAppSuggestionProvider::InstalledAppSuggestionProvider(Options options)
    : applications_(std::move(options.applications)),
      runningApplications_(std::move(options.runningApplications)),
      clock_(options.clock ? std::move(options.clock) : TimerSource::system()),
      pool_(options.pool ? options.pool : QThreadPool::globalInstance()) {}

void InstalledAppSuggestionProvider::suggestions(const QString& filter, int limit, QObject* context,
                                                 ScanCancellation cancelled, Completion done) {
    // The filter is normalized once, and filter and limit are applied to the complete list on
    // delivery, so the cache stays independent of any one query.
    allSuggestions(context, std::move(cancelled),
                   [normalized = normalizedFilter(filter), limit, done = std::move(done)](
                       QList<SearchAppSuggestion> all) { done(filterSuggestions(all, normalized, limit)); });
}

void InstalledAppSuggestionProvider::allSuggestions(QObject* context, ScanCancellation cancelled, Completion done) {
    const QPointer<QObject> target(context);
    // A fresh cache answers without asking cancelled.
    if (auto cached = cachedSuggestions()) {
        deliver(target, done, std::move(*cached));
        return;
    }
    // The workspace answers on the main thread only, so the running
    // applications are read here, before the walk leaves it.
    QList<SearchAppSuggestion> running;
    if (runningApplications_) running = runningApplicationSuggestions(runningApplications_());
    // The task holds a shared pointer to the provider, so its mutex, cache and source of
    // applications outlive the scan. shared_from_this needs the provider to be owned by a
    // shared_ptr already, and throws otherwise.
    pool_->start([self = shared_from_this(), target, running = std::move(running), cancelled = std::move(cancelled),
                  done = std::move(done)] {
        std::optional<QList<SearchAppSuggestion>> scanned =
            scanInstalledApplications(running, self->applications_.get(), cancelled);
        // Asks once more after the scan, since a cancellation after its last checkpoint must also
        // leave the cache alone. The caller still gets its completion, with an empty list.
        if (!scanned || (cancelled && cancelled())) {
            deliver(target, done, {});
            return;
        }
        // Stored before delivery, so a query made from done can already use the cache, and before
        // the move below empties the list.
        self->store(*scanned);
        deliver(target, done, std::move(*scanned));
    });
}

std::optional<QList<SearchAppSuggestion>> InstalledAppSuggestionProvider::cachedSuggestions() const {
    std::lock_guard lock(mutex_);
    if (!cachedSuggestions_ || !cacheTimestamp_) return std::nullopt;
    // Monotonic time: setting the wall clock back cannot keep a stale list.
    if (clock_->monotonicMillis() - *cacheTimestamp_ >= cacheLifetimeMillis) return std::nullopt;
    return cachedSuggestions_;
}

void InstalledAppSuggestionProvider::store(const QList<SearchAppSuggestion>& list) {
    std::lock_guard lock(mutex_);
    cachedSuggestions_ = list;
    // The age counts from the end of the scan. List and time change under one lock, so a reader
    // cannot pair one scan's list with another's time.
    cacheTimestamp_ = clock_->monotonicMillis();
}

QList<SearchAppSuggestion> InstalledAppSuggestionProvider::fallbackSuggestions() {
    return {
        {.appName = QStringLiteral("Files"), .appBundle = QStringLiteral("org.gnome.Nautilus")},
        {.appName = QStringLiteral("Firefox ESR"), .appBundle = QStringLiteral("firefox-esr")},
        {.appName = QStringLiteral("Text Editor"), .appBundle = QStringLiteral("org.gnome.TextEditor")},
        {.appName = QStringLiteral("Terminal"), .appBundle = QStringLiteral("org.gnome.Terminal")},
    };
}

QList<SearchAppSuggestion> InstalledAppSuggestionProvider::immediateSuggestions(const QString& filter, int limit) {
    return filterSuggestions(fallbackSuggestions(), normalizedFilter(filter), limit);
}

QList<SearchAppSuggestion> InstalledAppSuggestionProvider::filterSuggestions(const QList<SearchAppSuggestion>& list,
                                                                             const QString& normalizedFilter,
                                                                             int limit) {
    QList<SearchAppSuggestion> kept;
    for (const SearchAppSuggestion& suggestion : list) {
        // Tested before each append, so a limit of zero or less gives an empty list.
        if (kept.size() >= limit) break;
        const bool matches = normalizedFilter.isEmpty() ||
                             normalizeForSearch(suggestion.appName).contains(normalizedFilter) ||
                             (suggestion.appBundle && !suggestion.appBundle->isEmpty() &&
                              normalizeForSearch(*suggestion.appBundle).contains(normalizedFilter));
        if (matches) kept.append(suggestion);
    }
    return kept;
}

QString InstalledAppSuggestionProvider::normalizedFilter(const QString& filter) {
    return normalizeForSearch(filter.trimmed());
}

QString InstalledAppSuggestionProvider::suggestionKey(const SearchAppSuggestion& suggestion) {
    // An absent and an empty bundle give the same key, while one name with two different bundles
    // gives two keys and so stays listed twice.
    return normalizeForSearch(suggestion.appName) + u'|' + normalizeForSearch(suggestion.appBundle.value_or(QString()));
}

std::optional<QList<SearchAppSuggestion>> InstalledAppSuggestionProvider::scanInstalledApplications(
    const QList<SearchAppSuggestion>& running, const InstalledApplications* applications,
    const ScanCancellation& cancelled) {
    // An empty function means the scan cannot be cancelled; calling it unchecked would throw.
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    SuggestionSet found;
    // Running applications go in first, so for a shared key their entry is kept over the installed
    // one.
    for (const SearchAppSuggestion& suggestion : running) {
        if (isCancelled()) return std::nullopt;
        found.add(suggestion);
    }
    if (applications) {
        const std::optional<QList<InstalledApplication>> installed = applications->scan(cancelled);
        // No list at all ends the scan as cancelled, unlike an empty list, which goes on to the
        // built-in entries below.
        if (!installed) return std::nullopt;
        for (const InstalledApplication& app : *installed)
            found.add(SearchAppSuggestion{.appName = app.name, .appBundle = trimmedOrNone(app.id)});
    }
    // A single running or installed entry is enough to leave the built-in list out.
    if (found.isEmpty()) {
        for (const SearchAppSuggestion& suggestion : fallbackSuggestions()) {
            if (isCancelled()) return std::nullopt;
            found.add(suggestion);
        }
    }
    QList<SearchAppSuggestion> sorted = found.take();
    // Local to this scan, so scans running at once on the pool do not share a collator.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal and keep the order they were added in, running
    // before installed.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&collator](const auto& a, const auto& b) { return collator.compare(a.appName, b.appName) < 0; });
    return sorted;
}

QList<SearchAppSuggestion> InstalledAppSuggestionProvider::runningApplicationSuggestions(
    const QList<RunningApplication>& applications) {
    QList<SearchAppSuggestion> suggestions;
    for (const RunningApplication& app : applications) {
        const std::optional<QString> name = trimmedOrNone(app.localizedName);
        if (!name) continue;
        suggestions.append({.appName = *name, .appBundle = trimmedOrNone(app.bundleIdentifier)});
    }
    return suggestions;
}

}  // namespace kavra
