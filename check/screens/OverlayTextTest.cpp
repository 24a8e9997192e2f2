// Full-width numbers for the test screens' overlays.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include <windows.h>

#include "OverlayText.h"

namespace {

// The full-width form of an ASCII text: 0x82 and c + 0x1F for each character.
std::string FullWidth(const std::string& ascii) {
    std::string text;
    for (char c : ascii) {
        text += static_cast<char>(0x82);
        text += static_cast<char>(c + 0x1F);
    }
    return text;
}

struct NumberCase {
    int value;
    const char* digits;
};

TEST(FormatFullWidthNumber, GivesAtLeastThreeFullWidthDigits) {
    const NumberCase cases[] = {
            {0, "000"},
            {7, "007"},
            {1000, "1000"},
            {255, "255"},
            {-5, "-05"},
            {INT_MAX, "2147483647"},
            {INT_MIN, "-2147483648"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.value);
        const char* text = FormatFullWidthNumber(c.value);
        EXPECT_EQ(std::string(text), FullWidth(c.digits));
    }
}

TEST(FormatFullWidthNumber, SevenIsSixBytesOfShiftJisDigits) {
    const char* text = FormatFullWidthNumber(7);
    const unsigned char expected[] = {0x82, 0x4F, 0x82, 0x4F, 0x82, 0x56, 0x00};
    EXPECT_EQ(std::memcmp(text, expected, sizeof(expected)), 0);
}

TEST(FormatFullWidthNumber, LongestValueFitsTheBufferWithItsEnd) {
    const char* text = FormatFullWidthNumber(INT_MIN);
    EXPECT_EQ(std::strlen(text), 22u);
    // The buffer is cleared first, so a shorter text leaves no tail of a longer one.
    text = FormatFullWidthNumber(1);
    for (int i = 6; i < 32; i++) EXPECT_EQ(text[i], 0) << i;
}

TEST(FormatFullWidthNumber, EveryCallReusesTheOneBuffer) {
    const char* first = FormatFullWidthNumber(1);
    const char* second = FormatFullWidthNumber(2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first), FullWidth("002"));
}

}  // namespace
