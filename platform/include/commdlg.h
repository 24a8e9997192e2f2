// Our own declaration of the colour chooser call Quorvale uses.
#pragma once
#include "windows.h"

// The hook returns zero to let the chooser handle the message itself.
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// lStructSize must equal sizeof(CHOOSECOLORA), and lpCustColors must point at sixteen COLORREFs.
// With CC_RGBINIT, rgbResult gives the starting colour, and on success it holds the chosen one.
typedef struct tagCHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
} CHOOSECOLORA, CHOOSECOLOR, *LPCHOOSECOLORA;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

BOOL WINAPI ChooseColorA(LPCHOOSECOLORA chooser);
