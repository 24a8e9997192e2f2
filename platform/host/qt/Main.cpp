// The platform's main: brings Qt up and calls the program's entry as the system would.
#include <QApplication>

#include "Platform.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::InstallFontSubstitutes();
    const int result = WinMain(platform::ModuleInstance(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    platform::BeginProcessExit();
    return result;
}
