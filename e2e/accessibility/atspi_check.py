"""What a screen reader finds in Quorvale, read through the desktop's accessibility bus.

Run as: e2e/accessibility/run.sh BINARY ARTIFACT_DIR (under an X server; it starts a
private D-Bus session, whose AT-SPI bus and registry start on demand).

On a first run the questionnaire comes, then its report, then the launcher; the colour
chooser opens from the launcher. In each: every control that takes the focus has a name;
the report's three texts are found by their labels and can be read; the launcher's three
test buttons are found by name; Tab moves the focus in the dialog's tab order.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

QUESTIONNAIRE = "テスト項目チェックウィザード"
REPORT = "テスト項目チェック結果"
LAUNCHER = "Quorvale Ver 1.30"
CHOOSER = "色の設定"

REPORT_TEXTS = ["あなたに必要な機能", "このソフトでテストできる項目", "解説"]
TEST_BUTTONS = ["動きのなめらかさ", "低解像度の拡大品質とコントラスト能力", "明るさ表現"]
# The launcher's tab stops in the order of its template.
LAUNCHER_TAB_ORDER = [
    ("push button", "動きのなめらかさ"),
    ("push button", "低解像度の拡大品質とコントラスト能力"),
    ("combo box", "解像度"),
    ("combo box", "解像度"),
    ("push button", "明るさ表現"),
    ("combo box", "解像度"),
    ("push button", "目的別テスト項目の再確認"),
    ("combo box", "色数"),
    ("push button", "円色変更"),
    ("push button", "背景色変更"),
    ("push button", "元に戻す"),
]
REPORT_TAB_ORDER = [("push button", "チェック終了")] + [("text", name) for name in REPORT_TEXTS]

failures = []


def check(condition, message):
    print(("ok: " if condition else "FAIL: ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def wait_for(what, find, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise TimeoutError(f"timed out waiting for {what}")


def children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def window(pid, title):
    app = application(pid)
    if app is None:
        return None
    for top in children(app):
        if top.name == title and top.getState().contains(pyatspi.STATE_SHOWING):
            return top
    return None


def label_of(node):
    """The name of the label a LABELLED_BY relation points to, or None."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets():
            return relation.getTarget(0).name
    return None


def spoken_name(node):
    """What a screen reader says a control is: its name or, for a list (whose name on
    Linux is its current entry), the label it is labelled by."""
    if node.getRoleName() == "combo box":
        return label_of(node) or ""
    return node.name


def find(root, role, name):
    for node in walk(root):
        if node.name == name and (role is None or node.getRoleName() == role):
            return node
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def focused(root):
    for node in walk(root):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


def every_focusable_is_named(root, title):
    unnamed = []
    count = 0
    for node in walk(root):
        state = node.getState()
        if node is root or not state.contains(pyatspi.STATE_FOCUSABLE):
            continue
        if not state.contains(pyatspi.STATE_SHOWING):
            continue
        count += 1
        if not spoken_name(node).strip():
            unnamed.append(f"{node.getRoleName()} '{node.name}'")
    check(count > 0 and not unnamed,
          f"{title}: all {count} controls that take the focus have a name"
          + (f" (unnamed: {', '.join(unnamed)})" if unnamed else ""))


def tab_order(pid, title, expected):
    """Presses Tab through the dialog and compares the focused control's role and name."""
    seen = []
    for _ in expected:
        before = wait_for(f"the focus in {title}", lambda: focused(window(pid, title)))
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        try:
            now = wait_for("the focus to move",
                           lambda: (lambda f: f if f is not None and f != before else None)(
                               focused(window(pid, title))), timeout=5)
        except TimeoutError:
            now = focused(window(pid, title))
        seen.append((now.getRoleName(), spoken_name(now)) if now is not None else (None, None))
    # The focus starts on some control: compare the cycle from the first expected one.
    names = [name for _, name in seen]
    roles = [role for role, _ in seen]
    wanted = [(role, name) for role, name in expected]
    rotations = [seen[i:] + seen[:i] for i in range(len(seen))]
    matches = any(all((r is None or r == role) and n == name
                      for (r, n), (role, name) in zip(wanted, rotation))
                  for rotation in rotations)
    check(matches, f"{title}: Tab moves through {[n for _, n in wanted]} in that order"
          + ("" if matches else f"; it went {list(zip(roles, names))}"))


