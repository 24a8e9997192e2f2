// The report ("IDD_W2"): the display features the questionnaire's answers call for,
// those of them this program's tests examine, and why they matter.
#pragma once

#include <windows.h>

// Derived afresh from the answers each time the report opens; each flag is 0 or 1.
struct NeededFeatures {
    int ResponseSpeed;
    int LowResolution;
    int ColorReproduction;
    int Brightness;
    int ViewingAngle;
    int LargeScreen;
    int HighResolution;
};

// The features the current answers call for.
void DeriveNeededFeatures(NeededFeatures* features);
// Each appends its text to an empty 1024-byte buffer; no text the rules give is longer.
void ComposeNeededText(const NeededFeatures& features, char* text);
void ComposeTestableText(const NeededFeatures& features, char* text);
void ComposeExplanationText(const NeededFeatures& features, char* text);

INT_PTR CALLBACK ReportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
