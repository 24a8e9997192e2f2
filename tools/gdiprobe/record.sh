#!/usr/bin/env bash
# Records what Windows' GDI draws for the figures in ProbeCases.h into
# check/golden/windows_gdi_pixels.txt, the reference of check/platform/gdi/WindowsPixelsTest.cpp.
# Builds the probe with mingw-w64 and runs it under Wine (whose GDI its own conformance
# tests hold to real Windows' pixels), in a prefix of its own under build-win64/.
#
#   tools/gdiprobe/record.sh
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK="$ROOT/build-win64/gdiprobe"
mkdir -p "$WORK"
x86_64-w64-mingw32-g++ -O1 -static -std=c++17 -Wall -Wextra -o "$WORK/gdiprobe.exe" \
  "$ROOT/tools/gdiprobe/WindowsProbe.cpp" -lgdi32 -luser32
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Drawing into a DIB section needs no display.
unset DISPLAY WAYLAND_DISPLAY
[[ -d "$WINEPREFIX" ]] || wineboot -i >/dev/null 2>&1
wine "$WORK/gdiprobe.exe" "$WORK/windows_gdi_pixels.txt"
wineserver -k 2>/dev/null || true
cp "$WORK/windows_gdi_pixels.txt" "$ROOT/check/golden/windows_gdi_pixels.txt"
echo "recorded $(grep -c '^case ' "$ROOT/check/golden/windows_gdi_pixels.txt") figures into check/golden/windows_gdi_pixels.txt"
