#!/usr/bin/env bash
# Starts a private sway on its headless backend for the Wayland end-to-end tests.
#
#   scripts/sway.sh run [--outputs N] -- COMMAND [ARGS...]
#       starts sway with N headless outputs (default 1), runs COMMAND with
#       WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK set and DISPLAY unset,
#       stops sway and exits with COMMAND's status.
#
# sway refuses to run as root: as root this script runs it as the unprivileged
# user quorvale-e2e (created when missing) in a runtime directory of its own
# (mode 0700, owned by that user); COMMAND stays root, which may use the socket.
# Without sway (or when it cannot start) COMMAND is not run and the script fails.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CONFIG="$ROOT/tools/sway/config"
USER_NAME=quorvale-e2e

log() { echo "sway: $*" >&2; }

outputs=1
command=${1:-}
shift || true
if [[ "${1:-}" == "--outputs" ]]; then
  outputs=$2
  shift 2
fi
[[ "$command" == run ]] || { sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2; }
[[ "${1:-}" == "--" ]] && shift
(( $# > 0 )) || { log "run needs a command"; exit 2; }
command -v sway >/dev/null 2>&1 || { log "sway is not installed (scripts/install-deps.sh)"; exit 1; }

as_user=()
if (( EUID == 0 )); then
  if ! id "$USER_NAME" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$USER_NAME" 2>/dev/null ||
      id "$USER_NAME" >/dev/null 2>&1 || { log "cannot create user $USER_NAME"; exit 1; }
  fi
  as_user=(runuser -u "$USER_NAME" --)
fi

RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-sway.XXXXXX")
chmod 0700 "$RUNTIME"
(( EUID == 0 )) && chown "$USER_NAME:" "$RUNTIME"
SOCKET=
SWAY_PID=
KEYBOARD_PID=

stop_sway() {
  [[ -n "$KEYBOARD_PID" ]] && kill "$KEYBOARD_PID" 2>/dev/null || true
  if [[ -n "$SWAY_PID" ]]; then
    kill "$SWAY_PID" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$SWAY_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$SWAY_PID" 2>/dev/null || true
  fi
  rm -rf "$RUNTIME"
}
trap stop_sway EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The runtime directory is ours alone, so whatever socket name sway picks is its.
"${as_user[@]}" env -i PATH="$PATH" HOME="$RUNTIME" XDG_RUNTIME_DIR="$RUNTIME" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_HEADLESS_OUTPUTS="$outputs" \
  sway --unsupported-gpu -c "$CONFIG" >"$RUNTIME/sway.log" 2>&1 </dev/null &
SWAY_PID=$!

# sway names its IPC socket after its pid; wait for it and for the outputs.
SWAYSOCK=
for _ in $(seq 1 200); do
  kill -0 "$SWAY_PID" 2>/dev/null || break
  for candidate in "$RUNTIME"/sway-ipc.*.sock; do
    [[ -S "$candidate" ]] && SWAYSOCK=$candidate
  done
  for candidate in "$RUNTIME"/wayland-*; do
    [[ -S "$candidate" ]] && SOCKET=$(basename "$candidate")
  done
  if [[ -n "$SWAYSOCK" && -n "$SOCKET" ]] &&
     [[ $(SWAYSOCK=$SWAYSOCK swaymsg -t get_outputs -r 2>/dev/null | grep -o '"name"' | wc -l) -ge $outputs ]]; then
    break
  fi
  SWAYSOCK=
  sleep 0.1
done
if [[ -z "$SWAYSOCK" ]]; then
  log "sway did not start; its output:"
  tail -n 30 "$RUNTIME/sway.log" | sed 's/^/  /' >&2 || true
  exit 1
fi
log "sway on $SOCKET with $outputs headless output(s)"

# A headless seat has no keyboard: each wtype brings a virtual one and takes it away
# when it ends, and a client binds its keyboard only after the first key has passed.
# One virtual keyboard that stays (it waits a day before typing a harmless key) keeps
# the seat's keyboard in place, so every key that wtype sends arrives.
if command -v wtype >/dev/null 2>&1; then
  WAYLAND_DISPLAY="$SOCKET" XDG_RUNTIME_DIR="$RUNTIME" wtype -s 86400000 -k F24 </dev/null >/dev/null 2>&1 &
  KEYBOARD_PID=$!
fi

status=0
env -u DISPLAY WAYLAND_DISPLAY="$SOCKET" XDG_RUNTIME_DIR="$RUNTIME" SWAYSOCK="$SWAYSOCK" \
  QUORVALE_COMPOSITOR=sway "$@" || status=$?
exit "$status"
