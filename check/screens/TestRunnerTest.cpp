// The real thread entries of the three tests, run against a virtual display that counts
// (and may refuse) mode changes: the retry at 16 bits per pixel, a second run in the same
// process, and the ways a run ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "VirtualHost.h"
#include "MotionTest.h"
#include "Platform.h"
#include "PlatformInternal.h"
#include "TestParameters.h"
#include "TestRunner.h"
#include "WindowObjects.h"
#include "support/TestDisplay.h"
#include "support/MotionState.h"
#include "support/TestSupport.h"
#include "support/ThreadedTests.h"

THREADED_TESTS();

namespace {

using namespace std::chrono_literals;

// A virtual display that records every mode change asked of it and refuses the first
// refuseFirst of them.
class CountingHost : public platform::VirtualHost {
public:
    explicit CountingHost(int refuseFirst)
        : platform::VirtualHost(testsupport::StandardModes()), refuseFirst_(refuseFirst) {}
    bool SetMode(int width, int height) override {
        const int attempt = attempts_.fetch_add(1);
        if (attempt < refuseFirst_) return false;
        return platform::VirtualHost::SetMode(width, height);
    }
    int Attempts() const { return attempts_.load(); }

private:
    const int refuseFirst_;
    std::atomic<int> attempts_{0};
};

// One run of a thread entry on its own thread, as the launcher starts it.
class TestThread {
public:
    explicit TestThread(LPTHREAD_START_ROUTINE entry)
        : thread_([this, entry] {
              result_ = entry(platform::ModuleInstance());
              finished_ = true;
          }) {}
    ~TestThread() {
        // A run that did not end would leave the display taken: end it the user's way.
        while (!WaitFinished(2s)) displaycheck::PressKey(VK_ESCAPE);
        thread_.join();
    }
    bool WaitFinished(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!finished_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
        return finished_;
    }
    DWORD result() const { return result_; }

private:
    std::atomic<bool> finished_{false};
    DWORD result_ = 99;
    std::thread thread_;
};

// Waits (generously) until the run has presented at least one frame.
bool WaitForFrames(platform::VirtualHost& host, int frames) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (host.FramesPresented() < frames && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    return host.FramesPresented() >= frames;
}

// The scaling test takes a step only when a message arrives. Once its window holds the
// keyboard, a press of a key it ignores brings two (down and up).
void WakeWithAKeyMessage() {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (platform::FocusWindow() == nullptr && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    displaycheck::PressKey(VK_SHIFT);
}

class TestRunner : public testing::Test {
protected:
    CountingHost& InstallHost(int refuseFirst) {
        auto host = std::make_unique<CountingHost>(refuseFirst);
        CountingHost& installed = *host;
        platform::SetHost(std::move(host));
        return installed;
    }
    void SetUp() override {
        TestWidth = 640;
        TestHeight = 480;
        periodsBefore = platform::ActiveTimerPeriodRequests();
        displaycheck::ForgetKeyPresses();
    }
    void TearDown() override {
        displaycheck::ForgetKeyPresses();
        testsupport::InstallStandardVirtualHost();
    }

    displaycheck::SavedTestParameters savedParameters;
    motioncheck::SavedMotionState savedMotion;
    int periodsBefore = 0;
};

struct RetryCase {
    const char* name;
    LPTHREAD_START_ROUTINE entry;
    int motionBitsPerPixel;
    int refuseFirst;       // mode changes the display refuses before it accepts one
    int expectedAttempts;  // mode changes that reached the display
    int runsAt;            // bits per pixel of the presented frames; 0: none presented
};

const RetryCase kRetryCases[] = {
        {"Motion16RefusedIsNotRetried", RunMotionTest, 16, 100, 1, 0},
        {"Motion32RefusedIsRetriedAt16", RunMotionTest, 32, 1, 2, 16},
        {"Motion32AndThe16RetryRefused", RunMotionTest, 32, 100, 2, 0},
        {"Motion24IsRetriedOnceAt16", RunMotionTest, 24, 0, 1, 16},
        {"Motion24AndThe16RetryRefused", RunMotionTest, 24, 100, 1, 0},
        {"Motion8Opens", RunMotionTest, 8, 0, 1, 8},
        {"Scaling32RefusedIsRetriedAt16", RunScalingTest, 32, 1, 2, 16},
        {"ScalingBothRefused", RunScalingTest, 32, 100, 2, 0},
        {"Brightness32RefusedIsRetriedAt16", RunBrightnessTest, 32, 1, 2, 16},
        {"BrightnessBothRefused", RunBrightnessTest, 32, 100, 2, 0},
        {"Brightness32Opens", RunBrightnessTest, 16, 0, 1, 32},
};

TEST_F(TestRunner, RetriesAt16BitsPerPixelAsEachTestAllows) {
    for (const RetryCase& c : kRetryCases) {
        SCOPED_TRACE(c.name);
        CountingHost& host = InstallHost(c.refuseFirst);
        MotionBitsPerPixel = c.motionBitsPerPixel;
        MotionPaused = 0;
        FrameIntervalMs = 1;
        {
            TestThread run(c.entry);
            if (c.runsAt != 0) {
                if (c.entry == RunScalingTest) WakeWithAKeyMessage();
                ASSERT_TRUE(WaitForFrames(host, 2));
                EXPECT_EQ(host.LastFrame().bitsPerPixel(), c.runsAt);
                EXPECT_EQ(host.CurrentMode().width, 640);
                EXPECT_FALSE(run.WaitFinished(50ms)) << "the run ended by itself";
                displaycheck::PressKey(VK_ESCAPE);
            } else {
                // The display never opened: the first frame fails to present and ends the run.
                // The scaling test takes its first step only when a message arrives.
                if (c.entry == RunScalingTest) WakeWithAKeyMessage();
            }
            EXPECT_TRUE(run.WaitFinished(20s));
            EXPECT_EQ(run.result(), 0u);
        }
        EXPECT_EQ(host.Attempts(), c.expectedAttempts);
        EXPECT_EQ(host.FramesPresented() > 0, c.runsAt != 0);
        // Everything is given back.
        EXPECT_FALSE(host.ExclusiveShown());
        EXPECT_EQ(host.CurrentMode().width, testsupport::StandardModes().front().width);
        EXPECT_EQ(platform::ActiveTimerPeriodRequests(), periodsBefore);
        EXPECT_EQ(platform::FocusWindow(), nullptr);
    }
}

TEST_F(TestRunner, ASecondRunInTheSameProcessBehavesLikeTheFirst) {
    const LPTHREAD_START_ROUTINE entries[] = {RunMotionTest, RunScalingTest, RunBrightnessTest};
    MotionBitsPerPixel = 32;
    MotionPaused = 0;
    FrameIntervalMs = 1;
    for (LPTHREAD_START_ROUTINE entry : entries) {
        for (int run = 0; run < 2; run++) {
            SCOPED_TRACE(testing::Message() << "entry "
                                            << (entry == RunMotionTest    ? "motion"
                                                : entry == RunScalingTest ? "scaling"
                                                                          : "brightness")
                                            << ", run " << run);
            CountingHost& host = InstallHost(0);
            HWND window = nullptr;
            {
                TestThread thread(entry);
                if (entry == RunScalingTest) WakeWithAKeyMessage();
                ASSERT_TRUE(WaitForFrames(host, 1));
                window = platform::FocusWindow();
                ASSERT_NE(window, nullptr);
                EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), static_cast<DWORD>(WS_VISIBLE));
                EXPECT_EQ(host.LastFrame().bitsPerPixel(), 32);
                displaycheck::PressKey(VK_ESCAPE);
                EXPECT_TRUE(thread.WaitFinished(20s));
            }
            EXPECT_FALSE(IsWindow(window)) << "the test window outlived its run";
            EXPECT_FALSE(host.ExclusiveShown());
            EXPECT_EQ(platform::ActiveTimerPeriodRequests(), periodsBefore);
        }
    }
}