def screenshot(path):
    shot = subprocess.run(["xwd", "-root", "-silent"], capture_output=True)
    subprocess.run(["convert", "xwd:-", path], input=shot.stdout)


def main():
    binary, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    signal.alarm(240)  # the whole check, however it hangs

    # The registry must be up before the program starts, so that it finds the bus.
    pyatspi.Registry.getDesktop(0)
    home = tempfile.mkdtemp()
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    log = open(os.path.join(artifacts, "program.log"), "w")
    program = subprocess.Popen([binary], env=env, stdout=log, stderr=subprocess.STDOUT)
    pid = program.pid
    try:
        questionnaire = wait_for("the questionnaire", lambda: window(pid, QUESTIONNAIRE))
        every_focusable_is_named(questionnaire, QUESTIONNAIRE)
        box = find(questionnaire, "check box", "アクション系のパソコンゲーム")
        check(box is not None, "questionnaire: a check box is found by its text")
        press(box)
        wait_for("the check box to be checked",
                 lambda: box.getState().contains(pyatspi.STATE_CHECKED), timeout=5)
        press(find(questionnaire, "push button", "チェック結果表示"))

        report = wait_for("the report", lambda: window(pid, REPORT))
        every_focusable_is_named(report, REPORT)
        for name in REPORT_TEXTS:
            # The label itself has that name too: the text is the one that is not a label.
            node = next((n for n in walk(report) if n.name == name and n.getRoleName() != "label"), None)
            if not check(node is not None, f"report: the text '{name}' is found by its label"):
                continue
            role = node.getRoleName()
            try:
                content = node.queryText().getText(0, -1)
            except NotImplementedError:
                content = ""
            check(role in ("text", "entry", "paragraph") and content.strip() != "",
                  f"report: '{name}' is a {role} whose text reads '{content[:40]}'")
        screenshot(os.path.join(artifacts, "report.png"))
        tab_order(pid, REPORT, REPORT_TAB_ORDER)
        press(find(report, "push button", "チェック終了"))

        launcher = wait_for("the launcher", lambda: window(pid, LAUNCHER))
        every_focusable_is_named(launcher, LAUNCHER)
        for name in TEST_BUTTONS:
            check(find(launcher, "push button", name) is not None,
                  f"launcher: the test button '{name}' is found by name")
        combos = [spoken_name(node) for node in walk(launcher) if node.getRoleName() == "combo box"]
        check(sorted(combos) == sorted(["解像度", "解像度", "解像度", "色数"]),
              f"launcher: the lists are labelled by the texts beside them: {combos}")
        for name in ["円色変更", "背景色変更"]:
            check(find(launcher, "push button", name) is not None,
                  f"launcher: the colour button is named by its label '{name}'")
        screenshot(os.path.join(artifacts, "launcher.png"))
        tab_order(pid, LAUNCHER, LAUNCHER_TAB_ORDER)

        press(find(launcher, "push button", "円色変更"))
        chooser = wait_for("the colour chooser", lambda: window(pid, CHOOSER))
        every_focusable_is_named(chooser, CHOOSER)
        check(find(chooser, "push button", "基本色 1: 赤 255、緑 128、青 128") is not None
              or any(node.name.startswith("基本色 1:") for node in walk(chooser)),
              "colour chooser: a colour box is named by its place and colour")
        # The panel to define a colour: its number boxes are named by their labels too.
        expand = next((n for n in walk(chooser)
                       if n.getRoleName() == "push button" and n.name.startswith("色の作成")), None)
        if check(expand is not None, "colour chooser: the button that opens the panel is found"):
            if expand.getState().contains(pyatspi.STATE_ENABLED):
                press(expand)
                wait_for("the panel", lambda: find(chooser, None, "色合い") is not None, timeout=10)
            every_focusable_is_named(chooser, CHOOSER + " (panel open)")
        screenshot(os.path.join(artifacts, "chooser.png"))
        press(find(chooser, "push button", "キャンセル"))
        wait_for("the colour chooser to close", lambda: window(pid, CHOOSER) is None, timeout=10)
    except TimeoutError as error:
        check(False, str(error))
        screenshot(os.path.join(artifacts, "timeout.png"))
    finally:
        program.terminate()
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
    check(program.returncode >= 0 or program.returncode == -signal.SIGTERM,
          f"the program ended cleanly on SIGTERM (status {program.returncode})")
    if failures:
        print(f"accessibility: {len(failures)} check(s) failed", flush=True)
        return 1
    print("accessibility: all checks passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
