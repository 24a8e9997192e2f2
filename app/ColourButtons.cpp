#include "ColourButtons.h"

#include <commdlg.h>

#include "SettingsProfile.h"
#include "TestParameters.h"

namespace {

// Both keys are written after every use of the colour buttons, so the profile always
// holds the colours in use, even when only one of them ever changed.
void SaveColours() {
    WriteSettingInt("COLOR", "CIRCLE", (LONG)CircleColor, SettingsProfile);
    WriteSettingInt("COLOR", "BACK", (LONG)BackgroundColor, SettingsProfile);
}

}  // namespace

BOOL DrawColourButton(HWND dialog, WPARAM id, LPARAM item) {
    if (id != 1010 && id != 1011) return FALSE;

    // The button's state (pressed, focused) is ignored: it always looks the same.
    HDC dc = ((const DRAWITEMSTRUCT*)item)->hDC;
    HBRUSH brush = CreateSolidBrush(id == 1010 ? CircleColor : BackgroundColor);
    HGDIOBJ previousBrush = SelectObject(dc, brush);

    RECT bounds;
    GetWindowRect(GetDlgItem(dialog, (int)id), &bounds);
    int width = bounds.right - bounds.left;
    int height = bounds.bottom - bounds.top;

    // The outline comes from the device context's own pen, solid black by default.
    RoundRect(dc, 0, 0, width, height, 10, 10);

    SelectObject(dc, previousBrush);
    DeleteObject(brush);
    return TRUE;
}

BOOL ChooseButtonColour(HWND dialog, int id) {
    // Built afresh for every opening: what the user changes here is not kept.
    COLORREF customColours[16] = {
            0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
            0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    };

    CHOOSECOLORA chooser = {};
    chooser.lStructSize = sizeof(chooser);
    chooser.hwndOwner = dialog;
    chooser.hInstance = NULL;
    chooser.rgbResult = (id == 1010) ? CircleColor : BackgroundColor;
    chooser.lpCustColors = customColours;
    chooser.Flags = CC_RGBINIT;
    chooser.lCustData = 0;
    chooser.lpfnHook = NULL;
    chooser.lpTemplateName = NULL;

    if (ChooseColorA(&chooser)) {
        if (id == 1010)
            CircleColor = chooser.rgbResult;
        else
            BackgroundColor = chooser.rgbResult;
        InvalidateRect(dialog, NULL, TRUE);
    }
    // Cancelled or failed: the colours stay as they were, but both are still saved.
    SaveColours();
    return TRUE;
}

BOOL RestoreDefaultColours(HWND dialog) {
    CircleColor = 255;
    BackgroundColor = 65280;
    SaveColours();
    InvalidateRect(dialog, NULL, FALSE);
    return TRUE;
}
