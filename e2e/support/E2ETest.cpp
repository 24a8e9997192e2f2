/*
 * Base fixture for the end-to-end tests. SetUp gives each test an empty artifact directory, an X
 * connection, the mode the display had at the start, and an unstarted handle on the binary under
 * test. TearDown stops the program, waits for or forces that mode back, and prints the program log
 * if the test failed. In between, the helpers poll the X server through WaitUntil for titled
 * windows, full-screen windows and painted pixels, and read the modes the output offers. Tests
 * call StartProgram themselves; when no display answers, SetUp skips and program_ stays null,
 * which TearDown tolerates.
 */
#include "E2ETest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#ifndef QUORVALE_BINARY
#error "QUORVALE_BINARY must name the binary under test"
#endif
#ifndef E2E_ARTIFACT_DIR
#error "E2E_ARTIFACT_DIR must name the directory for screenshots and logs"
#endif

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The binary the build made, unless QUORVALE_E2E_BINARY names another build of it.
std::string BinaryUnderTest() {
    const char* other = std::getenv("QUORVALE_E2E_BINARY");
    // An empty QUORVALE_E2E_BINARY counts as unset.
    return other != nullptr && other[0] != '\0' ? other : QUORVALE_BINARY;
}

}  // namespace

void E2ETest::SetUp() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // A parameterised name such as ScaleE2E.OneDotLinesStayOneDevicePixel/QtScale2 becomes
    // ScaleE2E.OneDotLinesStayOneDevicePixel_QtScale2, giving one flat directory instead of a
    // nested one.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    // Under a window manager (scripts/xserver.sh --wm) each desktop keeps its own.
    const char* wm = std::getenv("QUORVALE_WM");
    artifacts_ =
            std::string(E2E_ARTIFACT_DIR) + "/" + (wm != nullptr && wm[0] != '\0' ? std::string(wm) + "/" : "") + name;
    // Clears what an earlier run left, so the directory holds only this run's screenshots and
    // logs.
    fs::remove_all(artifacts_);
    fs::create_directories(artifacts_);

    x_ = std::make_unique<XSession>();
    if (!x_->Connected()) {
        GTEST_SKIP() << "no X display to test against (DISPLAY is unset or does not answer); "
                        "`./quorvale test` starts one";
    }
    const std::string binary = BinaryUnderTest();
    ASSERT_TRUE(fs::exists(binary)) << "binary under test not built: " << binary;
    // Taken before the program starts; this is the baseline TearDown compares against and the mode
    // tests expect back after Escape.
    originalMode_ = x_->CurrentMode();
    program_ = std::make_unique<ProgramUnderTest>(binary, artifacts_);
}

void E2ETest::TearDown() {
    if (program_ != nullptr) {
        program_->Stop();
        // The program promises the mode back at any kind of exit (even kill -9, through
        // its guardian). Give it time, then put the mode back ourselves so that one
        // fault does not spoil the tests after it.
        if (originalMode_ && !WaitUntil([&] { return x_->CurrentMode() == originalMode_; }, 15000)) {
            const std::optional<ModeSize> left = x_->CurrentMode();
            ADD_FAILURE() << "the display was left at " << (left ? ToString(*left) : "?") << " instead of "
                          << ToString(*originalMode_) << " after the program ended";
            EXPECT_TRUE(x_->SetModeWithXrandr(*originalMode_)) << "xrandr could not restore the mode";
        }
        program_->KillLeftovers();
        if (HasFailure()) {
            std::cerr << "program log (" << program_->LogPath() << "):\n" << program_->LogTail() << "\n";
        }
        program_.reset();
    }
    x_.reset();
}

void E2ETest::StartProgram(const std::string& profile) {
    if (!profile.empty()) program_->WriteProfile(profile);
    ASSERT_TRUE(program_->Start()) << "could not start " << BinaryUnderTest();
}

// A window matches only if it is viewable, its title is exact, and its pid is unknown (0) or the
// program's. The wait also ends early when the program exits.
std::optional<TopLevel> E2ETest::WaitForWindow(const std::string& title, int timeoutMs) {
    std::optional<TopLevel> found;
    auto look = [&] {
        found = std::nullopt;
        for (const TopLevel& top : x_->TopLevels()) {
            if (top.viewable && top.title == title && (top.pid == 0 || top.pid == program_->Pid())) {
                found = top;
                return true;
            }
        }
        return false;
    };
    WaitUntil([&] { return look() || !program_->Running(); }, timeoutMs);
    if (!found) return found;
    // A window manager may still frame and place it: wait until it stands still.
    for (int settled = 0, round = 0; settled < 3 && round < 40; ++round) {
        const Rect before = found->outer;
        SleepMs(100);
        if (!look()) return found;
        const bool same = before.x == found->outer.x && before.y == found->outer.y &&
                          before.width == found->outer.width && before.height == found->outer.height;
        settled = same ? settled + 1 : 0;
    }
    return found;
}

