// Windows made from classes, per-thread message queues and the keyboard state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "WindowObjects.h"
#include "windows.h"
#include "support/ThreadedTests.h"

THREADED_TESTS();

namespace {

// Points at a test's vector only while that test wants message ids from RecordingProc, and is null
// otherwise.
std::vector<UINT>* recorded = nullptr;

// WM_DESTROY posts a quit to the thread running the procedure, which ends the GetMessage loops of
// the threaded tests.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (recorded != nullptr) recorded->push_back(message);
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A second registration of the same name fails, and the result is ignored here, so MakeWindow can
// be called from any test or thread.
void RegisterRecordingClass() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "RecordingClass";
    RegisterClassExA(&windowClass);
}

HWND MakeWindow() {
    RegisterRecordingClass();
    // A style of 0 means the window stays hidden until ShowWindow. It is 1x1 at the origin and has
    // no parent.
    return CreateWindowExA(0, "RecordingClass", "Recording", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// Empties the calling thread's queue, quit flag and pending paints.
void Drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A paint stays queued until a window procedure validates it, so it must be dispatched or
        // this loop would never end.
        if (message.message == WM_PAINT) DispatchMessageA(&message);
    }
}

// Class names ignore case, so ONCEONLY clashes with OnceOnly. A cbSize other than the structure's
// size is rejected, and an unknown class gives no window.
TEST(WindowClasses, ASecondRegistrationOfTheSameNameFails) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.lpszClassName = "OnceOnly";
    EXPECT_NE(RegisterClassExA(&windowClass), 0);
    windowClass.lpszClassName = "ONCEONLY";
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
    windowClass.lpszClassName = "WrongSize";
    windowClass.cbSize = 12;
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// ShowWindow gives the window focus. A second DestroyWindow fails. The quit from WM_DESTROY is
// left in the queue, and focus is cleared.
TEST(Windows, LifeCycleSendsItsMessagesAndDestroyPostsQuit) {
    std::vector<UINT> messages;
    recorded = &messages;
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    ShowWindow(window, SW_SHOW);
    EXPECT_EQ(platform::FocusWindow(), window);
    UpdateWindow(window);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    recorded = nullptr;
    const std::vector<UINT> expectedOrder = {WM_NCCREATE, WM_CREATE, WM_SHOWWINDOW, WM_PAINT, WM_DESTROY};
    // The expected messages must appear in this order, but other messages may come between them.
    // next only advances on a match, so NCCREATE, X, CREATE, SHOWWINDOW, PAINT, DESTROY still
    // reaches 5.
    size_t next = 0;
    for (UINT message : messages)
        if (next < expectedOrder.size() && message == expectedOrder[next]) ++next;
    EXPECT_EQ(next, expectedOrder.size());
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(platform::FocusWindow(), nullptr);
}

TEST(Windows, StyleInstanceAndWindowMenu) {
    HWND window = MakeWindow();
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), 0);
    // SetWindowLongA returns the previous value, 0.
    EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, WS_VISIBLE), 0);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), static_cast<DWORD>(WS_VISIBLE));
    HMENU menu = GetSystemMenu(window, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(DeleteMenu(menu, 1, MF_BYPOSITION));
    // Deleting position 1 leaves 6 entries, so the system menu starts with 7. Position 99 is out
    // of range, and the menu stops working once its window is destroyed.
    EXPECT_EQ(platform::ToWindow(window)->systemMenu.size(), 6u);
    EXPECT_FALSE(DeleteMenu(menu, 99, MF_BYPOSITION));
    DestroyWindow(window);
    EXPECT_FALSE(DeleteMenu(menu, 0, MF_BYPOSITION));
    // Removes the quit posted by WM_DESTROY so it cannot reach the next test on this thread.
    Drain();
}

// Retrieval order is posted messages, then quit, then paint. Removing WM_PAINT does not clear it,
// so it comes back until DispatchMessageA lets DefWindowProcA validate the window.
TEST(MessageQueues, PostedMessagesComeBeforeQuitAndQuitBeforePaint) {
    HWND window = MakeWindow();
    ShowWindow(window, SW_SHOW);  // leaves a paint pending
    PostMessageA(window, WM_USER, 1, 2);
    PostQuitMessage(7);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(message.wParam, 1u);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    // The paint stays until the window procedure validates it.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_PAINT));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&message);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
    Drain();
}

