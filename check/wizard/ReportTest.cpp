// The report's three texts for every combination of the eight answers, against an
// expectation built here from the rules the report follows (features per answer, names in
// a fixed order, the testable three, the paragraphs and their conditions).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Questionnaire.h"
#include "Report.h"
#include "support/AppHarness.h"

namespace {

using apptest::ShiftJis;

// Answers in the order of the bits of a combination number.
enum Answer { Action, Scrolling, OtherGame, Video, Graphic, Presentation, Office, Internet, AnswerCount };
// Features in their listing order.
enum Feature { Response, LowRes, Colour, Bright, Angle, Large, HighRes, FeatureCount };

LONG* const AnswerValues[AnswerCount] = {&ActionGames, &ScrollingGames, &OtherGames, &VideoViewing,
                                         &GraphicArt,  &Presentations,  &OfficeWork, &InternetUse};

unsigned Bit(int index) { return 1u << index; }

// The features each answer calls for.
const unsigned FeaturesOfAnswer[AnswerCount] = {
        Bit(Response) | Bit(LowRes) | Bit(Large),  // action games
        Bit(Response) | Bit(LowRes),               // side-scrolling games
        Bit(LowRes),                               // other games
        Bit(Response) | Bit(Bright) | Bit(Large),  // films, TV, video
        Bit(Colour) | Bit(Angle) | Bit(HighRes),   // graphic art
        Bit(Angle) | Bit(Large),                   // presentations
        Bit(HighRes),                              // office work
        0,                                         // the Internet
};

const char* const FeatureNames[FeatureCount] = {"応答速度 ", "低解像度 ", "色再現性 ", "明るさ ",
                                                "視野角 ",   "大画面 ",   "高解像度 "};

// The testable list: a name appears once when any of its features is set.
struct TestableEntry {
    unsigned anyOf;
    const char* name;
};
const TestableEntry TestableEntries[] = {
        {Bit(Response), "応答速度 "},
        {Bit(LowRes), "低解像度 "},
        {Bit(Colour) | Bit(Bright), "明るさ "},
};

struct Paragraph {
    std::function<bool(unsigned answers, unsigned features)> applies;
    const char* text;
};
bool Has(unsigned set, int index) { return (set & Bit(index)) != 0; }
const std::vector<Paragraph>& Paragraphs() {
    static const std::vector<Paragraph> paragraphs = {
            {[](unsigned a, unsigned f) { return Has(f, Response) && (Has(a, Action) || Has(a, Scrolling)); },
             "アクションゲームやスクロールタイプなど、画面の書き換えが早いゲームでは応答速度が非常に重要です。他の何よ"
             "りも応答速度を優先してください。\r\n"},
            {[](unsigned a, unsigned f) { return Has(f, Response) && !Has(a, Action) && !Has(a, Scrolling); },
             "映画やテレビの視聴では応答速度がある程度重要です。しかし、ゲームに比べれば画面の書き換えは遅いため、ある"
             "程度の応答速度で十分です。\r\n"},
            {[](unsigned, unsigned f) { return Has(f, LowRes); },
             "多くのゲームは普段のパソコン画面よりも低い解像度で表示されます。低解像度に強いディスプレイが必要です。\r"
             "\n"},
            {[](unsigned, unsigned f) { return Has(f, Colour); },
             "グラフィックにおいては何よりも色再現性が重要です。また、見る角度で色が変化しては困るため、視野角も重要で"
             "す。\r\n"},
            {[](unsigned, unsigned f) { return Has(f, Bright); },
             "画面の明るさも重視してください。ただし、明るさは設定によって変わってくるため注意が必要です。\r\n"},
            {[](unsigned, unsigned f) { return Has(f, Angle) && !Has(f, Colour); },
             "プレゼンでは多くの人が異なる角度から見るため、色が変化しないよう視野角を重視してください。もちろん大画面"
             "の方がよいでしょう。\r\n"},
            {[](unsigned, unsigned f) { return Has(f, Large); },
             "より迫力を出すために大画面をおすすめします。大画面を実現するためには、液晶ディスプレイよりも薄型テレビを"
             "おすすめします。最近の薄型テレビにはパソコンと接続できるものが少なくありません。\r\n"},
            {[](unsigned, unsigned f) { return Has(f, HighRes); },
             "高解像度のディスプレイを使用すると、画面の切り替えが必要なくなるため作業効率が上がります。マルチディスプ"
             "レイも検討すべきです。\r\n"},
            {[](unsigned a, unsigned f) { return f == 0 && Has(a, Internet); },
             "インターネットしかしていないあなたの場合、ディスプレイは何でもかまいません。大画面にしても見るのが疲れる"
             "だけです。高解像度は文字が小さくなり読みにくいのでおすすめできません。\r\n"},
            {[](unsigned a, unsigned f) { return f == 0 && !Has(a, Internet); },
             "あなたの場合、ディスプレイは文字を読むためだけのものであると思われます。どんなディスプレイでもよいでしょ"
             "う。640x480の白黒でも問題ないでしょう。\r\n"},
    };
    return paragraphs;
}

struct Texts {
    std::string needed, testable, explanation;
};

Texts Expected(unsigned answers) {
    unsigned features = 0;
    for (int a = 0; a < AnswerCount; ++a)
        if (Has(answers, a)) features |= FeaturesOfAnswer[a];
    Texts texts;
    for (int f = 0; f < FeatureCount; ++f)
        if (Has(features, f)) texts.needed += FeatureNames[f];
    for (const TestableEntry& entry : TestableEntries)
        if ((features & entry.anyOf) != 0) texts.testable += entry.name;
    for (const Paragraph& paragraph : Paragraphs())
        if (paragraph.applies(answers, features)) texts.explanation += paragraph.text;
    return {ShiftJis(texts.needed), ShiftJis(texts.testable), ShiftJis(texts.explanation)};
}

// One of the report's 1024-byte buffers, with a guard area behind it that must stay untouched.
struct GuardedBuffer {
    static constexpr size_t Size = 1024;
    static constexpr size_t Guard = 1024;
    std::array<char, Size + Guard> bytes;
    GuardedBuffer() {
        bytes.fill('\x5A');
        std::memset(bytes.data(), 0, Size);
    }
    char* Text() { return bytes.data(); }
    bool GuardIntact() const {
        for (size_t i = Size; i < Size + Guard; ++i)
            if (bytes[i] != '\x5A') return false;
        return true;
    }
};

void SetAnswers(unsigned answers, LONG yes = 1) {
    for (int a = 0; a < AnswerCount; ++a) *AnswerValues[a] = Has(answers, a) ? yes : 0;
}

Texts Composed(size_t* longest = nullptr) {
    // Start from a record with every flag set: deriving must clear what no answer calls for.
    NeededFeatures features{1, 1, 1, 1, 1, 1, 1};
    DeriveNeededFeatures(&features);
    Texts texts;
    std::string* targets[] = {&texts.needed, &texts.testable, &texts.explanation};
    void (*composers[])(const NeededFeatures&, char*) = {ComposeNeededText, ComposeTestableText,
                                                         ComposeExplanationText};
    for (int i = 0; i < 3; ++i) {
        GuardedBuffer buffer;
        composers[i](features, buffer.Text());
        EXPECT_TRUE(buffer.GuardIntact()) << "text " << i << " ran past its 1024-byte buffer";
        size_t length = strnlen(buffer.Text(), GuardedBuffer::Size);
        EXPECT_LT(length, GuardedBuffer::Size) << "text " << i << " leaves no room for its terminating zero";
        if (longest != nullptr && length > *longest) *longest = length;
        *targets[i] = std::string(buffer.Text(), length);
    }
    return texts;
}

class ReportTexts : public testing::Test {
protected:
    void TearDown() override { SetAnswers(0); }
};

TEST_F(ReportTexts, EveryCombinationOfAnswersGivesTheTextsItsRulesCallFor) {
    size_t longest = 0;
    for (unsigned answers = 0; answers < 256; ++answers) {
        SCOPED_TRACE("answers 0x" + std::to_string(answers));
        SetAnswers(answers);
        Texts expected = Expected(answers);
        Texts actual = Composed(&longest);
        EXPECT_EQ(actual.needed, expected.needed);
        EXPECT_EQ(actual.testable, expected.testable);
        EXPECT_EQ(actual.explanation, expected.explanation);
        if (!actual.needed.empty()) {
            EXPECT_EQ(actual.needed.back(), ' ');
        }
        if (!actual.testable.empty()) {
            EXPECT_EQ(actual.testable.back(), ' ');
        }
    }
    // The longest text any answers give (games, video, presentations and office work).
    EXPECT_EQ(longest, 776u);
}

TEST_F(ReportTexts, OnlyAnAnswerOfExactlyOneCountsAsYes) {
    // IsDlgButtonChecked gives 2 for an indeterminate box; that is not a yes.
    SetAnswers(0xFF, 2);
    Texts actual = Composed();
    Texts none = Expected(0);
    EXPECT_EQ(actual.needed, "");
    EXPECT_EQ(actual.testable, "");
    EXPECT_EQ(actual.explanation, none.explanation);
}

// A few combinations written out in full, as a check on the expectation above.
TEST_F(ReportTexts, NamedCombinationsReadAsWrittenOut) {
    struct Case {
        unsigned answers;
        const char* needed;
        const char* testable;
        std::vector<int> paragraphs;  // indexes into Paragraphs(): 0 1a, 1 1b, 2 2, 3 3, ... 8 8a, 9 8b
    };
    const Case cases[] = {
            {0, "", "", {9}},
            {Bit(Internet), "", "", {8}},
            {Bit(Office), "高解像度 ", "", {7}},
            {Bit(Video), "応答速度 明るさ 大画面 ", "応答速度 明るさ ", {1, 4, 6}},
            {Bit(Action) | Bit(Video), "応答速度 低解像度 明るさ 大画面 ", "応答速度 低解像度 明るさ ", {0, 2, 4, 6}},
            {Bit(Graphic), "色再現性 視野角 高解像度 ", "明るさ ", {3, 7}},
            {Bit(Presentation), "視野角 大画面 ", "", {5, 6}},
            {Bit(Internet) | Bit(OtherGame), "低解像度 ", "低解像度 ", {2}},
            {0xFF,
             "応答速度 低解像度 色再現性 明るさ 視野角 大画面 高解像度 ",
             "応答速度 低解像度 明るさ ",
             {0, 2, 3, 4, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("answers 0x" + std::to_string(c.answers));
        SetAnswers(c.answers);
        std::string explanation;
        for (int index : c.paragraphs) explanation += Paragraphs()[index].text;
        Texts actual = Composed();
        EXPECT_EQ(actual.needed, ShiftJis(c.needed));
        EXPECT_EQ(actual.testable, ShiftJis(c.testable));
        EXPECT_EQ(actual.explanation, ShiftJis(explanation));
    }
}

}  // namespace
