// The three dialog templates as converted from resources/Quorvale.rc, and the dialogs
// built from them: every control's class, id, style, position and text, the layout in
// dialog units of the dialog font, and the texts as the program reads them (Shift-JIS).
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QGuiApplication>

#include <cstring>

#include "DialogTemplates.h"
#include "support/DialogFixture.h"

namespace {

using namespace dialogtest;

// Win32 style values, spelled out so that the expectations do not come from the code.
constexpr DWORD Child = 0x40000000 | 0x10000000;  // WS_CHILD | WS_VISIBLE
// WS_TABSTOP, WS_GROUP, WS_BORDER and WS_VSCROLL sit in the high word and mean the same for every
// class.
constexpr DWORD TabStop = 0x00010000, Group = 0x00020000, Border = 0x00800000, VScroll = 0x00200000;
// The low-word values depend on the class column of each row, and they overlap: Centre and DefPush
// are both 0x0001, Sunken and EsWantReturn are both 0x1000. So a row's style only means something
// together with its class name.
constexpr DWORD Multiline = 0x2000, OwnerDraw = 0x000B, DefPush = 0x0001, AutoCheck = 0x0003;
constexpr DWORD Centre = 0x0001, CentreImage = 0x0200, Sunken = 0x1000;
constexpr DWORD DropDownList = 0x0003;
constexpr DWORD EsMultiline = 0x0004, EsAutoHScroll = 0x0080, EsReadOnly = 0x0800, EsWantReturn = 0x1000;

// One control as its template item must hold it. Text is UTF-8 in the source, and id -1 marks a
// static with no id. Position and size are in dialog units. Rows are compared index by index with
// the converted items, so they must follow template order, not screen order.
struct Expected {
    const char* className;
    int id;
    const char* text;
    DWORD style;
    short x, y, cx, cy;
};

// Statics written with a style of their own lose the statement's WS_GROUP, as windres
// compiles them.
const Expected kMain[] = {
        {"BUTTON", 1000, "動きのなめらかさ", Child | TabStop, 8, 8, 75, 42},
        {"BUTTON", 1001, "低解像度の拡大品質とコントラスト能力", Child | TabStop | Multiline, 91, 8, 75, 42},
        {"COMBOBOX", 1002, "", Child | TabStop | VScroll | DropDownList, 33, 58, 50, 150},
        {"STATIC", -1, "解像度", Child | Centre | CentreImage, 8, 58, 22, 12},
        {"COMBOBOX", 1003, "", Child | TabStop | VScroll | DropDownList, 116, 58, 50, 150},
        {"STATIC", -1, "解像度", Child | Centre | CentreImage, 91, 58, 22, 12},
        {"BUTTON", 1004, "明るさ表現", Child | TabStop | Multiline, 174, 8, 76, 42},
        {"COMBOBOX", 1005, "", Child | TabStop | VScroll | DropDownList, 200, 58, 50, 150},
        {"STATIC", -1, "解像度", Child | Centre | CentreImage, 174, 58, 22, 12},
        {"STATIC", -1, "最大解像度で本来の表示を確認して下さい。", Child | Centre | Sunken, 91, 139, 75, 20},
        {"STATIC", -1, "色数", Child | CentreImage, 8, 76, 22, 12},
        {"STATIC", -1, "色数", Child | CentreImage, 91, 76, 22, 12},
        {"STATIC", -1, "３２ビット固定", Child | Sunken, 116, 76, 50, 12},
        {"STATIC", -1, "色数", Child | CentreImage, 174, 76, 22, 12},
        {"STATIC", -1, "３２ビット固定", Child | Sunken, 200, 76, 50, 12},
        {"STATIC", -1,
         "このソフトウェアは液晶ディスプレイの欠点をねらい打ちしています。\n"
         "ショックを受けるかもしれません。覚悟の上で実行してください。",
         Child | Centre | Sunken, 8, 167, 242, 20},
        {"STATIC", -1, "実行しない方が幸せかもしれません。", Child | Centre | Sunken, 8, 139, 75, 20},
        {"STATIC", -1, "おまけです。あまり重要ではありません。", Child | Centre | Sunken, 174, 139, 75, 20},
        {"BUTTON", 1006, "目的別テスト項目の再確認", Child | TabStop, 8, 192, 242, 12},
        {"COMBOBOX", 1007, "", Child | TabStop | VScroll | DropDownList, 33, 76, 50, 150},
        {"BUTTON", 1010, "円", Child | TabStop | OwnerDraw, 51, 95, 15, 15},
        {"BUTTON", 1011, "背", Child | TabStop | OwnerDraw, 51, 116, 15, 15},
        {"STATIC", -1, "円色変更", Child | Centre | CentreImage, 8, 95, 40, 17},
        {"STATIC", -1, "背景色変更", Child | Centre | CentreImage, 8, 114, 40, 17},
        {"BUTTON", 1012, "元に戻す", Child | TabStop | Multiline, 69, 95, 14, 36},
};

// The check boxes are listed in template order, which is not their order on screen: y runs 64, 28,
// 52, 76 and so on. Ids such as 1004 and 1015 are reused from the other dialogs, so an id only
// identifies a control within one dialog.
const Expected kQuestionnaire[] = {
        {"BUTTON", 1008, "チェック結果表示", Child | TabStop | DefPush, 180, 181, 68, 14},
        {"STATIC", -1,
         "あなたにあわせて液晶ディスプレイに必要な機能を判定します。\n"
         "このパソコンで行うこと全てにチェックをつけてください。",
         Child | Group, 5, 5, 243, 20},
        {"BUTTON", 1004, "ＤＶＤやテレビやネット動画の視聴", Child | TabStop | AutoCheck, 5, 64, 144, 10},
        {"BUTTON", 1005, "アクション系のパソコンゲーム", Child | TabStop | AutoCheck, 5, 28, 128, 10},
        {"BUTTON", 1006, "その他のパソコンゲーム", Child | TabStop | AutoCheck, 5, 52, 104, 10},
        {"BUTTON", 1009, "グラフィックアートの制作", Child | TabStop | AutoCheck, 5, 76, 112, 10},
        {"BUTTON", 1011, "インターネット", Child | TabStop | AutoCheck, 5, 112, 72, 10},
        {"BUTTON", 1012, "文書作成や表計算ソフト", Child | TabStop | AutoCheck, 5, 100, 104, 10},
        {"BUTTON", 1013, "２Ｄ横スクロール画面のゲーム", Child | TabStop | AutoCheck, 5, 40, 128, 10},
        {"BUTTON", 1014, "多人数の前でのプレゼンテーション", Child | TabStop | AutoCheck, 5, 88, 144, 10},
        {"BUTTON", 1015, "よけいなお世話", Child | TabStop | DefPush, 113, 181, 65, 14},
};

// The three read-only edits start empty in the template. Only text set at run time fills them.
const Expected kReport[] = {
        {"STATIC", -1, "あなたに必要な機能", Child | Group, 5, 5, 75, 11},
        {"BUTTON", 1015, "チェック終了", Child | TabStop | DefPush, 181, 180, 65, 14},
        {"EDIT", 1009, "", Child | TabStop | Border | EsMultiline | EsReadOnly, 5, 16, 241, 12},
        {"STATIC", -1, "このソフトでテストできる項目", Child | Group, 5, 33, 140, 11},
        {"EDIT", 1010, "", Child | TabStop | Border | EsAutoHScroll | EsReadOnly, 5, 44, 241, 13},
        {"STATIC", -1, "解説", Child | Group, 5, 61, 140, 11},
        {"EDIT", 1011, "", Child | TabStop | Border | EsMultiline | EsReadOnly | VScroll | EsWantReturn, 5, 73, 241,
         103},
};

// One dialog to check: its header fields, the face name written in the template, and the family Qt
// must report once that face is resolved. controls and count give its rows, and count also serves
// as the item count and the number of child widgets expected.
struct Case {
    const char* name;
    bool extended;
    DWORD style;
    short cx, cy;
    const char* caption;
    const char* font;
    const char* resolvedFamily;
    int firstTabStop;
    const Expected* controls;
    size_t count;
};

// WS_POPUP, WS_CAPTION, WS_SYSMENU and WS_MINIMIZEBOX, then DS_SETFONT, DS_MODALFRAME and
// DS_CENTER. Only the launcher carries DsCentre, which the placement test below depends on.
constexpr DWORD Popup = 0x80000000, Caption = 0x00C00000, SysMenu = 0x00080000, MinBox = 0x00020000;
constexpr DWORD SetFont = 0x0040, ModalFrame = 0x0080, DsCentre = 0x0800;

// Only the launcher is an extended template with a minimize box and centring. The two wizard pages
// share one face and differ from the launcher in their resolved family.
const Case kCases[] = {
        {"IDD_MAINDIALOG", true, Popup | Caption | SysMenu | MinBox | SetFont | ModalFrame | DsCentre, 260, 208,
         "Quorvale Ver 1.30", "ＭＳ Ｐゴシック", "IPAPGothic", 1000, kMain, std::size(kMain)},
        {"IDD_W1", false, Popup | Caption | SysMenu | SetFont | ModalFrame, 253, 200, "テスト項目チェックウィザード",
         "ＭＳ ゴシック", "IPAGothic", 1008, kQuestionnaire, std::size(kQuestionnaire)},
        {"IDD_W2", false, Popup | Caption | SysMenu | SetFont | ModalFrame, 251, 200, "テスト項目チェック結果",
         "ＭＳ ゴシック", "IPAGothic", 1015, kReport, std::size(kReport)},
};

// Runs each TEST_P once for every entry of kCases, on the DialogTest fixture.
class TemplateTest : public DialogTest, public ::testing::WithParamInterface<Case> {};

// Checks the converted data alone, without building a window.
TEST_P(TemplateTest, ConvertedTemplateHoldsEveryControlAsWritten) {
    const Case& c = GetParam();
    const platform::DialogTemplate* t = platform::FindDialogTemplate(c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->extended, c.extended);
    EXPECT_EQ(t->language, 0x0411);  // Japanese, default sub-language
    EXPECT_EQ(t->style, c.style);
    EXPECT_EQ(t->x, 0);
    EXPECT_EQ(t->y, 0);
    EXPECT_EQ(t->cx, c.cx);
    EXPECT_EQ(t->cy, c.cy);
    EXPECT_STREQ(t->caption, c.caption);
    EXPECT_STREQ(t->fontFace, c.font);
    EXPECT_EQ(t->fontPointSize, 12);
    // ASSERT rather than EXPECT, so that a count mismatch stops before the loop indexes past the
    // end of items.
    ASSERT_EQ(static_cast<size_t>(t->itemCount), c.count);
    for (size_t i = 0; i < c.count; ++i) {
        const Expected& e = c.controls[i];
        const platform::DialogItemTemplate& item = t->items[i];
        // Names the dialog, the row index and the text, so a failure points at one row.
        SCOPED_TRACE(std::string(c.name) + " control " + std::to_string(i) + " " + e.text);
        EXPECT_STREQ(item.className, e.className);
        EXPECT_EQ(item.id, e.id);
        EXPECT_STREQ(item.text, e.text);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
    }
}

// The built dialog: the font resolves to the IPA face, every control stands where its
// dialog units put it, and reads back its text in Shift-JIS, byte for byte.
TEST_P(TemplateTest, BuiltDialogPlacesControlsInDialogUnitsOfItsFont) {
    const Case& c = GetParam();
    // Set inside the callback, so the test fails if Run never calls it rather than passing with no
    // checks.
    bool ran = false;
    Run(c.name, [&](HWND dialog) {
        ran = true;
        QWidget* window = WidgetOf(dialog);
        ASSERT_NE(window, nullptr);
        // The check is made on the family after resolution, not on the requested face name.
        EXPECT_EQ(QFontInfo(window->font()).family(), QString::fromLatin1(c.resolvedFamily));
        QFontMetrics metrics(window->font());
        // Average character width, worked out the way Windows does it: the 52 letters' width
        // divided by 26, plus 1, halved, which rounds width/52 to the nearest pixel. For example,
        // 338 px gives 13, then 14 / 2 = 7, and 312 px gives 12, then 6.
        int baseX = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                             26 +
                     1) /
                    2;
        // The vertical base is the full line height of the font.
        int baseY = metrics.height();
        // A horizontal dialog unit is baseX/4 pixels and a vertical one is baseY/8, rounded by
        // MulDiv. For example, cx 260 with baseX 6 gives 390, and cy 208 with baseY 13 gives 338.
        EXPECT_EQ(window->size(), QSize(MulDiv(c.cx, baseX, 4), MulDiv(c.cy, baseY, 8)));
        // The title must come back as the Unicode form of the UTF-8 caption.
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));

