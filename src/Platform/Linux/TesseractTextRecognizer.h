#pragma once

#include "Platform/TextRecognizer.h"

#include <QStringList>

#include <array>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tesseract {
class TessBaseAPI;
}

namespace kavra {

struct TesseractOptions {
    // The folder of the language data. None: $TESSDATA_PREFIX, else the
    // library's default folder.
    std::optional<QString> dataPath{};
    // The engine is released after this long without an image.
    std::chrono::milliseconds idleRelease = std::chrono::seconds(60);
    // One image stops after this much processor time of the recognizing
    // thread and gives none; a busy machine only makes it take longer.
    std::chrono::milliseconds deadline = std::chrono::seconds(60);
    // Larger images are decoded scaled to this longer edge.
    double maxPixelSize = 4000;
};

// The text recognizer on Tesseract 5: the LSTM engine, automatic page
// segmentation, the languages' dictionaries on, and every installed one of
// Simplified Chinese, Traditional Chinese, Japanese and English, combined in
// that order. One engine is made at the first image and released after
// `idleRelease` without work (it holds about 200 MB with the four languages).
// An image's `deadline` is counted in the processor time of the thread that
// recognizes it.
//
// recognizeText runs one call at a time on the caller's (recognition) thread;
// the release runs on a thread of its own. Not copyable.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    explicit TesseractTextRecognizer(TesseractOptions options = {});
    ~TesseractTextRecognizer() override;

    std::optional<QString> recognizeText(const QByteArray& imageData,
                                         const RecognitionCancellation& cancellation) override;

    // The language data folder used. Any thread.
    const QString& dataPath() const { return dataPath_; }
    // The Tesseract codes of the supported languages found installed, in
    // preference order ("chi_sim", "chi_tra", "jpn", "eng"). Any thread.
    const QStringList& languages() const { return languages_; }
    // Whether an engine is loaded now. Any thread.
    bool isEngineLoaded() const;
    // Releases the engine now (the next image loads it again). Any thread.
    void releaseEngine();

private:
    // Loads the engine when none is loaded; false when it cannot. Called with mutex_ held.
    bool ensureEngine();
    void runReleaseTimer();
    static void destroyEngine(std::unique_ptr<tesseract::TessBaseAPI> engine);

    const TesseractOptions options_;
    QString dataPath_;
    QStringList languages_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<tesseract::TessBaseAPI> engine_;
    std::chrono::steady_clock::time_point lastUse_{};
    bool stopping_ = false;
    bool loggedNoLanguage_ = false;
    std::thread releaser_;  // last: starts once the members above exist
};

// The Tesseract codes of the supported recognition languages, in preference
// order, with their system names ("zh-Hans", "zh-Hant", "ja", "en-US").
struct RecognitionLanguage {
    const char* name;
    const char* tesseractCode;
};
const std::array<RecognitionLanguage, 4>& preferredRecognitionLanguages();

}  // namespace kavra
