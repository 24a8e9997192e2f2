// Device-context defaults, object selection and deletion, handle errors, colour formats,
// and robustness against coordinates far off the surface.
#include <gtest/gtest.h>

#include <vector>

#include <climits>

#include "support/GdiCanvas.h"

using gdicheck::Canvas;
using gdicheck::Selected;

namespace {

TEST(GdiDeviceContext, StartsWithGdiDefaults) {
    Canvas canvas(10, 10, 16, RGB(0, 0, 255));
    // Black one-pixel pen, white brush.
    ASSERT_TRUE(Rectangle(canvas.dc, 1, 1, 6, 6));
    // Rectangle(1, 1, 6, 6) puts its outline on x and y from 1 to 5, so (1, 1) and (5, 3) are pen
    // pixels, (3, 3) is brush interior, and (6, 3) lies past the excluded right edge and still
    // shows the background.
    EXPECT_EQ(canvas.at(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(canvas.at(5, 3), RGB(0, 0, 0));
    EXPECT_EQ(canvas.at(3, 3), RGB(255, 255, 255));
    // Pure blue survives the 16-bit format exactly: 255 truncates to 31 in five bits, and bit
    // replication brings it back to 255.
    EXPECT_EQ(canvas.at(6, 3), RGB(0, 0, 255));
    // Each setter returns the value it replaces, which is how the defaults are read here: black
    // text and the OPAQUE background mode.
    EXPECT_EQ(SetTextColor(canvas.dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(canvas.dc, TRANSPARENT), OPAQUE);
    POINT current{-1, -1};
    // MoveToEx writes the previous current point into the POINT. The -1 sentinel shows that it was
    // written, and the starting position is the origin.
    MoveToEx(canvas.dc, 3, 3, &current);
    EXPECT_EQ(current.x, 0);
    EXPECT_EQ(current.y, 0);
    // The caps report 96 dots per inch, plus the bits per pixel, width and height the Canvas was
    // built with.
    EXPECT_EQ(GetDeviceCaps(canvas.dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, HORZRES), 10);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, VERTRES), 10);
    // The stock objects are what is selected at first.
    HGDIOBJ pen = SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
    // SelectObject returns the object of the same kind that it displaced, so each swap exposes a
    // default: BLACK_PEN, WHITE_BRUSH and SYSTEM_FONT.
    EXPECT_EQ(pen, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(brush, GetStockObject(WHITE_BRUSH));
    HGDIOBJ font = SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(font, GetStockObject(SYSTEM_FONT));
}

// Pen, brush and font occupy separate slots. Putting each old object back returns exactly the new
// object of that kind, and once all three are swapped out they can be deleted.
TEST(GdiSelectObject, ReturnsThePreviousObjectOfThatKind) {
    Canvas canvas(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Only the handle matters here; the font's parameters just have to yield a non-null font.
    HFONT font = CreateFontA(16, 0, 0, 0, 0, 0, 0, 0, SHIFTJIS_CHARSET, 0, 1, ANTIALIASED_QUALITY, FIXED_PITCH, "x");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldPen = SelectObject(canvas.dc, red);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, blue);
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    EXPECT_EQ(SelectObject(canvas.dc, oldPen), red);
    EXPECT_EQ(SelectObject(canvas.dc, oldBrush), blue);
    EXPECT_EQ(SelectObject(canvas.dc, oldFont), font);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_TRUE(DeleteObject(font));
}

// GDI refuses to delete an object while it is selected into a device context.
TEST(GdiDeleteObject, RefusesWhileSelectedAndIgnoresStock) {
    Canvas canvas(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    // A pen selected into the context cannot be deleted. DeleteObject reports failure and leaves
    // the pen usable.
    EXPECT_FALSE(DeleteObject(pen));
    // LineTo draws from the current point, still the origin, to (3, 0) with the end left out, so
    // (1, 0) takes the red pen.
    ASSERT_TRUE(LineTo(canvas.dc, 3, 0));  // still usable
    EXPECT_EQ(canvas.at(1, 0), RGB(255, 0, 0));
    SelectObject(canvas.dc, old);
    // Once the old pen is back in place the delete succeeds. A second delete of the same handle
    // fails because the handle is no longer known.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen));  // twice
    // Destroying the context releases what it had selected.
    HBRUSH brush = CreateSolidBrush(0);
    {
        // Destroying other at the closing brace must release the brush it still holds; only after
        // that does DeleteObject succeed below.
        Canvas other(4, 4);
        SelectObject(other.dc, brush);
        EXPECT_FALSE(DeleteObject(brush));
    }
    EXPECT_TRUE(DeleteObject(brush));
    // Stock objects survive DeleteObject.
    HGDIOBJ stock = GetStockObject(BLACK_BRUSH);
    // DeleteObject on a stock object reports success yet leaves the object in place.
    // GetStockObject still returns the same handle, and it can still be selected.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), stock);
    EXPECT_NE(SelectObject(canvas.dc, stock), nullptr);
}

// Every call given a handle that is not live, or an argument out of range, must return the Win32
// failure value (null, FALSE, 0 or CLR_INVALID) instead of crashing.
TEST(GdiHandles, UnknownOrDeletedHandlesFailWithoutCrashing) {
    Canvas canvas(4, 4);
    // These handles are built from arbitrary integers, not returned by any creation call.
    HDC bogusDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0xDEADBEEF));
    HGDIOBJ bogusObject = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0xBADF00D));
    HPEN deleted = CreatePen(PS_SOLID, 1, 0);
    // A handle that existed and was then deleted must be rejected just like one that never
    // existed.
    DeleteObject(deleted);

