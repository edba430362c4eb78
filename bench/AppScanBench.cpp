// The application scanner's timed driver: a generated applications tree of
// 2,000 desktop entries (in nested folders, with localized names and actions,
// like a distribution's), then the median of full scans and of answers from
// the cache, one figure per line.
#include "BenchHistoryFolder.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Services/System/InstalledAppSuggestionProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <vector>

using namespace kavra;
using namespace kavra::bench;

namespace {

// Keep this a multiple of 10: writeTree hides every tenth entry starting at 0, and main expects
// entryCount / 10 to be missing. With 2005 entries, 201 would be hidden while the check reckoned
// with 200.
constexpr int entryCount = 2000;
constexpr int scanRuns = 7;
constexpr int cachedRuns = 200;

void writeTree(const QString& root) {
    const QStringList languages{"de", "fr", "es", "it", "ja", "zh_CN", "zh_TW", "pt_BR", "ru", "nl"};
    for (int i = 0; i < entryCount; ++i) {
        // Every fourth entry goes one folder down. As i is then a multiple of 4, i % 16 can only
        // be 0, 4, 8 or 12, so 500 entries share four vendor folders and 1,500 lie in the root.
        const QString folder = root + (i % 4 == 0 ? QStringLiteral("/vendor%1").arg(i % 16) : QString());
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/org.example.App%1.desktop").arg(i));
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the tree");
        QByteArray body = "[Desktop Entry]\nType=Application\nName=Application " + QByteArray::number(i) + "\n";
        for (const QString& language : languages)
            body += "Name[" + language.toUtf8() + "]=Anwendung " + QByteArray::number(i) + "\n";
        body += "Comment=A generated application for the scan benchmark\nExec=/usr/bin/app" + QByteArray::number(i) +
                " %U\nIcon=org.example.App" + QByteArray::number(i) + "\nCategories=Utility;\n";
        if (i % 10 == 0) body += "NoDisplay=true\n";
        // The action group has to come last: in a desktop entry a key belongs to the group header
        // above it, so a NoDisplay line after this one would no longer hide the application.
        body += "\n[Desktop Action new]\nName=New Window\nExec=/usr/bin/app --new\n";
        file.write(body);
    }
}

double median(std::vector<double> samples) { return percentile(std::move(samples), 0.5); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("applications"));
        writeTree(root);

        const DesktopEntryApplications applications(QStringList{root});
        std::vector<double> cold;
        qsizetype found = 0;
        for (int run = 0; run < scanRuns; ++run) {
            QElapsedTimer clock;
            clock.start();
            const auto list = InstalledAppSuggestionProvider::scanInstalledApplications({}, &applications, {});
            cold.push_back(double(clock.nsecsElapsed()) / 1e6);
            check(list.has_value(), "scan finished");
            found = list->size();
        }
        // 200 of the 2,000 entries carry NoDisplay, so 1,800 must be found. Only the last run's
        // count is compared.
        check(found == entryCount - entryCount / 10, "every shown entry found");
        figure(QStringLiteral("app_scan_cold"), median(cold), "ms");

        // Declared before the provider, which gets a bare pointer to it: locals are destroyed in
        // reverse order, so the pool outlives this reference to the provider.
        QThreadPool pool;
        auto provider = std::make_shared<InstalledAppSuggestionProvider>(InstalledAppSuggestionProvider::Options{
            .applications = std::make_shared<DesktopEntryApplications>(QStringList{root}), .pool = &pool});
        // Makes the callback interface synchronous by serving events until the answer is in. The
        // callback writes to a local by reference, so the loop must not be left before it has run.
        const auto ask = [&] {
            std::optional<QList<SearchAppSuggestion>> answer;
            provider->suggestions(QStringLiteral("application 19"), 24, &app, {},
                                  [&answer](QList<SearchAppSuggestion> list) { answer = std::move(list); });
            while (!answer) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return *answer;
        };
        ask();  // fills the cache
        std::vector<double> cached;
        for (int run = 0; run < cachedRuns; ++run) {
            QElapsedTimer clock;
            clock.start();
            const QList<SearchAppSuggestion> answer = ask();
            cached.push_back(double(clock.nsecsElapsed()) / 1e6);
            // 24 is the limit passed in ask(). Apart from case, 111 generated names contain
            // "application 19", 11 of them hidden, which leaves 100 to fill it.
            check(answer.size() == 24, "cached answer");
        }
        figure(QStringLiteral("app_scan_cached"), median(cached), "ms");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
    }
    return 1;
}
