#include "BrightnessTest.h"

#include "KeyPolling.h"
#include "OverlayText.h"
#include "RandomNumbers.h"
#include "TestParameters.h"

const float JitterScale = 0x1.6002c0p-12f;

namespace {

int KeepInByte(int value) {
    if (value < 0) return 0;
    if (value > 255) return 255;
    return value;
}

}  // namespace

COLORREF BrightnessColor(int a, int b, int c) {
    const int red = KeepInByte(a + b);
    const int green = KeepInByte((10 * a - 5 * b - 2 * c) / 10);
    const int blue = KeepInByte(a + c);
    return red + green * 0x100 + blue * 0x10000;
}

void DrawBrightnessFrame(FullScreenDisplay& display, int level) {
    const LONG W = TestWidth;
    const LONG H = TestHeight;

    // A fresh work surface every frame; nothing carries over from one step to the next.
    display.CreateWorkSurface(1, W, H);
    HDC dc = display.GetWorkSurfaceDC(1);

    // The circle is W / 8 across on both axes, so it is a true circle.
    const int c = W / 8;
    const int hw = W / 2;
    const int hh = H / 2;
    const int ox = (hw - c) / 2;
    const int oy = (hh - c) / 2;

    // New offsets every frame, shared by the four circles.
    const int r1 = NextRandom();
    const int r2 = NextRandom();
    const int jx = (int)((double)r1 * (double)JitterScale);
    const int jy = (int)((double)r2 * (double)JitterScale);

    HPEN nullPen = CreatePen(PS_NULL, 1, 0);
    HBRUSH brushes[8];
    brushes[0] = CreateSolidBrush(BrightnessColor(0, 0, 0));
    brushes[1] = CreateSolidBrush(BrightnessColor(level, 0, 0));
    brushes[2] = CreateSolidBrush(BrightnessColor(0, 245, 0));
    brushes[3] = CreateSolidBrush(BrightnessColor(level, 245, 0));
    brushes[4] = CreateSolidBrush(BrightnessColor(0, 0, 245));
    brushes[5] = CreateSolidBrush(BrightnessColor(level, 0, 245));
    brushes[6] = CreateSolidBrush(BrightnessColor(0, 245, 245));
    brushes[7] = CreateSolidBrush(BrightnessColor(level, 245, 245));

    // Nothing in the frame has an outline.
    HGDIOBJ previousPen = SelectObject(dc, nullPen);
    HGDIOBJ previousBrush = SelectObject(dc, brushes[0]);

    // The quadrants reach past the edges and overlap across the centre lines, so together
    // they cover the whole surface.
    Rectangle(dc, -1, -1, hw + 1, hh + 1);
    SelectObject(dc, brushes[1]);
    Ellipse(dc, ox + jx, oy + jy, ox + jx + c, oy + jy + c);
    SelectObject(dc, brushes[2]);
    Rectangle(dc, hw - 1, -1, W + 1, hh + 1);
    SelectObject(dc, brushes[3]);
    Ellipse(dc, hw + ox + jx, oy + jy, hw + ox + jx + c, oy + jy + c);
    SelectObject(dc, brushes[4]);
    Rectangle(dc, -1, hh - 1, hw + 1, H + 1);
    SelectObject(dc, brushes[5]);
    Ellipse(dc, ox + jx, hh + oy + jy, ox + jx + c, hh + oy + jy + c);
    SelectObject(dc, brushes[6]);
    Rectangle(dc, hw - 1, hh - 1, W + 1, H + 1);
    SelectObject(dc, brushes[7]);
    Ellipse(dc, hw + ox + jx, hh + oy + jy, hw + ox + jx + c, hh + oy + jy + c);

    HFONT font = OverlayFont(dc);
    HGDIOBJ previousFont = SelectObject(dc, font);
    SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, TRANSPARENT);

    // The black panel over the point where the quadrants meet.
    SelectObject(dc, brushes[0]);
    Rectangle(dc, hw - 200, hh - 45, hw + 200, hh + 45);

    char text[1024];
    lstrcpyA(text, "操作方法：ESCで終了 ↑と↓で色の差を変更");
    TextOutA(dc, hw - 195, hh - 40, text, lstrlenA(text));
    lstrcpyA(text, "４つの円が見えるまで調節してね。よく見てね。");
    TextOutA(dc, hw - 195, hh - 20, text, lstrlenA(text));
    wsprintfA(text, "現在の色の差は「%6s」です。（独自基準値）", FormatFullWidthNumber(level));
    TextOutA(dc, hw - 195, hh, text, lstrlenA(text));
    lstrcpyA(text, "小さい値で見え、どの色も均等なのが優秀です。");
    TextOutA(dc, hw - 195, hh + 20, text, lstrlenA(text));

    SelectObject(dc, previousBrush);
    for (int i = 0; i < 8; i++) DeleteObject(brushes[i]);
    SelectObject(dc, previousPen);
    DeleteObject(nullPen);
    SelectObject(dc, previousFont);
    DeleteObject(font);
    display.ReleaseWorkSurfaceDC(1, dc);
}

void BrightnessTestStep(FullScreenDisplay& display) {
    DrawBrightnessFrame(display, ColorDifference);
    display.BlitWorkSurface(1, 0, 0, 0, 0, TestWidth, TestHeight);
    if (display.Present() == -1) PostQuitMessage(0);
    if (KeyCountsAsPressed(VK_UP)) ColorDifference += 1;
    if (KeyCountsAsPressed(VK_DOWN)) ColorDifference -= 1;
    // The keys still count after a quit, so Escape with Up carries the raised level
    // into the next start.
    if (KeyCountsAsPressed(VK_ESCAPE)) PostQuitMessage(0);
    if (ColorDifference < 1) ColorDifference = 1;
    if (ColorDifference > 255) ColorDifference = 255;
}
