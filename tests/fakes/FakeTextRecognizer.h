#pragma once

#include "Platform/TextRecognizer.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavra::test {

// A recognizer scripted by the test: the text of each image's bytes, an
// optional hold that keeps a recognition running until released or
// cancelled, and a record of the calls. Thread-safe.
class FakeTextRecognizer final : public TextRecognizer {
public:
    std::optional<QString> recognizeText(const QByteArray& imageData,
                                         const RecognitionCancellation& cancellation) override {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        while (held_ && (deaf_ || !cancellation.isCancelled())) changed_.wait_for(lock, std::chrono::milliseconds(5));
        ++finished_;
        changed_.notify_all();
        if (cancellation.isCancelled()) {
            ++cancelled_;
            return std::nullopt;
        }
        return texts_.value(imageData);
    }

    void setText(const QByteArray& imageData, std::optional<QString> text) {
        std::lock_guard lock(mutex_);
        texts_.insert(imageData, text);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Held until released, whatever the cancellation: an engine still loading.
    void holdDeaf() {
        std::lock_guard lock(mutex_);
        held_ = true;
        deaf_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        deaf_ = false;
        changed_.notify_all();
    }
    // Waits until `count` recognitions have started (finished); false on time-out.
    bool waitStarted(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return started_ >= count; });
    }
    bool waitFinished(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return finished_ >= count; });
    }
    int cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QHash<QByteArray, std::optional<QString>> texts_;
    bool held_ = false;
    bool deaf_ = false;
    int started_ = 0;
    int finished_ = 0;
    int cancelled_ = 0;
};

}  // namespace kavra::test
