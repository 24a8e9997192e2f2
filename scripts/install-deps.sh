#!/usr/bin/env bash
# Installs what building and testing Quorvale needs on Debian 12 (bookworm).
# Idempotent: asks apt only when a package is missing, and runs `apt-get update`
# only then. Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

# The one list of Debian packages the project needs. Keep it sorted by purpose.
PACKAGES=(
  # build tools
  build-essential cmake ninja-build pkg-config
  # the platform layer: Qt 6 widgets, XRandR mode changes, XTest for end-to-end input
  qt6-base-dev qt6-base-dev-tools libx11-dev libxrandr-dev libxtst-dev
  # native Wayland: Qt's Wayland platform, and the client library, wayland-scanner and
  # protocol descriptions for the output-management client code of wlroots compositors
  qt6-wayland libwayland-dev wayland-protocols
  # real mode changes on KDE Plasma and GNOME: KDE's output-management protocol; KDE's and
  # GNOME's compositors (and a session bus) for their tests
  plasma-wayland-protocols kwin-wayland mutter dbus libglib2.0-bin
  # the Japanese dialog and test-screen fonts
  fonts-ipafont-gothic
  # test suite and benchmarks
  googletest libgtest-dev libbenchmark-dev
  # X servers for the end-to-end tests: Xorg with the dummy driver (real mode
  # changes), Xvfb as the fallback, and the tools to drive and inspect them
  xserver-xorg-core xserver-xorg-video-dummy xvfb x11-xserver-utils x11-apps xdotool imagemagick
  # sway on its headless backend for the Wayland end-to-end tests, with wtype (keys)
  # and grim (screenshots)
  sway wtype grim
  # the Windows build (mingw-w64 cross compilers, windres) and running it under Wine
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64
  # the installed program: its Debian package (dpkg-shlibdeps, lintian), the checks of its
  # desktop entry, metainfo and icons, and Qt's X11 platform plugin it runs on
  dpkg-dev lintian desktop-file-utils appstream file qt6-qpa-plugins
  # the accessibility check: the AT-SPI bus and registry on a private D-Bus session, read
  # from Python
  at-spi2-core dbus-daemon python3 python3-pyatspi gir1.2-atspi-2.0
  # sanitizer builds and fuzzing (clang's libFuzzer)
  clang libclang-rt-14-dev
)

if [[ "${1:-}" == "--list" ]]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for package in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "installed" ]]; then
    missing+=("$package")
  fi
done

if (( ${#missing[@]} == 0 )); then
  echo "install-deps: all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

if (( EUID == 0 )); then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run this script as root or install sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
