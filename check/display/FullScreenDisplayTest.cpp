// The full-screen display on the virtual display: its life cycle, its clipping of work
// surface blits and its presentation.
#include <gtest/gtest.h>

#include <windows.h>
#include <ddraw.h>

#include <cstring>
#include <string>
#include <vector>

#include "DeviceContext.h"
#include "DisplayHost.h"
#include "FullScreenDisplay.h"
#include "support/TestSupport.h"
#include "WindowObjects.h"
#include "support/TestDisplay.h"

namespace {

using displaycheck::OpenedDisplay;
using displaycheck::PresentedFrame;

// The value a work-surface pixel holds: its own coordinates, never 0 (black).
uint32_t Marker(int x, int y) { return (static_cast<uint32_t>(x) << 12) | static_cast<uint32_t>(y + 1); }

// Gives every pixel of a work surface its Marker value, writing straight into the pixel buffer
// behind the surface's device context. A failing ASSERT here returns only from this helper, so the
// calling test goes on and then finds a black frame.
void FillWithMarkers(FullScreenDisplay& display, int index) {
    HDC dc = display.GetWorkSurfaceDC(index);
    ASSERT_NE(dc, nullptr);
    platform::PixelBuffer* pixels = platform::ToDeviceContext(dc)->target;
    for (int y = 0; y < pixels->height(); y++)
        for (int x = 0; x < pixels->width(); x++) pixels->setPixel(x, y, Marker(x, y));
    display.ReleaseWorkSurfaceDC(index, dc);
}

// One blit of a whole work surface onto the 640x480 screen, and the rectangle expected to arrive
// there. When copies is false, source and destination are unused and the frame must stay black.
struct BlitCase {
    const char* name;
    int surfaceWidth, surfaceHeight;
    int x, y, srcX, srcY, width, height;
    // What must arrive: the source rectangle and where its top-left corner lands.
    bool copies;
    RECT source;
    int destX, destY;
};

// Worked cases on a 640-wide screen: LeftClipThenRightClip places a 1280-wide surface at x = -100,
// so source columns 0 to 99 fall off the left and 640 columns remain, 100 to 739 ({100, 740}),
// landing at x = 0. RightClipOnly at x = 200 keeps 640 - 200 = 440 columns. BottomClip at y = 400
// keeps 480 - 400 = 80 rows. At x = 640 or x = -1280 the visible width is zero, so nothing is
// copied.
const BlitCase kBlitCases[] = {
        {"LeftClipThenRightClip", 1280, 240, -100, 120, 0, 0, 1280, 240, true, {100, 0, 740, 240}, 0, 120},
        {"RightClipOnly", 1280, 240, 200, 120, 0, 0, 1280, 240, true, {0, 0, 440, 240}, 200, 120},
        {"TopClip", 640, 480, 0, -50, 0, 0, 640, 480, true, {0, 50, 640, 480}, 0, 0},
        {"BottomClip", 640, 480, 0, 400, 0, 0, 640, 480, true, {0, 0, 640, 80}, 0, 400},
        {"SourceOffsetKept", 1280, 240, 10, 20, 300, 5, 100, 50, true, {300, 5, 400, 55}, 10, 20},
        {"AtTheRightEdge", 1280, 240, 640, 120, 0, 0, 1280, 240, false, {}, 0, 0},
        {"BeyondTheRightEdge", 1280, 240, 900, 120, 0, 0, 1280, 240, false, {}, 0, 0},
        {"WhollyLeftOfTheScreen", 1280, 240, -1280, 120, 0, 0, 1280, 240, false, {}, 0, 0},
        {"BelowTheScreen", 640, 480, 0, 480, 0, 0, 640, 480, false, {}, 0, 0},
};

TEST(FullScreenDisplayBlit, ClipsToTheScreenOnly) {
    for (const BlitCase& c : kBlitCases) {
        SCOPED_TRACE(c.name);
        // A fresh display for each case, so the frame holds only this case's blit over a black
        // canvas.
        OpenedDisplay opened(640, 480, 32);
        ASSERT_EQ(opened.openResult, 0);
        FullScreenDisplay& display = opened.display;
        ASSERT_EQ(display.CreateWorkSurface(1, c.surfaceWidth, c.surfaceHeight), 0);
        FillWithMarkers(display, 1);
        display.BlitWorkSurface(1, c.x, c.y, c.srcX, c.srcY, c.width, c.height);
        platform::PixelBuffer frame = PresentedFrame(display);
        ASSERT_EQ(frame.width(), 640);
        ASSERT_EQ(frame.height(), 480);
        int wrong = 0;
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) {
                uint32_t expected = 0;
                if (c.copies) {
                    // Maps each screen pixel back to the source through its offset from the
                    // destination corner. For example, in RightClipOnly, screen (250, 130) maps to
                    // source (50, 10).
                    const int sx = c.source.left + (x - c.destX);
                    const int sy = c.source.top + (y - c.destY);
                    if (x >= c.destX && y >= c.destY && sx < c.source.right && sy < c.source.bottom)
                        expected = Marker(sx, sy);
                }
                // Only the low 24 bits are compared. A marker fits in them: x at most 1279 gives
                // 0x4FF000, and y + 1 is at most 480, which stays below 4096. Only the first five
                // mismatches are reported, but every mismatch is counted for the check that
                // follows.
                if ((frame.pixel(x, y) & 0xFFFFFF) != expected && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << frame.pixel(x, y)
                                  << ", expected " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Slot 2 was never filled, while slots 10 and -1 are refused even by CreateWorkSurface. Blits,
// device-context requests and releases on any of these must do nothing and leave the presented
// frame black.
TEST(FullScreenDisplayBlit, EmptyOrUnknownSlotsCopyNothing) {
    OpenedDisplay opened(640, 480, 32);
    ASSERT_EQ(opened.openResult, 0);
    FullScreenDisplay& display = opened.display;
    display.BlitWorkSurface(2, 0, 0, 0, 0, 640, 480);
    display.BlitWorkSurface(10, 0, 0, 0, 0, 640, 480);
    display.BlitWorkSurface(-1, 0, 0, 0, 0, 640, 480);
    EXPECT_EQ(display.GetWorkSurfaceDC(2), nullptr);
    EXPECT_EQ(display.GetWorkSurfaceDC(10), nullptr);
    EXPECT_EQ(display.GetWorkSurfaceDC(-1), nullptr);
    display.ReleaseWorkSurfaceDC(2, nullptr);
    display.ReleaseWorkSurfaceDC(10, nullptr);
    EXPECT_EQ(display.CreateWorkSurface(10, 8, 8), -1);
    EXPECT_EQ(display.CreateWorkSurface(-1, 8, 8), -1);
    platform::PixelBuffer frame = PresentedFrame(display);
    ASSERT_EQ(frame.width(), 640);
    // The frame is sampled every seventh pixel in both directions, and the whole pixel value must
    // be 0, not just its colour bits.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) ASSERT_EQ(frame.pixel(x, y), 0u) << x << ", " << y;
}

// A default-constructed display records 640x480 at 32 bits as its mode. Before Open, each call
// either returns -1 or null or does nothing, and ReleaseAll with nothing held still returns 0.
TEST(FullScreenDisplayLifeCycle, BeforeOpenNothingIsHeldAndNothingWorks) {
    FullScreenDisplay display;
    EXPECT_EQ(display.directDraw, nullptr);
    EXPECT_EQ(display.primarySurface, nullptr);
    EXPECT_EQ(display.canvas, nullptr);
    for (int i = 0; i < FullScreenDisplay::WorkSurfaceCount; i++) EXPECT_EQ(display.workSurfaces[i], nullptr);
    EXPECT_EQ(display.EmulationOnly, 0);
    EXPECT_EQ(display.width, 640);
    EXPECT_EQ(display.height, 480);
    EXPECT_EQ(display.bitsPerPixel, 32);
    EXPECT_EQ(display.window, nullptr);

    EXPECT_EQ(display.Present(), -1);
    EXPECT_EQ(display.CreateWorkSurface(1, 100, 100), -1);
    EXPECT_EQ(display.workSurfaces[1], nullptr);
    EXPECT_EQ(display.GetCanvasDC(), nullptr);
    EXPECT_EQ(display.GetWorkSurfaceDC(1), nullptr);
    display.ClearCanvas();
    display.BlitWorkSurface(1, 0, 0, 0, 0, 640, 480);
    display.ReleaseCanvasDC(nullptr);
    EXPECT_EQ(display.ReleaseAll(), 0);
}

TEST(FullScreenDisplayLifeCycle, OpenTakesTheScreenAndReleaseAllGivesItBack) {
    platform::VirtualHost& host = testsupport::CurrentVirtualHost();
    // The host's mode before Open is recorded so the test can check that ReleaseAll restores it.
    const platform::HostMode original = host.CurrentMode();
    HWND window = displaycheck::CreatePlainWindow();
    {
        FullScreenDisplay display;
        ASSERT_EQ(display.Open(window, 800, 600, 16), 0);
        EXPECT_NE(display.directDraw, nullptr);
        EXPECT_NE(display.primarySurface, nullptr);
        EXPECT_NE(display.canvas, nullptr);
        EXPECT_EQ(display.width, 800);
        EXPECT_EQ(display.height, 600);
        EXPECT_EQ(display.bitsPerPixel, 16);
        EXPECT_EQ(display.window, window);
        EXPECT_EQ(host.CurrentMode().width, 800);
        EXPECT_EQ(host.CurrentMode().height, 600);
        EXPECT_TRUE(host.ExclusiveShown());
        // A bare window: no caption, border or system-menu bits, and one menu entry fewer.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), static_cast<DWORD>(WS_VISIBLE));
        EXPECT_EQ(platform::ToWindow(window)->systemMenu,
                  (std::vector<std::string>{"Restore", "Size", "Minimize", "Maximize", "", "Close"}));

        // DirectDraw reads dwSize to recognise the structure, so it is set after zeroing and
        // before the query.
        DDSURFACEDESC description;
        std::memset(&description, 0, sizeof(description));
        description.dwSize = sizeof(DDSURFACEDESC);
        ASSERT_EQ(display.canvas->GetSurfaceDesc(&description), DD_OK);
        EXPECT_EQ(description.dwWidth, 800u);
        EXPECT_EQ(description.dwHeight, 600u);

        // The canvas starts black and reaches the whole screen.
        platform::PixelBuffer frame = PresentedFrame(display);
        ASSERT_EQ(frame.width(), 800);
        ASSERT_EQ(frame.height(), 600);
        EXPECT_EQ(frame.bitsPerPixel(), 16);
        for (int y = 0; y < 600; y += 5)
            for (int x = 0; x < 800; x += 5) ASSERT_EQ(frame.pixel(x, y), 0u);

        // ReleaseAll gives up exactly the display's own references.
        display.directDraw->AddRef();
        display.canvas->AddRef();
        display.primarySurface->AddRef();
        LPDIRECTDRAW directDraw = display.directDraw;
        LPDIRECTDRAWSURFACE canvas = display.canvas;
        LPDIRECTDRAWSURFACE primary = display.primarySurface;
        EXPECT_EQ(display.ReleaseAll(), 0);
        EXPECT_EQ(canvas->Release(), 0u);
        EXPECT_EQ(primary->Release(), 0u);
        EXPECT_EQ(directDraw->Release(), 0u);

        EXPECT_EQ(display.directDraw, nullptr);
        EXPECT_EQ(display.primarySurface, nullptr);
        EXPECT_EQ(display.canvas, nullptr);
        EXPECT_EQ(host.CurrentMode().width, original.width);
        EXPECT_EQ(host.CurrentMode().height, original.height);
        EXPECT_FALSE(host.ExclusiveShown());
        // The mode it was opened at stays recorded.
        EXPECT_EQ(display.width, 800);
        EXPECT_EQ(display.bitsPerPixel, 16);

        // Once everything is released, Present fails, and a second ReleaseAll still succeeds, so
        // release may be repeated.
        EXPECT_EQ(display.Present(), -1);
        EXPECT_EQ(display.ReleaseAll(), 0);
    }
    DestroyWindow(window);
    displaycheck::TakeQuitMessage();
}

// The virtual host refuses 24 bits per pixel. Open therefore fails after creating the DirectDraw
// object and before any surface exists, and the requested depth stays recorded.
TEST(FullScreenDisplayLifeCycle, RefusedDepthFailsAtTheModeAndKeepsTheDirectDrawObject) {
    OpenedDisplay opened(640, 480, 24);
    FullScreenDisplay& display = opened.display;
    EXPECT_EQ(opened.openResult, -1);
    EXPECT_NE(display.directDraw, nullptr);
    EXPECT_EQ(display.primarySurface, nullptr);
    EXPECT_EQ(display.canvas, nullptr);
    EXPECT_EQ(display.bitsPerPixel, 24);
    EXPECT_EQ(display.Present(), -1);

    // A retry on the same object works: the failed attempt's object no longer holds the
    // exclusive mode when the new one asks for it.
    EXPECT_EQ(display.Open(opened.window, 640, 480, 16), 0);
    EXPECT_EQ(display.bitsPerPixel, 16);
    EXPECT_EQ(PresentedFrame(display).bitsPerPixel(), 16);

    EXPECT_EQ(display.ReleaseAll(), 0);
    EXPECT_EQ(display.directDraw, nullptr);
    // ReleaseAll has already emptied the display, so this checks that calling it again still
    // returns 0.
    EXPECT_EQ(display.ReleaseAll(), 0);
}

// The extra reference on the first DirectDraw object can reach 0 only if the second Open releases
// that object before making a new one. The second Open's own result is not what this test checks.
TEST(FullScreenDisplayLifeCycle, RetryAfterAFailedOpenReleasesWhatTheFirstLeft) {
    OpenedDisplay opened(640, 480, 24);
    ASSERT_EQ(opened.openResult, -1);
    LPDIRECTDRAW first = opened.display.directDraw;
    ASSERT_NE(first, nullptr);
    first->AddRef();
    opened.display.Open(opened.window, 640, 480, 32);
    EXPECT_EQ(first->Release(), 0u);
}

TEST(FullScreenDisplayLifeCycle, CreateWorkSurfaceRefillsItsSlot) {
    OpenedDisplay opened(640, 480, 32);
    ASSERT_EQ(opened.openResult, 0);
    FullScreenDisplay& display = opened.display;
    ASSERT_EQ(display.CreateWorkSurface(1, 100, 100), 0);
    LPDIRECTDRAWSURFACE old = display.workSurfaces[1];
    ASSERT_NE(old, nullptr);
    // The test's extra reference shows whether refilling slot 1 releases the surface that was
    // there.
    old->AddRef();
    ASSERT_EQ(display.CreateWorkSurface(1, 200, 50), 0);
    EXPECT_EQ(old->Release(), 0u) << "the old surface was not given up";
    ASSERT_NE(display.workSurfaces[1], nullptr);
    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = sizeof(DDSURFACEDESC);
    ASSERT_EQ(display.workSurfaces[1]->GetSurfaceDesc(&description), DD_OK);
    EXPECT_EQ(description.dwWidth, 200u);
    EXPECT_EQ(description.dwHeight, 50u);
    // The refill touches no other slot.
    for (int i = 0; i < FullScreenDisplay::WorkSurfaceCount; i++)
        if (i != 1) EXPECT_EQ(display.workSurfaces[i], nullptr);
}

// The display is destroyed without ReleaseAll. The test's own references then reach 0 only if the
// destructor released the work surface and the DirectDraw object, and the host must no longer show
// exclusive mode.
TEST(FullScreenDisplayLifeCycle, DestructionReleasesWhatIsStillHeld) {
    HWND window = displaycheck::CreatePlainWindow();
    LPDIRECTDRAW directDraw = nullptr;
    LPDIRECTDRAWSURFACE work = nullptr;
    {
        FullScreenDisplay display;
        ASSERT_EQ(display.Open(window, 640, 480, 32), 0);
        ASSERT_EQ(display.CreateWorkSurface(1, 64, 64), 0);
        directDraw = display.directDraw;
        work = display.workSurfaces[1];
        directDraw->AddRef();
        work->AddRef();
    }
    EXPECT_EQ(work->Release(), 0u);
    EXPECT_EQ(directDraw->Release(), 0u);
    EXPECT_FALSE(testsupport::CurrentVirtualHost().ExclusiveShown());
    DestroyWindow(window);
    displaycheck::TakeQuitMessage();
}

TEST(FullScreenDisplayLifeCycle, PresentFailsOnceTheScreenIsLost) {
    OpenedDisplay opened(640, 480, 32);
    ASSERT_EQ(opened.openResult, 0);
    EXPECT_EQ(opened.display.Present(), 0);
    // Deactivating the virtual host makes the next Present fail where the previous one succeeded.
    testsupport::CurrentVirtualHost().Deactivate();
    EXPECT_EQ(opened.display.Present(), -1);
}

TEST(FullScreenDisplayLifeCycle, DeviceContextsComeFromTheSurfaces) {
    OpenedDisplay opened(640, 480, 32);
    ASSERT_EQ(opened.openResult, 0);
    FullScreenDisplay& display = opened.display;
    HDC canvasDC = display.GetCanvasDC();
    ASSERT_NE(canvasDC, nullptr);
    // FillRect excludes the right and bottom edges, so it whitens columns 10 to 19. That puts (15,
    // 15) inside the box and (25, 15) outside it, on the black canvas.
    RECT box = {10, 10, 20, 20};
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(canvasDC, &box, white);
    DeleteObject(white);
    display.ReleaseCanvasDC(canvasDC);
    platform::PixelBuffer frame = PresentedFrame(display);
    EXPECT_EQ(frame.colourAt(15, 15), 0xFFFFFFu);
    EXPECT_EQ(frame.colourAt(25, 15), 0u);

    // A work surface's device context is only checked for being present and released again. Its
    // drawing is covered by the blit tests.
    ASSERT_EQ(display.CreateWorkSurface(1, 32, 32), 0);
    HDC workDC = display.GetWorkSurfaceDC(1);
    EXPECT_NE(workDC, nullptr);
    display.ReleaseWorkSurfaceDC(1, workDC);
}

}  // namespace
