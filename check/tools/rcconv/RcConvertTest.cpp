// rcconv, the build step that turns the resource script's dialog templates into data: what
// it reads from a script, and how it stops on what it does not know.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "DialogTemplates.h"
#include "RcConvert.h"

namespace {

// Each test gets its own QTemporaryDir, removed with the fixture. Write and Path both resolve
// names inside it, so the file ErrorOf writes is the one Path("bad.rc") names in the expected
// error prefix.
class ConverterTest : public ::testing::Test {
protected:
    // Writes a file into the test's directory and returns its path.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = directory_.filePath(QString::fromStdString(name)).toStdString();
        // Binary mode keeps the text's bytes and line ends as written, so line numbers in errors
        // count the script's own '\n's. The temporary stream closes at the end of the statement,
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The error a script stops with, or "" when it converts.
    std::string ErrorOf(const std::string& script) {
        try {
            // The parsed dialogs are thrown away; only whether an rcconv::Error is thrown matters.
            // Any other exception escapes and fails the test.
            rcconv::ParseScript(Write("bad.rc", script));
        } catch (const rcconv::Error& error) {
            return error.what();
        }
        return "";
    }
    std::string Path(const std::string& name) const {
        return directory_.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir directory_;
};

TEST_F(ConverterTest, ReadsDialogsControlsStylesAndTexts) {
    // IDC_NEXT is an expression over IDC_GO, so the converter must evaluate it: EDITTEXT IDC_NEXT
    // gets id 100 + 1 = 101.
    Write("ids.h",
          "#ifndef IDC_STATIC\n#define IDC_STATIC (-1)\n#endif\n"
          "#define IDC_GO 100\n#define IDD_NUMBERED 200\n#define IDC_NEXT (IDC_GO + 1)\n");
    std::string script =
            "#pragma code_page(65001)\n"
            "#include <windows.h>\n"
            "#include \"ids.h\"\n"
            "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n"
            "1 ICON \"app.ico\"\n"
            "1 24 \"app.manifest\"\n"
            "/* a comment\n   over two lines */\n"
            "Idd_First DIALOGEX 1, 2, 120, 80   // named by text, kept upper-case\n"
            "STYLE DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
            "EXSTYLE WS_EX_TOOLWINDOW\n"
            "CAPTION \"say \"\"hi\"\" \\\"now // not a comment\\\"\"\n"
            "FONT 9, \"ＭＳ Ｐゴシック\", 700, 1, 0x80\n"
            "BEGIN\n"
            "    PUSHBUTTON \"押す\", IDC_GO, 5, 6, 50, 14, BS_MULTILINE | NOT WS_TABSTOP\n"
            "    CTEXT \"一行目\\n二行目\", IDC_STATIC, 0, 0, 10, 10, SS_CENTERIMAGE | SS_SUNKEN\n"
            "    EDITTEXT IDC_NEXT, 1, 2, 3, 4\n"
            "    COMBOBOX 102, 1, 2, 3, 40, CBS_DROPDOWNLIST | WS_VSCROLL\n"
            "    CONTROL \"\", 103, \"Button\", BS_OWNERDRAW | WS_TABSTOP, 7, 8, 9, 10, WS_EX_STATICEDGE\n"
            "    AUTOCHECKBOX \"c\", 104, -1, 0, 10, 10, WS_DISABLED\n"
            "END\n"
            "IDD_NUMBERED DIALOG 0, 0, 10, 20\n"
            "{\n"
            "    LTEXT \"\", -1, 0, 0, 5, 5\n"
            "}\n";
    std::vector<rcconv::Dialog> dialogs = rcconv::ParseScript(Write("ok.rc", script));
    // Only the two dialog resources give entries; the ICON and type-24 lines are accepted but
    // produce none.
    ASSERT_EQ(dialogs.size(), 2u);

    const rcconv::Dialog& first = dialogs[0];
    EXPECT_EQ(first.name, "IDD_FIRST");
    EXPECT_TRUE(first.extended);
    // LANG_JAPANESE 0x11 with SUBLANG_DEFAULT 1 shifted left by 10 gives 0x11 | 0x400 = 0x0411.
    EXPECT_EQ(first.language, 0x0411);
    // The sum: 0x80000000 + 0x00C00000 + 0x00080000 + 0x800 + 0x40 = 0x80C80840.
    EXPECT_EQ(first.style, 0x80C80840u);  // popup, caption, sysmenu, centre, set font
    EXPECT_EQ(first.exStyle, 0x00000080u);
    EXPECT_EQ(first.x, 1);
    EXPECT_EQ(first.cy, 80);
    // Inside a string, a doubled "" and an escaped \" each give one quote mark, and // starts no
    // comment.
    EXPECT_EQ(first.caption, "say \"hi\" \"now // not a comment\"");
    EXPECT_EQ(first.fontFace, "ＭＳ Ｐゴシック");
    EXPECT_EQ(first.fontPointSize, 9);
    EXPECT_EQ(first.fontWeight, 700);
    // The fourth FONT argument (1) sets italic, and the fifth (0x80) is the character set.
    EXPECT_TRUE(first.fontItalic);
    EXPECT_EQ(first.fontCharSet, 0x80);

    struct Expected {
        const char* className;
        const char* text;
        int id;
        uint32_t style, exStyle;
        int x, y, cx, cy;
    };
    // PUSHBUTTON starts from WS_CHILD | WS_VISIBLE | WS_TABSTOP (0x50010000); BS_MULTILINE adds
    // 0x2000, and NOT removes 0x10000, giving 0x50002000. EDITTEXT adds WS_BORDER 0x800000 to that
    // default, giving 0x50810000.
    const Expected expected[] = {
            // NOT takes the statement's default tab stop away.
            {"BUTTON", "押す", 100, 0x50002000, 0, 5, 6, 50, 14},
            // A static with a style of its own has no WS_GROUP, a combo box no WS_TABSTOP.
            {"STATIC", "一行目\n二行目", -1, 0x50001201, 0, 0, 0, 10, 10},
            {"EDIT", "", 101, 0x50810000, 0, 1, 2, 3, 4},
            {"COMBOBOX", "", 102, 0x50200003, 0, 1, 2, 3, 40},
            {"BUTTON", "", 103, 0x5001000B, 0x00020000, 7, 8, 9, 10},
            {"BUTTON", "c", 104, 0x58010003, 0, -1, 0, 10, 10},
    };
    ASSERT_EQ(first.controls.size(), std::size(expected));
    // Each style is the statement's default joined with the listed flags. For example,
    // AUTOCHECKBOX 0x58010003 is 0x50000000 | WS_DISABLED 0x08000000 | WS_TABSTOP 0x10000 |
    // BS_AUTOCHECKBOX 3, and the COMBOBOX's 0x50200003 is WS_VSCROLL 0x200000 with
    // CBS_DROPDOWNLIST 3.
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const rcconv::Control& c = first.controls[i];
        EXPECT_EQ(c.className, expected[i].className);
        EXPECT_EQ(c.text, expected[i].text);
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.style, expected[i].style);
        EXPECT_EQ(c.exStyle, expected[i].exStyle);
        EXPECT_EQ(c.x, expected[i].x);
        EXPECT_EQ(c.y, expected[i].y);
        EXPECT_EQ(c.cx, expected[i].cx);
        EXPECT_EQ(c.cy, expected[i].cy);
    }

