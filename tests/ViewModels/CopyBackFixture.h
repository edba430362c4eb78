#pragma once

// The model fixture with a fake pasteboard and a scripted text recognizer,
// plus helpers to seed clips and wait for the model's background work.

#include "ViewModels/AppModelFixture.h"
#include "fakes/FakePasteboard.h"
#include "fakes/FakeTextRecognizer.h"
#include "support/OnStore.h"

#include "Platform/ImageTranscoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace kavra::test {

class CopyBackTest : public AppModelTest {
protected:
    // A plain history's options on the fake pasteboard and text recognizer.
    AppModelOptions copyBackOptions() {
        SecurityModeManager::set(SecurityMode::plain);
        AppModelOptions given = options();
        given.pasteboard = pasteboard;
        given.dependencies->imageTranscoder = makeQtImageTranscoder();
        given.dependencies->textRecognizer = recognizer;
        return given;
    }
    AppModel& makeCopyBackModel() {
        AppModel& opened = makeModel(copyBackOptions());
        EXPECT_NE(opened.store(), nullptr);
        return opened;
    }

    // Runs the main thread's events until `done` holds; false after 5 s.
    static bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThreadPool::globalInstance()->waitForDone(5);
        }
        return true;
    }
    // Lets every queued task and event run.
    static void settle() {
        for (int i = 0; i < 20; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    // Records a copy in the model's store (off the main thread); its list row.
    ClipListItem seed(const RecordCopyRequest& request) {
        std::optional<ClipListItem> item;
        QThreadPool::globalInstance()->start([&] {
            const RecordCopyResult result = model->store()->recordCopy(request);
            item = model->store()->fetchEvent(result.eventId);
        });
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(item.has_value());
        return item.value_or(ClipListItem{});
    }
    ClipListItem seedText(const QString& text, std::optional<QList<RichTypeInput>> richTypes = std::nullopt) {
        return seed({.kind = ClipKind::textOnly, .text = text, .createdAt = ++clock_, .richTypes = richTypes});
    }
    template <typename F>
    auto onStore(F work) {
        return test::onStore(*model->store(), std::move(work));
    }

    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeTextRecognizer> recognizer = std::make_shared<FakeTextRecognizer>();
    qint64 clock_ = 1'700'000'000'000;
};

// The outcome callbacks of one request, counted.
struct Outcome {
    int cancelled = 0;
    int nothing = 0;
    int completed = 0;
    AppModel::ClipboardWriteCallbacks callbacks() {
        return {.onWriteCancelled = [this] { ++cancelled; },
                .onNothingToWrite = [this] { ++nothing; },
                .completion = [this] { ++completed; }};
    }
    int total() const { return cancelled + nothing + completed; }
};

}  // namespace kavra::test
