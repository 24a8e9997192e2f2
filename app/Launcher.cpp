#include "Launcher.h"

#include "ColourButtons.h"
#include "DisplayModeList.h"
#include "Questionnaire.h"
#include "TestParameters.h"
#include "TestRunner.h"

namespace {

HINSTANCE DialogInstance(HWND dialog) { return (HINSTANCE)GetWindowLongPtrA(dialog, GWLP_HINSTANCE); }

// The test runs on a thread of its own; the launcher neither keeps nor waits for it.
// The handle is closed at once, so each start does not leave one behind.
void StartTestThread(HWND dialog, LPTHREAD_START_ROUTINE entry) {
    DWORD threadId;
    HANDLE thread = CreateThread(NULL, 0, entry, (LPVOID)DialogInstance(dialog), 0, &threadId);
    if (thread != NULL) CloseHandle(thread);
}

void FillDepthCombo(HWND dialog) {
    SendDlgItemMessageA(dialog, 1007, CB_INSERTSTRING, 0, (LPARAM) "8");
    SendDlgItemMessageA(dialog, 1007, CB_INSERTSTRING, 1, (LPARAM) "16");
    SendDlgItemMessageA(dialog, 1007, CB_INSERTSTRING, 2, (LPARAM) "24");
    SendDlgItemMessageA(dialog, 1007, CB_INSERTSTRING, 3, (LPARAM) "32");
    SendDlgItemMessageA(dialog, 1007, CB_SETCURSEL, 0, 0);
}

// With an empty mode list (no size of at least 640 x 480) the test buttons do nothing.
BOOL StartMotionTest(HWND dialog) {
    if (ReadModeSelection(dialog, 1002, TestWidth, TestHeight) == -1) return TRUE;
    // Positions 0 to 3 of the depth list stand for 8, 16, 24 and 32 bits per pixel.
    LRESULT depth = SendDlgItemMessageA(dialog, 1007, CB_GETCURSEL, 0, 0);
    if (depth < 0 || depth > 3) return TRUE;
    MotionBitsPerPixel = (LONG)depth * 8 + 8;
    StartTestThread(dialog, RunMotionTest);
    return TRUE;
}

BOOL StartScalingTest(HWND dialog) {
    if (ReadModeSelection(dialog, 1003, TestWidth, TestHeight) == -1) return TRUE;
    StartTestThread(dialog, RunScalingTest);
    return TRUE;
}

BOOL StartBrightnessTest(HWND dialog) {
    if (ReadModeSelection(dialog, 1005, TestWidth, TestHeight) == -1) return TRUE;
    StartTestThread(dialog, RunBrightnessTest);
    return TRUE;
}

// The questionnaire has no owner, so the launcher stays usable while it is open.
BOOL OpenQuestionnaire(HWND dialog) {
    DialogBoxParamA(DialogInstance(dialog), "IDD_W1", NULL, QuestionnaireDialogProc, 0);
    return TRUE;
}

}  // namespace

INT_PTR CALLBACK LauncherDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        FillModeCombo(dialog, 1002);
        FillModeCombo(dialog, 1003);
        FillModeCombo(dialog, 1005);
        FillDepthCombo(dialog);
        // TRUE gives the keyboard focus to the first tab stop, the motion test's button.
        return TRUE;

    case WM_COMMAND:
        // Only the control id counts; the notification code is never looked at.
        switch (LOWORD(wParam)) {
        case 1000: return StartMotionTest(dialog);
        case 1001: return StartScalingTest(dialog);
        case 1004: return StartBrightnessTest(dialog);
        case 1006: return OpenQuestionnaire(dialog);
        case 1010:
        case 1011: return ChooseButtonColour(dialog, LOWORD(wParam));
        case 1012: return RestoreDefaultColours(dialog);
        }
        // Escape (IDCANCEL) and the lists' notifications land here: they do nothing.
        return FALSE;

    case WM_DRAWITEM: return DrawColourButton(dialog, wParam, lParam);

    case WM_CLOSE:
        // The close box is the only way out of the launcher.
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
