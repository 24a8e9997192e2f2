// The platform's main: brings Qt up, installs the display host for this machine and calls
// the program's entry on the GUI thread as the system would (the module instance handle;
// previous instance, command line and show flag unused), then exits with its result.
// The same executable started as the display guardian runs only the guardian.
// The program takes no arguments; the launcher answers --help and --version and checks that
// a display can be reached before Qt starts (CommandLine.h). Qt's own options still work.
#include <QApplication>

#include "CommandLine.h"

#include "DisplayHost.h"
#include "ModeSource.h"
#include "Platform.h"
#include "QtDisplayHost.h"

int main(int argc, char** argv) {
    if (platform::IsDisplayGuardian(argc, argv)) return platform::RunDisplayGuardian();

    // On a Wayland desktop the native platform comes first and XWayland only where it
    // cannot start; a platform the user names is taken as it is. The display check
    // below then looks at the platforms Qt will try.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");

    const int early = platform::HandleCommandLine(argc, argv, stdout, stderr);
    if (early >= 0) return early;

    platform::ExitQuietlyOnFatalStartupMessages(true);
    QApplication application(argc, argv);
    platform::ExitQuietlyOnFatalStartupMessages(false);
    // Desktops match the windows to the installed menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quorvale.Quorvale"));
    platform::InstallFontSubstitutes();
    platform::SetHost(platform::CreateQtDisplayHost());
    platform::StartDisplayGuardian();

    char commandLine[] = "";
    const int result = WinMain(platform::ModuleInstance(), nullptr, commandLine, SW_SHOWNORMAL);
    // Gives the display back and parks test threads still running.
    platform::BeginProcessExit();
    return result;
}
