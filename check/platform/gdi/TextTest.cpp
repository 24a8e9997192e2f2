// TextOutA: Shift-JIS decoding, the MS font names, cell placement, colour and background.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

#include <climits>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "support/GdiCanvas.h"
#include "support/ThreadedTests.h"

THREADED_TESTS();

using gdicheck::Canvas;
using gdicheck::Selected;

namespace {

// "ＭＳ ゴシック" and "ＭＳ Ｐゴシック" as the program passes them, in Shift-JIS.
const char kGothicSjis[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
const char kPGothicSjis[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";

HFONT OverlayLikeFont(int height, DWORD quality = ANTIALIASED_QUALITY, const char* face = kGothicSjis) {
    return CreateFontA(height, 0, 0, 0, FW_DONTCARE, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_CHARACTER_PRECIS, quality, FIXED_PITCH, face);
}

// The box around every pixel that is not the background.
RECT InkBounds(const Canvas& canvas, COLORREF background) {
    RECT r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < canvas.buffer.height(); ++y)
        for (int x = 0; x < canvas.buffer.width(); ++x)
            if (canvas.at(x, y) != canvas.shown(background)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST(GdiFonts, MsNamesResolveToTheIpaFonts) {
    EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("ＭＳ ゴシック"))).family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8("ＭＳ Ｐゴシック"))).family(), QStringLiteral("IPAPGothic"));
}

// The overlay font: 16 pixels of cell at 96 dots per inch. The opaque background covers
// exactly the cell: the text's advance by the cell height.
TEST(GdiTextOutA, OpaqueBackgroundCoversTheCell) {
    for (int bpp : {8, 16, 32}) {
        Canvas canvas(200, 40, bpp, RGB(0, 0, 255));
        const int height = MulDiv(12, GetDeviceCaps(canvas.dc, LOGPIXELSY), 72);
        ASSERT_EQ(height, 16);
        HFONT font = OverlayLikeFont(height);
        {
            Selected f(canvas.dc, font);
            SetTextColor(canvas.dc, RGB(0, 0, 0));
            // "ソ０A" : two full-width characters and one half-width one.
            ASSERT_TRUE(TextOutA(canvas.dc, 10, 7,
                                 "\x83\x5C\x82\x4F"
                                 "A",
                                 5));
        }
        DeleteObject(font);
        const RECT box = InkBounds(canvas, RGB(0, 0, 255));
        EXPECT_EQ(box.left, 10) << bpp;
        EXPECT_EQ(box.top, 7) << bpp;
        EXPECT_EQ(box.bottom, 7 + 16) << bpp;
        // IPAGothic's ascent + descent is 1.076 em, so 16 pixels of cell are a 15-pixel em:
        // full-width characters are 15 pixels wide and half-width ones 8.
        EXPECT_EQ(box.right - box.left, 15 + 15 + 8) << bpp;
        EXPECT_EQ(canvas.at(11, 8), RGB(255, 255, 255)) << "white background by default, " << bpp;
    }
}

// Transparent text: ink in the text colour inside the cell, greyscale edges when
// antialiased, only the two colours when not.
TEST(GdiTextOutA, TransparentInkStaysInTheCell) {
    for (DWORD quality : {DWORD(ANTIALIASED_QUALITY), DWORD(NONANTIALIASED_QUALITY)})
        for (int bpp : {16, 32}) {
            Canvas canvas(160, 40, bpp, RGB(0, 0, 0));
            HFONT font = OverlayLikeFont(16, quality);
            {
                Selected f(canvas.dc, font);
                SetTextColor(canvas.dc, RGB(255, 255, 255));
                SetBkMode(canvas.dc, TRANSPARENT);
                // "田田田" : full-width characters with long straight strokes.
                ASSERT_TRUE(TextOutA(canvas.dc, 20, 10, "\x93\x63\x93\x63\x93\x63", 6));
            }
            DeleteObject(font);
            const RECT box = InkBounds(canvas, RGB(0, 0, 0));
            EXPECT_GE(box.left, 20);
            EXPECT_LE(box.right, 20 + 48);
            EXPECT_GE(box.top, 10);
            EXPECT_LE(box.bottom, 10 + 16);
            int full = 0, partial = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 160; ++x) {
                    const COLORREF c = canvas.at(x, y);
                    if (c == RGB(255, 255, 255))
                        ++full;
                    else if (c != RGB(0, 0, 0)) {
                        ++partial;
                        EXPECT_TRUE(GetRValue(c) == GetGValue(c) || bpp == 16) << "grey, not coloured fringes";
                    }
                }
            EXPECT_GT(full, 48) << "strokes of 田 in the text colour";
            if (quality == NONANTIALIASED_QUALITY) EXPECT_EQ(partial, 0);
        }
}

