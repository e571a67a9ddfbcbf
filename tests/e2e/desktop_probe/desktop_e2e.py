#!/usr/bin/env python3
"""End-to-end tests of the Linux desktop facilities.

Usage: desktop_e2e.py <desktop_probe> <desktop_test_helper> <case>

Each case starts its own X session (tests/e2e/lib) in a private home, with whatever else it needs
(a private session bus, a notification daemon, a tray host), drives the probe through its command
lines and the desktop through xdotool, and reads the results back with the desktop's own tools
(xwininfo, xprop, xclip, dunstctl).
"""
import json
import os
import queue
import struct
import subprocess
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib.program import UserHome  # noqa: E402
from lib.status_notifier import ITEM, MENU, StatusNotifierHost  # noqa: E402
from lib.save_dialog import fill_name_field, wait_for_name_field  # noqa: E402
from lib.tray import embedded_icon, pick_menu_entry, windows_of_type  # noqa: E402
from lib.x_session import WAIT, XSession, wait_until  # noqa: E402

PROBE, HELPER, CASE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_probe_logs(session):
    """GTK reports misuse (wrong thread, bad object) as criticals; none may appear."""
    for name in sorted(os.listdir(session.logs_folder)):
        with open(os.path.join(session.logs_folder, name), errors="replace") as f:
            text = f.read()
        check(not name.startswith("probe") or "CRITICAL" not in text, f"{name} logged: {text[-2000:]}")


