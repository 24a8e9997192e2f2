#include "DisplayModeList.h"

DWORD ModeWidths[ModeCapacity];
DWORD ModeHeights[ModeCapacity];
DWORD ModeCount;

void EnumerateModes() {
    // One record serves every call; a failed call ends the list and adds nothing.
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);

    ModeCount = 0;
    for (DWORD number = 0; EnumDisplaySettingsA(NULL, number, &mode); ++number) {
        DWORD width = mode.dmPelsWidth;
        DWORD height = mode.dmPelsHeight;
        if (width < 640 || height < 480) continue;

        // Depths and refresh rates do not matter: a size is kept where it was first reported.
        DWORD index = 0;
        while (index < ModeCount && (ModeWidths[index] != width || ModeHeights[index] != height)) ++index;

        // Sizes beyond the list's capacity are left out.
        if (index == ModeCount && ModeCount < ModeCapacity) {
            ModeWidths[ModeCount] = width;
            ModeHeights[ModeCount] = height;
            ++ModeCount;
        }
    }
}

void FillModeCombo(HWND dialog, int id) {
    char text[1024];

    SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
    for (DWORD index = 0; index < ModeCount; ++index) {
        wsprintfA(text, "%4d x %4d", (int)ModeWidths[index], (int)ModeHeights[index]);
        SendDlgItemMessageA(dialog, id, CB_INSERTSTRING, index, (LPARAM)text);
    }
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 0, 0);
}

int ReadModeSelection(HWND dialog, int id, std::atomic<LONG>& width, std::atomic<LONG>& height) {
    // Every list was filled from the mode list, so its position is the index into it.
    // An empty list has no selection (CB_ERR), and nothing outside the list may be read.
    LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= (LRESULT)ModeCount) return -1;

    width = (LONG)ModeWidths[index];
    height = (LONG)ModeHeights[index];
    return 0;
}
