// One small scene with every kind of figure, compared with golden images in all three formats.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <string>

#include "support/Golden.h"
#include "support/GdiCanvas.h"

using gdicheck::Canvas;

namespace {

// The rectangle holding both text lines (drawn at y 62 and 80), passed with 32 to every golden
// comparison, since glyph edges there may shift.
const RECT kTextRegion{2, 60, 158, 100};

// The motion target, the scaling pattern's lines and square, and a line of text.
void DrawScene(HDC dc) {
    HBRUSH band = CreateSolidBrush(RGB(0, 255, 0));
    HBRUSH circle = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH square = CreateSolidBrush(RGB(0, 0, 255));
    HPEN nullPen = CreatePen(PS_NULL, 0, 0);
    HPEN cross = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HPEN yellow = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    const RECT all{0, 0, 160, 100};
    FillRect(dc, &all, band);

    HGDIOBJ oldPen = SelectObject(dc, nullPen);
    HGDIOBJ oldBrush = SelectObject(dc, circle);
    // With the start and end radials at the same point, the pie is a whole circle. The null pen
    // leaves no outline, and the band-coloured inner pie (7 to 49 against 4 to 52) leaves a red
    // ring 3 pixels wide.
    Pie(dc, 4, 4, 52, 52, 4, 4, 4, 4);
    SelectObject(dc, band);
    Pie(dc, 7, 7, 49, 49, 7, 7, 7, 7);
    SelectObject(dc, cross);
    // The cross runs through the circle's centre, (4 + 52) / 2 = 28.
    MoveToEx(dc, 28, 4, nullptr);
    LineTo(dc, 28, 52);
    MoveToEx(dc, 4, 28, nullptr);
    LineTo(dc, 52, 28);

    SelectObject(dc, yellow);
    const int segments[][4] = {
            {60, 5, 100, 25}, {80, 35, 150, 45}, {100, 17, 130, 30}, {140, 5, 120, 50}, {55, 15, 150, 10}};
    for (const auto& s : segments) {
        MoveToEx(dc, s[0], s[1], nullptr);
        LineTo(dc, s[2], s[3]);
    }
    SelectObject(dc, square);
    Rectangle(dc, 120, 20, 140, 40);
    // The round rectangle and the ellipse get a black one-pixel outline; the null brush leaves the
    // ellipse hollow.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, circle);
    RoundRect(dc, 60, 45, 90, 58, 10, 10);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 95, 46, 115, 58);

    // A 16-pixel fixed-pitch Shift-JIS font, whose face name is given in Shift-JIS bytes.
    HFONT font =
            CreateFontA(16, 0, 0, 0, FW_DONTCARE, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_CHARACTER_PRECIS,
                        ANTIALIASED_QUALITY, FIXED_PITCH, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    // "応答速度 ０１６ms"
    const char text[] = "\x89\x9E\x93\x9A\x91\xAC\x93\x78 \x82\x4F\x82\x50\x82\x55ms";
    // sizeof counts the terminating NUL, so one byte is taken off.
    TextOutA(dc, 4, 62, text, sizeof text - 1);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    // 11 bytes: a double-byte character whose trail byte is 0x5C, a space and eight letters;
    // opaque mode paints the text background as well.
    TextOutA(dc, 4, 80, "\x83\x5C Quorvale", 11);

    // The original objects go back in first, so none of the created ones is still selected when
    // DeleteObject runs on it.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(band), static_cast<HGDIOBJ>(circle), static_cast<HGDIOBJ>(square),
                      static_cast<HGDIOBJ>(nullPen), static_cast<HGDIOBJ>(cross), static_cast<HGDIOBJ>(yellow),
                      static_cast<HGDIOBJ>(font)})
        EXPECT_TRUE(DeleteObject(o));
}

class GdiGoldenScene : public testing::TestWithParam<int> {};

TEST_P(GdiGoldenScene, MatchesTheGoldenImage) {
    const int bpp = GetParam();
    Canvas canvas(160, 100, bpp, RGB(0, 0, 0));
    DrawScene(canvas.dc);
    // Glyph edges may shift slightly with another FreeType; nothing else may change.
    testsupport::ExpectMatchesGolden(canvas.buffer, "gdi_scene_" + std::to_string(bpp), {kTextRegion}, 32);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, GdiGoldenScene, testing::Values(8, 16, 32));

// The comparison itself: a one-pixel change outside the text region is reported.
TEST(GdiGolden, ReportsASinglePixelChange) {
    const char* update = std::getenv("QUORVALE_UPDATE_GOLDEN");
    // With the update variable set, the comparison would overwrite the golden image with this
    // altered scene instead of reporting the change.
    if (update && std::string(update) == "1") GTEST_SKIP() << "would overwrite the golden image";
    Canvas canvas(160, 100, 32, RGB(0, 0, 0));
    DrawScene(canvas.dc);
    // One pixel, at (150, 90), is set to a colour the scene does not use.
    canvas.buffer.setPixel(150, 90, canvas.buffer.valueFor(RGB(1, 2, 3)));
    // The report's images go to the current directory: keep them out of the build's.
    QTemporaryDir scratch;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    // The inner comparison must record a non-fatal failure whose message contains this text: one
    // differing pixel, first at (150, 90).
    EXPECT_NONFATAL_FAILURE(testsupport::ExpectMatchesGolden(canvas.buffer, "gdi_scene_32", {kTextRegion}, 32),
                            "in 1 pixel(s); first at (150, 90)");
    // The failed comparison also wrote the actual image and a diff image, named after the golden
    // image, into the current directory.
    EXPECT_TRUE(QFile::exists(scratch.filePath("gdi_scene_32.actual.png")));
    EXPECT_TRUE(QFile::exists(scratch.filePath("gdi_scene_32.diff.png")));
    QDir::setCurrent(previous);
}

}  // namespace
