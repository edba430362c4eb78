/*
 * Generates a reproducible clipboard history, and the copies and queries measured against it. The
 * constructor derives a vocabulary, its frequency table and the application names from the seed;
 * clip() then rebuilds a clip from its index with a generator of its own. So populate() can stream
 * the history in batches, and repeatedTextCopy() can recover a stored text without asking the
 * store. Fresh and repeated copies draw from the shared random_ and freshCounter_ instead, so
 * their results depend on the order of calls.
 */
#include "StoreBenchHistory.h"

#include "Platform/PngEncoding.h"

#include <QDateTime>
#include <QImage>

#include <algorithm>

namespace kavra::bench {

namespace {

constexpr qint64 historyStart = 1767225600000;  // 2026-01-01 UTC
constexpr qint64 historySpan = 365LL * 24 * 3600 * 1000;
constexpr int appCount = 1000;
constexpr int batchSize = 500;

const char* const syllables[] = {"ka",  "ro",  "mi", "sel", "tan", "vor", "lu",  "pe",  "dri", "on",  "qua", "ster",
                                 "bel", "nim", "ga", "tho", "rix", "ul",  "fen", "cal", "mo",  "dan", "shi", "ver"};
const char* const topApps[] = {"Editor", "Terminal",    "Browser", "Mail",     "Chat",
                               "Notes",  "Spreadsheet", "Files",   "Designer", "Calendar"};
const char* const folders[] = {"/home/user/Documents", "/home/user/Pictures", "/home/user/Downloads",
                               "/home/user/src/project", "/tmp"};
const char* const extensions[] = {".txt", ".pdf", ".png", ".odt", ".tar.gz", ".cpp", ""};

// A letter of another script for each Latin letter, so generated words keep
// their shape across scripts.
QChar transliterate(QChar latin, int script) {
    // Expects a to z, giving 0 to 25. For 'c' the offset is 2: U+0432 in Cyrillic, U+4EC2 among
    // the ideographs. Greek wraps after 24 letters, so 'y' comes out like 'a'.
    const int offset = latin.toLatin1() - 'a';
    switch (script) {
        case 0: return QChar(0x0430 + offset);        // Cyrillic
        case 1: return QChar(0x03B1 + offset % 24);   // Greek
        case 2: return QChar(0x0627 + offset % 26);   // Arabic
        default: return QChar(0x4E00 + offset * 97);  // CJK ideographs
    }
}

// Spreads the index over the colour channels so that clips get different images: 2 and 258 share
// red 62 at the left edge but differ in green, 0 against 1. A failed encoding yields empty bytes.
QByteArray smallPng(qint64 index) {
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(int(index * 31 + x) & 0xff, int(index >> 8) & 0xff, int(index >> 16) ^ y));
    return encodePNG(image).value_or(QByteArray());
}

}  // namespace

// The clip count shapes content as well as length: it sets the step between times and how often
// the rare word appears. With 1,000,000 clips that word can fall on one index in 5,000; below
// 10,000 clips the floor of 50 applies.
HistoryGenerator::HistoryGenerator(quint64 seed, qint64 clips)
    : seed_(seed), clips_(clips), rareEvery_(std::max<qint64>(50, clips / 200)), random_(seed * 7919 + 17) {
    std::mt19937_64 random(seed);
    QSet<QString> seen;
    // Duplicates are drawn again, so all 4,000 words are distinct. Two syllables give only 576
    // combinations; the longer words make up the rest.
    while (vocabulary_.size() < 4000) {
        QString word;
        const int parts = 2 + static_cast<int>(random() % 3);
        for (int i = 0; i < parts; ++i) word += QLatin1String(syllables[random() % std::size(syllables)]);
        if (word.size() < 4 || seen.contains(word)) continue;
        seen.insert(word);
        vocabulary_.push_back(word);
    }
    // Zipf weights: the word at rank r counts 1 / (r + 1). Divided by their total, about 8.87, the
    // running sums end at 1 and the first word gets about 11% of the picks.
    double total = 0;
    for (std::size_t rank = 0; rank < vocabulary_.size(); ++rank) {
        total += 1.0 / static_cast<double>(rank + 1);
        cumulativeWeights_.push_back(total);
    }
    for (double& weight : cumulativeWeights_) weight /= total;
    for (const char* name : topApps) appNames_.append(QLatin1String(name));
    for (int i = appNames_.size(); i < appCount; ++i)
        appNames_.append(QStringLiteral("Tool%1").arg(i, 4, 10, QLatin1Char('0')));
}

// A generator per index lets clips be made in any order, with the same result. The products may
// wrap, which is well defined for unsigned values.
std::mt19937_64 HistoryGenerator::randomFor(qint64 index) const {
    return std::mt19937_64(seed_ * 0x9E3779B97F4A7C15ULL + static_cast<quint64>(index) * 0xBF58476D1CE4E5B9ULL);
}

