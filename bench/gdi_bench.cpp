// What the GDI layer costs for the drawing the tests do: the scaling pattern's colour ramps
// (3 x (W + 1) one-pixel lines, each with its own pen), a full-screen FillRect, the
// brightness frame's figures, the motion target and the overlay's lines of text.
#include <benchmark/benchmark.h>

#include <windows.h>

#include "DeviceContext.h"
#include "PixelBuffer.h"

namespace {

struct Surface {
    platform::PixelBuffer buffer;
    HDC dc;
    Surface(int width, int height, int bitsPerPixel)
        : buffer(width, height, bitsPerPixel), dc(platform::CreateBufferDC(&buffer)) {}
    ~Surface() { platform::DestroyBufferDC(dc); }
};

void RampLine(HDC dc, COLORREF colour, int x, int y0, int y1) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, x, y0, nullptr);
    LineTo(dc, x, y1);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

// Arguments: width, height, bits per pixel.
void BM_ScalingRamps(benchmark::State& state) {
    const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
    Surface surface(W, H, static_cast<int>(state.range(2)));
    const int T = H / 3, T2 = (H / 3) * 2;
    for (auto _ : state) {
        for (int i = 0; i <= W; ++i) RampLine(surface.dc, (255 * i) / W, W - i, 0, T);
        for (int i = 0; i <= W; ++i) RampLine(surface.dc, ((255 * i) / W) << 8, i, T, T2);
        for (int i = 0; i <= W; ++i) RampLine(surface.dc, ((255 * i) / W) << 16, W - i, T2, H);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3 * (W + 1));
}
BENCHMARK(BM_ScalingRamps)
        ->Args({640, 480, 32})
        ->Args({1920, 1080, 32})
        ->Args({640, 480, 16})
        ->Args({640, 480, 8})
        ->Unit(benchmark::kMicrosecond);

void BM_FullScreenFillRect(benchmark::State& state) {
    const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
    Surface surface(W, H, static_cast<int>(state.range(2)));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    const RECT all{0, 0, W, H};
    for (auto _ : state) {
        FillRect(surface.dc, &all, brush);
        benchmark::ClobberMemory();
    }
    DeleteObject(brush);
    state.SetBytesProcessed(state.iterations() * int64_t(surface.buffer.stride()) * H);
}
BENCHMARK(BM_FullScreenFillRect)
        ->Args({640, 480, 32})
        ->Args({1920, 1080, 32})
        ->Args({1920, 1080, 16})
        ->Args({1920, 1080, 8})
        ->Unit(benchmark::kMicrosecond);

// The brightness frame's figures: four null-pen quadrants and four discs.
void BM_BrightnessFigures(benchmark::State& state) {
    const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
    Surface surface(W, H, 32);
    HPEN nullPen = CreatePen(PS_NULL, 1, 0);
    HBRUSH brush = CreateSolidBrush(RGB(245, 0, 245));
    SelectObject(surface.dc, nullPen);
    SelectObject(surface.dc, brush);
    const int c = W / 8, hw = W / 2, hh = H / 2;
    for (auto _ : state) {
        for (int q = 0; q < 4; ++q) {
            const int left = (q & 1) ? hw - 1 : -1, top = (q & 2) ? hh - 1 : -1;
            Rectangle(surface.dc, left, top, left + hw + 2, top + hh + 2);
            Ellipse(surface.dc, left + 120, top + 80, left + 120 + c, top + 80 + c);
        }
        benchmark::ClobberMemory();
    }
    SelectObject(surface.dc, GetStockObject(BLACK_PEN));
    SelectObject(surface.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(nullPen);
    DeleteObject(brush);
}
BENCHMARK(BM_BrightnessFigures)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The motion target, drawn once per run of the motion test: two whole-turn pies (polygon
// fills of the walked outline) and the cross in the 3-pixel pen with its round caps.
void BM_MotionTarget(benchmark::State& state) {
    const int W = static_cast<int>(state.range(0)), H = static_cast<int>(state.range(1));
    Surface surface(W * 2, H / 2, 32);
    HPEN nullPen = CreatePen(PS_NULL, 0, 0);
    HPEN linePen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HBRUSH circle = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH band = CreateSolidBrush(RGB(0, 255, 0));
    for (auto _ : state) {
        SelectObject(surface.dc, nullPen);
        SelectObject(surface.dc, circle);
        Pie(surface.dc, W, 0, W + H / 2, H / 2, W, 0, W, 0);
        SelectObject(surface.dc, band);
        Pie(surface.dc, W + 3, 3, W + H / 2 - 3, H / 2 - 3, W + 3, 3, W + 3, 3);
        SelectObject(surface.dc, linePen);
        MoveToEx(surface.dc, W + H / 4, 0, NULL);
        LineTo(surface.dc, W + H / 4, H / 2);
        MoveToEx(surface.dc, W, H / 4, NULL);
        LineTo(surface.dc, W + H / 2, H / 4);
        benchmark::ClobberMemory();
    }
    SelectObject(surface.dc, GetStockObject(BLACK_PEN));
    SelectObject(surface.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(nullPen);
    DeleteObject(linePen);
    DeleteObject(circle);
    DeleteObject(band);
}
BENCHMARK(BM_MotionTarget)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// One overlay line of text with a font created and deleted around it, as the tests do.
// Arguments: bits per pixel, whether the text changes every time (no cached mask).
void BM_OverlayText(benchmark::State& state) {
    Surface surface(640, 480, static_cast<int>(state.range(0)));
    const bool changing = state.range(1) != 0;
    char text[] =
            "\x8C\xBB\x8D\xDD\x81\x41\x89\x9E\x93\x9A\x91\xAC\x93\x78 \x81\x75\x82\x4F\x82\x4F\x82\x4F"
            "ms\x81\x76\x91\x8A\x93\x96\x81\x42";
    int counter = 0;
    for (auto _ : state) {
        if (changing) {
            // The three digits of the figure, as the motion overlay changes them.
            text[sizeof text - 12] = static_cast<char>(0x4F + counter % 10);
            text[sizeof text - 14] = static_cast<char>(0x4F + (counter / 10) % 10);
            text[sizeof text - 16] = static_cast<char>(0x4F + (counter / 100) % 10);
            ++counter;
        }
        HFONT font = CreateFontA(16, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 1, ANTIALIASED_QUALITY, FIXED_PITCH,
                                 "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
        HGDIOBJ previous = SelectObject(surface.dc, font);
        SetTextColor(surface.dc, RGB(255, 255, 255));
        SetBkMode(surface.dc, TRANSPARENT);
        TextOutA(surface.dc, 5, 25, text, sizeof text - 1);
        SelectObject(surface.dc, previous);
        DeleteObject(font);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverlayText)->Args({32, 0})->Args({32, 1})->Args({16, 1})->Args({8, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
