#!/usr/bin/env python3
"""Launch → tray icon shown and overlays ready, measured from the outside on the real program.

Usage: run.py <vistrel executable> [starts, default 10] [NAME=VALUE ...]

Each start runs in a fresh home (so every start is a first run) on one private Xvfb of
1920x1080 with a session bus and a tray host; NAME=VALUE pairs go into the program's environment.
The time just before the process is started is zero; the steps are the arrival of the program's
log records on its standard output, and the tray icon as the tray host's window tree shows it:

  tray       "setup: tray criado" (the tray icon asked for)
  preloaded  "setup: overlays pré-carregados" (the overlay windows created, their pages not loaded)
  setup      "setup: concluído"
  icon       the icon embedded in the tray host (polled every few milliseconds)
  ready      "overlay_ready: overlay-0 pronto e aguardando captura": a capture takes the fast path
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "tests", "e2e"))

from lib.program import Program, UserHome  # noqa: E402
from lib.x_session import XSession, wait_until  # noqa: E402

RECORDS = (("tray", r"setup: tray criado$"),
           ("preloaded", r"setup: overlays pré-carregados$"),
           ("setup", r"setup: concluído$"),
           ("ready", r"overlay_ready: overlay-0 pronto e aguardando captura$"))


def icon_embedded(session, panel):
    return any('("vistrel"' in line for line in session.run("xwininfo", "-tree", "-id", str(panel)).splitlines())


def one_start(session, panel, executable, extra_env):
    home = UserHome()
    started = time.monotonic()
    program = Program(session, home, extra_env=extra_env, executable=executable)
    try:
        icon = wait_until(lambda: icon_embedded(session, panel) and time.monotonic(), "the tray icon", step=0.002)
        steps = {"icon": icon - started}
        for step, pattern in RECORDS:
            arrived, _ = program.wait_for_log(pattern)
            steps[step] = arrived - started
        return steps
    finally:
        program.stop()
        home.remove()
        wait_until(lambda: not icon_embedded(session, panel), "the tray icon to go")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    executable = os.path.abspath(sys.argv[1])
    starts = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 10
    extra_env = dict(arg.split("=", 1) for arg in sys.argv[2:] if "=" in arg)
    times = {}
    with XSession("1920x1080") as session:
        session.start_bus()
        panel = session.start_tray()
        one_start(session, panel, executable, extra_env)  # warm-up: page cache, font caches
        for _ in range(starts):
            for step, seconds in one_start(session, panel, executable, extra_env).items():
                times.setdefault(step, []).append(seconds * 1000)
    print("%-10s %8s %8s %8s   (ms from launch, %d starts)" % ("step", "median", "min", "max", starts))
    for step in sorted(times, key=lambda name: statistics.median(times[name])):
        ms = times[step]
        print("%-10s %8.1f %8.1f %8.1f" % (step, statistics.median(ms), min(ms), max(ms)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
