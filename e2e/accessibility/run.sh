#!/usr/bin/env bash
# Runs atspi_check.py on a private D-Bus session (its AT-SPI bus and registry start on
# demand), under the X server in DISPLAY:  run.sh BINARY ARTIFACT_DIR
# Exits 77 (skipped) without a DISPLAY or without the AT-SPI packages.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
  echo "accessibility: no DISPLAY; skipped (run under scripts/xserver.sh)"
  exit 77
fi
# Debian's Python, where python3-pyatspi lives (not a python3 earlier in PATH).
python=/usr/bin/python3
if ! command -v dbus-run-session >/dev/null || ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "accessibility: needs dbus-run-session and python3-pyatspi (scripts/install-deps.sh); skipped"
  exit 77
fi
# The session bus's own complaints (it cannot raise its file limit) are noise here.
exec timeout --kill-after=10 280 dbus-run-session -- "$python" "$here/atspi_check.py" "$@" \
  2> >(grep -v -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' >&2)
