// The DirectDraw display of one test thread: exclusive full-screen mode at a chosen
// size and depth, a screen-size canvas on which each frame is composed, and ten
// numbered work surfaces the tests draw into with GDI.
#pragma once

#include <windows.h>
#include <ddraw.h>

class FullScreenDisplay {
public:
    enum { WorkSurfaceCount = 10 };

    FullScreenDisplay();
    ~FullScreenDisplay();

    int Open(HWND window, int width, int height, int bitsPerPixel);
    int ReleaseAll();
    void ClearCanvas();
    int Present();
    int CreateWorkSurface(int index, int width, int height);
    void BlitWorkSurface(int index, int x, int y, int srcX, int srcY, int width, int height);
    HDC GetCanvasDC();
    void ReleaseCanvasDC(HDC dc);
    HDC GetWorkSurfaceDC(int index);
    void ReleaseWorkSurfaceDC(int index, HDC dc);

    // Each non-null pointer is one reference this display owns and releases once.
    LPDIRECTDRAW directDraw;
    LPDIRECTDRAWSURFACE primarySurface;  // front of a flip chain; its back buffer is never used
    LPDIRECTDRAWSURFACE canvas;          // exactly width x height; the source of Present
    LPDIRECTDRAWSURFACE workSurfaces[WorkSurfaceCount];
    int EmulationOnly;  // 1: ask for the software-emulation driver
    int width;
    int height;
    int bitsPerPixel;
    HWND window;

private:
    // The slot of a work surface, or null for an index outside the array.
    LPDIRECTDRAWSURFACE* WorkSurfaceSlot(int index);

    FullScreenDisplay(const FullScreenDisplay&) = delete;
    FullScreenDisplay& operator=(const FullScreenDisplay&) = delete;
};
