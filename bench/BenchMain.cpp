// The benchmarks' main: a Qt application on the offscreen platform, the IPA fonts in place
// of the MS font names, and a virtual display offering the sizes the benchmarks use.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

#include "VirtualHost.h"
#include "Platform.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::InstallFontSubstitutes();
    platform::SetHost(std::make_unique<platform::VirtualHost>(std::vector<platform::HostMode>{
            {1920, 1080, 60}, {1280, 1024, 60}, {1024, 768, 60}, {800, 600, 60}, {640, 480, 60}}));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
