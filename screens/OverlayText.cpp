#include "OverlayText.h"

#include <cstring>

namespace {
char FullWidthNumber[32];
}

LPSTR FormatFullWidthNumber(int value) {
    std::memset(FullWidthNumber, 0, sizeof(FullWidthNumber));
    char digits[32];
    wsprintfA(digits, "%03d", value);
    // 0x82 followed by c + 0x1F turns the ASCII digits into the full-width ones.
    // Eleven characters, the most a 32-bit value gives, need 23 bytes.
    int length = 0;
    for (int i = 0; digits[i] != 0; i++) {
        FullWidthNumber[length++] = (char)0x82;
        FullWidthNumber[length++] = (char)(digits[i] + 0x1F);
    }
    FullWidthNumber[length] = 0;
    return FullWidthNumber;
}

HFONT OverlayFont(HDC dc) {
    // A positive height sets the cell height: 12 points, 16 pixels at 96 dots per inch.
    return CreateFontA(MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                       SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_CHARACTER_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH,
                       "ＭＳ ゴシック");
}
