#!/usr/bin/env bash
# End-to-end test of the Windows build under Wine, and a pixel comparison of its test
# screens with the Linux build's, both at 640 x 480 and 32 bits per pixel.
#
#   e2e/wine/wine_e2e.sh WINDOWS_EXE LINUX_BINARY
#
# Each program gets an X server of its own with one 640 x 480 screen. Wine runs in a
# virtual desktop of that size, where its DirectDraw accepts 8, 16 and 32 bits per pixel.
# Both are driven with the same keys: Tab to the colour-depth list, End picks "32",
# back to the first button, Return starts a test. (Not Space: the system reports a Space
# pressed in the launcher to the motion test's first key poll, which would pause it.)
# Screenshots and difference images are kept in build-win64/wine-e2e/.
set -uo pipefail

EXE=$(realpath "$1")
LINUX=$(realpath "$2")
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT="$ROOT/build-win64/wine-e2e"
rm -rf "$OUT"
mkdir -p "$OUT"

passed=0
failed=0
pids=()
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
cleanup() {
  [[ -n "${WINEPREFIX:-}" ]] && wineserver -k 2>/dev/null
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

# Runs the three tests in one program and takes the screenshots named PREFIX-*.
drive() {
  local prefix=$1
  if ! wait_for_launcher; then fail "$prefix: the launcher appears"; return 1; fi
  shot "$prefix-launcher"
  pass "$prefix: the launcher appears"
  xdotool mousemove 320 240
  # Motion test at 32 bits per pixel: depth list is the seventh tab stop after button 1000.
  keys Tab Tab Tab Tab Tab Tab Tab End shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return
  if wait_for_test_screen; then pass "$prefix: the motion test starts from the keyboard"; else fail "$prefix: the motion test starts"; fi
  sleep 1
  shot "$prefix-motion-a"; sleep 0.4; shot "$prefix-motion-b"
  local moved
  moved=$(differ "$prefix-motion-a" "$prefix-motion-b" 640x240+0+120 "$prefix-motion-moving")
  if [[ "$moved" != "0" ]]; then pass "$prefix: the target moves"; else fail "$prefix: the target moves"; fi
  keys space; sleep 0.5
  shot "$prefix-motion"; sleep 0.4; shot "$prefix-motion-still"
  moved=$(differ "$prefix-motion" "$prefix-motion-still" 640x240+0+120 "$prefix-motion-paused")
  if [[ "$moved" == "0" ]]; then pass "$prefix: Space pauses the target"; else fail "$prefix: Space pauses ($moved pixels changed)"; fi
  keys space Escape
  if wait_for_launcher; then pass "$prefix: Escape gives the display back to the launcher"; else fail "$prefix: Escape returns to the launcher"; fi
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

# ------------------------------------------------------------------ Windows build
start_xvfb || { echo "FAIL: no X server"; exit 1; }
export WINEPREFIX="$OUT/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$OUT/locale"
localedef -i ja_JP -f UTF-8 "$OUT/locale/ja_JP.UTF-8" >/dev/null 2>&1
export LOCPATH="$OUT/locale" LANG=ja_JP.UTF-8
wineboot -i >"$OUT/wineboot.log" 2>&1
wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /d IPAGothic /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d IPAPGothic /f >/dev/null 2>&1
# The bare profile name stands in the Windows directory.
printf '[WIZARD]\r\nRUN=1\r\n' >"$WINEPREFIX/drive_c/windows/Quorvale"
wine explorer /desktop=Quorvale,640x480 "$EXE" >"$OUT/wine.log" 2>&1 &
drive windows
wineserver -k 2>/dev/null
unset LOCPATH LANG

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
echo "== differences between the Windows build under Wine and the Linux build (pixels)"
report() { printf '  %-44s %s\n' "$1" "$2"; }
# Scaling pattern at 640 x 480: T = 160, T2 = 320. Regions without text.
report "scaling: red ramp below the captions" "$(differ windows-scaling linux-scaling 640x72+0+88 s-red)"
report "scaling: green ramp below the captions" "$(differ windows-scaling linux-scaling 640x72+0+248 s-green)"
report "scaling: blue ramp below the captions" "$(differ windows-scaling linux-scaling 640x20+0+460 s-blue)"
report "scaling: one-dot lines" "$(differ windows-scaling linux-scaling 245x20+5+364 s-dots)"
report "scaling: grid" "$(differ windows-scaling linux-scaling 245x22+5+389 s-grid)"
report "scaling: angled lines" "$(differ windows-scaling linux-scaling 205x45+0+414 s-angles)"
report "scaling: square" "$(differ windows-scaling linux-scaling 42x42+209+429 s-square)"
report "scaling: captions (text)" "$(differ windows-scaling linux-scaling 630x80+10+20 s-text)"
# Brightness at 640 x 480: circles jitter by 0 … 10 px inside their quadrants, so their
# boxes are left out; the quadrant corners and the edges of the panel are compared.
report "brightness: top-left quadrant corner" "$(differ windows-brightness linux-brightness 110x70+0+0 b-tl)"
report "brightness: top-right quadrant corner" "$(differ windows-brightness linux-brightness 110x70+530+0 b-tr)"
report "brightness: bottom-left quadrant corner" "$(differ windows-brightness linux-brightness 110x70+0+410 b-bl)"
report "brightness: bottom-right quadrant corner" "$(differ windows-brightness linux-brightness 110x70+530+410 b-br)"
report "brightness: panel top edge" "$(differ windows-brightness linux-brightness 400x5+120+195 b-panel)"
report "brightness: panel text" "$(differ windows-brightness linux-brightness 390x80+125+200 b-text)"
# Motion strip: the target stops wherever Space caught it; compare the strip after
# lining the two targets up on the ring's left edge, 40 rows above the cross.
first_red() {
  convert "$OUT/$1.png" -crop 640x1+0+200 +repage txt:- |
    awk -F'[ :,]+' '/#FF0000/ { print $1; exit }'
}
xw=$(first_red windows-motion); xl=$(first_red linux-motion)
if [[ -n "$xw" && -n "$xl" ]]; then
  left=$(( xw < xl ? xw : xl )); shift_w=$(( xw - left )); shift_l=$(( xl - left ))
  width=$(( 640 - (xw > xl ? xw : xl) ))
  (( width > 250 )) && width=250
  convert "$OUT/windows-motion.png" -crop "${width}x240+${xw}+120" +repage "$OUT/windows-strip.png"
  convert "$OUT/linux-motion.png" -crop "${width}x240+${xl}+120" +repage "$OUT/linux-strip.png"
  report "motion: target strip, aligned" "$(differ windows-strip linux-strip "${width}x240+0+0" m-strip)"
else
  report "motion: target strip" "target not found (windows ${xw:-none}, linux ${xl:-none})"
fi
report "motion: overlay text" "$(differ windows-motion linux-motion 630x80+5+5 m-text)"

echo "$passed passed, $failed failed"
(( failed == 0 ))
