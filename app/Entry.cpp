// The program entry: the mode list, the questionnaire on the very first run, the colours
// from the settings profile, then the launcher until the user closes it.
#include <windows.h>

#include "DisplayModeList.h"
#include "Launcher.h"
#include "Questionnaire.h"
#include "SettingsProfile.h"
#include "TestParameters.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    EnumerateModes();

    // However the questionnaire was left, it counts as shown.
    if (GetPrivateProfileIntA("WIZARD", "RUN", 0, SettingsProfile) == 0) {
        DialogBoxParamA(instance, "IDD_W1", NULL, QuestionnaireDialogProc, 0);
        WritePrivateProfileStringA("WIZARD", "RUN", "1", SettingsProfile);
    }

    CircleColor = GetPrivateProfileIntA("COLOR", "CIRCLE", 255, SettingsProfile);
    BackgroundColor = GetPrivateProfileIntA("COLOR", "BACK", 65280, SettingsProfile);

    DialogBoxParamA(instance, "IDD_MAINDIALOG", NULL, LauncherDialogProc, 0);
    return 0;
}
