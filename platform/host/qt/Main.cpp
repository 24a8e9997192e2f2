// The platform's main: brings Qt up, installs the display host for this machine and calls
// the program's entry on the GUI thread as the system would (the module instance handle;
// previous instance, command line and show flag unused), then exits with its result.
// The same executable started as the display guardian runs only the guardian.
// Left out: command-line arguments (the program takes none; Qt's own are still honoured).
#include <QApplication>

#include "DisplayHost.h"
#include "ModeSource.h"
#include "Platform.h"
#include "QtDisplayHost.h"

int main(int argc, char** argv) {
    if (platform::IsDisplayGuardian(argc, argv)) return platform::RunDisplayGuardian();

    QApplication application(argc, argv);
    platform::InstallFontSubstitutes();
    platform::SetHost(platform::CreateQtDisplayHost());
    platform::StartDisplayGuardian();

    char commandLine[] = "";
    const int result = WinMain(platform::ModuleInstance(), nullptr, commandLine, SW_SHOWNORMAL);
    // Gives the display back and parks test threads still running.
    platform::BeginProcessExit();
    return result;
}
