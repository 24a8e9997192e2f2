#!/usr/bin/env bash
# End-to-end test of the Windows builds under Wine, and a pixel comparison of their test
# screens with the Linux build's at 640 x 480: the motion strip at 8, 16 and 32 bits per
# pixel, the scaling pattern and the brightness frame (both fixed at 32). Any difference
# outside text fails the check; text is only reported (glyph edges depend on the
# rasteriser). Then the 64-bit program's settings, kept per user by a standard user whose
# Windows directory is read-only.
#
#   e2e/wine/wine_e2e.sh LINUX_BINARY WINDOWS_EXE...
#
# Each program gets an X server of its own with one 640 x 480 screen. Wine runs in a
# virtual desktop of that size, where its DirectDraw accepts 8, 16 and 32 bits per pixel.
# All are driven with the same keys: Tab to the colour-depth list, Home, Home Down or End
# picks "8", "16" or "32", back to the first button, Return starts a test. (Not Space: the
# system reports a Space pressed in the launcher to the motion test's first key poll,
# which would pause it.) Screenshots and difference images are kept in build-win64/wine-e2e/.
set -uo pipefail

LINUX=$(realpath "$1")
shift
EXES=()
for exe in "$@"; do EXES+=("$(realpath "$exe")"); done
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT="$ROOT/build-win64/wine-e2e"
rm -rf "$OUT"
mkdir -p "$OUT"

passed=0
failed=0
pids=()
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
as_user=()  # how the settings check runs unprivileged (see check_settings)
settings_temp=""  # its folder under /tmp, when it needs one
cleanup() {
  [[ -n "${WINEPREFIX:-}" ]] && "${as_user[@]}" wineserver -k 2>/dev/null
  [[ -n "$settings_temp" ]] && rm -rf "$settings_temp"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

free_display() {
  local n
  for n in $(seq 140 199); do
    [[ ! -e "/tmp/.X$n-lock" && ! -e "/tmp/.X11-unix/X$n" ]] && { echo "$n"; return; }
  done
  return 1
}

# Starts a private 640 x 480 server and sets DISPLAY to it. Runs in this shell (not in a
# command substitution), so the server's pid is kept for the clean-up.
start_xvfb() {
  local n
  n=$(free_display) || return 1
  Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp >"$OUT/xvfb-$n.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then
      export DISPLAY=":$n"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

shot() { xwd -root -display "$DISPLAY" -silent | convert xwd:- "$OUT/$1.png"; }
keys() { for key in "$@"; do xdotool key --clearmodifiers "$key"; sleep 0.15; done; }
# Mean brightness of a region WxH+X+Y of a saved screenshot, 0 … 1.
mean() { convert "$OUT/$1.png" -crop "$2" +repage -format "%[fx:mean]" info:; }
# Count of pixels that differ between the same region of two screenshots.
differ() {
  local a=$1 b=$2 region=$3 name=$4
  convert "$OUT/$a.png" -crop "$region" +repage "$OUT/.a.png"
  convert "$OUT/$b.png" -crop "$region" +repage "$OUT/.b.png"
  compare -metric AE "$OUT/.a.png" "$OUT/.b.png" "$OUT/diff-$name.png" 2>&1 >/dev/null | sed 's/ .*//'
}
wait_for_launcher() {
  # The launcher's light face covers the middle of the screen.
  for _ in $(seq 1 150); do
    shot waiting
    if awk "BEGIN { exit !($(mean waiting 200x100+220+190) > 0.6) }"; then return 0; fi
    sleep 0.2
  done
  return 1
}
wait_for_test_screen() {
  # Any test screen is mostly dark or strongly coloured where the launcher was light.
  for _ in $(seq 1 150); do
    shot waiting
    if awk "BEGIN { exit !($(mean waiting 640x480+0+0) < 0.6) }"; then return 0; fi
    sleep 0.2
  done
  return 1
}

# Runs the three tests in one program, the motion test at each depth, and takes the
# screenshots named PREFIX-*.
drive() {
  local prefix=$1 depth pick moved
  if ! wait_for_launcher; then fail "$prefix: the launcher appears"; return 1; fi
  shot "$prefix-launcher"
  pass "$prefix: the launcher appears"
  xdotool mousemove 320 240
  for depth in 8 16 32; do
    case $depth in 8) pick=(Home) ;; 16) pick=(Home Down) ;; 32) pick=(End) ;; esac
    # The depth list is the seventh tab stop after button 1000, which has the focus.
    keys Tab Tab Tab Tab Tab Tab Tab "${pick[@]}" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
    if wait_for_test_screen; then
      pass "$prefix: the motion test starts at $depth bits per pixel"
    else
      fail "$prefix: the motion test starts at $depth bits per pixel"
    fi
    sleep 1
    shot "$prefix-motion$depth-a"; sleep 0.4; shot "$prefix-motion$depth-b"
    moved=$(differ "$prefix-motion$depth-a" "$prefix-motion$depth-b" 640x240+0+120 "$prefix-motion$depth-moving")
    if [[ "$moved" != "0" ]]; then pass "$prefix: the target moves ($depth bpp)"; else fail "$prefix: the target moves ($depth bpp)"; fi
    keys space; sleep 0.5
    shot "$prefix-motion$depth"; sleep 0.4; shot "$prefix-motion$depth-still"
    moved=$(differ "$prefix-motion$depth" "$prefix-motion$depth-still" 640x240+0+120 "$prefix-motion$depth-paused")
    if [[ "$moved" == "0" ]]; then pass "$prefix: Space pauses the target ($depth bpp)"; else fail "$prefix: Space pauses ($depth bpp, $moved pixels changed)"; fi
    keys space Escape
    if wait_for_launcher; then pass "$prefix: Escape gives the display back ($depth bpp)"; else fail "$prefix: Escape returns to the launcher ($depth bpp)"; fi
  done
  # Scaling pattern: the next tab stop.
  keys Tab Return
  wait_for_test_screen && sleep 1
  shot "$prefix-scaling"
  keys Escape
  # The pattern's loop steps once per message: a little mouse motion makes sure one comes.
  xdotool mousemove 300 200 sleep 0.2 mousemove 320 240
  wait_for_launcher || fail "$prefix: back from the scaling pattern"
  # Brightness: three tab stops further.
  keys Tab Tab Tab Return
  wait_for_test_screen && sleep 1
  shot "$prefix-brightness"
  keys Escape
  wait_for_launcher || fail "$prefix: back from the brightness test"
}

