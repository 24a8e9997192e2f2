#include "Questionnaire.h"

#include "Report.h"

LONG ActionGames;
LONG ScrollingGames;
LONG OtherGames;
LONG VideoViewing;
LONG GraphicArt;
LONG Presentations;
LONG OfficeWork;
LONG InternetUse;

namespace {

BOOL ShowReport(HWND dialog) {
    ActionGames = IsDlgButtonChecked(dialog, 1005);
    ScrollingGames = IsDlgButtonChecked(dialog, 1013);
    OtherGames = IsDlgButtonChecked(dialog, 1006);
    VideoViewing = IsDlgButtonChecked(dialog, 1004);
    GraphicArt = IsDlgButtonChecked(dialog, 1009);
    Presentations = IsDlgButtonChecked(dialog, 1014);
    OfficeWork = IsDlgButtonChecked(dialog, 1012);
    InternetUse = IsDlgButtonChecked(dialog, 1011);

    // The questionnaire disappears now; its own modal call returns once the report closes.
    EndDialog(dialog, 1);
    DialogBoxParamA((HINSTANCE)GetWindowLongPtrA(dialog, GWLP_HINSTANCE), "IDD_W2", NULL, ReportDialogProc, 0);
    return TRUE;
}

}  // namespace

INT_PTR CALLBACK QuestionnaireDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1008: return ShowReport(dialog);
        case 1015:
            // "よけいなお世話": leave without a report; earlier answers stay.
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;

    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    }
    // The boxes start unchecked as the template has them: WM_INITDIALOG needs nothing.
    return FALSE;
}
