#!/usr/bin/env bash
# Runs the mode-source tests against KDE's and GNOME's compositors in their virtual and
# headless modes, each on a session bus and runtime directory of its own.
#
#   scripts/compositors.sh run [QUORVALE_CHECK]
#       starts kwin_wayland --virtual (two outputs) and mutter --headless (two virtual
#       monitors), runs the Host*Live tests of quorvale_check (default build/quorvale_check)
#       against them, stops both and exits with the tests' status.
#
# Both compositors refuse or misbehave as root: as root, everything runs as the
# unprivileged user quorvale-e2e, created when missing. A compositor that does not start
# is reported, and its tests skip. The whole run is bounded (about three minutes).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CHECK=${2:-${QUORVALE_BUILD_DIR:-$ROOT/build}/quorvale_check}
TEST_USER=quorvale-e2e
STARTED=()   # process groups (session leaders) we started

log() { echo "compositors: $*" >&2; }

AS_USER=()  # the command prefix that runs a command as the test user

stop_all() {
  trap '' TERM INT HUP  # finish cleaning up even when signalled again
  local leader
  for leader in "${STARTED[@]}"; do
    kill -TERM -- "-$leader" 2>/dev/null || true
  done
  for leader in "${STARTED[@]}"; do
    for _ in $(seq 1 30); do
      kill -0 -- "-$leader" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$leader" 2>/dev/null || true
  done
  [[ -n "${WORK:-}" ]] && rm -rf "$WORK"
}

# Starts "$@" as the test user in a session of its own; its session id goes to STARTED.
start_session() {
  local log_file=$1
  shift
  setsid "$@" >"$log_file" 2>&1 < /dev/null &
  STARTED+=("$!")
}

# Polls command until it succeeds; gives up after seconds, or at once when the process
# group of the session just started has ended.
wait_for() {  # seconds command...
  local tries=$(( $1 * 10 )) leader=${STARTED[-1]}
  shift
  for _ in $(seq 1 "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    kill -0 -- "-$leader" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

run() {
  if [[ ! -x "$CHECK" ]]; then
    log "no test binary at $CHECK"
    return 1
  fi
  if (( EUID == 0 )); then
    if ! id "$TEST_USER" >/dev/null 2>&1; then
      useradd -m "$TEST_USER" 2>/dev/null || id "$TEST_USER" >/dev/null  # another script may have made it
    fi
    AS_USER=(runuser -u "$TEST_USER" --)
  fi
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvale-compositors.XXXXXX")
  chmod 755 "$WORK"
  trap stop_all EXIT
  # A signal (the caller's timeout) still stops the compositors: they run in sessions of
  # their own, out of reach of a signal to our process group.
  trap 'exit 143' TERM INT HUP
  local user_dirs=("$WORK/kwin" "$WORK/mutter" "$WORK/mutter-config" "$WORK/home")
  mkdir -p "${user_dirs[@]}"
  chmod 700 "${user_dirs[@]}"
  (( EUID == 0 )) && chown "$TEST_USER" "${user_dirs[@]}"
  local test_env=()

  # kwin_wayland carries a file capability (cap_sys_resource); where the capability bounding
  # set lacks it (a container), the kernel refuses to run it at all. A copy carries none.
  if command -v kwin_wayland >/dev/null 2>&1; then
    cp "$(command -v kwin_wayland)" "$WORK/kwin_wayland"
    start_session "$WORK/kwin.log" "${AS_USER[@]}" env XDG_RUNTIME_DIR="$WORK/kwin" HOME="$WORK/home" \
      QT_QPA_PLATFORM=offscreen dbus-run-session -- "$WORK/kwin_wayland" --virtual --no-lockscreen \
      --width 1280 --height 1024 --output-count 2 --socket quorvale-kwin
    if wait_for 60 test -S "$WORK/kwin/quorvale-kwin"; then
      test_env+=(QUORVALE_KDE_WAYLAND="$WORK/kwin/quorvale-kwin")
    else
      log "kwin_wayland did not start; its tests skip"; tail -5 "$WORK/kwin.log" >&2 || true
    fi
  else
    log "kwin_wayland is not installed; its tests skip"
  fi

  if command -v mutter >/dev/null 2>&1; then
    start_session "$WORK/mutter.log" "${AS_USER[@]}" env XDG_RUNTIME_DIR="$WORK/mutter" HOME="$WORK/home" \
      XDG_CONFIG_HOME="$WORK/mutter-config" dbus-run-session -- sh -c \
      'echo "$DBUS_SESSION_BUS_ADDRESS" > "$XDG_RUNTIME_DIR/bus.new" && mv "$XDG_RUNTIME_DIR/bus.new" "$XDG_RUNTIME_DIR/bus" &&
       exec mutter --headless --wayland --no-x11 --wayland-display quorvale-mutter \
         --virtual-monitor 1280x1024 --virtual-monitor 1024x768'
    local bus=""
    if wait_for 60 test -s "$WORK/mutter/bus"; then bus=$(cat "$WORK/mutter/bus"); fi
    if [[ -n "$bus" ]] && wait_for 60 "${AS_USER[@]}" env DBUS_SESSION_BUS_ADDRESS="$bus" gdbus call --session \
         --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
         --method org.gnome.Mutter.DisplayConfig.GetCurrentState; then
      test_env+=(QUORVALE_MUTTER_BUS="$bus" QUORVALE_MUTTER_CONFIG_HOME="$WORK/mutter-config")
    else
      log "mutter did not start; its tests skip"; tail -5 "$WORK/mutter.log" >&2 || true
    fi
  else
    log "mutter is not installed; its tests skip"
  fi

  # The test user may not reach the build directory (a checkout under /root): a copy.
  cp "$CHECK" "$WORK/quorvale_check"
  chmod 755 "$WORK/quorvale_check"
  local status=0
  (cd "$WORK" && timeout 180 "${AS_USER[@]}" env "${test_env[@]}" QT_QPA_PLATFORM=offscreen \
     HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/kwin" "$WORK/quorvale_check" --gtest_filter='Host*Live.*') || status=$?
  return "$status"
}

case "${1:-}" in
  run) run ;;
  *)
    sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