# Count of pixels of one exact colour (#RRGGBB) in a saved screenshot.
count_colour() {
  convert "$OUT/$1.png" -fill black +opaque "$2" -fill white -opaque "$2" -format "%[fx:round(mean*w*h)]" info:
}

# A Wine prefix with the Japanese locale, the IPA fonts for the MS ones and the fast
# Direct3D renderer. Runs the Wine tools through the command prefix in as_user.
make_prefix() {
  "${as_user[@]}" wineboot -i >"$OUT/wineboot-$(basename "$WINEPREFIX").log" 2>&1
  "${as_user[@]}" wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f >/dev/null 2>&1
  "${as_user[@]}" wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /d IPAGothic /f >/dev/null 2>&1
  "${as_user[@]}" wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null 2>&1
}

# ------------------------------------------------------------------ Windows builds
mkdir -p "$OUT/locale"
localedef -i ja_JP -f UTF-8 "$OUT/locale/ja_JP.UTF-8" >/dev/null 2>&1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
labels=()
for exe in "${EXES[@]}"; do
  # build-win64/Quorvale.exe is "win64".
  label=$(basename "$(dirname "$exe")"); label=${label#build-}
  labels+=("$label")
  start_xvfb || { echo "FAIL: no X server"; exit 1; }
  # One prefix serves both builds: a 64-bit prefix runs 32-bit programs too.
  export WINEPREFIX="$OUT/prefix" LOCPATH="$OUT/locale" LANG=ja_JP.UTF-8
  [[ -d "$WINEPREFIX" ]] || make_prefix
  # The bare profile name stands in the Windows directory; the 64-bit program takes it
  # over into the user's application-data folder on its first start.
  printf '[WIZARD]\r\nRUN=1\r\n' >"$WINEPREFIX/drive_c/windows/Quorvale"
  find "$WINEPREFIX/drive_c/users" -path '*/Quorvale/Quorvale' -delete 2>/dev/null
  wine explorer /desktop=Quorvale,640x480 "$exe" >"$OUT/wine-$label.log" 2>&1 &
  drive "$label"
  wineserver -k 2>/dev/null
  unset LOCPATH LANG
done

# ------------------------------------------------------------------ settings
# The 64-bit program keeps its profile per user: run it as a standard user (nobody, when
# this script runs as root) whose Windows directory is read-only, in a prefix of its own.
# First start: a profile left in the Windows directory (RUN and blue on yellow) is taken
# over. Second start: the Windows directory's copy now says RUN=0 and has no colours, yet
# the launcher comes straight up in blue and yellow. "Restore" there writes red and
# green, which the third start shows.
check_settings() {
  local exe=$1 home windir
  if (( EUID == 0 )); then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --); fi
  home="$OUT/settings"
  mkdir -p "$home"
  chmod 755 "$home"
  (( EUID == 0 )) && chown 65534:65534 "$home"
  local locale="$OUT/locale"
  if ! "${as_user[@]}" test -w "$home" || ! "${as_user[@]}" test -r "$exe" || ! "${as_user[@]}" test -r "$locale"; then
    # The checkout is out of the user's reach (under /root, say): work in a folder of
    # its own under /tmp, with copies of the program and the locale.
    home=$(mktemp -d /tmp/quorvale-settings.XXXXXX)
    settings_temp=$home
    cp "$exe" "$home/Quorvale.exe"
    exe="$home/Quorvale.exe"
    cp -r "$OUT/locale" "$home/locale"
    locale="$home/locale"
    chmod -R a+rX "$home"
    (( EUID == 0 )) && chown 65534:65534 "$home"
  fi
  if ! "${as_user[@]}" test -w "$home" || ! "${as_user[@]}" test -r "$exe"; then
    fail "settings: the standard user reaches $home and the program"
    return
  fi
  start_xvfb || { fail "settings: an X server"; return; }
  export HOME="$home" WINEPREFIX="$home/prefix" LOCPATH="$locale" LANG=ja_JP.UTF-8
  make_prefix
  windir="$WINEPREFIX/drive_c/windows"
  printf '[WIZARD]\r\nRUN=1\r\n[COLOR]\r\nCIRCLE=16711680\r\nBACK=65535\r\n' >"$windir/Quorvale"
  chmod 644 "$windir/Quorvale"
  chmod a-w "$windir"
  if "${as_user[@]}" touch "$windir/writable" 2>/dev/null; then
    fail "settings: the Windows directory is read-only for the user"
  fi
  local start colours
  for start in 1 2 3; do
    if (( start == 2 )); then
      chmod u+w "$windir"
      printf '[WIZARD]\r\nRUN=0\r\n' >"$windir/Quorvale"
      chmod 644 "$windir/Quorvale"
      chmod a-w "$windir"
    fi
    "${as_user[@]}" wine explorer /desktop=Quorvale,640x480 "$exe" >"$OUT/wine-settings-$start.log" 2>&1 &
    if ! wait_for_launcher; then fail "settings: start $start shows the launcher"; "${as_user[@]}" wineserver -k; continue; fi
    sleep 1
    shot "settings-$start"
    colours="blue $(count_colour "settings-$start" '#0000FF'), yellow $(count_colour "settings-$start" '#FFFF00'), red $(count_colour "settings-$start" '#FF0000'), green $(count_colour "settings-$start" '#00FF00')"
    case $start in
      1|2)
        if [[ "$colours" =~ ^blue\ [1-9].*yellow\ [1-9].*red\ 0,\ green\ 0$ ]]; then
          pass "settings: start $start shows the launcher in the kept colours ($colours)"
        else
          fail "settings: start $start shows the launcher in the kept colours ($colours)"
        fi
        ;;
      3)
        if [[ "$colours" =~ ^blue\ 0,\ yellow\ 0,\ red\ [1-9].*green\ [1-9] ]]; then
          pass "settings: the restored colours are kept across starts ($colours)"
        else
          fail "settings: the restored colours are kept across starts ($colours)"
        fi
        ;;
    esac
    if (( start == 2 )); then
      # "Restore" is the tenth tab stop after button 1000.
      xdotool mousemove 320 240
      keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
      sleep 0.5
    fi
    "${as_user[@]}" wineserver -k 2>/dev/null
    sleep 0.5
  done
  if [[ -n "$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Quorvale/Quorvale' 2>/dev/null)" ]]; then
    pass "settings: the profile is kept in the user's application-data folder"
  else
    fail "settings: the profile is kept in the user's application-data folder"
  fi
  chmod u+w "$windir"
  unset LOCPATH LANG
}

