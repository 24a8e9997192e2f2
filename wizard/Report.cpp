/*
 * Builds the report from the questionnaire's globals. DeriveNeededFeatures turns the answers into
 * seven flags. ShowReportTexts, run on WM_INITDIALOG, then has each Compose function append its
 * text to one shared buffer and puts the three results into controls 1009, 1010 and 1011. The
 * flags must be derived before any text is composed, and the buffer must be emptied between texts,
 * because each Compose function appends.
 */
#include "Report.h"

#include "Questionnaire.h"

namespace {

// The features' names, each with its own trailing space, listed in this order.
const char ResponseSpeedName[] = "応答速度 ";
const char LowResolutionName[] = "低解像度 ";
const char ColorReproductionName[] = "色再現性 ";
const char BrightnessName[] = "明るさ ";
const char ViewingAngleName[] = "視野角 ";
const char LargeScreenName[] = "大画面 ";
const char HighResolutionName[] = "高解像度 ";

// Each paragraph ends in \r\n, so the paragraphs appended one after another each start on a new
// line.
const char FastGamesParagraph[] =
        "アクションゲームやスクロールタイプなど、画面の書き換えが早いゲームでは応答速度が非常に重要です。"
        "他の何よりも応答速度を優先してください。\r\n";
const char FilmsParagraph[] =
        "映画やテレビの視聴では応答速度がある程度重要です。"
        "しかし、ゲームに比べれば画面の書き換えは遅いため、ある程度の応答速度で十分です。\r\n";
const char LowResolutionParagraph[] =
        "多くのゲームは普段のパソコン画面よりも低い解像度で表示されます。"
        "低解像度に強いディスプレイが必要です。\r\n";
const char ColorReproductionParagraph[] =
        "グラフィックにおいては何よりも色再現性が重要です。"
        "また、見る角度で色が変化しては困るため、視野角も重要です。\r\n";
const char BrightnessParagraph[] =
        "画面の明るさも重視してください。ただし、明るさは設定によって変わってくるため注意が必要です。\r\n";
const char ViewingAngleParagraph[] =
        "プレゼンでは多くの人が異なる角度から見るため、色が変化しないよう視野角を重視してください。"
        "もちろん大画面の方がよいでしょう。\r\n";
const char LargeScreenParagraph[] =
        "より迫力を出すために大画面をおすすめします。"
        "大画面を実現するためには、液晶ディスプレイよりも薄型テレビをおすすめします。"
        "最近の薄型テレビにはパソコンと接続できるものが少なくありません。\r\n";
const char HighResolutionParagraph[] =
        "高解像度のディスプレイを使用すると、画面の切り替えが必要なくなるため作業効率が上がります。"
        "マルチディスプレイも検討すべきです。\r\n";
// Used only when no feature is set; the choice between it and the next paragraph is made in
// ComposeExplanationText.
const char InternetOnlyParagraph[] =
        "インターネットしかしていないあなたの場合、ディスプレイは何でもかまいません。"
        "大画面にしても見るのが疲れるだけです。"
        "高解像度は文字が小さくなり読みにくいのでおすすめできません。\r\n";
const char ReadingOnlyParagraph[] =
        "あなたの場合、ディスプレイは文字を読むためだけのものであると思われます。"
        "どんなディスプレイでもよいでしょう。640x480の白黒でも問題ないでしょう。\r\n";

// True when at least one of the seven flags is nonzero; this is what rules out the fallback
// paragraphs.
bool AnyFeature(const NeededFeatures& features) {
    return features.ResponseSpeed || features.LowResolution || features.ColorReproduction || features.Brightness ||
           features.ViewingAngle || features.LargeScreen || features.HighResolution;
}

BOOL ShowReportTexts(HWND dialog) {
    NeededFeatures features;
    DeriveNeededFeatures(&features);

    // Zero-filled so that the first lstrcatA appends to an empty string.
    char text[1024] = {};
    ComposeNeededText(features, text);
    SetDlgItemTextA(dialog, 1009, text);

    // Without this reset, the testable text would follow the needed text in the same buffer.
    text[0] = '\0';
    ComposeTestableText(features, text);
    SetDlgItemTextA(dialog, 1010, text);

    text[0] = '\0';
    ComposeExplanationText(features, text);
    SetDlgItemTextA(dialog, 1011, text);

    // TRUE gives the keyboard focus to the first tab stop, the button that ends the check.
    return TRUE;
}

}  // namespace

