#!/usr/bin/env bash
# Starts a private X server for the end-to-end tests.
#
#   scripts/xserver.sh run [--xvfb] [--wm NAME] -- COMMAND [ARGS...]
#       starts a server, runs COMMAND with DISPLAY set, stops the server and
#       exits with COMMAND's status.
#   scripts/xserver.sh start [--xvfb]
#       starts a server and leaves it running; prints DISPLAY=:N and PID=...
#   scripts/xserver.sh stop :N
#       stops a server that `start` left running.
#   scripts/xserver.sh wms
#       lists the window managers --wm knows.
#
# The server is Xorg with the dummy video driver (tools/xorg/dummy.conf): its
# display modes really change through XRandR, which the mode-change tests need.
# Xorg with a private config needs root (or password-less sudo). When it cannot
# start, Xvfb takes over with one fixed 1024x768 mode; the tests that need a
# mode change then skip and say why. --xvfb asks for Xvfb directly.
# COMMAND also sees QUORVALE_XSERVER=xorg-dummy or xvfb.
#
# --wm NAME runs a window manager on the server before COMMAND (openbox, xfwm4,
# mutter, kwin, i3, or openbox+picom for a compositor on top), with a private
# configuration directory and a D-Bus session bus that COMMAND shares, and stops it
# with everything it started. COMMAND then sees QUORVALE_WM=NAME. Without --wm there is none.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CONFIG="$ROOT/tools/xorg/dummy.conf"
DESKTOP_MODE=1024x768
STATE_BASE="${TMPDIR:-/tmp}"

log() { echo "xserver: $*" >&2; }

display_is_free() {
  [[ ! -e "/tmp/.X$1-lock" && ! -e "/tmp/.X11-unix/X$1" ]]
}

# Polls until the server answers XRandR queries; generous, since a loaded CI
# machine can be slow to bring Xorg up.
wait_until_ready() {
  local display=$1 pid=$2
  for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      return 1
    fi
    if xrandr -display "$display" -q >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

stop_pid() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

xorg_command() {
  local number=$1 state=$2
  local xorg=(Xorg ":$number" -config "$CONFIG" -noreset -nolisten tcp
              -logfile "$state/Xorg.log" -novtswitch -sharevts)
  if (( EUID == 0 )); then
    printf '%s\0' "${xorg[@]}"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    printf '%s\0' sudo -n "${xorg[@]}"
  else
    return 1
  fi
}

# Starts one server of the given kind on a free display. Sets SERVER_DISPLAY,
# SERVER_PID, SERVER_KIND and SERVER_STATE.
start_server() {
  local kind=$1 number command=()
  for number in $(seq 90 189); do
    display_is_free "$number" || continue
    SERVER_STATE="$STATE_BASE/quorvale-xserver.$number"
    rm -rf "$SERVER_STATE"
    mkdir -p "$SERVER_STATE"
    if [[ "$kind" == xorg-dummy ]]; then
      mapfile -d '' command < <(xorg_command "$number" "$SERVER_STATE") || true
      if (( ${#command[@]} == 0 )); then
        log "Xorg needs root or password-less sudo"
        return 1
      fi
    else
      command=(Xvfb ":$number" -screen 0 "${DESKTOP_MODE}x24" -nolisten tcp -noreset)
    fi
    "${command[@]}" >"$SERVER_STATE/server.out" 2>&1 </dev/null &
    SERVER_PID=$!
    if wait_until_ready ":$number" "$SERVER_PID"; then
      SERVER_DISPLAY=":$number"
      SERVER_KIND=$kind
      echo "$SERVER_PID" >"$SERVER_STATE/pid"
      if [[ "$kind" == xorg-dummy ]]; then
        set_desktop_mode "$SERVER_DISPLAY"
      fi
      return 0
    fi
    stop_pid "$SERVER_PID"
    # Another server may have taken this number meanwhile; try the next one,
    # but give up on a server that cannot start at all.
    if display_is_free "$number"; then
      log "$kind did not start on :$number; its output:"
      tail -n 20 "$SERVER_STATE/server.out" "$SERVER_STATE/Xorg.log" 2>/dev/null | sed 's/^/  /' >&2 || true
      return 1
    fi
  done
  log "no free display number"
  return 1
}

# The dummy server starts in its preferred (largest) mode; the tests run on a
# smaller desktop so that the first mode the program lists is a real change.
set_desktop_mode() {
  local display=$1 output
  output=$(xrandr -display "$display" -q | awk '$2 == "connected" { print $1; exit }')
  if [[ -n "$output" ]]; then
    xrandr -display "$display" --output "$output" --mode "$DESKTOP_MODE" || log "could not set $DESKTOP_MODE"
  fi
}

WMS=(openbox openbox+picom xfwm4 mutter kwin i3)

wm_is_up() {
  xprop -display "$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Starts window manager $1 on SERVER_DISPLAY in a process group of its own. Sets WM_PID.
start_wm() {
  local name=$1 command=() _
  case "$name" in
    openbox|openbox+picom) command=(openbox --sm-disable) ;;
    xfwm4) command=(xfwm4 --replace --sm-client-disable) ;;
    mutter) command=(mutter --x11 --replace --sm-disable) ;;
    kwin) command=(kwin_x11 --replace) ;;
    i3) command=(i3 -c "$ROOT/tools/wm/i3.config") ;;
    *) log "unknown window manager '$name' (known: ${WMS[*]})"; return 1 ;;
  esac
  command -v "${command[0]}" >/dev/null || { log "$name is not installed (scripts/install-deps.sh)"; return 1; }
  # A private home for the desktop's settings: every run starts from the defaults.
  local home="$SERVER_STATE/wm-home"
  mkdir -p "$home/.config" "$home/.cache"
  chmod 700 "$home"
  # The desktop's session bus, shared with COMMAND as a desktop session shares it with
  # its applications (without one, Qt programs start a bus of their own through X11).
  setsid dbus-daemon --session --nofork --print-address=1 >"$SERVER_STATE/bus" 2>"$SERVER_STATE/bus.log" </dev/null &
  BUS_PID=$!
  for _ in $(seq 1 50); do
    [[ -s "$SERVER_STATE/bus" ]] && break
    sleep 0.1
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$SERVER_STATE/bus")
  [[ -n "$DBUS_SESSION_BUS_ADDRESS" ]] || { log "the session bus did not start"; return 1; }
  export DBUS_SESSION_BUS_ADDRESS
  DISPLAY=$SERVER_DISPLAY HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$home setsid "${command[@]}" >"$SERVER_STATE/wm.log" 2>&1 </dev/null &
  WM_PID=$!

  for _ in $(seq 1 300); do
    wm_is_up "$SERVER_DISPLAY" && break
    kill -0 "$WM_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! wm_is_up "$SERVER_DISPLAY"; then
    log "$name did not start; its output:"
    tail -n 20 "$SERVER_STATE/wm.log" | sed 's/^/  /' >&2 || true
    return 1
  fi
  if [[ "$name" == openbox+picom ]]; then
    DISPLAY=$SERVER_DISPLAY HOME=$home setsid picom --backend xrender >"$SERVER_STATE/picom.log" 2>&1 </dev/null &
    COMPOSITOR_PID=$!
  fi
  # Let it settle (it manages the existing windows and sets its properties), then
  # put the desktop's size back: mutter switches the server to its largest mode.
  sleep 1
  set_desktop_mode "$SERVER_DISPLAY"
}