# The 32-bit program asks for no execution level, so Windows virtualizes its profile
# writes; the 64-bit one runs as the invoker. (Wine has no file virtualization to try.)
for exe in "${EXES[@]}"; do
  label=$(basename "$(dirname "$exe")"); label=${label#build-}
  levels=$(strings -n 8 "$exe" | grep -c '<requestedExecutionLevel')
  case $(x86_64-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p') in
    pei-i386) [[ "$levels" == 0 ]] && pass "$label: the manifest asks for no execution level" ||
      fail "$label: the manifest asks for no execution level" ;;
    pei-x86-64)
      [[ "$levels" == 1 ]] && pass "$label: the manifest asks to run as the invoker" ||
        fail "$label: the manifest asks to run as the invoker"
      check_settings "$exe" ;;
  esac
done

# ------------------------------------------------------------------ Linux build
start_xvfb || { echo "FAIL: no X server"; exit 1; }
export XDG_CONFIG_HOME="$OUT/config"
mkdir -p "$XDG_CONFIG_HOME"
printf '[WIZARD]\nRUN=1\n' >"$XDG_CONFIG_HOME/Quorvale"
"$LINUX" >"$OUT/linux.log" 2>&1 &
linux_pid=$!
pids+=($linux_pid)
drive linux
kill "$linux_pid" 2>/dev/null

