#include "Platform/Linux/TesseractTextRecognizer.h"

#include "Platform/Linux/OcrImage.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <leptonica/allheaders.h>
#include <malloc.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <chrono>
#include <time.h>

#ifdef __SANITIZE_ADDRESS__
// An engine still loaded when the process exits leaves its dictionaries in
// Tesseract's process-wide cache, which is only emptied by an idle release
// (emptying it from a destructor at exit would race the cache's own static
// destruction): not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:tesseract::DawgLoader::Load\nleak:tesseract::SquishedDawg::read_squished_dawg\n";
}
#endif

namespace kavra {

namespace {

QString defaultDataPath() {
    const QString fromEnvironment = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return QStringLiteral(KAVRA_TESSDATA_DEFAULT);
}

std::chrono::nanoseconds threadProcessorTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// What the engine asks between words: stop for a cancellation, or once the
// image has had its processor time. (The engine's own deadline is wall time,
// which a busy machine runs out without any work done.)
struct RecognitionWatch {
    const RecognitionCancellation* cancellation;
    std::chrono::nanoseconds processorTimeEnd;
    bool overDeadline = false;
};

bool cancelRecognition(void* watched, int /*words*/) {
    auto* watch = static_cast<RecognitionWatch*>(watched);
    if (watch->cancellation->isCancelled()) return true;
    if (threadProcessorTime() >= watch->processorTimeEnd) watch->overDeadline = true;
    return watch->overDeadline;
}

// Lines in the recognizer's order, each without its line break, empty ones skipped.
QString joinedTextLines(tesseract::TessBaseAPI& engine) {
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> iterator(engine.GetIterator());
    if (!iterator) return {};
    do {
        std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text) continue;
        QString line = QString::fromUtf8(text.get());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        lines.append(line);
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
    return lines.join(QLatin1Char('\n')).trimmed();
}

}  // namespace

const std::array<RecognitionLanguage, 4>& preferredRecognitionLanguages() {
    static const std::array<RecognitionLanguage, 4> languages{{
        {"zh-Hans", "chi_sim"},
        {"zh-Hant", "chi_tra"},
        {"ja", "jpn"},
        {"en-US", "eng"},
    }};
    return languages;
}

TesseractTextRecognizer::TesseractTextRecognizer(TesseractOptions options)
    : options_(std::move(options)), dataPath_(options_.dataPath.value_or(defaultDataPath())) {
    const QDir folder(dataPath_);
    for (const RecognitionLanguage& language : preferredRecognitionLanguages()) {
        const QString code = QString::fromLatin1(language.tesseractCode);
        if (QFileInfo::exists(folder.filePath(code + QStringLiteral(".traineddata")))) languages_.append(code);
    }
    releaser_ = std::thread([this] { runReleaseTimer(); });
}

TesseractTextRecognizer::~TesseractTextRecognizer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    releaser_.join();
}

bool TesseractTextRecognizer::isEngineLoaded() const {
    std::lock_guard lock(mutex_);
    return engine_ != nullptr;
}

void TesseractTextRecognizer::releaseEngine() {
    std::unique_ptr<tesseract::TessBaseAPI> released;
    {
        std::lock_guard lock(mutex_);
        released = std::move(engine_);
    }
    destroyEngine(std::move(released));
}

void TesseractTextRecognizer::destroyEngine(std::unique_ptr<tesseract::TessBaseAPI> released) {
    if (!released) return;
    released->End();
    released.reset();
    // Tesseract keeps every language's dictionaries in a process-wide cache
    // after the engine ends, for the next engine to reuse. Only unused ones
    // are dropped, so an engine of another recognizer keeps its own.
    tesseract::TessBaseAPI::ClearPersistentCache();
    // The models are many small blocks: give the freed pages back, or the
    // idle process keeps them.
    malloc_trim(0);
}

bool TesseractTextRecognizer::ensureEngine() {
    if (engine_) return true;
    if (languages_.isEmpty()) {
        if (!loggedNoLanguage_) {
            qWarning("Text recognition is off: no recognition language is installed in %s", qPrintable(dataPath_));
            loggedNoLanguage_ = true;
        }
        return false;
    }
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    // The engine's own chatter ("Estimating resolution as ...") would go to
    // the terminal on every image; what fails is told by the result.
    engine->SetVariable("debug_file", "/dev/null");
    const QByteArray path = dataPath_.toUtf8();
    const QByteArray codes = languages_.join(QLatin1Char('+')).toUtf8();
    if (engine->Init(path.constData(), codes.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        qWarning("Text recognition is off: the recognition languages could not be loaded from %s",
                 qPrintable(dataPath_));
        return false;
    }
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    engine_ = std::move(engine);
    return true;
}

std::optional<QString> TesseractTextRecognizer::recognizeText(const QByteArray& imageData,
                                                              const RecognitionCancellation& cancellation) {
    if (cancellation.isCancelled()) return std::nullopt;
    std::optional<QImage> decoded = ocrImage(imageData, options_.maxPixelSize);
    if (!decoded || cancellation.isCancelled()) return std::nullopt;
    const QImage image = decoded->convertToFormat(QImage::Format_Grayscale8);
    decoded.reset();

    // One recognition thread is the whole budget: the engine's parallel
    // loops would otherwise spin a thread per core against the rest of the desktop.
    // Its loops also name their own team size (four, at every step of a
    // line), which the thread count does not cap; no active level at all
    // makes every one of them run on this thread alone. Those per-step teams
    // cost several times the recognition itself in wake-ups.
    omp_set_num_threads(1);
    omp_set_max_active_levels(0);
    std::unique_lock lock(mutex_);
    if (!ensureEngine()) return std::nullopt;
    lastUse_ = std::chrono::steady_clock::now();
    tesseract::TessBaseAPI& engine = *engine_;
    engine.SetImage(image.constBits(), image.width(), image.height(), 1, static_cast<int>(image.bytesPerLine()));
    // Every loop of the engine runs on this thread (see above).
    RecognitionWatch watch{.cancellation = &cancellation, .processorTimeEnd = threadProcessorTime() + options_.deadline};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRecognition;
    monitor.cancel_this = &watch;
    const int status = engine.Recognize(&monitor);
    std::optional<QString> result;
    if (status == 0 && !cancellation.isCancelled() && !watch.overDeadline) {
        QString text = joinedTextLines(engine);
        if (!text.isEmpty()) result = std::move(text);
    }
    engine.Clear();
    lastUse_ = std::chrono::steady_clock::now();
    lock.unlock();
    wake_.notify_all();
    return result;
}

void TesseractTextRecognizer::runReleaseTimer() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!engine_) {
            wake_.wait(lock);
            continue;
        }
        const auto releaseAt = lastUse_ + options_.idleRelease;
        if (std::chrono::steady_clock::now() < releaseAt) {
            wake_.wait_until(lock, releaseAt);
            continue;
        }
        std::unique_ptr<tesseract::TessBaseAPI> released = std::move(engine_);
        lock.unlock();
        destroyEngine(std::move(released));
        lock.lock();
    }
}

}  // namespace kavra
