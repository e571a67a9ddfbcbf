#!/usr/bin/env python3
"""Soak: many capture cycles on the real program, its web process killed now and then.

Usage: run.py <vistrel executable> [cycles, default 200] [WIDTHxHEIGHT, default 1920x1080]

The program runs under its own Xvfb, with a notification service. Each cycle starts a capture by a second launch, waits for it
to be shown and to take input, and ends it in turn with Escape (cancel), a copy of a selection
(the clipboard must then hold an image of the selection's size) or a save through the save dialog
(the file must then exist); then it waits for the fresh overlay's page to be ready. Every 40th
cycle the web process is killed instead: during the capture (40, 120, …; the capture must end by
itself) or, after an ordinary cycle, while idle (80, 160, …). Every trigger must be shown, none
turned away ("já capturando"). The memory of the program and every process it started (PSS,
summed, and the program's own) is read after start-up and every 20 cycles.

Prints one line per 20 cycles and a summary; exits non-zero when a capture was not shown.
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "tests", "e2e"))

from lib import faults, overlay, processes, program as program_lib  # noqa: E402
from lib.program import UserHome  # noqa: E402
from lib.resident import PRELOADED, READY, REFUSED, start_capture, start_resident, write_settings  # noqa: E402
from lib.tray import windows_of_type  # noqa: E402
from lib.x_session import XSession, wait_until  # noqa: E402

KILL_EVERY = 40
MEMORY_EVERY = 20
SELECTION = (300, 200, 700, 500)
LOST = r"\[ERROR\] overlay: overlay-0 perdido \(processo web [^)]*\); %s$"
SAVE_DIALOG = "^Salvar Screenshot$"  # an xdotool --name pattern


def pss_kib(root):
    """PSS in KiB of a process and of all its descendants (its web and network processes)."""
    own, *others = (processes.memory_kib(pid)[0] for pid in processes.descendants(root))
    return own, sum(others)


def report(cycle, memory, seconds):
    own, others = memory
    print("cycle %4d  PSS %7.1f MiB (program %6.1f, its web processes %6.1f)  %4.0f s" % (
        cycle, (own + others) / 1024, own / 1024, others / 1024, seconds), flush=True)


class Soak:
    def __init__(self, session, program, folder):
        self.session, self.program, self.folder = session, program, folder

    def fresh_overlay(self):
        self.program.wait_for_logs(PRELOADED, READY)

    def cancel(self, cycle):
        self.session.run("xdotool", "key", "Escape")

    def copy(self, cycle):
        # A width of its own, so that the image of the previous copy is not taken for this one's.
        left, top, right, bottom = selection = (SELECTION[0], SELECTION[1], SELECTION[2] + cycle % 97, SELECTION[3])
        overlay.drag_select(self.session, *selection)
        overlay.click_action(self.session, selection, "copy")
        overlay.wait_for_clipboard_image(self.session, right - left, bottom - top)

    def save(self, cycle):
        target = os.path.join(self.folder, "soak-%d.png" % cycle)
        overlay.drag_select(self.session, *SELECTION)
        overlay.click_action(self.session, SELECTION, "save")
        dialog = wait_until(lambda: self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG), "the save dialog")[0]
        self.session.run("xdotool", "windowfocus", "--sync", dialog, "key", "ctrl+a")
        self.session.run("xdotool", "type", "--delay", "10", target)
        self.session.run("xdotool", "key", "Return")

        def closed():
            if not self.session.window_ids("--onlyvisible", "--name", SAVE_DIALOG):
                return True
            if windows_of_type(self.session, "COMBO"):  # the completions list took the Return
                self.session.run("xdotool", "key", "Return")
            return False
        wait_until(closed, "the save dialog to close")
        wait_until(lambda: os.path.exists(target), "the saved file")

    def kill_during_capture(self):
        faults.kill_web_processes(self.program)
        self.program.wait_for_log(LOST % "captura encerrada")

    def kill_while_idle(self):
        faults.kill_web_processes(self.program)
        self.program.wait_for_log(LOST % "overlays recriados")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    executable = os.path.abspath(sys.argv[1])
    cycles = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    size = sys.argv[3] if len(sys.argv) > 3 else "1920x1080"
    program_lib.PROGRAM = executable
    actions = ("cancel", "copy", "save")
    counts = {"triggered": 0, "shown": 0, "killed during a capture": 0, "killed while idle": 0}
    counts.update({action: 0 for action in actions})
    memory = []
    with XSession(size) as session, tempfile.TemporaryDirectory(prefix="vistrel-soak-") as folder:
        session.show_picture()
        session.start_notifications()  # copy and save tell the user through it
        home = UserHome()
        write_settings(home)
        program = start_resident(session, home)
        soak = Soak(session, program, folder)
        start, began, cycle = program.mark(), time.monotonic(), 0
        try:
            memory.append(pss_kib(program.process.pid))
            report(0, memory[-1], 0)
            for cycle in range(1, cycles + 1):
                counts["triggered"] += 1
                start_capture(session, program)
                counts["shown"] += 1
                if cycle % KILL_EVERY == 0 and (cycle // KILL_EVERY) % 2 == 1:
                    soak.kill_during_capture()
                    counts["killed during a capture"] += 1
                else:
                    action = actions[cycle % len(actions)]
                    getattr(soak, action)(cycle)
                    counts[action] += 1
                soak.fresh_overlay()
                if cycle % KILL_EVERY == 0 and (cycle // KILL_EVERY) % 2 == 0:
                    soak.kill_while_idle()
                    counts["killed while idle"] += 1
                    soak.fresh_overlay()
                if cycle % MEMORY_EVERY == 0:
                    memory.append(pss_kib(program.process.pid))
                    report(cycle, memory[-1], time.monotonic() - began)
        except BaseException:
            print("stopped at cycle %d\n%s" % (cycle, program.describe(60)), flush=True)
            raise
        finally:
            refused = program.logs_since(start, REFUSED)
            errors = program.logs_since(start, r"\[ERROR\]")
            program.stop()
            home.remove()
    totals = [(own + others) / 1024 for own, others in memory]
    programs = [own / 1024 for own, _ in memory]
    print("\n%d cycles at %s in %.0f s" % (cycles, size, time.monotonic() - began))
    for name, number in counts.items():
        print("  %-24s %d" % (name, number))
    print("  %-24s %d" % ("triggers turned away", len(refused)))
    print("  %-24s %d" % ("error records", len(errors)))
    for line in sorted(set(line.split("] ", 1)[-1] for line in errors)):
        print("      " + line)
    for name, values in (("PSS MiB, all", totals), ("PSS MiB, program", programs)):
        print("  %-17s after start-up %.1f, min %.1f, max %.1f, at the end %.1f" % (
            name, values[0], min(values), max(values), values[-1]))
    return 0 if counts["shown"] == counts["triggered"] == cycles and not refused else 1


if __name__ == "__main__":
    sys.exit(main())
