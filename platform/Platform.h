// What the platform's own start-up and the test suite need from the platform layer.
#pragma once

#include "windows.h"

// The program's entry, as the system calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace platform {

// The module instance handle the program is given.
HINSTANCE ModuleInstance();

// Makes "ＭＳ ゴシック" and "ＭＳ Ｐゴシック" resolve to the IPA fonts. Needs a Qt GUI application.
void InstallFontSubstitutes();

// Called by the platform's main once the entry has returned: gives the display back and
// parks any test thread still inside a platform call, so the process can end cleanly.
void BeginProcessExit();
bool ProcessExiting();
// Waits for every thread CreateThread started to end (the test suite, before it tears
// Qt down: a thread that used Qt must finish its clean-up while Qt still exists).
void JoinAllThreads();
// Parks the calling thread forever when the process is exiting (used by hot platform calls).
void ParkIfExiting();

}  // namespace platform