    EXPECT_EQ(SelectObject(bogusDc, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(SelectObject(canvas.dc, bogusObject), nullptr);
    EXPECT_EQ(SelectObject(canvas.dc, deleted), nullptr);
    EXPECT_EQ(SelectObject(canvas.dc, nullptr), nullptr);
    EXPECT_FALSE(DeleteObject(bogusObject));
    EXPECT_FALSE(DeleteObject(nullptr));
    // Stock indices outside the defined set yield null.
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    // 42 is not a pen style, so no pen is created.
    EXPECT_EQ(CreatePen(42, 1, 0), nullptr);

    EXPECT_FALSE(Rectangle(bogusDc, 0, 0, 2, 2));
    EXPECT_FALSE(Ellipse(bogusDc, 0, 0, 2, 2));
    EXPECT_FALSE(Pie(bogusDc, 0, 0, 2, 2, 0, 0, 0, 0));
    EXPECT_FALSE(RoundRect(bogusDc, 0, 0, 2, 2, 1, 1));
    EXPECT_FALSE(MoveToEx(bogusDc, 0, 0, nullptr));
    EXPECT_FALSE(LineTo(bogusDc, 1, 1));
    EXPECT_FALSE(TextOutA(bogusDc, 0, 0, "a", 1));
    EXPECT_EQ(SetTextColor(bogusDc, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(bogusDc, TRANSPARENT), 0);
    // 7 is neither TRANSPARENT nor OPAQUE, so even a valid context refuses it and returns 0.
    EXPECT_EQ(SetBkMode(canvas.dc, 7), 0);
    EXPECT_EQ(GetDeviceCaps(bogusDc, LOGPIXELSY), 0);
    EXPECT_EQ(GetPixel(bogusDc, 0, 0), CLR_INVALID);
    // GetPixel is bounded by the 4x4 surface. x = 4 and y = -1 fall outside and give CLR_INVALID,
    // while (3, 3), the last pixel inside, reads a real colour.
    EXPECT_EQ(GetPixel(canvas.dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc, 0, -1), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(255, 255, 255));

    // A destroyed device context is unknown from then on.
    platform::PixelBuffer buffer(2, 2, 32);
    // This context is built directly over a PixelBuffer. After DestroyBufferDC the handle no
    // longer maps to a context, so drawing with it fails, and destroying it again must do nothing.
    HDC gone = platform::CreateBufferDC(&buffer);
    platform::DestroyBufferDC(gone);
    EXPECT_EQ(platform::ToDeviceContext(gone), nullptr);
    EXPECT_FALSE(Rectangle(gone, 0, 0, 2, 2));
    platform::DestroyBufferDC(gone);  // harmless twice
}

TEST(GdiColourFormats, ThirtyTwoAndSixteenBits) {
    using platform::PixelBuffer;
    // A 32-bit value holds the colour as 0xRRGGBB, with the three bytes in the reverse order of
    // COLORREF's.
    EXPECT_EQ(PixelBuffer::ValueForColour(32, RGB(0x12, 0x34, 0x56)), 0x123456u);
    EXPECT_EQ(PixelBuffer::ColourForValue(32, 0x123456u), RGB(0x12, 0x34, 0x56));
    // 565 by truncation; back by bit replication, so full intensity stays full.
    EXPECT_EQ(PixelBuffer::ValueForColour(16, RGB(0xFF, 0x84, 0x07)), (31u << 11) | (33u << 5) | 0u);
    EXPECT_EQ(PixelBuffer::ValueForColour(16, RGB(0xFF, 0xFF, 0xFF)), 0xFFFFu);
    EXPECT_EQ(PixelBuffer::ColourForValue(16, 0xFFFFu), RGB(255, 255, 255));
    // Replication copies the high bits into the low ones. Red 16 becomes (16 << 3) | (16 >> 2) =
    // 0x84, green 32 becomes (32 << 2) | (32 >> 4) = 0x82, and blue 1 becomes 8.
    EXPECT_EQ(PixelBuffer::ColourForValue(16, (16u << 11) | (32u << 5) | 1u), RGB(0x84, 0x82, 0x08));
    // Any channel below one step of its field truncates to zero: 7 >> 3, 3 >> 2 and 7 >> 3 are all
    // 0.
    EXPECT_EQ(PixelBuffer::ValueForColour(16, RGB(7, 3, 7)), 0u);
    // The brightness test's near-black circle vanishes at 16 bits, as on the real system.
    EXPECT_EQ(PixelBuffer::ColourForValue(16, PixelBuffer::ValueForColour(16, RGB(1, 1, 1))), RGB(0, 0, 0));
}

// The screen, the golden images and the owner-drawn buttons all see a buffer through this
// conversion: every stored value must come out as the colour GDI says it shows.
TEST(GdiColourFormats, ConversionToXrgbShowsEveryStoredValueAsItsColour) {
    // Each case fills a buffer with the values from 0 up to values, in strides of step, and checks
    // how ConvertToXrgb shows each one.
    struct Case {
        platform::PixelFormat format;
        uint32_t values;  // every value below this is checked
        uint32_t step;
    } cases[] = {{platform::PixelFormat::Indexed8, 256, 1},
                 {platform::PixelFormat::Rgb565, 65536, 1},
                 {platform::PixelFormat::Xrgb8888, 0x1000000, 0x10101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::BitsPerPixel(c.format));
        const int width = 257;  // odd, so the 8- and 16-bit rows have padding
        // count rounds up. The 32-bit case steps by 0x10101 and gets 256 grey levels up to
        // 0xFFFFFF in one row. The 16-bit case needs all 65536 values, which fill exactly 256 rows
        // of 257.
        const uint32_t count = (c.values + c.step - 1) / c.step;
        platform::PixelBuffer buffer(width, static_cast<int>((count + width - 1) / width), c.format);
        for (uint32_t n = 0; n < count; ++n) buffer.setPixel(n % width, n / width, n * c.step);
        // Destination rows are three pixels wider than the image, so the converter must honour the
        // pitch it is given. A converter that packed rows together would misplace every row after
        // the first.
        std::vector<uint32_t> xrgb(static_cast<size_t>(width + 3) * buffer.height(), 0);
        platform::ConvertToXrgb(buffer, xrgb.data(), (width + 3) * 4);
        int wrong = 0;
        // Checking stops after five mismatches so that a broken format does not flood the log.
        for (uint32_t n = 0; n < count && wrong < 5; ++n) {
            const COLORREF colour = buffer.colourOf(n * c.step);
            // The expected pixel is the COLORREF's channels in XRGB order, with the top byte set
            // to 0xFF.
            const uint32_t expected =
                    0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
            // Rows are read with the padded stride of width + 3.
            const uint32_t got = xrgb[(n / width) * (width + 3) + n % width];
            if (got != expected) {
                ++wrong;
                ADD_FAILURE() << "value " << std::hex << n * c.step << " became " << got << ", not " << expected;
            }
        }
    }
}

TEST(GdiColourFormats, EightBitPaletteHoldsTheStaticColours) {
    using platform::PixelBuffer;
    const COLORREF* palette = platform::SystemPalette();
    const COLORREF statics[20] = {
            RGB(0, 0, 0),          RGB(0x80, 0, 0),       RGB(0, 0x80, 0),       RGB(0x80, 0x80, 0),
            RGB(0, 0, 0x80),       RGB(0x80, 0, 0x80),    RGB(0, 0x80, 0x80),    RGB(0xC0, 0xC0, 0xC0),
            RGB(0xC0, 0xDC, 0xC0), RGB(0xA6, 0xCA, 0xF0), RGB(0xFF, 0xFB, 0xF0), RGB(0xA0, 0xA0, 0xA4),
            RGB(0x80, 0x80, 0x80), RGB(0xFF, 0, 0),       RGB(0, 0xFF, 0),       RGB(0xFF, 0xFF, 0),
            RGB(0, 0, 0xFF),       RGB(0xFF, 0, 0xFF),    RGB(0, 0xFF, 0xFF),    RGB(0xFF, 0xFF, 0xFF)};
    for (int i = 0; i < 20; ++i) {
        // The twenty static colours sit in the first ten entries and the last ten: i = 10 maps to
        // index 246 and i = 19 to index 255.
        const int index = i < 10 ? i : 236 + i;
        EXPECT_EQ(palette[index], statics[i]) << "index " << index;
        // Each static colour maps to its own entry, the first of equal ones.
        EXPECT_EQ(PixelBuffer::ValueForColour(8, statics[i]), static_cast<uint32_t>(index));
    }
    // Other colours go to the nearest entry; the result always shows as a palette colour.
    for (COLORREF colour : {RGB(250, 5, 3), RGB(1, 1, 1), RGB(0, 0, 245), RGB(123, 200, 7)}) {
        // The chosen entry must be at least as close, in squared RGB distance, as every one of the
        // 256 palette entries. Ties pass, but a farther choice fails.
        const uint32_t value = PixelBuffer::ValueForColour(8, colour);
        ASSERT_LT(value, 256u);
        const COLORREF shown = PixelBuffer::ColourForValue(8, value);
        auto distance = [&](COLORREF a) {
            const int dr = GetRValue(a) - GetRValue(colour), dg = GetGValue(a) - GetGValue(colour),
                      db = GetBValue(a) - GetBValue(colour);
            return dr * dr + dg * dg + db * db;
        };
        for (int i = 0; i < 256; ++i) ASSERT_LE(distance(shown), distance(palette[i])) << i;
    }
    // Near-red lands on 249, the static pure red, and near-black on 0.
    EXPECT_EQ(PixelBuffer::ValueForColour(8, RGB(250, 5, 3)), 249u);
    EXPECT_EQ(PixelBuffer::ValueForColour(8, RGB(1, 1, 1)), 0u);
}

// In every format the brush colour must be stored as valueFor of that colour and must read back as
// shown of it, so GDI converts drawing colours the same way PixelBuffer does.
TEST(GdiColourFormats, GdiMapsEveryDrawingColourIntoTheFormat) {
    for (int bpp : {8, 16, 32}) {
        Canvas canvas(4, 4, bpp);
        HBRUSH brush = CreateSolidBrush(RGB(100, 150, 200));
        const RECT all{0, 0, 4, 4};
        FillRect(canvas.dc, &all, brush);
        DeleteObject(brush);
        EXPECT_EQ(GetPixel(canvas.dc, 2, 2), canvas.shown(RGB(100, 150, 200))) << bpp;
        EXPECT_EQ(canvas.buffer.pixel(2, 2), canvas.buffer.valueFor(RGB(100, 150, 200))) << bpp;
    }
}

// Huge, negative and inverted boxes, lines from far off the surface, in every format:
// nothing crashes and what falls on the surface is drawn as the rules say.
TEST(GdiRobustness, ExtremeCoordinatesInEveryFormat) {
    for (int bpp : {8, 16, 32}) {
        Canvas canvas(32, 24, bpp, RGB(0, 0, 0));
        HPEN wide = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
        // This pen is INT_MAX pixels wide, so adding its width to almost any coordinate overflows
        // int.
        HPEN huge = CreatePen(PS_SOLID, INT_MAX, RGB(255, 0, 0));
        HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
        SelectObject(canvas.dc, brush);
        // The boxes cover the full range, its inversion, boxes far left, far off in a corner and
        // at INT_MAX, one partly off the edges, an empty one, and one with a corner on the surface
        // and the other a billion rows above.
        const int extremes[][4] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                   {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                                   {INT_MIN, 5, INT_MIN + 10, 9},
                                   {-100000, -100000, -99990, -99990},
                                   {INT_MAX - 1, 0, INT_MAX, 10},
                                   {-5, -5, 40, 30},
                                   {10, 10, 10, 10},
                                   {20, 2, 3, -1000000000}};
        for (HGDIOBJ pen : {GetStockObject(BLACK_PEN), GetStockObject(NULL_PEN), static_cast<HGDIOBJ>(wide),
                            static_cast<HGDIOBJ>(huge)}) {
            SelectObject(canvas.dc, pen);
            for (const auto& e : extremes) {
                EXPECT_TRUE(Rectangle(canvas.dc, e[0], e[1], e[2], e[3]));
                EXPECT_TRUE(Ellipse(canvas.dc, e[0], e[1], e[2], e[3]));
                // The corner sizes INT_MAX and INT_MIN are out of any usable range, yet RoundRect
                // must still succeed.
                EXPECT_TRUE(RoundRect(canvas.dc, e[0], e[1], e[2], e[3], INT_MAX, INT_MIN));
                // The first Pie takes its radials from the box's own corners; the second aims them
                // at the extremes of int.
                EXPECT_TRUE(Pie(canvas.dc, e[0], e[1], e[2], e[3], e[2], e[1], e[0], e[3]));
                EXPECT_TRUE(Pie(canvas.dc, e[0], e[1], e[2], e[3], INT_MIN, INT_MAX, INT_MAX, INT_MIN));
                MoveToEx(canvas.dc, e[0], e[1], nullptr);
                EXPECT_TRUE(LineTo(canvas.dc, e[2], e[3]));
                const RECT r{e[0], e[1], e[2], e[3]};
                EXPECT_TRUE(FillRect(canvas.dc, &r, brush));
                // Source offsets are the box's coordinates swapped, with one DC as both source and
                // target, so overlapping copies and far off-surface copies are both exercised.
                EXPECT_TRUE(BitBlt(canvas.dc, e[0], e[1], e[2], e[3], canvas.dc, e[3], e[2], SRCCOPY));
                // Adding the INT_MAX extent to e[0] overflows int whenever e[0] is positive.
                EXPECT_TRUE(BitBlt(canvas.dc, e[0], e[1], INT_MAX, INT_MAX, canvas.dc, 0, 0, BLACKNESS));
                EXPECT_TRUE(TextOutA(canvas.dc, e[0], e[1], "\x83\x5C\x82\x4F", 4));
            }
        }
        // Stock objects are put back before deleting, because a selected object cannot be deleted.
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(wide);
        DeleteObject(huge);
        DeleteObject(brush);

        // What is on the surface still follows the rules.
        SelectObject(canvas.dc, GetStockObject(NULL_PEN));
        // With the null pen, the full-range box fills the whole surface with the white brush, so
        // no pixel may remain non-white.
        Rectangle(canvas.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        EXPECT_EQ(canvas.picture(RGB(255, 255, 255)).find('.'), std::string::npos) << bpp;
        SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
        MoveToEx(canvas.dc, -1000000000, 5, nullptr);
        LineTo(canvas.dc, 1000000000, 5);
        // A horizontal line running from a billion pixels left to a billion right must still cover
        // all 32 columns of row 5.
        for (int x = 0; x < 32; ++x) ASSERT_EQ(canvas.at(x, 5), RGB(0, 0, 0)) << x;
        MoveToEx(canvas.dc, INT_MIN, INT_MIN, nullptr);
        LineTo(canvas.dc, INT_MAX, INT_MAX);
        // The full-range diagonal passes through (3, 3) but leaves (4, 3) in the white fill.
        EXPECT_EQ(canvas.at(3, 3), RGB(0, 0, 0));
        EXPECT_EQ(canvas.at(4, 3), RGB(255, 255, 255));
    }
}

}  // namespace
