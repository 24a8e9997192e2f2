// DirectDraw on the virtual display: creation, exclusive mode, display modes, surfaces
// and their formats, blits, device-context locking, lost surfaces and the release order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "DisplayHost.h"
#include "support/TestSupport.h"
#include "WindowObjects.h"
#include "ddraw.h"
#include "support/ThreadedTests.h"

THREADED_TESTS();

namespace {

// A registered window of the calling thread, as a test window would be.
struct TestWindow {
    platform::Window* window = new platform::Window();
    // Members initialise in declaration order, so the window already exists when RegisterWindow
    // receives it and the handle refers to it.
    HWND handle = platform::RegisterWindow(window);
    ~TestWindow() {
        // What was posted to this window (a loss of activation, say) must not reach the
        // next test through the thread's queue.
        {
            // The queue is shared with whatever posts to this window (Deactivate does so), so the
            // filtering happens under the queue's own mutex.
            std::lock_guard<std::mutex> lock(window->queue->mutex);
            auto& messages = window->queue->messages;
            // Erase-remove drops only this window's messages and keeps those of other windows on
            // the same thread in their order.
            messages.erase(
                    std::remove_if(messages.begin(), messages.end(), [this](const MSG& m) { return m.hwnd == handle; }),
                    messages.end());
        }
        // The handle is unregistered before the window is deleted, so it never refers to a freed
        // window.
        platform::UnregisterWindow(handle);
        delete window;
    }
};

// A flipping primary with one back buffer, the shape Open asks for;
// CreateSurfaceChecksItsDescription shows that a size or a zero back buffer count makes it
// invalid.
DDSURFACEDESC PrimaryDescription() {
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.dwBackBufferCount = 1;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    return d;
}

// With withCaps false neither DDSD_CAPS nor any caps bit is set; the format tests call this the
// default kind and expect it to act like an off-screen surface.
DDSURFACEDESC PlainDescription(DWORD width, DWORD height, bool withCaps = true) {
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(DDSURFACEDESC);
    d.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | (withCaps ? DDSD_CAPS : 0);
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddsCaps.dwCaps = withCaps ? DDSCAPS_OFFSCREENPLAIN : 0;
    return d;
}

// Only dwSize and the fill colour are set; BltChecksItsArguments shows a wrong dwSize is refused,
// so callers that want that case overwrite it afterwards.
DDBLTFX Fill(DWORD value) {
    DDBLTFX fx = {};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = value;
    return fx;
}

class DirectDrawTest : public ::testing::Test {
protected:
    // The standard host starts in a mode 1920 pixels wide; tests compare against that number to
    // see a mode given back.
    void SetUp() override { host = &testsupport::InstallStandardVirtualHost(); }
    // Surfaces are released before the object. Tests that release things themselves clear the
    // vector and null dd, so nothing is released twice.
    void TearDown() override {
        // An entry can be null when MakeSurface's creation failed.
        for (IDirectDrawSurface* s : surfaces)
            if (s) s->Release();
        if (dd) dd->Release();
    }

