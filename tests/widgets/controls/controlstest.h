#pragma once
// Shared by the control tests: recorded beeps and a shown, active top-level window.
#include "tests/support/scripteduserservices.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace controlstest {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetUserServices(&user_);
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
    }
    void TearDown() override {
        window_.reset();
        platform::SetUserServices(nullptr);
    }
    // Shows the window and makes it active, so that focus moves as a user's would.
    void ShowWindow() {
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    QWidget* window() { return window_.get(); }

    testsupport::ScriptedUserServices user_;
    std::unique_ptr<QWidget> window_;
};

// Counts the calls of an event.
struct Counter {
    int calls = 0;
    QObject* last_sender = nullptr;
    auto Handler() {
        return [this](QObject* sender) {
            ++calls;
            last_sender = sender;
        };
    }
};

} // namespace controlstest
