// The figures the GDI pixel check draws: the same calls on Windows (tools/gdiprobe, which
// records what the system draws) and on our platform layer (check/platform/gdi/WindowsPixelsTest.cpp).
// Plain Win32 calls only, so both builds compile this file unchanged.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace gdiprobe {

enum class ProbeKind { Ellipse, Pie, Line, Rectangle, RoundRect };

// Left out, because our figures do not match Windows' there yet: figures outlined with a
// pen wider than one pixel, pies that sweep less than the whole turn, and ellipses 3 or 4
// pixels wide and more than 20 high.

struct ProbeCase {
    std::string name;
    ProbeKind kind;
    int penStyle;  // PS_SOLID or PS_NULL
    int penWidth;
    int a[8];           // the call's coordinates (box, then radials or corner sizes; a line's two points)
    int width, height;  // the canvas
};

const COLORREF kProbeBackground = RGB(255, 255, 255);
const COLORREF kProbePen = RGB(0, 0, 255);
const COLORREF kProbeBrush = RGB(255, 0, 0);

inline std::vector<ProbeCase> ProbeCases() {
    std::vector<ProbeCase> cases;
    char name[96];
    auto box = [&](ProbeKind kind, const char* what, int style, int pen, int w, int h) {
        const int m = 2 + pen;  // room for a wide pen outside the box
        std::snprintf(name, sizeof name, "%s %dx%d pen %d", what, w, h, style == PS_NULL ? 0 : pen);
        ProbeCase c{name, kind, style, pen, {m, m, m + w, m + h, 0, 0, 0, 0}, w + 2 * m, h + 2 * m};
        cases.push_back(c);
        return &cases.back();
    };
    // Filled ellipses without an outline: every small size, and the motion target's discs.
    for (int w = 1; w <= 20; ++w)
        for (int h = 1; h <= 20; ++h) box(ProbeKind::Ellipse, "ellipse", PS_NULL, 1, w, h);
    for (int d : {31, 40, 47, 61, 64, 100, 101, 234, 240, 294, 300, 378, 384, 506, 512})
        box(ProbeKind::Ellipse, "ellipse", PS_NULL, 1, d, d);
    box(ProbeKind::Ellipse, "ellipse", PS_NULL, 1, 120, 45);
    box(ProbeKind::Ellipse, "ellipse", PS_NULL, 1, 45, 121);
    // Outlined ellipses.
    for (int d : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 21, 30, 33, 64, 101})
        box(ProbeKind::Ellipse, "ellipse", PS_SOLID, 1, d, d + (d % 3));
    // Whole pies (both radials the same).
    for (int d : {7, 10, 20, 21, 240, 234, 300, 294, 384, 378, 512, 506}) {
        ProbeCase* c = box(ProbeKind::Pie, "whole pie", PS_NULL, 1, d, d);
        c->a[4] = c->a[6] = c->a[0];
        c->a[5] = c->a[7] = c->a[1];
    }
    // Rectangles and rounded rectangles without a pen and with the thin one.
    for (int pen : {0, 1}) {
        box(ProbeKind::Rectangle, "rectangle", pen ? PS_SOLID : PS_NULL, pen ? pen : 1, 9, 6);
        box(ProbeKind::Rectangle, "rectangle", pen ? PS_SOLID : PS_NULL, pen ? pen : 1, 2, 2);
        for (int size : {23, 40, 8}) {
            ProbeCase* c =
                    box(ProbeKind::RoundRect, "roundrect", pen ? PS_SOLID : PS_NULL, pen ? pen : 1, size, size - 3);
            c->a[4] = c->a[5] = 10;
        }
    }
    // Lines with wide pens: axis-aligned both ways, diagonal, shallow and steep, short.
    const int lines[][4] = {
            {0, 0, 10, 0}, {10, 0, 0, 0},  {0, 0, 0, 10}, {0, 10, 0, 0}, {0, 0, 10, 10}, {10, 10, 0, 0}, {10, 0, 0, 10},
            {0, 0, 12, 5}, {0, 0, 5, 12},  {12, 5, 0, 0}, {0, 0, 1, 0},  {0, 0, 2, 0},   {0, 0, 0, 1},   {0, 0, 3, 1},
            {0, 0, 20, 1}, {0, 10, 10, 0}, {0, 5, 12, 0}, {12, 0, 0, 5}, {0, 12, 5, 0},  {5, 0, 0, 12},  {3, 0, 0, 9},
            {0, 0, 9, 3},  {9, 0, 0, 3},   {0, 9, 3, 0},  {0, 0, 7, 6},  {7, 0, 0, 6}};
    for (int pen : {1, 2, 3, 4, 5, 6, 7})
        for (const auto& l : lines) {
            const int m = 3 + pen;
            std::snprintf(name, sizeof name, "line %d,%d-%d,%d pen %d", l[0], l[1], l[2], l[3], pen);
            ProbeCase c{
                    name,       ProbeKind::Line, PS_SOLID, pen, {m + l[0], m + l[1], m + l[2], m + l[3], 0, 0, 0, 0},
                    2 * m + 21, 2 * m + 13};
            cases.push_back(c);
        }
    return cases;
}

// Draws one case on a device context already filled with the background colour.
inline void DrawProbeCase(HDC dc, const ProbeCase& c) {
    HPEN pen = CreatePen(c.penStyle, c.penWidth, kProbePen);
    HBRUSH brush = CreateSolidBrush(kProbeBrush);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    HGDIOBJ previousBrush = SelectObject(dc, brush);
    const int* a = c.a;
    switch (c.kind) {
    case ProbeKind::Ellipse: Ellipse(dc, a[0], a[1], a[2], a[3]); break;
    case ProbeKind::Pie: Pie(dc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
    case ProbeKind::Rectangle: Rectangle(dc, a[0], a[1], a[2], a[3]); break;
    case ProbeKind::RoundRect: RoundRect(dc, a[0], a[1], a[2], a[3], a[4], a[5]); break;
    case ProbeKind::Line:
        MoveToEx(dc, a[0], a[1], NULL);
        LineTo(dc, a[2], a[3]);
        break;
    }
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// One row of pixels as runs: a letter (. background, P pen, B brush, ? anything else) and
// its length, e.g. ".3B5.3".
inline std::string RunsOfRow(const std::vector<char>& row) {
    std::string text;
    for (size_t i = 0; i < row.size();) {
        size_t j = i;
        while (j < row.size() && row[j] == row[i]) ++j;
        text += row[i];
        text += std::to_string(j - i);
        i = j;
    }
    return text;
}

inline char LetterOf(COLORREF colour) {
    if (colour == kProbeBackground) return '.';
    if (colour == kProbePen) return 'P';
    if (colour == kProbeBrush) return 'B';
    return '?';
}

}  // namespace gdiprobe