        std::vector<QWidget*> seen;
        for (size_t i = 0; i < c.count; ++i) {
            const Expected& e = c.controls[i];
            SCOPED_TRACE(e.text);
            if (e.id == -1) continue;  // GetDlgItem cannot reach the statics without an id
            HWND control = GetDlgItem(dialog, e.id);
            ASSERT_NE(control, nullptr);
            QWidget* widget = WidgetOf(control);
            ASSERT_NE(widget, nullptr);
            // Control positions use the same conversion, relative to the dialog. For example, x 91
            // with baseX 6 gives 546/4 = 136.5, which MulDiv rounds to 137.
            int left = MulDiv(e.x, baseX, 4), top = MulDiv(e.y, baseY, 8);
            EXPECT_EQ(widget->pos(), QPoint(left, top));
            EXPECT_EQ(widget->width(), MulDiv(e.cx, baseX, 4));
            // For example, cy 150 with baseY 13 gives 244, so the closed box must be under 81 px
            // tall and still at least one text line high.
            if (std::strcmp(e.className, "COMBOBOX") == 0) {
                // The closed box: far less than the template height, which includes the list.
                EXPECT_LT(widget->height(), MulDiv(e.cy, baseY, 8) / 3);
                EXPECT_GE(widget->height(), metrics.height());
            } else {
                EXPECT_EQ(widget->height(), MulDiv(e.cy, baseY, 8));
            }
            // The style read back must equal the template bits exactly, with nothing added or
            // dropped for child controls.
            EXPECT_EQ(GetWindowLongA(control, GWL_STYLE), static_cast<LONG>(e.style));
            char text[1024] = {};
            // WM_GETTEXT gets the buffer size in wParam and returns the copied length, which
            // bounds the string compared.
            LRESULT length =
                    SendMessageA(control, 0x000D /* WM_GETTEXT */, sizeof text, reinterpret_cast<LPARAM>(text));
            // ShiftJis turns the expected UTF-8 into the program's code page, so the bytes are
            // compared and not the decoded characters.
            EXPECT_EQ(std::string(text, static_cast<size_t>(length)), ShiftJis(e.text));
            seen.push_back(widget);
        }
        // Every control, the statics among them, is one child widget of the dialog.
        QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Counts direct children only. This also covers the statics skipped above, and it would
        // catch a control that had been built from more than one child widget.
        EXPECT_EQ(static_cast<size_t>(children.size()), c.count);
        EXPECT_EQ(GetWindowLongA(dialog, GWL_HINSTANCE), static_cast<LONG>(reinterpret_cast<intptr_t>(Instance())));
        // Only requires the template's bits. The dialog may carry more.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)) & c.style, c.style);
        // Ends the modal dialog so that Run can return.
        EndDialog(dialog, 0);
    });
    EXPECT_TRUE(ran);
}

