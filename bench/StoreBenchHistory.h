#pragma once

// The seeded synthetic history of the store driver: a realistic mix of short
// and long texts in several scripts, file lists and small images, copied and
// pasted from 1,000 applications over a year. Clip i is a pure function of
// the seed and i, so a kept history can be measured again without holding
// its texts in memory.

#include "Services/Storage/ClipStore.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <random>
#include <vector>

namespace kavra::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct GeneratedCopy {
    QString text;
    QString appBundle;
    QString appName;
    QString windowTitle;
    qint64 time = 0;
};

struct BenchQuery {
    QString id;    // the figure's query id
    QString text;  // the rich query
};

class HistoryGenerator {
public:
    HistoryGenerator(quint64 seed, qint64 clips);

    // Writes the history through the store's batch import, 500 clips per transaction.
    void populate(ClipStore& store) const;

    // A text of about `bytes` UTF-8 bytes that no earlier call or clip produced.
    GeneratedCopy freshTextCopy(int bytes);
    // The text of a stored plain-text clip, copied again.
    GeneratedCopy repeatedTextCopy();

    QList<BenchQuery> searchQueries() const;
    // A query whose verification reads every stored text.
    QString cancelQuery() const;
    // Application filter texts, typed prefixes of stored application names.
    QStringList appFilters() const;

    MigratableClip clip(qint64 index) const;

private:
    enum class Shape { shortText, sentence, longText, fileList, otherScript, image, repeat };
    Shape shapeOf(std::mt19937_64& random) const;
    QString words(std::mt19937_64& random, int minChars, int maxChars) const;
    QString scriptText(std::mt19937_64& random) const;
    qint64 timeOf(qint64 index) const;
    int appOf(std::mt19937_64& random) const;
    std::mt19937_64 randomFor(qint64 index) const;

    quint64 seed_;
    qint64 clips_;
    qint64 rareEvery_;
    std::vector<QString> vocabulary_;
    std::vector<double> cumulativeWeights_;
    QStringList appNames_;
    std::mt19937_64 random_;
    qint64 freshCounter_ = 0;
};

}  // namespace kavra::bench
