#!/usr/bin/env bash
# The test suite under the sanitizers, and the fuzz targets for a bounded time.
#
#   scripts/sanitizers.sh asan   build with AddressSanitizer + UndefinedBehaviorSanitizer, run the unit tests
#   scripts/sanitizers.sh tsan   build with ThreadSanitizer, run the threaded unit tests
#   scripts/sanitizers.sh fuzz   build the libFuzzer targets with clang, run each for FUZZ_SECONDS (60)
#   scripts/sanitizers.sh all    the three in turn
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${QUORVALE_JOBS:-2}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
# Qt and fontconfig keep caches for the life of the process; they are not our leaks.
export LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

configure_and_build() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS" --target quorvale_check
}

asan() {
  echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  configure_and_build "$ROOT/build-asan" -DQUORVALE_SANITIZE=address,undefined
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$ROOT/build-asan" -L unit -j"$JOBS" --output-on-failure --timeout 900
}

tsan() {
  echo "== threaded unit tests under ThreadSanitizer"
  configure_and_build "$ROOT/build-tsan" -DQUORVALE_SANITIZE=thread
  # The tests whose code runs on several threads carry the label "threaded": those of the
  # files marked THREADED_TESTS() (check/support/ThreadedTests.h). A test that starts a
  # thread in an unmarked file fails, so none is left out of this run.
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/fuzz/tsan.supp" \
    ctest --test-dir "$ROOT/build-tsan" -L threaded -j"$JOBS" --output-on-failure --no-tests=error --timeout 900
}

fuzz() {
  echo "== fuzz targets, ${FUZZ_SECONDS}s each"
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVALE_FUZZ=ON >/dev/null
  cmake --build "$ROOT/build-fuzz" -j"$JOBS" --target fuzz_profile fuzz_gdi
  local name
  for name in profile gdi; do
    local corpus="$ROOT/build-fuzz/corpus-$name"
    mkdir -p "$corpus"
    (cd "$ROOT/build-fuzz" && QT_QPA_PLATFORM=offscreen "./fuzz_$name" -max_total_time="$FUZZ_SECONDS" \
      -max_len=4096 -rss_limit_mb=4096 -print_final_stats=1 "$corpus")
  done
}

case "${1:-}" in
  asan) asan ;;
  tsan) tsan ;;
  fuzz) fuzz ;;
  all) asan && tsan && fuzz ;;
  *)
    sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
