// The usage questionnaire ("IDD_W1"): eight check boxes about what the computer is used
// for. Its button 1008 keeps the answers and opens the report.
#pragma once

#include <windows.h>

// What IsDlgButtonChecked returned for each box (1 checked) at the last press of 1008.
// They last for the process and are saved nowhere; an answer is yes only when it is 1.
extern LONG ActionGames;     // 1005
extern LONG ScrollingGames;  // 1013
extern LONG OtherGames;      // 1006
extern LONG VideoViewing;    // 1004
extern LONG GraphicArt;      // 1009
extern LONG Presentations;   // 1014
extern LONG OfficeWork;      // 1012
extern LONG InternetUse;     // 1011

// Ends with 1 when left through the report, with 0 otherwise.
INT_PTR CALLBACK QuestionnaireDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
