#include "fakes/ManualTimerSource.h"

#include "ViewModels/AppMessages.h"

#include <gtest/gtest.h>
#include <QVariant>

#include <chrono>
#include <memory>

using namespace kavra;
using std::chrono::milliseconds;

namespace {

// Counts a signal's emissions (this suite has no Qt Test).
class MessagesSignalCount {
public:
    template <typename Object, typename Signal>
    MessagesSignalCount(Object* sender, Signal signal) {
        connection_ = QObject::connect(sender, signal, [this] { ++count_; });
    }
    ~MessagesSignalCount() { QObject::disconnect(connection_); }
    int count() const { return count_; }
    void clear() { count_ = 0; }

private:
    QMetaObject::Connection connection_;
    int count_ = 0;
};

class AppMessagesTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualTimerSource> clock = std::make_shared<ManualTimerSource>();
    std::unique_ptr<AppMessages> messages = std::make_unique<AppMessages>(clock);
};

TEST_F(AppMessagesTest, BannerAnnouncesEveryAssignmentAndKeepsItsText) {
    MessagesSignalCount changed(messages.get(), &AppMessages::errorMessageChanged);
    EXPECT_EQ(messages->errorMessageText(), QString());
    messages->setErrorMessage(QStringLiteral("Unlock failed: wrong password"));
    messages->setErrorMessage(QStringLiteral("Unlock failed: wrong password"));  // the same text again
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(messages->errorMessage(), QStringLiteral("Unlock failed: wrong password"));
    EXPECT_EQ(messages->property("errorMessage").toString(), QStringLiteral("Unlock failed: wrong password"));
    // The banner never clears by itself.
    clock->advance(milliseconds(60000));
    EXPECT_EQ(messages->errorMessage(), QStringLiteral("Unlock failed: wrong password"));
    messages->setErrorMessage(std::nullopt);
    EXPECT_EQ(messages->errorMessage(), std::nullopt);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(AppMessagesTest, ToastClearsFiveSecondsAfterItsLastShowingUnlessReplacedOrClosed) {
    MessagesSignalCount changed(messages.get(), &AppMessages::transientErrorMessageChanged);
    messages->showTransientError(QStringLiteral("first"));
    clock->advance(milliseconds(3000));
    messages->showTransientError(QStringLiteral("second"));
    clock->advance(milliseconds(4999));
    EXPECT_EQ(messages->transientErrorMessage(), QStringLiteral("second"));
    clock->advance(milliseconds(1));
    EXPECT_EQ(messages->transientErrorMessage(), std::nullopt);
    EXPECT_EQ(changed.count(), 3);  // first, second, cleared

    // A toast the user closed stays closed; the old task does nothing.
    messages->showTransientError(QStringLiteral("closed"));
    messages->setTransientErrorMessage(std::nullopt);
    changed.clear();
    clock->advance(milliseconds(5000));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(clock->pendingCount(), 0);
    // The banner is a channel of its own.
    EXPECT_EQ(messages->errorMessage(), std::nullopt);
}

TEST_F(AppMessagesTest, ToastTaskEndsWithTheObject) {
    messages->showTransientError(QStringLiteral("bye"));
    messages.reset();
    clock->advance(milliseconds(6000));
    EXPECT_EQ(clock->pendingCount(), 0);
}

}  // namespace