    // The calls FullScreenDisplay makes: create, exclusive level, mode, primary, canvas.
    void Open(DWORD width, DWORD height, DWORD bitsPerPixel) {
        // A failed ASSERT returns only from this helper, not from the test; the test then
        // continues with whatever pointers were set.
        ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
        ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(window.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
        ASSERT_EQ(DD_OK, dd->SetDisplayMode(width, height, bitsPerPixel));
        DDSURFACEDESC p = PrimaryDescription();
        ASSERT_EQ(DD_OK, dd->CreateSurface(&p, &primary, nullptr));
        DDSURFACEDESC c = PlainDescription(width, height);
        ASSERT_EQ(DD_OK, dd->CreateSurface(&c, &canvas, nullptr));
        // The surfaces are recorded for TearDown only after both creations succeeded.
        surfaces.push_back(primary);
        surfaces.push_back(canvas);
    }

    IDirectDrawSurface* MakeSurface(DWORD width, DWORD height, bool withCaps = true) {
        DDSURFACEDESC d = PlainDescription(width, height, withCaps);
        IDirectDrawSurface* s = nullptr;
        // EXPECT rather than ASSERT because the helper returns a value; on failure a null pointer
        // is pushed, which TearDown skips.
        EXPECT_EQ(DD_OK, dd->CreateSurface(&d, &s, nullptr));
        surfaces.push_back(s);
        return s;
    }

    void FillRect(IDirectDrawSurface* s, RECT r, DWORD value) {
        DDBLTFX fx = Fill(value);
        ASSERT_EQ(DD_OK, s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    }

    // Presents the canvas and returns what reached the screen.
    platform::PixelBuffer Screen() {
        // A Blt onto the primary with the canvas as source is the presentation; each successful
        // call adds one frame to host->FramesPresented().
        EXPECT_EQ(DD_OK, primary->Blt(nullptr, canvas, nullptr, DDBLT_WAIT, nullptr));
        return host->LastFrame();
    }

    // Owned by testsupport; the fixture only keeps the reference that SetUp returns.
    platform::VirtualHost* host = nullptr;
    // As a member, the window is registered before SetUp and unregistered only after TearDown has
    // released every surface and the object.
    TestWindow window;
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* canvas = nullptr;
    // Everything TearDown releases, in order: the primary and canvas from Open, then each surface
    // from MakeSurface.
    std::vector<IDirectDrawSurface*> surfaces;
};

TEST_F(DirectDrawTest, CreateAcceptsTheDisplayDriverAndEmulationOnly) {
    // Both the default display driver (null) and DDCREATE_EMULATIONONLY must give an object;
    // Release returning 0 shows the creation took exactly one reference.
    for (GUID* driver : {static_cast<GUID*>(nullptr), reinterpret_cast<GUID*>(DDCREATE_EMULATIONONLY)}) {
        IDirectDraw* object = nullptr;
        ASSERT_EQ(DD_OK, DirectDrawCreate(driver, &object, nullptr));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(0u, object->Release());
    }
    // The out pointer starts non-null, so the following check shows that a refused creation writes
    // null into it.
    IDirectDraw* object = reinterpret_cast<IDirectDraw*>(0x1);
    EXPECT_EQ(DDERR_INVALIDPARAMS, DirectDrawCreate(reinterpret_cast<GUID*>(1), &object, nullptr));
    EXPECT_EQ(nullptr, object);
    // A null out pointer is refused rather than written through.
    EXPECT_EQ(DDERR_INVALIDPARAMS, DirectDrawCreate(nullptr, nullptr, nullptr));
}

TEST_F(DirectDrawTest, CooperativeLevelRefusesIncompleteFlagsAndForeignWindows) {
    ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
    struct Case {
        DWORD flags;
        bool validWindow;
    } cases[] = {
            {DDSCL_FULLSCREEN, true},
            {DDSCL_EXCLUSIVE, true},
            {DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, true},
            {0, true},
            {DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | 0x100000, true},
            {DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, false},
    };
    for (const Case& c : cases) {
        // The false case uses a handle that RegisterWindow never returned in this test.
        HWND target = c.validWindow ? window.handle : reinterpret_cast<HWND>(0x1234);
        // Each call is refused, so the object never gains a level and the next case starts from
        // the same state.
        EXPECT_EQ(DDERR_INVALIDPARAMS, dd->SetCooperativeLevel(target, c.flags)) << "flags " << c.flags;
    }
    // None of the refused calls switched the host to exclusive display.
    EXPECT_FALSE(host->ExclusiveShown());
    // Without a level there are no surfaces.
    DDSURFACEDESC p = PrimaryDescription();
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(DDERR_NOCOOPERATIVELEVELSET, dd->CreateSurface(&p, &s, nullptr));
    EXPECT_EQ(nullptr, s);
}

TEST_F(DirectDrawTest, ExclusiveModeCoversTheScreenAndTakesTheKeyboard) {
    // Focus and needsPaint are cleared first, so the checks below can only pass if
    // SetCooperativeLevel set them.
    platform::SetFocusWindow(nullptr);
    window.window->needsPaint = false;
    ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
    ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(window.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
    EXPECT_TRUE(host->ExclusiveShown());
    EXPECT_EQ(window.handle, platform::FocusWindow());
    EXPECT_TRUE(window.window->needsPaint.load());
    // Asking again with the same window is harmless.
    EXPECT_EQ(DD_OK, dd->SetCooperativeLevel(window.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
}

TEST_F(DirectDrawTest, OnlyOneObjectHoldsExclusiveModeUntilItIsReleased) {
    Open(800, 600, 32);
    TestWindow other;
    IDirectDraw* second = nullptr;
    ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &second, nullptr));
    // The first object holds exclusive mode from Open, so a second object is refused, even with a
    // window of its own.
    EXPECT_EQ(DDERR_EXCLUSIVEMODEALREADYSET,
              second->SetCooperativeLevel(other.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
    // Without exclusive mode, a display mode change is refused with DDERR_NOEXCLUSIVEMODE rather
    // than carried out.
    EXPECT_EQ(DDERR_NOEXCLUSIVEMODE, second->SetDisplayMode(640, 480, 32));

    // The surfaces are released first, so the object's Release can return 0 and give up exclusive
    // mode.
    for (IDirectDrawSurface* s : surfaces) s->Release();
    surfaces.clear();
    EXPECT_EQ(0u, dd->Release());
    dd = nullptr;
    // 1920 is the standard host's starting width, so the mode from Open (800) has been undone.
    EXPECT_EQ(1920, host->CurrentMode().width) << "releasing the object gives the mode back";
    EXPECT_FALSE(host->ExclusiveShown());

    // With the first holder gone, the second object gets exclusive mode and a 16-bit mode, and its
    // Release restores the starting mode as well.
    EXPECT_EQ(DD_OK, second->SetCooperativeLevel(other.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
    EXPECT_EQ(DD_OK, second->SetDisplayMode(640, 480, 16));
    EXPECT_EQ(640, host->CurrentMode().width);
    EXPECT_EQ(0u, second->Release());
    EXPECT_EQ(1920, host->CurrentMode().width);
}

// A run whose window lost activation is ending: another thread's request waits until it
// gives the screen back and then gets it (a second test started while one runs takes
// over). A holder that still has the activation keeps the screen.
TEST_F(DirectDrawTest, ARequestFromAnotherThreadFollowsAHolderThatLostActivation) {
    Open(800, 600, 32);
    // After the deactivation, the holder counts as ending, so a request from another thread waits
    // instead of failing.
    host->Deactivate();
    // Atomics because the follower thread writes these values and the main thread reads them.
    std::atomic<HRESULT> result{DDERR_GENERIC};
    std::atomic<bool> done{false};
    IDirectDraw* second = nullptr;
    ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &second, nullptr));
    std::thread follower([&] {
        // Windows belong to the calling thread, so the follower registers its own window in its
        // own thread.
        TestWindow own;
        result = second->SetCooperativeLevel(own.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
        done = true;
        // The mode is set only if the request was granted; otherwise the check at the end reports
        // the failure.
        if (result == DD_OK) {
            EXPECT_EQ(DD_OK, second->SetDisplayMode(640, 480, 16));
            EXPECT_EQ(640, host->CurrentMode().width);
        }
        second->Release();
    });
    // The 100 ms pause gives a request that does not wait time to return and set done; it shows
    // the wait but cannot prove it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load()) << "the request did not wait for the holder";
    for (IDirectDrawSurface* s : surfaces) s->Release();
    surfaces.clear();
    // Releasing the holder is what lets the waiting request through; joining before this would
    // block forever.
    dd->Release();
    dd = nullptr;
    follower.join();
    EXPECT_EQ(DD_OK, result.load());
    // The follower released its object inside the thread, so the starting width is back.
    EXPECT_EQ(1920, host->CurrentMode().width) << "the follower gave the mode back too";
    EXPECT_FALSE(host->ExclusiveShown());

    // A holder that was not deactivated keeps the screen: the request fails at once.
    Open(800, 600, 32);
    std::thread refused([&] {
        TestWindow own;
        IDirectDraw* third = nullptr;
        // A failed ASSERT here returns from the lambda only.
        ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &third, nullptr));
        EXPECT_EQ(DDERR_EXCLUSIVEMODEALREADYSET,
                  third->SetCooperativeLevel(own.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
        third->Release();
    });
    refused.join();
    // The refused request changed nothing: the 800-wide mode from the second Open is still set.
    EXPECT_EQ(800, host->CurrentMode().width);
}

// No holder is deactivated, so each losing request fails at once instead of waiting, and all four
// joins return; exactly one request is granted.
TEST_F(DirectDrawTest, ConcurrentThreadsGetExclusiveModeOneAtATime) {
    std::atomic<int> granted{0};
    std::vector<std::thread> threads;
    std::vector<IDirectDraw*> objects(4, nullptr);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            TestWindow own;
            ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &objects[i], nullptr));
            if (objects[i]->SetCooperativeLevel(own.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) == DD_OK) ++granted;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(1, granted.load());
    // Releasing every object, the winner's included, ends exclusive display.
    for (IDirectDraw* object : objects) object->Release();
    EXPECT_FALSE(host->ExclusiveShown());
}

TEST_F(DirectDrawTest, DisplayModeAcceptsListedSizesAt8_16And32Bits) {
    ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
    // Setting a mode before a cooperative level is refused.
    EXPECT_EQ(DDERR_NOEXCLUSIVEMODE, dd->SetDisplayMode(640, 480, 32));
    ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(window.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
    struct Case {
        DWORD width, height, bitsPerPixel;
        HRESULT expected;
    } cases[] = {
            {640, 480, 8, DD_OK},
            {800, 600, 16, DD_OK},
            {1280, 1024, 32, DD_OK},
            {640, 480, 24, DDERR_INVALIDMODE},
            {640, 480, 15, DDERR_INVALIDMODE},
            {640, 480, 0, DDERR_INVALIDMODE},
            {700, 500, 32, DDERR_INVALIDMODE},
            {0, 0, 32, DDERR_INVALIDMODE},
    };
    for (const Case& c : cases) {
        // The mode is captured before each case, so a refused case can be checked for leaving the
        // mode unchanged.
        const platform::HostMode before = host->CurrentMode();
        EXPECT_EQ(c.expected, dd->SetDisplayMode(c.width, c.height, c.bitsPerPixel))
                << c.width << "x" << c.height << "x" << c.bitsPerPixel;
        if (c.expected == DD_OK) {
            EXPECT_EQ(static_cast<int>(c.width), host->CurrentMode().width);
            EXPECT_EQ(static_cast<int>(c.height), host->CurrentMode().height);
        } else {
            EXPECT_EQ(before.width, host->CurrentMode().width) << "a refused mode changes nothing";
            EXPECT_EQ(before.height, host->CurrentMode().height);
        }
    }
    // With the host refusing mode changes, SetDisplayMode reports DDERR_UNSUPPORTED, and
    // RestoreDisplayMode still succeeds and returns to 1920.
    host->RefuseModeChanges(true);
    EXPECT_EQ(DDERR_UNSUPPORTED, dd->SetDisplayMode(640, 480, 32));
    EXPECT_EQ(DD_OK, dd->RestoreDisplayMode());
    EXPECT_EQ(1920, host->CurrentMode().width);
}

TEST_F(DirectDrawTest, ReleasingAHeldModeRestoresItEvenWithSurfacesStillReferenced) {
    Open(640, 480, 16);
    // The surface is twice as wide as the 640-wide mode and is still created. Its device context
    // stays out while the object is released.
    IDirectDrawSurface* work = MakeSurface(1280, 240);
    HDC dc = nullptr;
    ASSERT_EQ(DD_OK, work->GetDC(&dc));
    // Release returns 0 even though the surfaces still hold their references: they do not keep the
    // object, its mode or its focus alive.
    EXPECT_EQ(0u, dd->Release());
    dd = nullptr;
    EXPECT_EQ(1920, host->CurrentMode().width);
    EXPECT_FALSE(host->ExclusiveShown());
    EXPECT_EQ(nullptr, platform::FocusWindow());
    // The surfaces outlive the object but can no longer be used.
    DDBLTFX fx = Fill(1);
    // Each surface operation now reports DDERR_INVALIDOBJECT, but ReleaseDC still succeeds, so the
    // device context can be given back.
    EXPECT_EQ(DDERR_INVALIDOBJECT, canvas->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    EXPECT_EQ(DDERR_INVALIDOBJECT, canvas->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT));
    EXPECT_EQ(DDERR_INVALIDOBJECT, primary->IsLost());
    EXPECT_EQ(DD_OK, work->ReleaseDC(dc));
    // TearDown releases the surfaces afterwards.
}

// The parameter is the bits per pixel of the mode, instantiated below with 8, 16 and 32.
class DirectDrawFormatTest : public DirectDrawTest, public ::testing::WithParamInterface<int> {};

TEST_P(DirectDrawFormatTest, SurfacesHaveTheModesSizeAndFormat) {
    const int bpp = GetParam();
    Open(800, 600, bpp);
    IDirectDrawSurface* work = MakeSurface(1600, 300, false);  // default kind: no caps
    struct Expected {
        IDirectDrawSurface* surface;
        DWORD width, height;
    } expected[] = {{primary, 800, 600}, {canvas, 800, 600}, {work, 1600, 300}};
    for (const Expected& e : expected) {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof(d);
        ASSERT_EQ(DD_OK, e.surface->GetSurfaceDesc(&d));
        EXPECT_EQ(e.width, d.dwWidth);
        EXPECT_EQ(e.height, d.dwHeight);
        EXPECT_EQ(static_cast<DWORD>(bpp), d.ddpfPixelFormat.dwRGBBitCount);
        // Rows may be padded but not short: for work at 16 bits, 1600 × 16 / 8 gives a pitch of at
        // least 3200.
        EXPECT_GE(d.lPitch, static_cast<LONG>(e.width * bpp / 8));
    }
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(d);
    ASSERT_EQ(DD_OK, primary->GetSurfaceDesc(&d));
    EXPECT_EQ(1u, d.dwBackBufferCount);
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    // Expected red masks: 16 bits uses the top five bits (0xF800), 32 bits uses 0xFF0000, and 8
    // bits has no mask because it is palette-indexed.
    const DWORD red = bpp == 16 ? 0xF800 : bpp == 32 ? 0xFF0000 : 0;
    EXPECT_EQ(red, d.ddpfPixelFormat.dwRBitMask);
    EXPECT_EQ(bpp == 8, (d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) != 0);
}

TEST_P(DirectDrawFormatTest, ColourFillStoresAPixelValueOfTheFormat) {
    const int bpp = GetParam();
    Open(640, 480, bpp);
    FillRect(canvas, {10, 20, 30, 40}, 0x12345678);
    const platform::PixelBuffer screen = Screen();
    ASSERT_EQ(bpp, screen.bitsPerPixel());
    // The fill colour is cut to the pixel width: 0x12345678 is stored as 0x78 at 8 bits, as 0x5678
    // at 16 and whole at 32.
    const uint32_t stored = bpp == 8 ? 0x78 : bpp == 16 ? 0x5678 : 0x12345678;
    // The rectangle {10, 20, 30, 40} covers x 10 to 29 and y 20 to 39, so (29, 39) is its last
    // pixel and (30, 39), (29, 40) and (9, 20) are outside it.
    EXPECT_EQ(stored, screen.pixel(10, 20));
    EXPECT_EQ(stored, screen.pixel(29, 39));
    EXPECT_EQ(0u, screen.pixel(30, 39)) << "the right edge is exclusive";
    EXPECT_EQ(0u, screen.pixel(29, 40)) << "the bottom edge is exclusive";
    EXPECT_EQ(0u, screen.pixel(9, 20));
}

INSTANTIATE_TEST_SUITE_P(Depths, DirectDrawFormatTest, ::testing::Values(8, 16, 32));

TEST_F(DirectDrawTest, CreateSurfaceChecksItsDescription) {
    ASSERT_EQ(DD_OK, DirectDrawCreate(nullptr, &dd, nullptr));
    ASSERT_EQ(DD_OK, dd->SetCooperativeLevel(window.handle, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE));
    struct Case {
        const char* what;
        DDSURFACEDESC description;
        HRESULT expected;
    };
    DDSURFACEDESC wrongSize = PlainDescription(10, 10);
    // Every case changes one field of an otherwise valid description, so its expected error can
    // only come from that field.
    wrongSize.dwSize = 100;
    DDSURFACEDESC noSize = PlainDescription(10, 10);
    noSize.dwFlags = DDSD_CAPS;
    DDSURFACEDESC zeroWidth = PlainDescription(0, 10);
    DDSURFACEDESC sizedPrimary = PrimaryDescription();
    sizedPrimary.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
    sizedPrimary.dwWidth = sizedPrimary.dwHeight = 10;
    DDSURFACEDESC noBackBuffer = PrimaryDescription();
    noBackBuffer.dwBackBufferCount = 0;
    DDSURFACEDESC flippingPlain = PlainDescription(10, 10);
    flippingPlain.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    DDSURFACEDESC withFormat = PlainDescription(10, 10);
    withFormat.dwFlags |= DDSD_PIXELFORMAT;
    const Case cases[] = {
            {"wrong dwSize", wrongSize, DDERR_INVALIDPARAMS},
            {"off-screen without a size", noSize, DDERR_INVALIDPARAMS},
            {"zero width", zeroWidth, DDERR_INVALIDPARAMS},
            {"primary with a size", sizedPrimary, DDERR_INVALIDPARAMS},
            {"flipping primary without back buffers", noBackBuffer, DDERR_INVALIDPARAMS},
            {"flipping off-screen surface", flippingPlain, DDERR_INVALIDCAPS},
            {"explicit pixel format", withFormat, DDERR_UNSUPPORTED},
    };
    // Case is taken by copy, so CreateSurface gets a non-const pointer to the description.
    for (Case c : cases) {
        // The out pointer starts non-null, so each failure must write null into it.
        IDirectDrawSurface* s = reinterpret_cast<IDirectDrawSurface*>(0x1);
        EXPECT_EQ(c.expected, dd->CreateSurface(&c.description, &s, nullptr)) << c.what;
        EXPECT_EQ(nullptr, s) << c.what;
    }
    // One primary at a time.
    DDSURFACEDESC p = PrimaryDescription();
    ASSERT_EQ(DD_OK, dd->CreateSurface(&p, &primary, nullptr));
    IDirectDrawSurface* second = nullptr;
    EXPECT_EQ(DDERR_PRIMARYSURFACEALREADYEXISTS, dd->CreateSurface(&p, &second, nullptr));
    // Release returns 0, so that primary was the only reference, and dropping it frees the one
    // primary slot for the next creation.
    EXPECT_EQ(0u, primary->Release());
    EXPECT_EQ(DD_OK, dd->CreateSurface(&p, &primary, nullptr));
    // Pushed so that TearDown releases the replacement primary.
    surfaces.push_back(primary);
}

TEST_F(DirectDrawTest, ReferenceCountsCountAddRefAndRelease) {
    Open(640, 480, 32);
    // A surface starts with one reference, so AddRef returns 2 and Release returns 1; the object
    // counts the same way.
    EXPECT_EQ(2u, canvas->AddRef());
    EXPECT_EQ(1u, canvas->Release());
    EXPECT_EQ(2u, dd->AddRef());
    EXPECT_EQ(1u, dd->Release());
    EXPECT_TRUE(host->ExclusiveShown()) << "one reference is still held";
}

TEST_F(DirectDrawTest, PresentingCopiesTheCanvasToTheScreenAtOnce) {
    Open(640, 480, 32);
    // The frame count is read first: the fills below present nothing, and Screen's single
    // presentation adds exactly one frame.
    const int before = host->FramesPresented();
    FillRect(canvas, {0, 0, 640, 480}, 0x00FF0000);
    FillRect(canvas, {100, 100, 101, 101}, 0x000000FF);
    const platform::PixelBuffer screen = Screen();
    EXPECT_EQ(before + 1, host->FramesPresented());
    EXPECT_EQ(640, screen.width());
    EXPECT_EQ(480, screen.height());
    EXPECT_EQ(0x00FF0000u, screen.pixel(0, 0));
    EXPECT_EQ(0x000000FFu, screen.pixel(100, 100));
    // Filling the primary itself also shows.
    DDBLTFX fx = Fill(0x00123456);
    // A colour fill on the primary appears on the screen without a separate presentation; the
    // bottom-right pixel (639, 479) shows it covered the whole surface.
    EXPECT_EQ(DD_OK, primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    EXPECT_EQ(0x00123456u, host->LastFrame().pixel(639, 479));
    // Blits between off-screen surfaces present nothing.
    const int frames = host->FramesPresented();
    FillRect(canvas, {0, 0, 1, 1}, 0);
    EXPECT_EQ(frames, host->FramesPresented());
}

// Scaling 2×2 up to 4×4 maps a destination offset d to source pixel d × 2 / 4. For example, x 12 →
// (12 − 10) × 2 / 4 = 1 → column 1, which holds 0x2222.
TEST_F(DirectDrawTest, BltStretchesByNearestNeighbour) {
    Open(640, 480, 16);
    IDirectDrawSurface* small = MakeSurface(2, 2);
    FillRect(small, {0, 0, 1, 1}, 0x1111);
    FillRect(small, {1, 0, 2, 1}, 0x2222);
    FillRect(small, {0, 1, 1, 2}, 0x3333);
    FillRect(small, {1, 1, 2, 2}, 0x4444);
    RECT target = {10, 10, 14, 14};
    ASSERT_EQ(DD_OK, canvas->Blt(&target, small, nullptr, DDBLT_WAIT, nullptr));
    const platform::PixelBuffer screen = Screen();
    EXPECT_EQ(0x1111u, screen.pixel(11, 11));
    EXPECT_EQ(0x2222u, screen.pixel(12, 10));
    EXPECT_EQ(0x3333u, screen.pixel(10, 13));
    EXPECT_EQ(0x4444u, screen.pixel(13, 13));
    // The target rectangle's right and bottom edges are exclusive, so (14, 14) stays unfilled.
    EXPECT_EQ(0u, screen.pixel(14, 14));
}

TEST_F(DirectDrawTest, BltChecksItsArguments) {
    Open(640, 480, 32);
    DDBLTFX wrongSize = Fill(1);
    wrongSize.dwSize = 99;
    // outside ends at 641 on a 640-wide canvas, empty has zero width, and inverted has its right
    // edge left of its left edge.
    RECT outside = {600, 0, 641, 10}, empty = {5, 5, 5, 10}, inverted = {10, 10, 5, 20};
    // A colour fill needs a DDBLTFX with the right dwSize, and a Blt with neither a source nor a
    // fill is refused.
    EXPECT_EQ(DDERR_INVALIDPARAMS, canvas->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &wrongSize));
    EXPECT_EQ(DDERR_INVALIDPARAMS, canvas->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr));
    EXPECT_EQ(DDERR_INVALIDPARAMS, canvas->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr));
    DDBLTFX fx = Fill(7);
    for (RECT* r : {&outside, &empty, &inverted})
        EXPECT_EQ(DDERR_INVALIDRECT, canvas->Blt(r, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    // A source rectangle is checked against the source surface: outside does not fit inside the
    // 640-wide canvas.
    EXPECT_EQ(DDERR_INVALIDRECT, primary->Blt(nullptr, canvas, &outside, DDBLT_WAIT, nullptr));
    // The canvas was never filled, so a zero pixel here shows that none of the refused calls wrote
    // anything.
    EXPECT_EQ(0u, Screen().pixel(600, 0)) << "nothing was filled";
}

// The clipping cases of the full-screen display: the platform copies exactly the rectangle
// it is given and refuses rectangles that do not fit, copying nothing.
TEST_F(DirectDrawTest, BltFastCopiesOpaqueBlocksAndRefusesRectanglesThatDoNotFit) {
    Open(640, 480, 32);
    IDirectDrawSurface* work = MakeSurface(1280, 240, false);
    FillRect(work, {0, 0, 1280, 240}, 0x000000AA);
    // Markers at the source's first pixel (100, 0) and its last pixel (739, 239). Placed at (0,
    // 120), they land at (0, 120) and (639, 359).
    FillRect(work, {100, 0, 101, 1}, 0x00BB0000);  // marks the source start of the first case
    FillRect(work, {739, 239, 740, 240}, 0x0000CC00);

    RECT source = {100, 0, 740, 240};
    ASSERT_EQ(DD_OK, canvas->BltFast(0, 120, work, &source, DDBLTFAST_WAIT));
    platform::PixelBuffer screen = Screen();
    EXPECT_EQ(0x00BB0000u, screen.pixel(0, 120));
    EXPECT_EQ(0x0000CC00u, screen.pixel(639, 359));
    // Rows 119 and 360 lie just above and just below the copied 240 rows, so the copy spilled
    // nothing.
    EXPECT_EQ(0u, screen.pixel(0, 119));
    EXPECT_EQ(0u, screen.pixel(0, 360));

    struct Case {
        const char* what;
        DWORD x, y;
        RECT source;
    } refused[] = {
            {"source beyond the right edge", 0, 0, {1000, 0, 1281, 10}},
            {"source above the top", 0, 0, {0, -1, 10, 10}},
            {"destination beyond the right edge", 200, 0, {0, 0, 441, 10}},
            {"destination beyond the bottom", 0, 470, {0, 0, 10, 11}},
            {"destination at a huge x", 0xFFFFFF9Cu, 0, {0, 0, 10, 10}},
            {"empty", 0, 0, {5, 5, 5, 10}},
            {"inverted", 0, 0, {0, 0, -540, 240}},
    };
    // The canvas is cleared first so that a partial copy by any refused case would show on the
    // screen.
    FillRect(canvas, {0, 0, 640, 480}, 0);
    for (Case& c : refused)
        EXPECT_EQ(DDERR_INVALIDRECT, canvas->BltFast(c.x, c.y, work, &c.source, DDBLTFAST_WAIT)) << c.what;
    screen = Screen();
    // Every seventh pixel in each direction is sampled rather than the whole screen.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) ASSERT_EQ(0u, screen.pixel(x, y)) << "nothing copied";

    EXPECT_EQ(DDERR_UNSUPPORTED, canvas->BltFast(0, 0, work, &source, 1 /* source colour key */));
}

TEST_F(DirectDrawTest, BltFastWithinOneSurfaceHandlesOverlap) {
    Open(640, 480, 8);
    // Row y of the 10×10 block holds y + 1. Copying rows 0 to 7 down by two onto rows 2 to 9
    // overlaps, and row y must end up with y − 1; copying the rows from the top downward would
    // repeat rows 1 and 2 instead.
    for (int y = 0; y < 10; ++y) FillRect(canvas, {0, y, 10, y + 1}, static_cast<DWORD>(y + 1));
    RECT source = {0, 0, 10, 8};
    ASSERT_EQ(DD_OK, canvas->BltFast(0, 2, canvas, &source, DDBLTFAST_WAIT));
    const platform::PixelBuffer screen = Screen();
    for (int y = 2; y < 10; ++y) EXPECT_EQ(static_cast<uint32_t>(y - 1), screen.pixel(5, y)) << y;
}

TEST_F(DirectDrawTest, ASurfaceIsLockedWhileItsDeviceContextIsOut) {
    Open(640, 480, 32);
    IDirectDrawSurface* work = MakeSurface(640, 480, false);
    HDC dc = nullptr, second = nullptr;
    EXPECT_EQ(DDERR_INVALIDPARAMS, work->GetDC(nullptr));
    ASSERT_EQ(DD_OK, work->GetDC(&dc));
    ASSERT_NE(nullptr, dc);
    // While a device context is out, a second one is refused, and the surface is busy both as a
    // destination and as a source of Blt and BltFast.
    EXPECT_EQ(DDERR_DCALREADYCREATED, work->GetDC(&second));
    DDBLTFX fx = Fill(1);
    EXPECT_EQ(DDERR_SURFACEBUSY, work->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    EXPECT_EQ(DDERR_SURFACEBUSY, canvas->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT));
    EXPECT_EQ(DDERR_SURFACEBUSY, canvas->Blt(nullptr, work, nullptr, DDBLT_WAIT, nullptr));
    EXPECT_EQ(DDERR_SURFACEBUSY, work->BltFast(0, 0, canvas, nullptr, DDBLTFAST_WAIT));
    // Only the handle that GetDC returned is accepted, and only once.
    EXPECT_EQ(DDERR_INVALIDPARAMS, work->ReleaseDC(reinterpret_cast<HDC>(0x10)));
    EXPECT_EQ(DD_OK, work->ReleaseDC(dc));
    EXPECT_EQ(DDERR_INVALIDPARAMS, work->ReleaseDC(dc)) << "already given back";
    // Once the device context is given back, the surface can be copied from again.
    EXPECT_EQ(DD_OK, canvas->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT));
    // Releasing a surface whose device context is still out frees both.
    ASSERT_EQ(DD_OK, work->GetDC(&dc));
}

TEST_F(DirectDrawTest, DeactivationLosesEverySurfaceAndWakesTheWindowsThread) {
    Open(640, 480, 32);
    IDirectDrawSurface* work = MakeSurface(100, 100, false);
    HDC dc = nullptr;
    ASSERT_EQ(DD_OK, work->GetDC(&dc));
    {
        // The queue is emptied first, so the message checked below can only have come from the
        // deactivation.
        std::lock_guard<std::mutex> lock(window.window->queue->mutex);
        window.window->queue->messages.clear();
    }
    host->Deactivate();
    // The frame count is read before the presentation attempt, to show that a lost primary
    // presents nothing.
    const int frames = host->FramesPresented();
    EXPECT_EQ(DDERR_SURFACELOST, primary->Blt(nullptr, canvas, nullptr, DDBLT_WAIT, nullptr));
    EXPECT_EQ(frames, host->FramesPresented());
    DDBLTFX fx = Fill(1);
    EXPECT_EQ(DDERR_SURFACELOST, canvas->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    EXPECT_EQ(DDERR_SURFACELOST, canvas->BltFast(0, 0, work, nullptr, DDBLTFAST_WAIT));
    HDC another = nullptr;
    EXPECT_EQ(DDERR_SURFACELOST, canvas->GetDC(&another));
    // Every surface reports the loss, including work, whose device context is still out.
    for (IDirectDrawSurface* s : surfaces) EXPECT_EQ(DDERR_SURFACELOST, s->IsLost());
    EXPECT_EQ(DD_OK, work->ReleaseDC(dc)) << "a device context can always be given back";
    {
        std::lock_guard<std::mutex> lock(window.window->queue->mutex);
        ASSERT_FALSE(window.window->queue->messages.empty());
        // The deactivation posted WM_ACTIVATEAPP to the exclusive window's thread queue, which is
        // what wakes that thread.
        EXPECT_EQ(static_cast<UINT>(WM_ACTIVATEAPP), window.window->queue->messages.front().message);
        // The queue is this thread's: a later test must not find the message.
        window.window->queue->messages.clear();
    }
    // Giving the object back still restores the mode.
    for (IDirectDrawSurface* s : surfaces) s->Release();
    surfaces.clear();
    dd->Release();
    dd = nullptr;
    // Even with lost surfaces, releasing the object gives the starting mode back.
    EXPECT_EQ(1920, host->CurrentMode().width);
}

TEST_F(DirectDrawTest, ChangingTheModeLosesSurfacesOfTheEarlierMode) {
    Open(640, 480, 32);
    // The mode changes on the same object, so the canvas made for 640×480 at 32 bits is lost.
    ASSERT_EQ(DD_OK, dd->SetDisplayMode(800, 600, 16));
    EXPECT_EQ(DDERR_SURFACELOST, canvas->IsLost());
    IDirectDrawSurface* fresh = MakeSurface(800, 600);
    EXPECT_EQ(DD_OK, fresh->IsLost());
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(d);
    ASSERT_EQ(DD_OK, fresh->GetSurfaceDesc(&d));
    // A surface created after the change takes the new mode's 16-bit format.
    EXPECT_EQ(16u, d.ddpfPixelFormat.dwRGBBitCount);
}

}  // namespace
