#!/usr/bin/env python3
"""Memory of the real program around captures: idle, the peak during captures, and after them.

Usage: run.py <vistrel executable> [captures, default 20] [settle seconds after them, default 10]
(SIZES=WxH,... picks the screen sizes; default 1920x1080,3840x2160)

For each screen size the program runs under its own Xvfb with a picture of random cells on the
screen. Memory is PSS (and USS, the part no other process shares) summed over the program and
every process it started (the web and network processes), and "alone": each physical page they
have resident counted once, the figure PSS comes to on a machine where nothing else maps the same
libraries (root only; memory shared with the X server counts in full). The steps:

  idle       the overlays pre-created, before any capture (after a few quiet seconds)
  peak       the largest sum seen while the captures run (sampled every 20 ms or so)
  after      `settle` seconds after the last capture has ended and the fresh overlay is ready

Each capture is triggered by the hotkey; on every other one a region is dragged out and copied
(the page cuts out the image, the program decodes it and puts it on the clipboard), the others
end with Escape. PSS shares library pages among every process that maps them, so WebKit programs
running elsewhere on the machine lower it; compare figures from one run.
"""
import argparse
import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "tests", "e2e"))

from lib import overlay, processes  # noqa: E402
from lib.program import Program, UserHome  # noqa: E402
from lib.x_session import XSession  # noqa: E402

SIZES = tuple(tuple(int(n) for n in s.split("x")) for s in os.environ.get("SIZES", "1920x1080,3840x2160").split(","))
READY = r"overlay_ready: overlay-0 pronto e aguardando captura$"
SHOWN = r"show_overlay: overlay-0$"
PRELOADED = r"preload: overlay overlay-0 criado$"
IDLE_SETTLE = 5


def memory_kib(root):
    """(PSS, USS) in KiB summed over `root` and its descendants."""
    readings = [processes.memory_kib(pid) for pid in processes.descendants(root)]
    return sum(pss for pss, _ in readings), sum(uss for _, uss in readings)


class PeakSampler(threading.Thread):
    def __init__(self, root):
        super().__init__(daemon=True)
        self.root, self.peak, self.running = root, (0, 0), True

    def run(self):
        while self.running:
            pss, uss = memory_kib(self.root)
            self.peak = (max(self.peak[0], pss), max(self.peak[1], uss))
            time.sleep(0.02)

    def stop(self):
        self.running = False
        self.join()


def one_capture(session, program, width, height, copy):
    session.run("xdotool", "key", "Print")
    program.wait_for_log(SHOWN)
    overlay.wait_for_input(session, (0, 0, width, height))
    if copy:
        selection = (width // 4, height // 4, width // 2, height // 2)
        overlay.drag_select(session, *selection)
        overlay.click_action(session, selection, "copy")
        overlay.wait_for_clipboard_image(session, selection[2] - selection[0], selection[3] - selection[1])
    else:
        session.run("xdotool", "key", "Escape")
    program.wait_for_logs(PRELOADED, READY)


def measure(executable, width, height, captures, settle):
    with XSession("%dx%d" % (width, height)) as session:
        session.show_picture()
        home = UserHome()
        program = Program(session, home, executable=executable)
        try:
            program.wait_for_log(READY)
            time.sleep(IDLE_SETTLE)
            idle = memory_kib(program.process.pid)
            idle_alone = processes.alone_kib(processes.descendants(program.process.pid))
            sampler = PeakSampler(program.process.pid)
            sampler.start()
            for i in range(captures):
                one_capture(session, program, width, height, copy=i % 2 == 1)
            sampler.stop()
            time.sleep(settle)
            after = memory_kib(program.process.pid)
            after_alone = processes.alone_kib(processes.descendants(program.process.pid))
        finally:
            program.stop()
            home.remove()
    return idle, sampler.peak, after, (idle_alone, after_alone)


def main():
    arguments = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    arguments.add_argument("executable")
    arguments.add_argument("captures", nargs="?", type=int, default=20)
    arguments.add_argument("settle", nargs="?", type=float, default=10)
    options = arguments.parse_args()
    executable, captures, settle = os.path.abspath(options.executable), options.captures, options.settle
    print("%-10s %-6s %10s %10s %10s %12s %12s   (MiB; %d captures, after = %g s later)" % (
        "size", "", "idle", "peak", "after", "peak-idle", "after/idle", captures, settle))
    for width, height in SIZES:
        idle, peak, after, alone = measure(executable, width, height, captures, settle)
        for name, index in (("PSS", 0), ("USS", 1)):
            print("%-10s %-6s %10.0f %10.0f %10.0f %12.0f %11.0f%%" % (
                "%dx%d" % (width, height), name, idle[index] / 1024, peak[index] / 1024, after[index] / 1024,
                (peak[index] - idle[index]) / 1024, 100.0 * after[index] / idle[index]), flush=True)
        if None not in alone:
            print("%-10s %-6s %10.0f %10s %10.0f %12s %11.0f%%" % (
                "%dx%d" % (width, height), "alone", alone[0] / 1024, "-", alone[1] / 1024, "-",
                100.0 * alone[1] / alone[0]), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