// Drops the four-character "IDD_" prefix, which gives the test names MAINDIALOG, W1 and W2.
INSTANTIATE_TEST_SUITE_P(Dialogs, TemplateTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name).substr(4);
                         });

// Name lookup ignores case and returns one shared template for every spelling. Unknown names and
// numeric resource ids give null, and DialogBoxParamA reports a missing template as -1 with
// nothing reaching messages_.
TEST_F(DialogTest, TemplatesAreFoundByNameWithoutRegardToCaseAndMissingOnesFail) {
    EXPECT_NE(platform::FindDialogTemplate("idd_w1"), nullptr);
    EXPECT_EQ(platform::FindDialogTemplate("IDD_W1"), platform::FindDialogTemplate("Idd_W1"));
    EXPECT_EQ(platform::FindDialogTemplate("IDD_W3"), nullptr);
    EXPECT_EQ(platform::FindDialogTemplate(MAKEINTRESOURCEA(101)), nullptr);
    EXPECT_EQ(DialogBoxParamA(Instance(), "IDD_NOSUCHDIALOG", nullptr, Procedure, 0), -1);
    EXPECT_TRUE(messages_.empty());
}

// The launcher is centred on the screen; the questionnaire stands at the screen's top left.
TEST_F(DialogTest, CentredOrPlacedAtTheTemplatePosition) {
    // availableGeometry leaves out the space the desktop reserves. The 1-pixel tolerance covers
    // halving an odd difference.
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Run("IDD_MAINDIALOG", [&](HWND dialog) {
        QWidget* window = WidgetOf(dialog);
        EXPECT_LE(std::abs(window->frameGeometry().center().x() - area.center().x()), 1);
        EXPECT_LE(std::abs(window->frameGeometry().center().y() - area.center().y()), 1);
        EndDialog(dialog, 0);
    });
    // Without DS_CENTER, template position 0,0 puts the outer window rectangle, frame included, at
    // the full screen's top left.
    Run("IDD_W1", [&](HWND dialog) {
        RECT rect = {};
        ASSERT_TRUE(GetWindowRect(dialog, &rect));
        QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(rect.left, screen.left());
        EXPECT_EQ(rect.top, screen.top());
        EndDialog(dialog, 0);
    });
}

