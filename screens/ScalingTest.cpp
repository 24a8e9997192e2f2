#include "ScalingTest.h"

#include "KeyPolling.h"
#include "OverlayText.h"
#include "TestParameters.h"

namespace {

void DrawCaption(HDC dc, int x, int y, const char* caption) {
    char text[1024];
    lstrcpyA(text, caption);
    TextOutA(dc, x, y, text, lstrlenA(text));
}

// One vertical line in a pen of its own; the ramps are made of these.
void DrawRampLine(HDC dc, COLORREF colour, int x, int top, int bottom) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    MoveToEx(dc, x, top, NULL);
    LineTo(dc, x, bottom);
    SelectObject(dc, previousPen);
    DeleteObject(pen);
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, NULL);
    LineTo(dc, x2, y2);
}

}  // namespace

void DrawScalingPattern(FullScreenDisplay& display) {
    const LONG W = TestWidth;
    const LONG H = TestHeight;
    // T2 is twice the truncated third, not two thirds of H truncated.
    const LONG T = H / 3;
    const LONG T2 = (H / 3) * 2;

    display.CreateWorkSurface(1, W, H);
    HDC dc = display.GetWorkSurfaceDC(1);

    // The three ramps together paint every pixel; nothing else clears the surface.
    // Red falls from the left edge, the line for i = 0 lies just outside at x = W.
    for (LONG i = 0; i <= W; i++) {
        const LONG v = (255 * i) / W;
        DrawRampLine(dc, v, W - i, 0, T);
    }
    for (LONG i = 0; i <= W; i++) {
        const LONG v = (255 * i) / W;
        DrawRampLine(dc, v * 0x100, i, T, T2);
    }
    for (LONG i = 0; i <= W; i++) {
        const LONG v = (255 * i) / W;
        DrawRampLine(dc, v * 0x10000, W - i, T2, H);
    }

    HFONT font = OverlayFont(dc);
    HGDIOBJ previousFont = SelectObject(dc, font);
    // The ramps show between the strokes of the text.
    SetBkMode(dc, TRANSPARENT);

    SetTextColor(dc, 0xFFFF00);
    DrawCaption(dc, 10, 20, "この文字が読みやすいか確認してね。");
    DrawCaption(dc, 10, 45, "「難しい漢字：魑魅魍魎、鬱爨钁驫鸚鸞」、「田」の太さは均一かな？");
    DrawCaption(dc, 10, 70, "画面が小さくないですか？ 小さいと綺麗ですが迫力は出ません。");

    SetTextColor(dc, 0xFF00FF);
    DrawCaption(dc, 10, T + 20, "グラデーションが美しいか確認してね");
    DrawCaption(dc, 10, T + 45, "色の変化よりも、明るさの変化に注目して下さい。");
    DrawCaption(dc, 10, T + 70, "優れた製品は暗い部分と明るい部分の明るさがまるで違います。");

    SetTextColor(dc, 0x00FFFF);
    DrawCaption(dc, 10, T2 + 20, "１ドットが正確か、線の太さは均一か、色がにじんでないか確認してね。");

    HPEN yellowPen = CreatePen(PS_SOLID, 1, 0x00FFFF);
    HGDIOBJ previousPen = SelectObject(dc, yellowPen);

    // One-dot lines with two blank rows between them.
    for (int k = 0; k <= 6; k++) DrawLine(dc, 10, T2 + 45 + 3 * k, 250, T2 + 45 + 3 * k);
    DrawCaption(dc, 260, T2 + 45, "太さ１ドットの線が２ドット間隔で並んでます。");

    // A grid of the same pitch.
    for (int k = 0; k <= 6; k++) DrawLine(dc, 10, T2 + 70 + 3 * k, 250, T2 + 70 + 3 * k);
    for (int k = 0; k <= 79; k++) DrawLine(dc, 10 + 3 * k, T2 + 70, 10 + 3 * k, T2 + 90);
    DrawCaption(dc, 260, T2 + 70, "さらに格子状（碁盤目）になってます。");

    DrawLine(dc, 10, T2 + 95, 50, T2 + 115);
    DrawLine(dc, 30, T2 + 125, 200, T2 + 135);
    DrawLine(dc, 50, T2 + 107, 130, T2 + 120);
    DrawLine(dc, 90, T2 + 103, 190, T2 + 123);
    DrawLine(dc, 5, T2 + 105, 200, T2 + 100);
    DrawLine(dc, 70, T2 + 100, 130, T2 + 128);
    DrawLine(dc, 80, T2 + 100, 90, T2 + 138);
    DrawCaption(dc, 260, T2 + 95, "いろいろな角度の直線です。");

    HBRUSH redBrush = CreateSolidBrush(0x0000FF);
    HGDIOBJ previousBrush = SelectObject(dc, redBrush);
    Rectangle(dc, 210, T2 + 110, 250, T2 + 150);
    DrawCaption(dc, 260, T2 + 120, "正方形に見える？ 1280x1024対応機種は注意。");

    SelectObject(dc, previousPen);
    DeleteObject(yellowPen);
    SelectObject(dc, previousFont);
    DeleteObject(font);
    SelectObject(dc, previousBrush);
    DeleteObject(redBrush);
    display.ReleaseWorkSurfaceDC(1, dc);
}

void ScalingTestStep(FullScreenDisplay& display) {
    display.BlitWorkSurface(1, 0, 0, 0, 0, TestWidth, TestHeight);
    if (display.Present() == -1) PostQuitMessage(0);
    if (KeyCountsAsPressed(VK_ESCAPE)) PostQuitMessage(0);
}
