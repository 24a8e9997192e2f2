#!/usr/bin/env bash
# Runs the real-path benchmark under a private X server (the Xorg dummy driver, real
# modes), then stops the server.
#
#   bench/realpath.sh [BUILD_DIR] [-- BENCH ARGS...]
#       BUILD_DIR defaults to build; it must hold Quorvale and quorvale_realpath_bench.
#       BENCH ARGS: --binary PATH --runs N --seconds S --sizes 640x480,1920x1080 --intervals 1,16
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=build
if [[ $# -gt 0 && "$1" != "--" ]]; then
  BUILD=$1
  shift
fi
[[ "${1:-}" == "--" ]] && shift
[[ "$BUILD" = /* ]] || BUILD="$ROOT/$BUILD"
BENCH="$BUILD/bench/quorvale_realpath_bench"
[[ -x "$BENCH" ]] || { echo "realpath: build quorvale_realpath_bench first ($BENCH)" >&2; exit 1; }

started=$("$ROOT/scripts/xserver.sh" start)
display=$(sed -n 's/^DISPLAY=//p' <<<"$started")
kind=$(sed -n 's/^KIND=//p' <<<"$started")
trap '"$ROOT/scripts/xserver.sh" stop "$display" || true' EXIT
if [[ "$kind" != xorg-dummy ]]; then
  echo "realpath: no Xorg dummy server (only $kind): the real path needs real modes" >&2
  exit 1
fi
DISPLAY=$display "$BENCH" "$@"
