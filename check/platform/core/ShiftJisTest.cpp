// The Shift-JIS codec: code page 932's own table both ways, the 0x5C trail byte, and the
// edges the "A" calls hand it (no text, NUL-terminated text, bytes that are not text).
#include <gtest/gtest.h>

#include <string>

#include "ShiftJis.h"

using platform::DecodeShiftJis;
using platform::EncodeShiftJis;

namespace {

struct Pair {
    const char* name;
    std::string shiftJis;
    const char* utf8;
};

// Both directions give back the other: these characters are in the code page.
const Pair kPairs[] = {
        {"ascii", "Quorvale 1.0", "Quorvale 1.0"},
        // A lone 0x5C is the backslash, not the yen sign of plain Shift-JIS.
        {"backslash", "\x5C", "\\"},
        // 0x5C as the trail byte of a double-byte character does not end it.
        {"trail byte 5C", "\x83\x5C\x95\x5C", "ソ表"},
        {"full-width digits", "\x82\x4F\x82\x58", "０９"},
        {"font face", "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", "ＭＳ ゴシック"},
        // Code page 932's own mappings, not JIS X 0208's: wave dash and full-width minus.
        {"code page 932 mappings", "\x81\x60\x81\x7C", "\xEF\xBD\x9E\xEF\xBC\x8D"},
        {"half-width katakana", "\xB1\xDD", "ｱﾝ"},
        {"line break", "\x88\xEA\r\n\x93\xF1", "一\r\n二"},
};

TEST(ShiftJis, DecodesAndEncodesCodePage932) {
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(pair.name);
        EXPECT_EQ(DecodeShiftJis(pair.shiftJis.data(), qsizetype(pair.shiftJis.size())), QString::fromUtf8(pair.utf8));
        EXPECT_EQ(EncodeShiftJis(QString::fromUtf8(pair.utf8)).toStdString(), pair.shiftJis);
    }
}

TEST(ShiftJis, DecodeReadsToTheNulWithoutALengthAndTakesNullAsEmpty) {
    EXPECT_EQ(DecodeShiftJis("\x82\xA0\x82\xA2\0ignored"), QString::fromUtf8("あい"));
    EXPECT_EQ(DecodeShiftJis("\x82\xA0\x82\xA2\0ignored", 2), QString::fromUtf8("あ"));
    EXPECT_TRUE(DecodeShiftJis(nullptr).isEmpty());
    EXPECT_TRUE(DecodeShiftJis(nullptr, 4).isEmpty());
    EXPECT_TRUE(DecodeShiftJis("", 0).isEmpty());
}

TEST(ShiftJis, DecodingACutCharacterDoesNotLeakIntoTheNextCall) {
    // A lead byte at the end of one call is dropped, not completed by the next call's first
    // byte: 0x83 0x5C would be "ソ".
    EXPECT_EQ(DecodeShiftJis("A\x83", 2), QStringLiteral("A"));
    EXPECT_EQ(DecodeShiftJis("\x5C", 1), QStringLiteral("\\"));
}

TEST(ShiftJis, EncodeReplacesWhatTheCodePageLacks) {
    // An emoji and a Hangul syllable have no code page 932 bytes.
    // Each becomes the default character '?'; the characters around them are kept whole.
    EXPECT_EQ(EncodeShiftJis(QString::fromUtf8("a\xF0\x9F\x98\x80\xEA\xB0\x80z")).toStdString(), "a??z");
    EXPECT_EQ(EncodeShiftJis(QString::fromUtf8("\xEA\xB0\x80ソ")).toStdString(), "?\x83\x5C");
    // 0xFC 0x4B is the page's last character: a lead byte 0xFC of a real character stays.
    EXPECT_EQ(EncodeShiftJis(QString::fromUtf8("\xE9\xBB\x91")).toStdString(), "\xFC\x4B");
    EXPECT_TRUE(EncodeShiftJis(QString()).isEmpty());
}

}  // namespace
