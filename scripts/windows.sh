#!/usr/bin/env bash
# The Windows program: the same program code built against the system's own libraries
# with mingw-w64, and its end-to-end test under Wine.
#
#   scripts/windows.sh build   cross-build build-win64/Quorvale.exe and build-win32/Quorvale.exe,
#                              and pack both into build-winzip/quorvale-<version>-windows.zip
#   scripts/windows.sh test    build both, then run the 64-bit build under Wine and compare
#                              its test screens with the Linux build's (build/Quorvale)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${QUORVALE_JOBS:-2}

build_one() {
  local arch=$1 dir=$2
  echo "== cross-building $arch into $dir"
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" >/dev/null
  cmake --build "$dir" -j"$JOBS"
}

# The portable archive: both programs and a read-me (packaging/windows).
package_zip() {
  local dir="$ROOT/build-winzip"
  echo "== packing both programs into $dir"
  cmake -S "$ROOT/packaging/windows" -B "$dir" -DWIN64_PROGRAM="$ROOT/build-win64/Quorvale.exe" \
    -DWIN32_PROGRAM="$ROOT/build-win32/Quorvale.exe" >/dev/null
  rm -f "$dir"/quorvale-*-windows.zip
  (cd "$dir" && cpack --config CPackConfig.cmake >/dev/null)
  local zip listing
  zip=$(ls "$dir"/quorvale-*-windows.zip)
  listing=$(cmake -E tar tf "$zip")
  for entry in 64bit/Quorvale.exe 32bit/Quorvale.exe README.txt; do
    grep -q "/$entry\$" <<<"$listing" || { echo "$zip lacks $entry" >&2; return 1; }
  done
  echo "== $zip"
}

build_all() {
  build_one x86_64 "$ROOT/build-win64"
  build_one i686 "$ROOT/build-win32"
  package_zip
}

case "${1:-}" in
  build)
    build_all
    ;;
  test)
    build_all
    exec "$ROOT/e2e/wine/wine_e2e.sh" "$ROOT/build-win64/Quorvale.exe" "${QUORVALE_BUILD_DIR:-$ROOT/build}/Quorvale"
    ;;
  *)
    sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