HistoryGenerator::Shape HistoryGenerator::shapeOf(std::mt19937_64& random) const {
    const int r = static_cast<int>(random() % 100);
    if (r < 45) return Shape::shortText;
    if (r < 60) return Shape::sentence;
    if (r < 68) return Shape::longText;
    if (r < 78) return Shape::fileList;
    if (r < 88) return Shape::otherScript;
    if (r < 90) return Shape::image;
    return Shape::repeat;
}

// Adds whole words until the target is reached, so a text can run a little past maxChars. maxChars
// must not be below minChars, as their difference plus one is the modulus.
QString HistoryGenerator::words(std::mt19937_64& random, int minChars, int maxChars) const {
    std::uniform_real_distribution<double> unit(0, 1);
    const int target = minChars + static_cast<int>(random() % static_cast<quint64>(maxChars - minChars + 1));
    QString text;
    while (text.size() < target) {
        if (!text.isEmpty()) text += random() % 12 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
        // Vocabulary words have at least four letters; this plants the two-letter word that the
        // two_char and cancel queries contain.
        if (random() % 30 == 0) {
            text += QStringLiteral("ok");
            continue;
        }
        // The first running sum not below pick decides: 0.15 passes rank 0 (about 0.113) and stops
        // at rank 1 (about 0.169).
        const double pick = unit(random);
        const auto rank =
            std::lower_bound(cumulativeWeights_.begin(), cumulativeWeights_.end(), pick) - cumulativeWeights_.begin();
        text += vocabulary_[std::min<std::size_t>(rank, vocabulary_.size() - 1)];
    }
    return text;
}

QString HistoryGenerator::scriptText(std::mt19937_64& random) const {
    const int script = static_cast<int>(random() % 4);
    const QString latin = words(random, 10, 160);
    QString text;
    for (QChar c : latin) text += c.isLetter() ? transliterate(c, script) : c;
    return text;
}

// The step is a whole number of milliseconds: 31,536 for 1,000,000 clips. The lower bound of 1
// avoids a division by zero when there are no clips.
qint64 HistoryGenerator::timeOf(qint64 index) const {
    return historyStart + index * (historySpan / std::max<qint64>(clips_, 1));
}

// The three draws in ten that miss the top list spread over all 1,000 names, top ones included, so
// a top application gets about 7.03% of events and another one 0.03%.
int HistoryGenerator::appOf(std::mt19937_64& random) const {
    if (random() % 10 < 7) return static_cast<int>(random() % std::size(topApps));
    return static_cast<int>(random() % appCount);
}

// A repeat rebuilds a clip of lower index by recursion, which ends at index 0 at the latest, where
// a repeat becomes a short text. The order of draws is part of the result: an added or moved draw
// changes the clips of a seed.
MigratableClip HistoryGenerator::clip(qint64 index) const {
    std::mt19937_64 random = randomFor(index);
    MigratableClip clip;
    Shape shape = shapeOf(random);
    if (shape == Shape::repeat && index > 0) {
        // Copied again: the earlier clip's content, with events of its own.
        MigratableClip earlier = this->clip(static_cast<qint64>(random() % static_cast<quint64>(index)));
        clip.kind = earlier.kind;
        clip.text = earlier.text;
        clip.isFile = earlier.isFile;
        clip.imageData = earlier.imageData;
    } else {
        if (shape == Shape::repeat) shape = Shape::shortText;
        switch (shape) {
            case Shape::shortText: clip.text = words(random, 8, 120); break;
            case Shape::sentence: clip.text = words(random, 180, 220); break;
            case Shape::longText: clip.text = words(random, 1000, 6000); break;
            case Shape::otherScript: clip.text = scriptText(random); break;
            case Shape::fileList: {
                QStringList paths;
                const int count = 1 + static_cast<int>(random() % 4);
                for (int i = 0; i < count; ++i) {
                    paths.append(QLatin1String(folders[random() % std::size(folders)]) + QLatin1Char('/') +
                                 words(random, 4, 16).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                 QString::number(index) + QLatin1String(extensions[random() % std::size(extensions)]));
                }
                clip.text = paths.join(QLatin1Char('\n'));
                clip.isFile = true;
                break;
            }
            case Shape::image:
                clip.kind = ClipKind::imageOnly;
                clip.imageData = smallPng(index);
                break;
            case Shape::repeat: break;
        }
        // Only new text gets the planted phrases. A repeat carries those of its source, so their
        // final counts also depend on the repeats.
        if (clip.text && !clip.isFile) {
            if (index % rareEvery_ == 7) *clip.text += QStringLiteral(" zephyrquill");
            if (random() % 200 == 0) *clip.text += QStringLiteral(" quarterly harvest report");
        }
    }

    const qint64 time = timeOf(index);
    const auto event = [&](ClipEventType type, qint64 at) {
        const int app = appOf(random);
        MigratableEvent e;
        e.type = type;
        e.time = at;
        e.appName = appNames_[app];
        e.appBundle = QStringLiteral("org.example.") + appNames_[app].toLower();
        e.windowTitle = appNames_[app] + QStringLiteral(" window");
        return e;
    };
    clip.events.append(event(ClipEventType::copy, time));
    if (random() % 10 == 0) clip.events.append(event(ClipEventType::copy, time + 1 + qint64(random() % 3600000)));
    const int pastes = random() % 10 < 3 ? 1 + static_cast<int>(random() % 2) : 0;
    for (int i = 0; i < pastes; ++i)
        clip.events.append(event(ClipEventType::paste, time + 1 + qint64(random() % (7LL * 24 * 3600000))));
    // A paste may fall before the second copy, so the events need sorting. The first copy stays
    // first, since the others are at least 1 ms later.
    std::sort(clip.events.begin(), clip.events.end(),
              [](const MigratableEvent& a, const MigratableEvent& b) { return a.time < b.time; });
    return clip;
}

