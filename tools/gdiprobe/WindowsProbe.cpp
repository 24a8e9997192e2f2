// Records what the system's GDI draws for each probe case, into a text file of runs:
//   case NAME / WIDTH HEIGHT / one line of runs per row / end
// Built with mingw-w64 and run under Wine (or on Windows) by tools/gdiprobe/record.sh.
#include <windows.h>

#include <cstdio>

#include "ProbeCases.h"

using namespace gdiprobe;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdiprobe OUTPUT\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    HDC screen = GetDC(NULL);
    for (const ProbeCase& c : ProbeCases()) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = c.width;
        info.bmiHeader.biHeight = -c.height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = NULL;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        RECT all = {0, 0, c.width, c.height};
        HBRUSH background = CreateSolidBrush(kProbeBackground);
        FillRect(dc, &all, background);
        DeleteObject(background);
        DrawProbeCase(dc, c);
        GdiFlush();
        std::fprintf(out, "case %s\n%d %d\n", c.name.c_str(), c.width, c.height);
        const DWORD* pixels = static_cast<const DWORD*>(bits);
        std::vector<char> row(c.width);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const DWORD p = pixels[y * c.width + x];  // 0x00RRGGBB
                row[x] = LetterOf(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
            }
            std::fprintf(out, "%s\n", RunsOfRow(row).c_str());
        }
        std::fprintf(out, "end\n");
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    ReleaseDC(NULL, screen);
    std::fclose(out);
    return 0;
}
