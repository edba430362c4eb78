#pragma once

#include "Views/Components/FilePicking.h"

#include <utility>
#include <vector>

namespace kavra::test {

// File dialogs the test answers: each pick is recorded and waits until
// answer() (a path, or none for Cancel) runs its completion. Main thread.
class FakeFilePicking final : public FilePicking {
public:
    enum class Kind { save, open };
    struct Pick {
        Kind kind = Kind::open;
        QWidget* window = nullptr;
        SaveFileRequest save;
        OpenFileRequest open;
    };

    void pickSaveFile(QWidget* window, const SaveFileRequest& request, FilePickCompletion completion) override {
        picks.push_back({.kind = Kind::save, .window = window, .save = request, .open = {}});
        pending_ = std::move(completion);
    }
    void pickOpenFile(QWidget* window, const OpenFileRequest& request, FilePickCompletion completion) override {
        picks.push_back({.kind = Kind::open, .window = window, .save = {}, .open = request});
        pending_ = std::move(completion);
    }

    bool isWaiting() const { return static_cast<bool>(pending_); }
    // Answers the dialog shown last; false when none waits.
    bool answer(const std::optional<QString>& path) {
        if (!pending_) return false;
        std::exchange(pending_, nullptr)(path);
        return true;
    }

    std::vector<Pick> picks;

private:
    FilePickCompletion pending_;
};

}  // namespace kavra::test