// Set QUORVALE_DIALOG_SNAPSHOTS to a directory to look at the dialogs as pictures.
TEST_F(DialogTest, SnapshotsForTheEye) {
    QByteArray directory = qgetenv("QUORVALE_DIALOG_SNAPSHOTS");
    if (directory.isEmpty()) GTEST_SKIP() << "QUORVALE_DIALOG_SNAPSHOTS not set";
    // Fills the launcher's drop-down lists with one selected entry each, so the closed boxes show
    // text. It paints the owner-drawn buttons as rounded rectangles, red for 1010 and green
    // otherwise, and returns FALSE for every other message.
    handler = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            for (int id : {1002, 1003, 1005}) {
                SendDlgItemMessageA(dialog, id, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(" 640 x  480"));
                SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 0, 0);
            }
            SendDlgItemMessageA(dialog, 1007, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("8"));
            SendDlgItemMessageA(dialog, 1007, CB_SETCURSEL, 0, 0);
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // The brush is selected only for RoundRect and deselected before DeleteObject, because
            // a brush still selected into a DC must not be deleted.
            HBRUSH brush = CreateSolidBrush(item->CtlID == 1010 ? RGB(255, 0, 0) : RGB(0, 255, 0));
            HGDIOBJ previous = SelectObject(item->hDC, brush);
            RoundRect(item->hDC, 0, 0, item->rcItem.right, item->rcItem.bottom, 10, 10);
            SelectObject(item->hDC, previous);
            DeleteObject(brush);
            return TRUE;
        }
        return FALSE;
    };
    for (const char* name : {"IDD_MAINDIALOG", "IDD_W1", "IDD_W2"}) {
        Run(name, [&](HWND dialog) {
            // The report page's edits are empty in the template. They are filled with Shift-JIS
            // sample text, using \r\n line breaks for the multiline edit, so the picture shows
            // them holding content.
            if (std::strcmp(name, "IDD_W2") == 0) {
                SetDlgItemTextA(dialog, 1009, ShiftJis("応答速度 低解像度 明るさ 大画面 ").c_str());
                SetDlgItemTextA(dialog, 1010, ShiftJis("応答速度 明るさ ").c_str());
                SetDlgItemTextA(dialog, 1011,
                                ShiftJis("映画やテレビの視聴では応答速度がある程度重要です。"
                                         "しかし、ゲームに比べれば画面の書き換えは遅いため、"
                                         "ある程度の応答速度で十分です。\r\n"
                                         "画面の明るさも重視してください。\r\n")
                                        .c_str());
            }
            // grab renders the dialog's client area into a pixmap, saved as <name>.png. The result
            // of save is not checked.
            QImage image = WidgetOf(dialog)->grab().toImage();
            // The variable's bytes are read as the local 8-bit encoding.
            QDir folder(QString::fromLocal8Bit(directory));
            image.save(folder.filePath(QString::fromLatin1(name) + ".png"));
            EndDialog(dialog, 0);
        });
    }
}

}  // namespace
