"""The launcher binary's command line, run for real: what it prints and its exit status
for --help, --version, bad options and an unreachable display, and that it never dumps
core. Needs no display: it makes sure there is none.

    commandline_check.py BINARY VERSION
"""

import os
import signal
import subprocess
import sys
import tempfile

binary, version = sys.argv[1], sys.argv[2]

runtime = tempfile.mkdtemp()
# No display of any kind unless a case names one; the program must not find the
# caller's. XDG_RUNTIME_DIR points at an empty directory: no Wayland socket there.
base = {k: v for k, v in os.environ.items()
        if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")}
base["XDG_RUNTIME_DIR"] = runtime

USAGE = "Usage: quorvale [--help] [--version] [Qt options]"

# arguments, extra environment, exit status, text stdout starts with, text on stderr
CASES = [
    (["--help"], {}, 0, USAGE, None),
    (["-h"], {}, 0, USAGE, None),
    (["--version"], {}, 0, f"quorvale {version}\n", None),
    (["-style", "fusion", "--version"], {}, 0, f"quorvale {version}\n", None),
    (["--bogus"], {}, 2, "", "quorvale: unknown option '--bogus'\n" + USAGE),
    (["profile.ini"], {}, 2, "", "quorvale: unexpected argument 'profile.ini'"),
    (["-platform"], {}, 2, "", "option '-platform' needs a value"),
    ([], {}, 1, "", "quorvale: no display to show the window on: DISPLAY is not set; WAYLAND_DISPLAY is not set\n"),
    ([], {"DISPLAY": ":59998"}, 1, "", "cannot connect to the X server :59998"),
    ([], {"WAYLAND_DISPLAY": "wayland-none"}, 1, "",
     f"cannot connect to the Wayland compositor at {runtime}/wayland-none"),
    (["-platform", "xcb", "-display", ":59998"], {"DISPLAY": ":0"}, 1, "", "X server :59998"),
    # A platform plugin Qt cannot load: one line and status 1, not Qt's abort.
    ([], {"QT_QPA_PLATFORM": "no-such-platform"}, 1, "", "quorvale: cannot start: "),
]

failures = 0
for arguments, extra, status, out_start, err_part in CASES:
    env = dict(base, **extra)
    shown = " ".join(["quorvale"] + arguments) + "".join(f"  [{k}={v}]" for k, v in extra.items())
    result = subprocess.run([binary] + arguments, env=env, capture_output=True, text=True, timeout=60)
    problems = []
    if result.returncode < 0:
        problems.append(f"killed by signal {signal.Signals(-result.returncode).name}")
    elif result.returncode != status:
        problems.append(f"status {result.returncode}, expected {status}")
    if not result.stdout.startswith(out_start) or (out_start == "" and result.stdout):
        problems.append(f"stdout {result.stdout!r}")
    if err_part is not None and err_part not in result.stderr:
        problems.append(f"stderr {result.stderr!r} lacks {err_part!r}")
    if status == 1 and (result.stderr.count("quorvale:") != 1 or "Reinstalling" in result.stderr):
        problems.append(f"not one clear line: {result.stderr!r}")
    if err_part is None and result.stderr:
        problems.append(f"unexpected stderr {result.stderr!r}")
    if problems:
        failures += 1
        print(f"FAIL: {shown}: " + "; ".join(problems))
    else:
        print(f"ok: {shown} -> {result.returncode}")

sys.exit(1 if failures else 0)
