// What a frame of each test costs: one Present beside a plain copy of the same bytes,
// the motion loop's achieved frame periods, the scaling pattern's drawing and one
// brightness step.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BrightnessTest.h"
#include "FullScreenDisplay.h"
#include "MotionTest.h"
#include "ScalingTest.h"
#include "TestParameters.h"
#include "TestRunner.h"

namespace {

HWND BenchWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEX windowClass;
        std::memset(&windowClass, 0, sizeof(windowClass));
        windowClass.cbSize = sizeof(WNDCLASSEX);
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "QuorvaleBenchWindow";
        RegisterClassExA(&windowClass);
        registered = true;
    }
    return CreateWindowExA(0, "QuorvaleBenchWindow", "bench", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
}

// A display opened at a mode for the length of one benchmark.
struct BenchDisplay {
    BenchDisplay(int width, int height, int bitsPerPixel) : window(BenchWindow()) {
        TestWidth = width;
        TestHeight = height;
        opened = display.Open(window, width, height, bitsPerPixel) == 0;
    }
    ~BenchDisplay() {
        display.ReleaseAll();
        DestroyWindow(window);
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    HWND window;
    FullScreenDisplay display;
    bool opened = false;
};

void Present(benchmark::State& state) {
    BenchDisplay bench(state.range(0), state.range(1), state.range(2));
    if (!bench.opened) {
        state.SkipWithError("the display did not open");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(bench.display.Present());
    const int64_t bytes = state.range(0) * state.range(1) * (state.range(2) / 8);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(Present)
        ->Args({640, 480, 32})
        ->Args({640, 480, 16})
        ->Args({1920, 1080, 32})
        ->Args({1920, 1080, 16})
        ->Unit(benchmark::kMicrosecond);

// The least a Present can cost: the same bytes copied once.
void PlainCopy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1) * (state.range(2) / 8));
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(PlainCopy)
        ->Args({640, 480, 32})
        ->Args({640, 480, 16})
        ->Args({1920, 1080, 32})
        ->Args({1920, 1080, 16})
        ->Unit(benchmark::kMicrosecond);

// Frame periods the motion loop achieves at a given interval, as the user sees them:
// median and 99th percentile of the time between the ends of successive frames.
void MotionFramePeriod(benchmark::State& state) {
    BenchDisplay bench(640, 480, 32);
    if (!bench.opened) {
        state.SkipWithError("the display did not open");
        return;
    }
    FrameIntervalMs = static_cast<DWORD>(state.range(0));
    MotionPaused = 0;
    // As the runner measures it at the start of a run.
    const DWORD start = timeGetTime();
    Sleep(1);
    SleepGranularityMs = timeGetTime() - start;
    DrawMotionTarget(bench.display);
    std::vector<double> periods;
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    for (auto _ : state) {
        QueryPerformanceCounter(&before);
        MotionTestStep(bench.display);
        QueryPerformanceCounter(&after);
        periods.push_back(1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                          static_cast<double>(frequency.QuadPart));
    }
    std::sort(periods.begin(), periods.end());
    if (!periods.empty()) {
        state.counters["median_ms"] = periods[periods.size() / 2];
        state.counters["p99_ms"] = periods[std::min(periods.size() - 1, periods.size() * 99 / 100)];
    }
    FrameIntervalMs = 1;
}
BENCHMARK(MotionFramePeriod)->Arg(1)->Arg(2)->Arg(5)->Arg(16)->Iterations(300)->Unit(benchmark::kMillisecond);

void ScalingPatternDrawing(benchmark::State& state) {
    BenchDisplay bench(state.range(0), state.range(1), 32);
    if (!bench.opened) {
        state.SkipWithError("the display did not open");
        return;
    }
    for (auto _ : state) DrawScalingPattern(bench.display);
}
BENCHMARK(ScalingPatternDrawing)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BrightnessStep(benchmark::State& state) {
    BenchDisplay bench(state.range(0), state.range(1), 32);
    if (!bench.opened) {
        state.SkipWithError("the display did not open");
        return;
    }
    ColorDifference = 1;
    for (auto _ : state) BrightnessTestStep(bench.display);
}
BENCHMARK(BrightnessStep)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