# Stops the window manager's process group (D-Bus sessions and helpers included).
stop_group() {
  local pid=$1
  kill -- "-$pid" 2>/dev/null || return 0
  for _ in $(seq 1 30); do
    kill -0 -- "-$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 -- "-$pid" 2>/dev/null || true
}

start_any() {
  local want=$1
  if [[ "$want" == xorg-dummy ]] && start_server xorg-dummy; then
    return 0
  fi
  [[ "$want" == xorg-dummy ]] && log "falling back to Xvfb: one fixed mode, mode-change tests will skip"
  start_server xvfb
}

command=${1:-}
shift || true
kind=xorg-dummy
wm=
while (( $# > 0 )); do
  case "$1" in
    --xvfb) kind=xvfb; shift ;;
    --wm) wm=${2:?--wm needs a name}; shift 2 ;;
    *) break ;;
  esac
done
WM_PID=
COMPOSITOR_PID=
BUS_PID=

case "$command" in
  run)
    [[ "${1:-}" == "--" ]] && shift
    (( $# > 0 )) || { log "run needs a command"; exit 2; }
    start_any "$kind" || exit 1
    trap '[[ -n "$COMPOSITOR_PID" ]] && stop_group "$COMPOSITOR_PID"; [[ -n "$WM_PID" ]] && stop_group "$WM_PID";
          [[ -n "$BUS_PID" ]] && stop_group "$BUS_PID";
          stop_pid "$SERVER_PID"; rm -rf "$SERVER_STATE"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    if [[ -n "$wm" ]]; then
      start_wm "$wm" || exit 1
    fi
    log "$SERVER_KIND on $SERVER_DISPLAY${wm:+ with $wm}"
    status=0
    DISPLAY=$SERVER_DISPLAY QUORVALE_XSERVER=$SERVER_KIND QUORVALE_WM=$wm "$@" || status=$?
    exit "$status"
    ;;
  start)
    start_any "$kind" || exit 1
    echo "DISPLAY=$SERVER_DISPLAY"
    echo "PID=$SERVER_PID"
    echo "KIND=$SERVER_KIND"
    echo "$SERVER_KIND" >"$SERVER_STATE/kind"
    ;;
  stop)
    number=${1#:}
    state="$STATE_BASE/quorvale-xserver.$number"
    [[ -f "$state/pid" ]] || { log "no server of ours on :$number"; exit 1; }
    stop_pid "$(cat "$state/pid")"
    rm -rf "$state"
    ;;
  wms)
    printf '%s\n' "${WMS[@]}"
    ;;
  *)
    sed -n '2,24p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