// The quit is posted on this thread only. The other thread finds its own queue empty, and this
// thread then consumes the quit.
TEST(MessageQueues, EachThreadHasItsOwnQueue) {
    PostQuitMessage(0);
    std::promise<bool> otherSawQuit;
    std::thread other([&] {
        MSG message;
        otherSawQuit.set_value(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) == TRUE);
    });
    other.join();
    EXPECT_FALSE(otherSawQuit.get_future().get());
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

TEST(MessageQueues, ThreadBlockedInGetMessageWakesForAPostAndEndsAtQuit) {
    std::promise<HWND> created;
    std::atomic<int> userMessages{0};
    // -2 shows that the loop never ended, since GetMessageA only returns -1, 0 or a positive
    // value.
    std::atomic<int> result{-2};
    std::thread worker([&] {
        HWND window = MakeWindow();
        created.set_value(window);
        MSG message;
        BOOL got;
        while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
            if (message.message == WM_USER) ++userMessages;
            if (message.message == WM_USER + 1) DestroyWindow(window);  // posts the quit
            DispatchMessageA(&message);
        }
        result = got;
    });
    HWND window = created.get_future().get();
    // The delay only makes it likely that the worker is already blocked in GetMessageA. It is not
    // guaranteed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block
    EXPECT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    EXPECT_TRUE(PostMessageA(window, WM_USER + 1, 0, 0));
    worker.join();
    EXPECT_EQ(userMessages, 1);
    // The destroy's quit makes GetMessageA return 0, after exactly one WM_USER has been counted.
    EXPECT_EQ(result, 0);
    // Posting fails once the window is destroyed.
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
}

// The high bit means the key is down now, and the low bit means pressed since the last query,
// which each query clears. A press therefore reads 0x8001 and then 0x8000, and a repeat followed
// by a release reads 1 and then 0. Key codes 0 and 1000 read 0.
TEST(Keyboard, AsyncStateReportsPressesSinceTheLastQueryAndKeysReachTheFocusedThread) {
    GetAsyncKeyState(VK_SPACE);  // forget earlier presses
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
    platform::KeyInput(VK_SPACE, true);
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_SPACE)), 0x8001u);
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_SPACE)), 0x8000u);
    platform::KeyInput(VK_SPACE, true);  // auto-repeat counts as a press
    platform::KeyInput(VK_SPACE, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
    EXPECT_EQ(GetAsyncKeyState(0), 0);
    EXPECT_EQ(GetAsyncKeyState(1000), 0);

    std::promise<HWND> created;
    std::promise<std::vector<MSG>> received;
    // The worker's shown window takes focus, so keys injected from this thread are queued to the
    // worker. Releasing Escape destroys the window and ends its loop.
    std::thread worker([&] {
        HWND window = MakeWindow();
        ShowWindow(window, SW_SHOW);
        created.set_value(window);
        std::vector<MSG> keys;
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_KEYDOWN || message.message == WM_KEYUP) keys.push_back(message);
            if (message.message == WM_KEYUP && message.wParam == VK_ESCAPE) DestroyWindow(window);
            DispatchMessageA(&message);
        }
        received.set_value(keys);
    });
    HWND window = created.get_future().get();
    EXPECT_EQ(platform::FocusWindow(), window);
    platform::KeyInput(VK_ESCAPE, true);
    platform::KeyInput(VK_ESCAPE, false);
    worker.join();
    std::vector<MSG> keys = received.get_future().get();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_ESCAPE));
    EXPECT_EQ(keys[1].message, static_cast<UINT>(WM_KEYUP));
    // Clears Escape's press bit so that later queries start clean.
    GetAsyncKeyState(VK_ESCAPE);
}

// Four threads each press and release 20000 times while this thread queries 1000 times. After the
// joins, one last query consumes any pending press, and the key ends released with nothing
// pending, so the next query reads 0.
TEST(Keyboard, AStormOfPressesFromManyThreadsIsCountedSafely) {
    GetAsyncKeyState(VK_UP);
    std::vector<std::thread> pressers;
    for (int t = 0; t < 4; ++t)
        pressers.emplace_back([] {
            for (int i = 0; i < 20000; ++i) {
                platform::KeyInput(VK_UP, true);
                platform::KeyInput(VK_UP, false);
            }
        });
    int seen = 0;
    for (int i = 0; i < 1000; ++i) seen += GetAsyncKeyState(VK_UP) & 1;
    for (auto& presser : pressers) presser.join();
    seen += GetAsyncKeyState(VK_UP) & 1;
    EXPECT_GE(seen, 1);
    EXPECT_EQ(GetAsyncKeyState(VK_UP), 0);
}

}  // namespace