// Zeroing first means the flags of an earlier report never carry over. For example, ActionGames
// and OfficeWork both 1 give ResponseSpeed, LowResolution, LargeScreen and HighResolution.
void DeriveNeededFeatures(NeededFeatures* features) {
    *features = NeededFeatures{};

    // A feature that any answer calls for stays set.
    if (ActionGames == 1) {
        features->ResponseSpeed = 1;
        features->LowResolution = 1;
        features->LargeScreen = 1;
    }
    if (ScrollingGames == 1) {
        features->ResponseSpeed = 1;
        features->LowResolution = 1;
    }
    if (OtherGames == 1) features->LowResolution = 1;
    if (VideoViewing == 1) {
        features->ResponseSpeed = 1;
        features->Brightness = 1;
        features->LargeScreen = 1;
    }
    if (GraphicArt == 1) {
        features->ColorReproduction = 1;
        features->ViewingAngle = 1;
        features->HighResolution = 1;
    }
    if (Presentations == 1) {
        features->ViewingAngle = 1;
        features->LargeScreen = 1;
    }
    if (OfficeWork == 1) features->HighResolution = 1;
    // The Internet alone calls for nothing.
}

// The names always come in this fixed order, whatever order the answers came in, and because each
// name ends in a space, a non-empty result ends with one.
void ComposeNeededText(const NeededFeatures& features, char* text) {
    if (features.ResponseSpeed) lstrcatA(text, ResponseSpeedName);
    if (features.LowResolution) lstrcatA(text, LowResolutionName);
    if (features.ColorReproduction) lstrcatA(text, ColorReproductionName);
    if (features.Brightness) lstrcatA(text, BrightnessName);
    if (features.ViewingAngle) lstrcatA(text, ViewingAngleName);
    if (features.LargeScreen) lstrcatA(text, LargeScreenName);
    if (features.HighResolution) lstrcatA(text, HighResolutionName);
}

void ComposeTestableText(const NeededFeatures& features, char* text) {
    // The motion, scaling and brightness tests; colour reproduction counts as examined
    // by the brightness test.
    if (features.ResponseSpeed) lstrcatA(text, ResponseSpeedName);
    if (features.LowResolution) lstrcatA(text, LowResolutionName);
    // With GraphicArt alone, Brightness stays 0, yet ColorReproduction still puts the brightness
    // name here.
    if (features.ColorReproduction || features.Brightness) lstrcatA(text, BrightnessName);
}

void ComposeExplanationText(const NeededFeatures& features, char* text) {
    if (features.ResponseSpeed) {
        // VideoViewing also sets ResponseSpeed, so with games and films both answered, the games
        // paragraph wins.
        if (ActionGames == 1 || ScrollingGames == 1)
            lstrcatA(text, FastGamesParagraph);
        else
            lstrcatA(text, FilmsParagraph);
    }
    if (features.LowResolution) lstrcatA(text, LowResolutionParagraph);
    if (features.ColorReproduction) lstrcatA(text, ColorReproductionParagraph);
    if (features.Brightness) lstrcatA(text, BrightnessParagraph);
    // The colour paragraph already covers viewing angle, so GraphicArt together with Presentations
    // gives no separate viewing-angle paragraph.
    if (features.ViewingAngle && !features.ColorReproduction) lstrcatA(text, ViewingAngleParagraph);
    if (features.LargeScreen) lstrcatA(text, LargeScreenParagraph);
    if (features.HighResolution) lstrcatA(text, HighResolutionParagraph);
    // Reached only with no flag set, that is, when nothing except possibly InternetUse was
    // answered yes.
    if (!AnyFeature(features)) {
        if (InternetUse == 1)
            lstrcatA(text, InternetOnlyParagraph);
        else
            lstrcatA(text, ReadingOnlyParagraph);
    }
}

// Button 1015 and closing the window both end the report with 0. Control then returns to the
// questionnaire's ShowReport, which had already ended its own dialog with 1.
INT_PTR CALLBACK ReportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return ShowReportTexts(dialog);

    case WM_COMMAND:
        if (LOWORD(wParam) == 1015) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;

    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    }
    return FALSE;
}