TEST_F(TestRunner, ClosingTheTestWindowEndsTheRunLikeEscape) {
    const LPTHREAD_START_ROUTINE entries[] = {RunMotionTest, RunScalingTest, RunBrightnessTest};
    MotionBitsPerPixel = 32;
    MotionPaused = 0;
    FrameIntervalMs = 1;
    for (LPTHREAD_START_ROUTINE entry : entries) {
        CountingHost& host = InstallHost(0);
        TestThread thread(entry);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (platform::FocusWindow() == nullptr && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        HWND window = platform::FocusWindow();
        ASSERT_NE(window, nullptr);
        // The system's close command, as the window menu gives it.
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(thread.WaitFinished(20s));
        EXPECT_FALSE(IsWindow(window));
        EXPECT_FALSE(host.ExclusiveShown());
        EXPECT_EQ(platform::ActiveTimerPeriodRequests(), periodsBefore);
    }
}

TEST_F(TestRunner, SwitchingAwayEndsTheRun) {
    const LPTHREAD_START_ROUTINE entries[] = {RunMotionTest, RunBrightnessTest};
    MotionBitsPerPixel = 16;
    MotionPaused = 0;
    FrameIntervalMs = 1;
    for (LPTHREAD_START_ROUTINE entry : entries) {
        CountingHost& host = InstallHost(0);
        TestThread thread(entry);
        ASSERT_TRUE(WaitForFrames(host, 1));
        host.Deactivate();
        EXPECT_TRUE(thread.WaitFinished(20s));
        EXPECT_FALSE(host.ExclusiveShown());
    }
}

TEST_F(TestRunner, ScalingTestStepsOnlyWhenAMessageArrives) {
    CountingHost& host = InstallHost(0);
    TestThread thread(RunScalingTest);
    WakeWithAKeyMessage();
    ASSERT_TRUE(WaitForFrames(host, 1));
    // Once the messages that arrived have been handled, nothing more is presented.
    int settled = host.FramesPresented();
    for (int i = 0; i < 50; i++) {
        std::this_thread::sleep_for(100ms);
        if (host.FramesPresented() == settled) break;
        settled = host.FramesPresented();
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(host.FramesPresented(), settled);
    // Each key message brings one step, and the Escape press is acted on at its message.
    displaycheck::PressKey(VK_ESCAPE);
    EXPECT_TRUE(thread.WaitFinished(20s));
    EXPECT_GT(host.FramesPresented(), settled);
}

TEST_F(TestRunner, MotionRunMeasuresOneSleep) {
    CountingHost& host = InstallHost(0);
    MotionBitsPerPixel = 32;
    MotionPaused = 0;
    FrameIntervalMs = 1;
    SleepGranularityMs = 12345;
    TestThread thread(RunMotionTest);
    ASSERT_TRUE(WaitForFrames(host, 1));
    displaycheck::PressKey(VK_ESCAPE);
    EXPECT_TRUE(thread.WaitFinished(20s));
    // One Sleep(1) takes a millisecond or a little more here; never the old value.
    EXPECT_LT(SleepGranularityMs, 1000u);
}

}  // namespace
