#include "FullScreenDisplay.h"

#include <cstring>

FullScreenDisplay::FullScreenDisplay()
    : directDraw(NULL),
      primarySurface(NULL),
      canvas(NULL),
      EmulationOnly(0),
      width(640),
      height(480),
      bitsPerPixel(32),
      window(NULL) {
    for (int i = 0; i < WorkSurfaceCount; i++) workSurfaces[i] = NULL;
}

FullScreenDisplay::~FullScreenDisplay() {
    // However the owning scope is left, the display mode is given back.
    if (directDraw != NULL) ReleaseAll();
}

int FullScreenDisplay::Open(HWND newWindow, int newWidth, int newHeight, int newBitsPerPixel) {
    // A retry after a failed Open comes to the same object. Whatever the failed attempt
    // left behind is given up first, so nothing leaks and the retry does not collide
    // with the exclusive mode its own earlier DirectDraw object still holds.
    ReleaseAll();

    GUID* driver = EmulationOnly == 1 ? (GUID*)DDCREATE_EMULATIONONLY : NULL;
    if (DirectDrawCreate(driver, &directDraw, NULL) != DD_OK) return -1;

    width = newWidth;
    height = newHeight;
    bitsPerPixel = newBitsPerPixel;
    window = newWindow;

    if (directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE) != DD_OK) return -1;
    if (directDraw->SetDisplayMode(width, height, bitsPerPixel) != DD_OK) return -1;

    DDSURFACEDESC primaryDescription;
    std::memset(&primaryDescription, 0, sizeof(primaryDescription));
    primaryDescription.dwSize = sizeof(DDSURFACEDESC);
    primaryDescription.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primaryDescription.dwBackBufferCount = 1;
    primaryDescription.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if (directDraw->CreateSurface(&primaryDescription, &primarySurface, NULL) != DD_OK) return -1;

    DDSURFACEDESC canvasDescription;
    std::memset(&canvasDescription, 0, sizeof(canvasDescription));
    canvasDescription.dwSize = sizeof(DDSURFACEDESC);
    canvasDescription.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    canvasDescription.dwWidth = width;
    canvasDescription.dwHeight = height;
    canvasDescription.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (directDraw->CreateSurface(&canvasDescription, &canvas, NULL) != DD_OK) return -1;

    // A bare visible window: no caption, border or system-menu bits.
    SetWindowLongA(window, GWL_STYLE, WS_VISIBLE);
    DeleteMenu(GetSystemMenu(window, FALSE), 1, MF_BYPOSITION);
    ClearCanvas();
    return 0;
}

int FullScreenDisplay::ReleaseAll() {
    // Surfaces go before the DirectDraw object; releasing that object gives the
    // display mode and the exclusive mode back.
    for (int i = 0; i < WorkSurfaceCount; i++) {
        if (workSurfaces[i] != NULL) {
            workSurfaces[i]->Release();
            workSurfaces[i] = NULL;
        }
    }
    if (canvas != NULL) {
        canvas->Release();
        canvas = NULL;
    }
    if (primarySurface != NULL) {
        primarySurface->Release();
        primarySurface = NULL;
    }
    if (directDraw != NULL) {
        directDraw->Release();
        directDraw = NULL;
    }
    return 0;
}

void FullScreenDisplay::ClearCanvas() {
    if (canvas == NULL) return;
    DDBLTFX effects;
    std::memset(&effects, 0, sizeof(effects));
    effects.dwSize = sizeof(DDBLTFX);
    // Fill value 0 is black in every pixel format.
    canvas->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

int FullScreenDisplay::Present() {
    if (primarySurface == NULL || canvas == NULL) return -1;
    RECT screen = {0, 0, width, height};
    // A lost surface is not restored: the failure ends the test.
    if (primarySurface->Blt(&screen, canvas, &screen, DDBLT_WAIT, NULL) != DD_OK) return -1;
    return 0;
}

int FullScreenDisplay::CreateWorkSurface(int index, int surfaceWidth, int surfaceHeight) {
    LPDIRECTDRAWSURFACE* slot = WorkSurfaceSlot(index);
    if (slot == NULL) return -1;
    if (*slot != NULL) {
        (*slot)->Release();
        *slot = NULL;
    }
    if (directDraw == NULL) return -1;

    // No capability flags: a surface of the platform's default kind in the display's format.
    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = sizeof(DDSURFACEDESC);
    description.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    description.dwWidth = surfaceWidth;
    description.dwHeight = surfaceHeight;
    if (directDraw->CreateSurface(&description, slot, NULL) != DD_OK) {
        *slot = NULL;
        return -1;
    }
    return 0;
}

void FullScreenDisplay::BlitWorkSurface(int index, int x, int y, int srcX, int srcY, int blitWidth, int blitHeight) {
    // Clipped to the screen only; the caller's source area lies inside the work surface.
    if (x < 0) {
        blitWidth = blitWidth + x;
        srcX = srcX - x;
        x = 0;
    }
    if (y < 0) {
        blitHeight = blitHeight + y;
        srcY = srcY - y;
        y = 0;
    }
    if (x > width - blitWidth) blitWidth = width - x;
    if (y > height - blitHeight) blitHeight = height - y;
    RECT source = {srcX, srcY, srcX + blitWidth, srcY + blitHeight};

    LPDIRECTDRAWSURFACE* slot = WorkSurfaceSlot(index);
    if (slot == NULL || *slot == NULL || canvas == NULL) return;
    // A picture wholly off the screen leaves an empty rectangle, which copies nothing.
    canvas->BltFast(x, y, *slot, &source, DDBLTFAST_WAIT);
}

HDC FullScreenDisplay::GetCanvasDC() {
    if (canvas == NULL) return NULL;
    HDC dc = NULL;
    if (canvas->GetDC(&dc) != DD_OK) return NULL;
    return dc;
}

void FullScreenDisplay::ReleaseCanvasDC(HDC dc) {
    if (canvas != NULL) canvas->ReleaseDC(dc);
}

HDC FullScreenDisplay::GetWorkSurfaceDC(int index) {
    LPDIRECTDRAWSURFACE* slot = WorkSurfaceSlot(index);
    if (slot == NULL || *slot == NULL) return NULL;
    HDC dc = NULL;
    if ((*slot)->GetDC(&dc) != DD_OK) return NULL;
    return dc;
}

void FullScreenDisplay::ReleaseWorkSurfaceDC(int index, HDC dc) {
    LPDIRECTDRAWSURFACE* slot = WorkSurfaceSlot(index);
    if (slot != NULL && *slot != NULL) (*slot)->ReleaseDC(dc);
}

LPDIRECTDRAWSURFACE* FullScreenDisplay::WorkSurfaceSlot(int index) {
    if (index < 0 || index >= WorkSurfaceCount) return NULL;
    return &workSurfaces[index];
}