void HistoryGenerator::populate(ClipStore& store) const {
    QList<MigratableClip> batch;
    batch.reserve(batchSize);
    for (qint64 index = 0; index < clips_; ++index) {
        batch.append(clip(index));
        // The second condition sends the short last batch: 1,200 clips go as 500, 500 and 200.
        if (batch.size() == batchSize || index + 1 == clips_) {
            store.importBatch(batch, historyStart);
            batch.clear();
        }
    }
}

GeneratedCopy HistoryGenerator::freshTextCopy(int bytes) {
    // The run's start time keeps texts fresh in a history kept from earlier runs.
    static const qint64 run = QDateTime::currentMSecsSinceEpoch();
    const QString marker = QStringLiteral(" #%1-%2-%3").arg(seed_).arg(run).arg(++freshCounter_);
    // The marker leads, so trimming to size never cuts it off.
    QString text = marker.mid(1) + QLatin1Char(' ') + words(random_, bytes - 20, bytes);
    text.truncate(bytes);
    const int app = appOf(random_);
    // Both kinds of copy raise freshCounter_, so each is dated one second after the one before,
    // beyond the first copy of every stored clip.
    return {text, QStringLiteral("org.example.") + appNames_[app].toLower(), appNames_[app],
            appNames_[app] + QStringLiteral(" window"), historyStart + historySpan + freshCounter_ * 1000};
}

// Rebuilds randomly chosen clips until one is plain text, passing over images and file lists.
// clips_ must be above zero, since it is the modulus.
GeneratedCopy HistoryGenerator::repeatedTextCopy() {
    for (;;) {
        const MigratableClip stored = clip(static_cast<qint64>(random_() % static_cast<quint64>(clips_)));
        if (!stored.text || stored.isFile || stored.kind != ClipKind::textOnly) continue;
        const int app = appOf(random_);
        return {*stored.text, QStringLiteral("org.example.") + appNames_[app].toLower(), appNames_[app],
                appNames_[app] + QStringLiteral(" window"), historyStart + historySpan + ++freshCounter_ * 1000};
    }
}

// Low vocabulary ranks give frequent words, 150 and 250 much scarcer ones. "zephyrquill" and
// "harvest report" must match the phrases clip() plants, or these queries find nothing.
QList<BenchQuery> HistoryGenerator::searchQueries() const {
    return {
        {QStringLiteral("common"), vocabulary_[0]},
        {QStringLiteral("rare"), QStringLiteral("zephyrquill")},
        {QStringLiteral("two_char"), QStringLiteral("ok ") + vocabulary_[3]},
        {QStringLiteral("phrase"), QStringLiteral("\"harvest report\"")},
        {QStringLiteral("or"), vocabulary_[150] + QStringLiteral(" or ") + vocabulary_[250]},
        {QStringLiteral("term_app"), vocabulary_[1] + QStringLiteral(" @Editor")},
        {QStringLiteral("app_only"), QStringLiteral("@Terminal")},
    };
}

QString HistoryGenerator::cancelQuery() const { return QStringLiteral("ok ") + vocabulary_[0]; }

// The filters range from broad to exact: "tool" fits 990 generated names, "tool05" the hundred
// from Tool0500 to Tool0599, "tool0999" a single one.
QStringList HistoryGenerator::appFilters() const {
    return {QStringLiteral("ed"),       QStringLiteral("t"),    QStringLiteral("tool"),
            QStringLiteral("tool05"),   QStringLiteral("brow"), QStringLiteral("org.example.m"),
            QStringLiteral("tool0999"), QStringLiteral("cal")};
}

}  // namespace kavra::bench
