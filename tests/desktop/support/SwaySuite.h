#pragma once

#include "SwaySession.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace kavra::test {

// One headless sway for all the tests of a suite: started before its first
// test and ended after its last, each test starting from an empty clipboard
// and primary selection, no copy served and no window left. A test that ends
// the compositor takes one of its own (useOwnSway). `sway_` is the session a
// test uses. Main thread.
class SwaySuite : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        QString error;
        shared_ = SwaySession::start(&error);
        sharedError_ = error;
    }
    static void TearDownTestSuite() { shared_.reset(); }

protected:
    void SetUp() override {
        ASSERT_TRUE(shared_) << sharedError_.toStdString();
        ASSERT_TRUE(shared_->isRunning()) << "the suite's sway has gone";
        QString error;
        ASSERT_TRUE(shared_->reset(&error)) << error.toStdString();
        sway_ = shared_.get();
    }

    // Points `sway_` at a sway of this test's own, ended with the test.
    bool useOwnSway() {
        QString error;
        own_ = SwaySession::start(&error);
        if (!own_) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        sway_ = own_.get();
        return true;
    }

    SwaySession* sway_ = nullptr;

private:
    static inline std::unique_ptr<SwaySession> shared_;
    static inline QString sharedError_;
    std::unique_ptr<SwaySession> own_;
};

}  // namespace kavra::test
