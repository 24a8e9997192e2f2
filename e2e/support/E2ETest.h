// The fixture of every end-to-end test: a connection to the X server, the real binary
// with a private profile, screenshots kept per test, and the display mode given back
// however the test ends.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <optional>
#include <string>

#include "ProgramUnderTest.h"
#include "XSession.h"

namespace e2e {

// The launcher's caption.
inline constexpr const char* kLauncherTitle = "Quorvale Ver 1.30";
// A profile in which the questionnaire has already run, so the launcher comes first.
inline constexpr const char* kProfileAfterFirstRun = "[WIZARD]\r\nRUN=1\r\n";

class E2ETest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    XSession& X() { return *x_; }
    ProgramUnderTest& Program() { return *program_; }
    const std::string& ArtifactDirectory() const { return artifacts_; }

    // Starts the binary with the given profile (nothing written when empty).
    void StartProgram(const std::string& profile = kProfileAfterFirstRun);

    // The program's viewable top-level window with this title, waiting for it to show
    // and to stand still.
    std::optional<TopLevel> WaitForWindow(const std::string& title, int timeoutMs = 30000);
    // The program's viewable window that covers the whole screen at the given size.
    std::optional<TopLevel> WaitForFullScreen(const ModeSize& size, int timeoutMs = 30000);
    // Whether any of the program's windows covers the screen now.
    bool FullScreenShown();
    // Waits until the window's area of the screen shows something other than one colour.
    bool WaitUntilPainted(const TopLevel& window, int timeoutMs = 30000);

    // Clicks the point (xDu, yDu), in dialog units, of a dialog whose template measures
    // widthDu x heightDu: the window's pixels per dialog unit follow from its size.
    void ClickDialogPoint(const TopLevel& dialog, double widthDu, double heightDu, double xDu, double yDu);

    // Screenshot saved as NAME.png in this test's artifact directory.
    QImage SaveScreenshot(const std::string& name);

    // Skips the test when the server cannot change modes (Xvfb).
    bool ServerChangesModes();
    // The sizes the program's mode lists show, in their order: the server's modes of at
    // least 640 x 480, each size once, smallest width first, then smallest height (the
    // platform lists modes in the order Windows does).
    std::vector<ModeSize> ExpectedModeList();

    // Describes the program's state for failure messages.
    std::string Diagnostics();

    std::optional<ModeSize> originalMode_;

private:
    std::unique_ptr<XSession> x_;
    std::unique_ptr<ProgramUnderTest> program_;
    std::string artifacts_;
};

}  // namespace e2e