class Probe:
    """The probe process: commands in, replies and events out."""

    def __init__(self, session, env=None, cwd=None):
        self.process = session.spawn([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     env=env or session.env, cwd=cwd, log=f"probe-{len(session.processes)}")
        self.replies = queue.Queue()
        self.events = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        check(self.replies.get(timeout=WAIT) == "ready", "the probe did not start")

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            if line.startswith("event "):
                with self.lock:
                    self.events.append(line[len("event "):])
            else:
                self.replies.put(line[len("reply "):] if line.startswith("reply ") else line)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def answer(self, timeout=WAIT):
        try:
            return self.replies.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the probe did not answer in time")

    def call(self, command):
        self.send(command)
        return self.answer()

    def expect(self, command, answer):
        got = self.call(command)
        check(got == answer, f"{command!r} answered {got!r}, expected {answer!r}")

    def expect_error(self, command, part):
        got = self.call(command)
        check(got.startswith("error ") and part in got, f"{command!r} answered {got!r}, expected an error with {part!r}")

    def take_events(self, expected):
        """Waits for exactly these next events, in order."""
        def arrived():
            with self.lock:
                return len(self.events) >= len(expected)
        wait_until(arrived, f"events {expected}")
        with self.lock:
            got, self.events = self.events[:len(expected)], self.events[len(expected):]
        check(got == expected, f"events {got}, expected {expected}")

    def expect_quiet(self, seconds=0.7):
        time.sleep(seconds)
        with self.lock:
            check(not self.events, f"unexpected events {self.events}")


# ---------------------------------------------------------------- tray

def pick_first_menu_entry(session, probe, icon):
    pick_menu_entry(session, icon, 0)
    probe.take_events(["icon Right Down main"])


def case_tray(session, home):
    panel = session.start_tray()
    probe = Probe(session)
    probe.expect("find main-tray", "ok false")
    probe.expect("menu-handlers", "ok")
    probe.expect("tray", "ok")
    probe.expect("find main-tray", "ok true")
    probe.expect_error("tray", "já existe")

    # Embedded: the probe's icon window sits inside the tray host's window tree.
    icon = embedded_icon(session, panel, "desktop_probe")

    # Left click: down on press, up on release, and nothing in between while held.
    session.run("xdotool", "mousemove", "--window", icon, "12", "12")
    session.run("xdotool", "mousedown", "1")
    probe.take_events(["icon Left Down main"])
    probe.expect_quiet()
    session.run("xdotool", "mouseup", "1")
    probe.take_events(["icon Left Up main"])
    check(not windows_of_type(session, "POPUP_MENU"), "a left click opened the menu")

    # Right click opens the menu; a click on an entry reaches both handlers in order.
    pick_first_menu_entry(session, probe, icon)
    probe.take_events(["menu A capture", "menu B capture"])

    # The menu can be replaced as a whole.
    probe.expect("update-menu 9.9.9", "ok")
    pick_first_menu_entry(session, probe, icon)
    probe.take_events(["menu A do_update", "menu B do_update"])

    probe.expect("tooltip main-tray|Vistrel — PrintScreen ou Ctrl+Shift+S", "ok")
    probe.expect_error("tooltip other-tray|Vistrel", "nenhum ícone de bandeja")
    probe.expect_error("update-menu-of-nothing", "unknown command")


def case_tray_status_notifier(session, home):
    """The same facility through a tray host on the session bus: the icon as a StatusNotifierItem."""
    session.start_bus()
    host = StatusNotifierHost(session, os.path.join(os.path.dirname(PROBE), "status_notifier_host"))
    probe = Probe(session)
    probe.expect("menu-handlers", "ok")
    probe.expect("tray", "ok")
    item = host.wait_for_item()

    # The host's clicks arrive as the classic icon's mouse clicks would: left for Activate,
    # middle for SecondaryActivate; scrolling is no click.
    item.activate()
    probe.take_events(["icon Left Down main", "icon Left Up main"])
    item.call("SecondaryActivate", "(0, 0)")
    probe.take_events(["icon Middle Down main", "icon Middle Up main"])
    item.call("Scroll", "(120, 'vertical')")
    probe.expect_quiet()

    # A menu click reaches both handlers in order; the menu can be replaced as a whole.
    item.click("Capturar Tela")
    probe.take_events(["menu A capture", "menu B capture"])
    host.mark()
    probe.expect("update-menu 9.9.9", "ok")
    host.wait_for_signal(MENU, "LayoutUpdated")
    entries = ["Atualizar para v9.9.9", "-", "Capturar Tela", "Configurações", "-", "Sair"]
    check([label for _id, label in item.menu_entries()] == entries, f"menu {item.menu_entries()}")
    item.click("Atualizar para v9.9.9")
    probe.take_events(["menu A do_update", "menu B do_update"])

    probe.expect("tooltip main-tray|Vistrel — PrintScreen ou Ctrl+Shift+S", "ok")
    host.wait_for_signal(ITEM, "NewToolTip")
    check(item.properties()["ToolTip"][2] == "Vistrel — PrintScreen ou Ctrl+Shift+S", "the tooltip was not replaced")


# ---------------------------------------------------------------- hotkeys

def case_hotkeys(session, home):
    probe = Probe(session)
    probe.expect("registered PrintScreen", "ok false")
    probe.expect_error("hotkey Print", "nome de tecla desconhecido")
    probe.expect("hotkey PrintScreen", "ok")
    probe.expect("registered printscreen", "ok true")
    probe.expect_error("hotkey PrintScreen", "já está registrado")

    # One stroke: the press on the main thread, the release from another thread.
    session.run("xdotool", "key", "Print")
    probe.take_events(["hotkey PrintScreen Pressed main", "hotkey PrintScreen Released other"])

    # Held down long enough to repeat: still one press and one release.
    session.run("xset", "r", "on", "r", "rate", "200", "30")
    session.run("xdotool", "keydown", "Print")
    probe.take_events(["hotkey PrintScreen Pressed main"])
    probe.expect_quiet(1.0)
    session.run("xdotool", "keyup", "Print")
    probe.take_events(["hotkey PrintScreen Released other"])

    # Caps Lock and Num Lock on do not hide the combination.
    for lock in ("Num_Lock", "Caps_Lock"):
        session.run("xdotool", "key", lock)
        session.run("xdotool", "key", "Print")
        probe.take_events(["hotkey PrintScreen Pressed main", "hotkey PrintScreen Released other"])
    session.run("xdotool", "key", "Num_Lock", "Caps_Lock")

    # A combination with modifiers; its release counts even when the modifiers go up first.
    probe.expect("hotkey ctrl+shift+s", "ok")
    probe.expect("registered Shift+Ctrl+S", "ok true")
    session.run("xdotool", "key", "ctrl+shift+s")
    probe.take_events(["hotkey ctrl+shift+s Pressed main", "hotkey ctrl+shift+s Released other"])
    session.run("xdotool", "keydown", "ctrl+shift+s")
    probe.take_events(["hotkey ctrl+shift+s Pressed main"])
    session.run("xdotool", "keyup", "ctrl", "keyup", "shift", "keyup", "s")
    probe.take_events(["hotkey ctrl+shift+s Released other"])
    session.run("xdotool", "key", "s", "ctrl+s", "shift+s")
    probe.expect_quiet()

    # Our grab really holds the key against other programs ...
    other = session.spawn([HELPER, "grab", "Print"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    check(other.stdout.readline().strip() == "refused", "another program could take PrintScreen from us")
    other.stdin.close()
    # ... and a combination another program holds is refused.
    holder = session.spawn([HELPER, "grab", "k", "ctrl", "alt"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           text=True)
    check(holder.stdout.readline().strip() == "grabbed", "the helper could not take Ctrl+Alt+K")
    probe.expect_error("hotkey Ctrl+Alt+K", "em uso por outro programa")
    probe.expect("registered Ctrl+Alt+K", "ok false")
    holder.stdin.close()
    holder.wait(timeout=WAIT)
    probe.expect("hotkey Ctrl+Alt+K", "ok")


# ---------------------------------------------------------------- notifications

def logged_failures(probe):
    with probe.lock:
        return sum(e.startswith('log notificação "Vistrel" não exibida: ') for e in probe.events)


def case_notifications(session, home):
    dunst = session.start_notifications()

    probe = Probe(session)
    probe.expect("notify Vistrel|Imagem copiada!", "ok")
    wait_until(lambda: session.run("dunstctl", "count", "displayed").strip() == "1", "the notification to show")
    session.run("dunstctl", "close-all")
    history = json.loads(session.run("dunstctl", "history"))["data"][0]
    check([(n["summary"]["data"], n["body"]["data"]) for n in history] == [("Vistrel", "Imagem copiada!")],
          f"dunst shows {history}")

    # The daemon gone, with nothing on the bus to start in its place: answered at once, the
    # failure is logged.
    dunst.terminate()
    dunst.wait(timeout=WAIT)
    wait_until(lambda: not session.bus_name_owned("org.freedesktop.Notifications"), "the daemon to leave the bus")
    probe.expect("notify Vistrel|sem serviço", "ok")
    wait_until(lambda: logged_failures(probe) == 1, "the failure in the log")
    with probe.lock:
        probe.events.clear()

    # A service that takes the call and never answers: asking answers at once, and the
    # notifications behind the stuck one wait their turn instead of anyone waiting for them.
    silent = session.spawn([HELPER, "silent-notifications"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    check(silent.stdout.readline().strip() == "owned", "the silent service could not take the bus name")
    for body in ("sem resposta", "primeira", "segunda"):
        probe.expect(f"notify Vistrel|{body}", "ok")
    probe.expect("find main-tray", "ok false")  # the probe still answers other calls
    check(not probe.events, f"a notification went out of turn: {probe.events}")
    probe.expect_quiet()

    # Once the service leaves, the stuck call and the ones queued behind it fail, into the log.
    silent.stdin.close()
    silent.wait(timeout=WAIT)
    wait_until(lambda: logged_failures(probe) == 3, "the three failures in the log")

    # No session bus at all: answered at once too; the failure is logged.
    no_bus = dict(session.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(session.folder, "no-bus"))
    lonely = Probe(session, env=no_bus)
    lonely.expect("notify Vistrel|sem barramento", "ok")
    wait_until(lambda: logged_failures(lonely) == 1, "the failure in the log")


# ---------------------------------------------------------------- clipboard

def decode_png_rgba(data):
    """Pixels of an 8-bit RGBA, non-interlaced PNG (what the clipboard hands out)."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    check((depth, colour, interlace) == (8, 6, 0), f"PNG form {header}")
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


def clipboard(session, target):
    return session.run("xclip", "-selection", "clipboard", "-t", target, "-o", binary=True)


def case_clipboard(session, home):
    probe = Probe(session)
    text = "Olá, mundo — ✓ https://exemplo.com/i/abc"
    probe.expect("text " + text, "ok")
    check(clipboard(session, "UTF8_STRING").decode() == text, "the clipboard text differs")

    width, height = 7, 5  # odd sizes, translucent pixels: straight alpha must survive
    pixels = bytes((x * 37 + y * 11) % 256 if c < 3 else (255 if (x + y) % 3 else 40 + x * 20)
                   for y in range(height) for x in range(width) for c in range(4))
    raw = os.path.join(session.folder, "pixels.rgba")
    with open(raw, "wb") as f:
        f.write(pixels)
    probe.expect(f"image {raw} {width} {height}", "ok")
    targets = clipboard(session, "TARGETS").decode().split()
    check("image/png" in targets, f"offered targets {targets}")
    check(decode_png_rgba(clipboard(session, "image/png")) == (width, height, pixels), "the image read back differs")

    probe.expect_error(f"image {raw} 4 4", "RGBA exige 64")
    probe.expect("text again", "ok")
    check("image/png" not in clipboard(session, "TARGETS").decode().split(), "the image is still offered")
    check(clipboard(session, "UTF8_STRING").decode() == "again", "the text did not replace the image")


# ---------------------------------------------------------------- save dialog

SUGGESTED = "screenshot-1700000000000.png"


def answer_dialog(session, *keys, typed=None, holding=SUGGESTED):
    """Presses `keys` in the save dialog once its name field holds `holding` (None: at once), or
    `typed` put there."""
    dialog = wait_until(lambda: session.window_ids("--onlyvisible", "--name", "^Salvar Screenshot$"),
                        "the save dialog")[0]
    if typed is not None:
        fill_name_field(session, dialog, typed)
    elif holding is not None:
        wait_for_name_field(session, dialog, holding)
    session.run("xdotool", "windowfocus", "--sync", dialog, "key", *keys)


def case_dialog(session, home):
    saves = session.path("saves")
    probe = Probe(session, cwd=saves)
    ask = "save Salvar Screenshot|" + SUGGESTED

    probe.send(ask)
    answer_dialog(session, "Return")
    check(probe.answer() == f"ok path {saves}/{SUGGESTED}", "the suggested name was not answered")

    elsewhere = session.path("outra pasta")
    probe.send(ask)
    answer_dialog(session, "Return", typed=f"{elsewhere}/minha captura")
    check(probe.answer() == f"ok path {elsewhere}/minha captura", "a typed path was not answered as typed")

    probe.send(ask)
    answer_dialog(session, "Escape")
    check(probe.answer() == "ok none", "a dismissed dialog answered something")

    # An existing file asks first; dismissing that question keeps the dialog open.
    existing = os.path.join(saves, "existente.png")
    open(existing, "w").close()
    probe.send(ask)
    answer_dialog(session, "Return", typed=existing)
    dialog = session.window_ids("--onlyvisible", "--name", "^Salvar Screenshot$")
    question = wait_until(lambda: [w for w in session.window_ids("--onlyvisible", "--class", "desktop_probe")
                                   if w not in dialog], "the overwrite question")
    session.run("xdotool", "windowfocus", "--sync", question[0])
    session.run("xdotool", "key", "Escape")
    answer_dialog(session, "Escape", holding=None)
    check(probe.answer() == "ok none", "the overwrite question did not keep the file")


# ---------------------------------------------------------------- opener

def case_opener(session, home):
    record = os.path.join(session.folder, "opened")
    home.install_url_handler(["vistreltest"], record)

    probe = Probe(session)
    url = "vistreltest://exemplo/download?v=1.2.0&x=$(touch /tmp/nunca)"
    probe.expect("open " + url, "ok")
    opened = wait_until(lambda: os.path.exists(record) and open(record).read(), "the handler to start")
    check(opened == url + "\n", f"the handler got {opened!r}")
    probe.expect_error("open semhandler://exemplo", "não foi possível abrir")
    probe.expect_error("open não é um endereço", "não é uma URL")


# ---------------------------------------------------------------- autostart

def case_autostart(session, home):
    probe = Probe(session)
    entry = os.path.join(home.env["XDG_CONFIG_HOME"], "autostart", "vistrel.desktop")
    probe.expect("autostart status", "ok false")
    probe.expect("autostart enable", "ok")
    probe.expect("autostart status", "ok true")
    with open(entry) as f:
        text = f.read()
    check(f"\nExec={os.path.realpath(PROBE)}\n" in text, f"the entry reads {text!r}")
    probe.expect("autostart disable", "ok")
    check(not os.path.exists(entry), "the entry is still there")
    probe.expect("autostart disable", "ok")
    probe.expect("autostart status", "ok false")


def main():
    case = globals().get("case_" + CASE)
    if not case:
        print(f"unknown case {CASE}", file=sys.stderr)
        return 2
    session, home = XSession(), UserHome()
    session.env.update(home.env)  # every process of the case lives in the private home
    try:
        case(session, home)
        check_probe_logs(session)
    except AssertionError as failure:
        print(f"FAIL {CASE}: {failure}", file=sys.stderr)
        print(session.logs(), file=sys.stderr)
        return 1
    finally:
        session.close()
        home.remove()
    print(f"PASS {CASE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
