#!/usr/bin/python3
"""A certificate application begun by keyboard and accessibility actions only, as a screen
reader user would: sign-in, the agreement ticked through its Toggle action, the identity check
refused for a wrong PIN and passed with the right one in the same flow. Run inside an X server
and a D-Bus session: keyboard_flow.py VARO DEVGATEWAY."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

TIMEOUT = 30.0


APP = []


def fail(message):
    print("FAIL: " + message, flush=True)
    for app in APP:  # what the client showed then
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child:
                print(f"  window: {child.getRoleName()} '{child.name}' showing={showing(child)}"
                      f" active={pyatspi.STATE_ACTIVE in states(child)}", flush=True)
    sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail("not found: " + what)


def states(node):
    return node.getState().getStates()


def showing(node):
    return pyatspi.STATE_SHOWING in states(node)


def find(root, role, name=None):
    def match(node):
        try:
            return (node.getRoleName() == role and (name is None or node.name == name)
                    and showing(node))
        except Exception:
            return False
    return pyatspi.findDescendant(root, match)


def window(app, role, name):
    """The newest top-level window of the application of that role and name. A dialog's own
    showing state can lag behind on the bus, so only alerts must be showing."""
    def probe():
        for i in reversed(range(app.childCount)):
            child = app.getChildAtIndex(i)
            try:
                if (child and child.getRoleName() == role and name in (None, child.name)
                        and (role != "alert" or showing(child))):
                    return child
            except Exception:
                continue
        return None
    return wait_for(f"{role} '{name}'", probe)


def key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.15)


def type_digits(text):
    for c in text:
        key(ord(c))


def focus(node):
    node.queryComponent().grabFocus()
    wait_for("focus on " + node.name, lambda: pyatspi.STATE_FOCUSED in states(node))
    # Keys go to the window the window manager has activated.
    top = node
    while top.parent and top.parent.getRoleName() != "application":
        top = top.parent
    wait_for("active window " + top.name, lambda: pyatspi.STATE_ACTIVE in states(top))


def set_text(node, text):
    focus(node)
    node.queryEditableText().setTextContents(text)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


RETURN, TAB, ESCAPE = 0xFF0D, 0xFF09, 0xFF1B


def answer_alert(app, expected):
    """Reads the waiting alert and presses its default button with Enter."""
    print("alert: " + expected, flush=True)
    alert = window(app, "alert", None)
    labels = [n.name for n in pyatspi.findAllDescendants(alert, lambda n: n.getRoleName() == "label")]
    if not any(expected in label for label in labels):
        fail(f"alert without '{expected}': {labels}")
    key(RETURN)

    def closed():
        try:
            return not showing(alert)
        except Exception:
            return True
    wait_for("alert answered", closed)


def start_window_manager(home):
    """Openbox, once it manages the screen: a window mapped before it is ready is never
    activated, and its keyboard focus never arrives."""
    ready = os.path.join(home, "wm-ready")
    wm = subprocess.Popen(["openbox", "--startup", "touch " + shlex.quote(ready)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the window manager ready", lambda: os.path.exists(ready))
    return wm


def start_gateway(binary, data):
    gateway = subprocess.Popen([binary, "serve", "--data", data, "--listen", "127.0.0.1:0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    values = {}
    for line in gateway.stdout:
        name, _, value = line.strip().partition("=")
        values[name] = value
        if name == "VARO_CA_FILE":
            return gateway, values
    fail("the development gateway did not start")


def main():
    varo, devgateway = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as home:
        helpers = [subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])]
        if shutil.which("openbox"):  # activates new windows, as a desktop does
            helpers.append(start_window_manager(home))
        gateway, demo = start_gateway(devgateway, os.path.join(home, "gateway"))
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        client = subprocess.Popen([varo, "--gateway", demo["VARO_GATEWAY_URL"],
                                   "--gateway-key", demo["VARO_GATEWAY_KEY"],
                                   "--ca-file", demo["VARO_CA_FILE"], "-platform", "xcb"], env=env)
        try:
            run(demo)
        finally:
            for process in [client, gateway] + helpers:
                process.terminate()
                process.wait()
    print("PASS", flush=True)


def run(demo):
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("the client on the accessibility bus",
                   lambda: next((desktop.getChildAtIndex(i) for i in range(desktop.childCount)
                                 if desktop.getChildAtIndex(i)
                                 and desktop.getChildAtIndex(i).name == "varo"), None))
    APP.append(app)
    main_window = window(app, "frame", "VARO 個人憑證管理")
    id_field = wait_for("identity number field", lambda: find(main_window, "text", "身分證件號碼"))
    # The version check is over once the focus is in the identity number field.
    wait_for("focus after the version check", lambda: pyatspi.STATE_FOCUSED in states(id_field))
    set_text(id_field, demo["VARO_DEMO_ID"])
    set_text(wait_for("password field", lambda: find(main_window, "password text", "密碼")),
             demo["VARO_DEMO_PASSWORD"])
    focus(find(main_window, "push button", "登入"))
    key(RETURN)
    answer_alert(app, "登入作業已完成")
    answer_alert(app, "開始憑證申請")  # the offer: its first button applies

    agreement = window(app, "dialog", "使用者約定條款")
    next_step = find(agreement, "push button", "下一步")
    if pyatspi.STATE_ENABLED in states(next_step):
        fail("下一步 is enabled before the box is ticked")
    box = find(agreement, "check box", "我已閱讀並同意上述約定條款")
    actions = box.queryAction()
    toggle = next(i for i in range(actions.nActions) if actions.getName(i) == "Toggle")
    actions.doAction(toggle)
    wait_for("下一步 enabled by the Toggle action",
             lambda: pyatspi.STATE_ENABLED in states(next_step))
    focus(box)
    key(RETURN)  # the default button

    print("identity check", flush=True)
    check = window(app, "dialog", "身分驗證")
    if text_of(find(check, "text", "身分證件號碼")) != demo["VARO_DEMO_ID"]:
        fail("the identity number is not pre-filled")
    birthday = demo["VARO_DEMO_BIRTHDAY"]
    focus(find(check, "password text", "PIN 碼"))
    type_digits("0000" if demo["VARO_DEMO_PIN"] != "0000" else "1111")
    key(TAB)  # into the date, its year selected; a full part moves on to the next
    type_digits(birthday)
    date = find(check, "spin button", "出生日期（年/月/日）")
    if text_of(date) != f"{birthday[0:4]}/{birthday[4:6]}/{birthday[6:8]}":
        fail("the date typed reads " + text_of(date))
    key(RETURN)

    # Refused: the same sheet again with the gateway's words, the PIN to type again.
    message = wait_for("the refusal in the identity sheet",
                       lambda: find(window(app, "dialog", "身分驗證"), "label",
                                    "<1202>身分驗證失敗，請確認您輸入的資料"))
    check = window(app, "dialog", "身分驗證")
    pin = find(check, "password text", "PIN 碼")
    if text_of(pin):
        fail("the refused PIN is still in its field")
    if pyatspi.STATE_FOCUSED not in states(pin):
        fail("the PIN field does not have the focus after the refusal")
    if text_of(find(check, "text", "身分證件號碼")) != demo["VARO_DEMO_ID"]:
        fail("the identity number was not kept")
    if not message:
        fail("no message")
    type_digits(demo["VARO_DEMO_PIN"])
    key(RETURN)

    save = window(app, "dialog", "儲存憑證檔")  # the identity check passed
    # The agreement's sheet went when it was accepted; no second one was made.
    for a in range(app.childCount):
        child = app.getChildAtIndex(a)
        if child and child.name == "使用者約定條款":
            fail("the agreement was asked again")
    focus(find(save, "password text", "憑證檔密碼"))
    key(ESCAPE)
    answer_alert(app, "使用者取消儲存憑證檔，憑證申請未完成")


if __name__ == "__main__":
    main()