std::optional<TopLevel> E2ETest::WaitForFullScreen(const ModeSize& size, int timeoutMs) {
    std::optional<TopLevel> found;
    WaitUntil(
            [&] {
                // Keeps waiting while the screen is not yet at the requested size, unless the
                // program has exited. When several windows match, the last one in TopLevels wins.
                if (x_->ScreenSize() != size) return !program_->Running();
                for (const TopLevel& top : x_->TopLevels()) {
                    if (top.viewable && (top.pid == 0 || top.pid == program_->Pid()) && top.geometry.x == 0 &&
                        top.geometry.y == 0 && top.geometry.width == size.width && top.geometry.height == size.height) {
                        found = top;
                    }
                }
                return found.has_value() || !program_->Running();
            },
            timeoutMs);
    return found;
}

bool E2ETest::FullScreenShown() {
    const ModeSize screen = x_->ScreenSize();
    for (const TopLevel& top : x_->TopLevels()) {
        // Unlike WaitForFullScreen, this demands the program's exact pid and accepts any window
        // covering the screen, including one offset to negative coordinates or larger than the
        // screen.
        if (top.viewable && top.pid == program_->Pid() && top.geometry.x <= 0 && top.geometry.y <= 0 &&
            top.geometry.x + top.geometry.width >= screen.width &&
            top.geometry.y + top.geometry.height >= screen.height) {
            return true;
        }
    }
    return false;
}

// Counts the window as painted once any pixel on a 3-pixel grid differs from its top-left pixel,
// so a window still showing one flat fill keeps the wait going.
bool E2ETest::WaitUntilPainted(const TopLevel& window, int timeoutMs) {
    return WaitUntil(
            [&] {
                const QImage shot = x_->Screenshot().copy(window.geometry.x, window.geometry.y, window.geometry.width,
                                                          window.geometry.height);
                if (shot.isNull()) return false;
                const QRgb first = shot.pixel(0, 0);
                for (int y = 0; y < shot.height(); y += 3) {
                    for (int x = 0; x < shot.width(); x += 3) {
                        if (shot.pixel(x, y) != first) return true;
                    }
                }
                return false;
            },
            timeoutMs);
}

void E2ETest::ClickDialogPoint(const TopLevel& dialog, double widthDu, double heightDu, double xDu, double yDu) {
    // Converts dialog units by scaling against the dialog's full size in those units. For example,
    // a 300-pixel-wide dialog that is 200 units wide maps xDu 50 to 75 pixels from its left edge;
    // fractions are truncated.
    const double unitX = dialog.geometry.width / widthDu;
    const double unitY = dialog.geometry.height / heightDu;
    x_->Click(dialog.geometry.x + static_cast<int>(xDu * unitX), dialog.geometry.y + static_cast<int>(yDu * unitY));
}

QImage E2ETest::SaveScreenshot(const std::string& name) {
    QImage shot = x_->Screenshot();
    const std::string path = artifacts_ + "/" + name + ".png";
    if (!shot.save(QString::fromStdString(path), "PNG")) ADD_FAILURE() << "could not save " << path;
    return shot;
}

// A server offering a single mode, as Xvfb does, cannot switch modes.
bool E2ETest::ServerChangesModes() { return x_->OutputModes().size() > 1; }

std::vector<ModeSize> E2ETest::ExpectedModeList() {
    std::vector<ModeSize> list;
    for (const ModeSize& mode : x_->OutputModes()) {
        if (mode.width >= 640 && mode.height >= 480) list.push_back(mode);
    }
    // Sorts by width, then height: 800x600 comes before 1024x768, and 1280x720 before 1280x1024.
    std::sort(list.begin(), list.end(), [](const ModeSize& a, const ModeSize& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return list;
}

std::string E2ETest::Diagnostics() {
    std::ostringstream text;
    const std::optional<ModeSize> mode = x_->CurrentMode();
    text << "screen " << ToString(x_->ScreenSize()) << ", mode " << (mode ? ToString(*mode) : "?") << ", program "
         << (program_->Running() ? "running" : "not running") << "; windows:";
    for (const TopLevel& top : x_->TopLevels()) {
        if (!top.viewable) continue;
        // Lists only viewable windows, with ids in hex so they can be matched against
        // xwininfo-style output.
        text << "\n  0x" << std::hex << top.window << std::dec << " pid " << top.pid << " \"" << top.title << "\" "
             << top.geometry.x << "," << top.geometry.y << " " << top.geometry.width << "x" << top.geometry.height;
    }
    return text.str();
}

}  // namespace e2e
