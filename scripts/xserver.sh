#!/usr/bin/env bash
# Starts a private X server for the end-to-end tests.
#
#   scripts/xserver.sh run [--xvfb] -- COMMAND [ARGS...]
#       starts a server, runs COMMAND with DISPLAY set, stops the server and
#       exits with COMMAND's status.
#   scripts/xserver.sh start [--xvfb]
#       starts a server and leaves it running; prints DISPLAY=:N and PID=...
#   scripts/xserver.sh stop :N
#       stops a server that `start` left running.
#
# The server is Xorg with the dummy video driver (tools/xorg/dummy.conf): its
# display modes really change through XRandR, which the mode-change tests need.
# Xorg with a private config needs root (or password-less sudo). When it cannot
# start, Xvfb takes over with one fixed 1024x768 mode; the tests that need a
# mode change then skip and say why. --xvfb asks for Xvfb directly.
# COMMAND also sees QUORVALE_XSERVER=xorg-dummy or xvfb.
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
if [[ "${1:-}" == "--xvfb" ]]; then
  kind=xvfb
  shift
fi

case "$command" in
  run)
    [[ "${1:-}" == "--" ]] && shift
    (( $# > 0 )) || { log "run needs a command"; exit 2; }
    start_any "$kind" || exit 1
    trap 'stop_pid "$SERVER_PID"; rm -rf "$SERVER_STATE"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    log "$SERVER_KIND on $SERVER_DISPLAY"
    status=0
    DISPLAY=$SERVER_DISPLAY QUORVALE_XSERVER=$SERVER_KIND "$@" || status=$?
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
  *)
    sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