# ------------------------------------------------------------------ comparison
# A region that must be equal; text regions are only reported.
same() {
  local label=$1 what=$2 count=$3
  if [[ "$count" == "0" ]]; then
    pass "$label: $what has Windows' pixels"
  else
    fail "$label: $what differs from the Linux build in $count pixels"
  fi
}
report() { printf '  %-44s %s\n' "$1" "$2"; }
first_red() {
  convert "$OUT/$1.png" -crop 640x1+0+200 +repage txt:- |
    awk -F'[ :,]+' '/#FF0000/ { print $1; exit }'
}
for label in "${labels[@]}"; do
  w=$label
  echo "== $label under Wine against the Linux build"
  # Scaling pattern at 640 x 480: T = 160, T2 = 320. Regions without text.
  same "$w" "scaling: red ramp" "$(differ "$w-scaling" linux-scaling 640x72+0+88 "$w-s-red")"
  same "$w" "scaling: green ramp" "$(differ "$w-scaling" linux-scaling 640x72+0+248 "$w-s-green")"
  same "$w" "scaling: blue ramp" "$(differ "$w-scaling" linux-scaling 640x20+0+460 "$w-s-blue")"
  same "$w" "scaling: one-dot lines" "$(differ "$w-scaling" linux-scaling 245x20+5+364 "$w-s-dots")"
  same "$w" "scaling: grid" "$(differ "$w-scaling" linux-scaling 245x22+5+389 "$w-s-grid")"
  same "$w" "scaling: angled lines" "$(differ "$w-scaling" linux-scaling 205x45+0+414 "$w-s-angles")"
  same "$w" "scaling: square" "$(differ "$w-scaling" linux-scaling 42x42+209+429 "$w-s-square")"
  report "scaling: captions (text)" "$(differ "$w-scaling" linux-scaling 630x80+10+20 "$w-s-text")"
  # Brightness at 640 x 480: circles jitter by 0 … 10 px inside their quadrants, so their
  # boxes are left out; the quadrant corners and the edges of the panel are compared.
  same "$w" "brightness: top-left quadrant corner" "$(differ "$w-brightness" linux-brightness 110x70+0+0 "$w-b-tl")"
  same "$w" "brightness: top-right quadrant corner" "$(differ "$w-brightness" linux-brightness 110x70+530+0 "$w-b-tr")"
  same "$w" "brightness: bottom-left quadrant corner" "$(differ "$w-brightness" linux-brightness 110x70+0+410 "$w-b-bl")"
  same "$w" "brightness: bottom-right quadrant corner" "$(differ "$w-brightness" linux-brightness 110x70+530+410 "$w-b-br")"
  same "$w" "brightness: panel top edge" "$(differ "$w-brightness" linux-brightness 400x5+120+195 "$w-b-panel")"
  report "brightness: panel text" "$(differ "$w-brightness" linux-brightness 390x80+125+200 "$w-b-text")"
  # Motion strip: the target stops wherever Space caught it; compare the strip after
  # lining the two targets up on the ring's left edge 40 rows above the cross, from up to
  # 10 columns further left (where the ring and the cross's cap reach at the middle row).
  for depth in 8 16 32; do
    xw=$(first_red "$w-motion$depth"); xl=$(first_red "linux-motion$depth")
    if [[ -n "$xw" && -n "$xl" ]]; then
      margin=10; (( xw < margin )) && margin=$xw; (( xl < margin )) && margin=$xl
      xw=$(( xw - margin )); xl=$(( xl - margin ))
      width=$(( 640 - (xw > xl ? xw : xl) ))
      (( width > 260 )) && width=260
      convert "$OUT/$w-motion$depth.png" -crop "${width}x240+${xw}+120" +repage "$OUT/$w-strip$depth.png"
      convert "$OUT/linux-motion$depth.png" -crop "${width}x240+${xl}+120" +repage "$OUT/linux-strip$depth-for-$w.png"
      same "$w" "motion strip at $depth bits per pixel ($width columns)" \
        "$(differ "$w-strip$depth" "linux-strip$depth-for-$w" "${width}x240+0+0" "$w-m-strip$depth")"
    else
      fail "$w: motion target found at $depth bpp (windows ${xw:-none}, linux ${xl:-none})"
    fi
    report "motion: overlay text ($depth bpp)" "$(differ "$w-motion$depth" "linux-motion$depth" 630x80+5+5 "$w-m-text$depth")"
  done
done

echo "$passed passed, $failed failed"
(( failed == 0 ))
