#!/usr/bin/env bash
# The installed program and its Debian package.
#
#   scripts/package.sh build   make build/package/quorvale_<version>_<arch>.deb (CPack)
#   scripts/package.sh check   build it, then check the install rules (desktop entry,
#                              metainfo, icons), the package (contents, dependencies,
#                              lintian), and start the program unpacked from the package
#                              under a private X server until its launcher shows
#
# Uses the build directory of ./quorvale (QUORVALE_BUILD_DIR, default build/).
# Screenshots and logs go to <build>/package-artifacts/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${QUORVALE_BUILD_DIR:-$ROOT/build}
JOBS=${QUORVALE_JOBS:-2}
ARTIFACTS="$BUILD_DIR/package-artifacts"
APP_ID=io.github.quorvale.Quorvale
ICON_SIZES=(16 24 32 48 64 128 256)
LAUNCHER_TITLE="Quorvale Ver 1.30"

failures=0
fail() { echo "package: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "package: ok: $*"; }

build_package() {
  cmake --build "$BUILD_DIR" -j"$JOBS" --target Quorvale desktop_files
  rm -rf "$BUILD_DIR/package"
  (cd "$BUILD_DIR" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
  DEB=$(ls "$BUILD_DIR"/package/quorvale_*.deb)
  echo "package: built $DEB"
}

check_install_rules() {
  local prefix=$1
  cmake --install "$BUILD_DIR" --prefix "$prefix" --strip >/dev/null
  local expected=(
    bin/quorvale
    share/applications/$APP_ID.desktop
    share/metainfo/$APP_ID.metainfo.xml
    share/man/man1/quorvale.1.gz
    share/doc/quorvale/copyright
  )
  for size in "${ICON_SIZES[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$APP_ID.png")
  done
  for path in "${expected[@]}"; do
    [[ -f "$prefix/$path" ]] || fail "cmake --install left out $path"
  done
  [[ -x "$prefix/bin/quorvale" ]] || fail "bin/quorvale is not executable"

  if desktop-file-validate "$prefix/share/applications/$APP_ID.desktop"; then
    pass "desktop-file-validate"
  else
    fail "desktop-file-validate"
  fi
  if appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$APP_ID.metainfo.xml"; then
    pass "appstreamcli validate"
  else
    fail "appstreamcli validate"
  fi
  # Each icon has the size its folder names, and is a PNG with transparency.
  for size in "${ICON_SIZES[@]}"; do
    local icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
    local what
    what=$(file -b "$icon" 2>/dev/null || true)
    [[ "$what" == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
      fail "icon ${size}x${size}: $what"
  done
  pass "icons at ${ICON_SIZES[*]}"
}

check_package() {
  local info contents
  info=$(dpkg-deb -I "$DEB")
  contents=$(dpkg -c "$DEB")
  echo "$info" >"$ARTIFACTS/dpkg-deb-I.txt"
  echo "$contents" >"$ARTIFACTS/dpkg-c.txt"
  field() { dpkg-deb -f "$DEB" "$1"; }
  [[ "$(field Package)" == quorvale ]] || fail "package name $(field Package)"
  local depends recommends
  depends=$(field Depends)
  recommends=$(field Recommends)
  # What the program loads at run time, besides the libraries dpkg-shlibdeps finds.
  for needed in fonts-ipafont-gothic qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libx11-6 libxrandr2; do
    [[ ",$depends," == *[\ ,]"$needed"[\ ,\(]* ]] || fail "Depends lacks $needed: $depends"
  done
  # Every package named must be one apt knows: installing the .deb on a fresh Debian 12
  # pulls them from the archive.
  local name
  for name in $(echo "$depends, $recommends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | sort -u); do
    apt-cache show "$name" >/dev/null 2>&1 || fail "apt does not know the dependency $name"
  done
  for path in ./usr/bin/quorvale ./usr/share/applications/$APP_ID.desktop \
              ./usr/share/metainfo/$APP_ID.metainfo.xml \
              ./usr/share/icons/hicolor/256x256/apps/$APP_ID.png \
              ./usr/share/doc/quorvale/copyright ./usr/share/man/man1/quorvale.1.gz; do
    grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
  done
  grep -v '^d' <<<"$contents" | awk '{ print $2 }' | grep -qv '^root/root$' &&
    fail "files in the package not owned by root"
  pass "package contents and dependencies"

  if command -v lintian >/dev/null 2>&1; then
    if lintian --fail-on error,warning "$DEB" 2>&1 | tee "$ARTIFACTS/lintian.txt"; then
      pass "lintian"
    else
      fail "lintian (see above)"
    fi
  else
    echo "package: lintian is not installed; skipped"
  fi
}

# Unpacks the package into a scratch root and runs its program from there, as dpkg would
# place it (the libraries and plugins it needs come from this system).
check_unpacked() {
  local root=$1
  dpkg -x "$DEB" "$root"
  local program="$root/usr/bin/quorvale" out status
  out=$("$program" --version) || fail "quorvale --version failed"
  [[ "$out" == "quorvale $(dpkg-deb -f "$DEB" Version)" ]] || fail "--version says '$out'"
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1) || status=$?
  [[ $status == 1 && "$out" == "quorvale: no display"* ]] ||
    fail "without a display: status $status, '$out'"
  pass "the unpacked program answers --version and says when there is no display"

  # A private session bus, so that Qt's bus connection starts no bus of its own (with
  # dbus-x11 installed, one that would outlive the program).
  local session=()
  command -v dbus-run-session >/dev/null 2>&1 && session=(dbus-run-session --)
  if "$ROOT/scripts/xserver.sh" run -- "${session[@]}" "$ROOT/scripts/package.sh" launch "$program" \
      "$ARTIFACTS/launcher-installed.png" 2> >(grep -v 'Failed to set fd limit' >&2); then
    pass "the unpacked program shows its launcher ($ARTIFACTS/launcher-installed.png)"
  else
    fail "the unpacked program did not show its launcher"
  fi
}

# Under scripts/xserver.sh: starts PROGRAM with a fresh home (the questionnaire already
# answered), waits for the launcher's window, takes a screenshot and ends the program.
launch() {
  local program=$1 shot=$2 home
  home=$(mktemp -d)
  mkdir -p "$home/.config"
  printf '[WIZARD]\r\nRUN=1\r\n' >"$home/.config/Quorvale"
  HOME=$home XDG_CONFIG_HOME=$home/.config "$program" >"$home/log" 2>&1 &
  local pid=$! window="" status=0
  for _ in $(seq 1 300); do
    window=$(xdotool search --name "^$LAUNCHER_TITLE\$" 2>/dev/null | head -n 1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -n "$window" ]]; then
    sleep 0.5  # let it paint
    xwd -root -silent | convert xwd:- "$shot"
    echo "package: launcher window $window of pid $pid; screenshot $shot"
  else
    echo "package: no window titled '$LAUNCHER_TITLE'; the program said:" >&2
    sed 's/^/  /' "$home/log" >&2
    status=1
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  return "$status"
}

case "${1:-}" in
  build)
    build_package
    ;;
  check)
    mkdir -p "$ARTIFACTS"
    build_package
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    check_install_rules "$scratch/prefix"
    check_package
    check_unpacked "$scratch/root"
    if (( failures > 0 )); then
      echo "package: $failures check(s) failed" >&2
      exit 1
    fi
    echo "package: all checks passed"
    ;;
  launch)
    launch "$2" "$3"
    ;;
  *)
    sed -n '2,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