    // A #defined name makes a numbered dialog; without STYLE the defaults apply.
    const rcconv::Dialog& second = dialogs[1];
    // IDD_NUMBERED is #defined as 200, so the dialog keeps only the number and no text name.
    EXPECT_TRUE(second.name.empty());
    EXPECT_EQ(second.numericName, 200);
    EXPECT_FALSE(second.extended);
    EXPECT_EQ(second.style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU
    ASSERT_EQ(second.controls.size(), 1u);
    // An LTEXT with no style of its own keeps WS_GROUP: WS_CHILD | WS_VISIBLE | 0x20000, with
    // SS_LEFT being 0.
    EXPECT_EQ(second.controls[0].style, 0x50020000u);
}

TEST_F(ConverterTest, StopsWithFileAndLineOnWhatItDoesNotKnow) {
    const std::string head = "IDD_X DIALOG 0, 0, 10, 10\nBEGIN\n";  // lines 1 and 2
    struct Case {
        std::string script;
        int line;
        const char* message;
    };
    const Case cases[] = {
            {head + "    LISTBOX 5, 1, 1, 1, 1\nEND\n", 3, "unsupported control statement 'LISTBOX'"},
            {head + "    PUSHBUTTON \"a\", 1, 1, 1, 1, 1, BS_BOGUS\nEND\n", 3, "unknown name BS_BOGUS"},
            {head + "    PUSHBUTTON \"a\", 1, 1, 1, 1\nEND\n", 4, "expected ','"},
            {head + "    LTEXT \"a\\q\", 1, 1, 1, 1, 1\nEND\n", 3, "unknown escape \\q"},
            {head + "    LTEXT \"open, 1, 1, 1, 1, 1\nEND\n", 3, "string not closed"},
            {head + "    CONTROL \"\", 1, \"SysListView32\", 0, 1, 1, 1, 1\nEND\n", 3,
             "unsupported control class 'SysListView32'"},
            {head + "    LTEXT \"a\", 1, 1, 1, 1, 1\n", 3, "dialog without END"},
            {"IDD_X DIALOG 0, 0, 10, 10\nMENU IDR_MAIN\nBEGIN\nEND\n", 2, "unsupported dialog statement 'MENU'"},
            {"\n1 BITMAP \"a.bmp\"\n", 2, "unsupported resource type 'BITMAP'"},
            {"#pragma code_page(932)\n", 1, "must be UTF-8"},
            {"#if 1\n#endif\n", 1, "unknown preprocessor directive #if"},
            {"#include \"missing.h\"\n", 1, "cannot open"},
            {"IDD_X DIALOG 0, 0, 1, 1\nBEGIN\nEND\nIDD_X DIALOG 0, 0, 1, 1\nBEGIN\nEND\n", 4, "defined twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error = ErrorOf(c.script);
        std::string where = Path("bad.rc") + ":" + std::to_string(c.line) + ": error: ";
        // The error must begin exactly with "<dir>/bad.rc:<line>: error: "; the message itself may
        // appear anywhere after that.
        EXPECT_EQ(error.substr(0, where.size()), where) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(ConverterTest, WritesTextsAsExactBytes) {
    // Octal escapes cannot swallow a following digit or letter, as hex escapes would.
    EXPECT_EQ(rcconv::CString("a\"b\\c\n\xE5"
                              "1?"),
              "\"a\\\"b\\\\c\\012\\3451\\077\"");
    rcconv::Dialog dialog;
    dialog.name = "IDD_T";
    dialog.caption = "ends in \\";
    dialog.controls.push_back({"STATIC", "x\\", -1, 0x50000000, 0, 1, 2, 3, 4});
    std::string cpp = rcconv::WriteCpp({dialog}, "t.rc");
    // The control's backslash is written doubled, and its exStyle is written as eight hex digits.
    EXPECT_NE(cpp.find("{\"STATIC\", \"x\\\\\", -1, 0x50000000, 0x00000000, 1, 2, 3, 4}"), std::string::npos) << cpp;
    // Texts shown in comments never end a line in a backslash, which would join lines.
    EXPECT_EQ(cpp.find("\\\n"), std::string::npos);
    // The count written is the number of dialogs passed in, here one.
    EXPECT_NE(cpp.find("const int kDialogTemplateCount = 1;"), std::string::npos);
}

// The build step itself: a script it cannot read fails the build with a message that
// names the place, and writes no output.
TEST_F(ConverterTest, ToolExitsWithAnErrorAndWritesNothingForABadScript) {
    // The tool is looked for beside the test executable; when it is absent the test is skipped
    // rather than failed.
    QString tool = QCoreApplication::applicationDirPath() + "/rcconv";
    if (!QFile::exists(tool)) GTEST_SKIP() << "rcconv not built next to the test suite";
    std::string bad = Write("broken.rc", "IDD_X DIALOG 0, 0, 1, 1\nBEGIN\n  SCROLLBAR 1, 1, 1, 1, 1\nEND\n");
    QProcess process;
    process.start(tool, {QString::fromStdString(bad), QString::fromStdString(Path("out.cpp"))});
    // An ASSERT here ends the test if the tool hangs, instead of reading a half-finished process.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                        .startsWith(QString::fromStdString(bad + ":3: error: unsupported control statement")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out.cpp"))));

    std::string good = Write("good.rc", "IDD_X DIALOG 0, 0, 1, 1\nBEGIN\nEND\n");
    // The finished QProcess is reused, with the same output path, which must now exist.
    process.start(tool, {QString::fromStdString(good), QString::fromStdString(Path("out.cpp"))});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("out.cpp"))));
}

// A string as windres writes it back out: "..." or L"..." with \xHHHH code units.
QString WindresText(const QString& quoted) {
    // A wide string drops "L\"" and a narrow one just the opening quote, and chop drops the
    // closing quote. For L"a\x3042", the result is 'a' followed by U+3042, with i stepping past
    // the four hex digits.
    bool wide = quoted.startsWith(QLatin1Char('L'));
    QString body = quoted.mid(wide ? 2 : 1);
    body.chop(1);
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        // A backslash that is the last character of the body is copied as it stands.
        if (body[i] != QLatin1Char('\\') || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        QChar e = body[++i];
        if (e == QLatin1Char('x') && wide) {
            out += QChar(body.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else if (e == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (e == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else {
            out += e;
        }
    }
    return out;
}

// The Windows build compiles the same script with windres. Where windres is installed,
// every template it makes must match ours: caption, font, style, and each control's
// class, text, id, style and place.
TEST(ConverterAgainstWindres, GivesTheSameTemplatesAsTheWindowsBuild) {
    QString windres = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-windres"));
    // The 64-bit windres is preferred, and the 32-bit one is tried when it is absent.
    if (windres.isEmpty()) windres = QStandardPaths::findExecutable(QStringLiteral("i686-w64-mingw32-windres"));
    if (windres.isEmpty()) GTEST_SKIP() << "windres (mingw-w64) is not installed";
    QProcess process;
    // "-O rc" makes windres write the compiled script back as resource-script text; each of its
    // lines is matched below.
    process.start(windres, {QStringLiteral("-i"), QStringLiteral(QUORVALE_SOURCE_DIR "/resources/Quorvale.rc"),
                            QStringLiteral("-O"), QStringLiteral("rc")});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));

    const QString text = QStringLiteral(R"re((L?"(?:[^"\\]|\\.)*"))re");
    const QString number = QStringLiteral(R"re((-?\d+))re");
    const QString hex = QStringLiteral(R"re((0x[0-9a-f]+))re");
    // This is the optional ", exStyle, helpId" tail of DIALOGEX items. exStyle can come out as hex
    // or decimal, hence base 0 when it is parsed.
    const QString ex = QStringLiteral(R"re((?:, (0x[0-9a-f]+|\d+), \d+)?$)re");
    // The greedy .* leaves the last two numbers, cx and cy, in groups 3 and 4; group 2 is
    // non-empty only for DIALOGEX.
    const QRegularExpression header(QStringLiteral(R"re(^"(\w+)" DIALOG(EX)? .*, (\d+), (\d+)$)re"));
    const QRegularExpression control(QStringLiteral(R"re(^\s+CONTROL )re") + text + ", " + number +
                                     QStringLiteral(R"re(, "(\w+)", )re") + hex + ", " + number + ", " + number + ", " +
                                     number + ", " + number + ex);
    const QRegularExpression statement(QStringLiteral(R"re(^\s+([A-Z]+) (?:)re") + text + ", )?" + number + ", " +
                                       number + ", " + number + ", " + number + ", " + number + ", " + hex + ex);
    // classes.at throws for a keyword that is not listed, and the test then fails on that
    // exception.
    const std::map<QString, const char*> classes = {{"PUSHBUTTON", "BUTTON"},   {"DEFPUSHBUTTON", "BUTTON"},
                                                    {"AUTOCHECKBOX", "BUTTON"}, {"LTEXT", "STATIC"},
                                                    {"CTEXT", "STATIC"},        {"RTEXT", "STATIC"},
                                                    {"EDITTEXT", "EDIT"},       {"COMBOBOX", "COMBOBOX"}};

    const platform::DialogTemplate* dialog = nullptr;
    int index = 0, dialogs = 0;
    // Checks that every item of the template was matched. It runs at each new header, at END and
    // after the last line.
    auto finishDialog = [&] {
        if (dialog != nullptr) EXPECT_EQ(index, dialog->itemCount) << dialog->name;
        dialog = nullptr;
    };
    for (const QString& line : lines) {
        QRegularExpressionMatch m;
        if ((m = header.match(line)).hasMatch()) {
            finishDialog();
            // Looks up the generated template by windres's dialog name; the ASSERT returns from
            // the test when there is none.
            dialog = platform::FindDialogTemplate(m.captured(1).toLatin1().constData());
            ASSERT_NE(dialog, nullptr) << m.captured(1).toStdString();
            ++dialogs;
            index = 0;
            EXPECT_EQ(dialog->extended, !m.captured(2).isEmpty());
            EXPECT_EQ(m.captured(3).toInt(), dialog->cx);
            EXPECT_EQ(m.captured(4).toInt(), dialog->cy);
            continue;
        }
        // Lines before the first header or after an END are skipped.
        if (dialog == nullptr) continue;
        SCOPED_TRACE(line.toStdString());
        if (line.startsWith(QStringLiteral("STYLE "))) {
            EXPECT_EQ(line.mid(6).toUInt(nullptr, 16), dialog->style);
        } else if (line.startsWith(QStringLiteral("CAPTION "))) {
            EXPECT_EQ(WindresText(line.mid(8)), QString::fromUtf8(dialog->caption));
        } else if (line.startsWith(QStringLiteral("FONT "))) {
            QRegularExpressionMatch font = QRegularExpression(QStringLiteral("^FONT (\\d+), ") + text).match(line);
            ASSERT_TRUE(font.hasMatch());
            EXPECT_EQ(font.captured(1).toInt(), dialog->fontPointSize);
            EXPECT_EQ(WindresText(font.captured(2)), QString::fromUtf8(dialog->fontFace));
        } else if ((m = control.match(line)).hasMatch() || (m = statement.match(line)).hasMatch()) {
            ASSERT_LT(index, dialog->itemCount);
            const platform::DialogItemTemplate& item = dialog->items[index++];
            bool isControl = line.trimmed().startsWith(QStringLiteral("CONTROL "));
            QString className = isControl ? m.captured(3) : QString::fromLatin1(classes.at(m.captured(1)));
            QString shown = isControl ? m.captured(1) : m.captured(2);
            int id = m.captured(isControl ? 2 : 3).toInt();
            DWORD style = m.captured(isControl ? 4 : 8).toUInt(nullptr, 16);
            int first = isControl ? 5 : 4;
            EXPECT_EQ(className, QString::fromLatin1(item.className));
            // A statement without text leaves group 2 empty, which compares equal to an empty item
            // text.
            EXPECT_EQ(shown.isEmpty() ? QString() : WindresText(shown), QString::fromUtf8(item.text));
            EXPECT_EQ(id, item.id);
            EXPECT_EQ(style, item.style);
            EXPECT_EQ(m.captured(first).toInt(), item.x);
            EXPECT_EQ(m.captured(first + 1).toInt(), item.y);
            EXPECT_EQ(m.captured(first + 2).toInt(), item.cx);
            EXPECT_EQ(m.captured(first + 3).toInt(), item.cy);
            // Both patterns leave the extended style in group 9. The CONTROL pattern holds text 1,
            // id 2, class 3, style 4 and place 5–8. The statement pattern holds keyword 1, text 2,
            // id 3, place 4–7 and style 8.
            QString exStyle = m.captured(9);
            EXPECT_EQ(exStyle.isEmpty() ? 0u : exStyle.toUInt(nullptr, 0), item.exStyle);
        } else if (line.trimmed() == QStringLiteral("END")) {
            finishDialog();
        }
    }
    finishDialog();
    // Counting headers makes sure that no generated template is absent from windres's output, and
    // that none is extra.
    EXPECT_EQ(dialogs, platform::kDialogTemplateCount);
}

}  // namespace