TEST(GdiTextOutA, EightBitsBlendIntoPaletteColours) {
    Canvas canvas(80, 24, 8, RGB(0, 0, 255));
    HFONT font = OverlayLikeFont(16);
    Selected f(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(255, 255, 0));
    SetBkMode(canvas.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(canvas.dc, 2, 2, "\x93\x63\x83\x5C", 4));
    int yellow = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) yellow += canvas.at(x, y) == RGB(255, 255, 0);
    EXPECT_GT(yellow, 20);
}

// A positive height is the cell (ascent + descent); a negative one the character's em.
TEST(GdiTextOutA, HeightSignSelectsCellOrEm) {
    for (int height : {12, 16, 24, -16}) {
        Canvas canvas(100, 60, 32, RGB(0, 0, 255));
        HFONT font = OverlayLikeFont(height);
        Selected f(canvas.dc, font);
        ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "\x93\x63", 2));
        const RECT box = InkBounds(canvas, RGB(0, 0, 255));
        if (height > 0) {
            EXPECT_EQ(box.bottom - box.top, height);
            EXPECT_LE(box.right - box.left, height);
        } else {
            EXPECT_EQ(box.right - box.left, -height) << "one full-width character is one em";
            EXPECT_GE(box.bottom - box.top, -height);
        }
    }
}

TEST(GdiTextOutA, ExtremeFontHeightsAndPositions) {
    for (int height : {INT_MIN, -1, 0, 1, 3, 2000, INT_MAX}) {
        Canvas canvas(64, 32, 8, RGB(0, 0, 0));
        HFONT font = OverlayLikeFont(height);
        ASSERT_NE(font, nullptr) << height;
        {
            Selected f(canvas.dc, font);
            for (auto [x, y] : {std::pair{0, 0}, {-40, 10}, {INT_MIN, INT_MIN}, {INT_MAX, 5}, {50, INT_MAX}})
                EXPECT_TRUE(TextOutA(canvas.dc, x, y, "\x93\x63\x83\x5C", 4)) << height;
        }
        EXPECT_TRUE(DeleteObject(font));
    }
}

TEST(GdiTextOutA, LengthsAndClipping) {
    Canvas canvas(30, 10, 32, RGB(0, 0, 0));
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, "", 0));
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, "abc", -1));
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, nullptr, 3));
    // Only the given number of bytes is drawn, and the parts off the buffer are cut away.
    SetBkMode(canvas.dc, OPAQUE);
    EXPECT_TRUE(TextOutA(canvas.dc, -4, -4, "abcdefgh", 2));
    const RECT box = InkBounds(canvas, RGB(0, 0, 0));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_LE(box.right, 16 - 4);
    // The P-Gothic face works as well.
    HFONT font = OverlayLikeFont(16, ANTIALIASED_QUALITY, kPGothicSjis);
    Selected f(canvas.dc, font);
    EXPECT_TRUE(TextOutA(canvas.dc, 25, 5, "\x83\x5C\x83\x5C", 4));
}

}  // namespace

namespace {

// Each test thread draws into its own surface at the same time as the others: the shared
// handle registry and font cache must give every thread the picture one thread alone gets.
void DrawOverlayLike(HDC dc, int seed) {
    HFONT font = OverlayLikeFont(16);
    HBRUSH brush = CreateSolidBrush(RGB(seed * 40, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, font);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Ellipse(dc, 2, 2, 40, 30);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    char text[] = "\x89\x9E\x93\x9A \x82\x4F\x82\x50";
    text[sizeof text - 2] = static_cast<char>(0x4F + seed);  // a different digit per thread
    TextOutA(dc, 3, 5, text, sizeof text - 1);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(brush);
}

TEST(GdiThreads, DrawingOnSeveralThreadsMatchesDrawingOnOne) {
    constexpr int kThreads = 4;
    std::vector<std::string> alone;
    for (int t = 0; t < kThreads; ++t) {
        Canvas canvas(100, 30, 16, RGB(0, 0, 0));
        DrawOverlayLike(canvas.dc, t);
        alone.push_back(canvas.picture(RGB(255, 255, 255)) + canvas.picture(RGB(t * 40, 0, 0)));
    }
    std::vector<std::string> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                Canvas canvas(100, 30, 16, RGB(0, 0, 0));
                DrawOverlayLike(canvas.dc, t);
                if (canvas.picture(RGB(255, 255, 255)) + canvas.picture(RGB(t * 40, 0, 0)) != alone[t])
                    mismatches[t] = "thread " + std::to_string(t) + " round " + std::to_string(round);
            }
        });
    for (auto& thread : threads) thread.join();
    for (const std::string& mismatch : mismatches) EXPECT_EQ(mismatch, "");
}

}  // namespace
