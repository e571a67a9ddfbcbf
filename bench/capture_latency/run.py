#!/usr/bin/env python3
"""Trigger → capture on screen, measured from the outside on the real program.

Usage: run.py <vistrel executable> [captures per case, default 20]

For each screen size, with and without a compositor, the program runs under its own Xvfb. Each
capture is triggered either by a second launch or by the hotkey (`xdotool key Print`); the time
just before that process starts is the trigger. The steps are timed by the arrival of the
program's log records on its standard output and by one screen pixel read straight from the X
server every millisecond or so:

  handover   second launch only: the second process's whole run, until it has handed over and ended
  capture    trigger → the "do_start_capture: … path" record (for a second launch including the
             handover; then grab, PNG encode, store)
  page       that record → "show_overlay" (event to the page, fetch, decode, draw, show)
  paint      "show_overlay" → the capture's pixels on the screen (the web view's frame; the map)
  to-show    trigger → "show_overlay"
  on-screen  trigger → the capture's pixels on the screen
  black      how long the screen showed black before that (a window mapped before it has a frame)

After each capture Escape ends it and the next waits for the fresh overlay's page to be ready, so
every capture takes the fast path; the trigger "soon" is the hotkey pressed as soon as the screen
shows the desktop again, when the fresh overlay's page is most likely still loading (its line
"path" counts the captures by the path they took). Screen content: a picture of random cells (a
worst case for the PNG encoder next to a plain desktop).
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "tests", "e2e"))

from lib import overlay  # noqa: E402
from lib.program import Program, UserHome  # noqa: E402
from lib.x_session import PixelReader, XSession  # noqa: E402

SIZES = ((1920, 1080), (3840, 2160))
READY = r"overlay_ready: overlay-0 pronto e aguardando captura$"
ANY_PATH = r"do_start_capture: (\w+) path"
SHOWN = r"show_overlay: overlay-0$"
PRELOADED = r"preload: overlay overlay-0 criado$"


def second_launch(program, session):
    launch = program.second_launch()
    if launch.returncode != 0:
        raise RuntimeError("the second launch failed: " + launch.stderr)
    return launch.started, {"handover": launch.ended - launch.started}


def hotkey(program, session):
    started = time.monotonic()
    session.run("xdotool", "key", "Print")
    return started, {}


TRIGGERS = {"launch": second_launch, "hotkey": hotkey, "soon": hotkey}


def wait_for_colour(reader, x, y, colour, timeout=10):
    deadline = time.monotonic() + timeout
    while reader.pixel(x, y) != colour:
        if time.monotonic() > deadline:
            raise RuntimeError("the screen never showed %s again" % (colour,))


def wait_for_paint(reader, x, y, desktop, timeout=10):
    """Polls one pixel until it is neither the desktop's nor black: the dimmed capture. Returns the
    time of that and the time the pixel first turned black (or None)."""
    black = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        colour = reader.pixel(x, y)
        now = time.monotonic()
        if colour == (0, 0, 0):
            black = black or now
        elif colour != desktop:
            return now, black
    raise RuntimeError("the capture never showed on the screen")


def measure(executable, width, height, compositor, trigger, captures):
    steps, paths = {}, {}
    with XSession("%dx%d" % (width, height)) as session:
        picture = session.show_picture()
        if compositor:
            session.start_compositor()
        x, y = width // 2 + 3, height // 2 + 3
        desktop = tuple(picture[(y * width + x) * 4:(y * width + x) * 4 + 3])
        reader = PixelReader(session)
        home = UserHome()
        program = Program(session, home, executable=executable)
        try:
            program.wait_for_log(READY)
            for _ in range(captures):
                started, own_steps = TRIGGERS[trigger](program, session)
                painted, black = wait_for_paint(reader, x, y, desktop)
                captured, path = program.wait_for_log(ANY_PATH)
                paths[path.group(1)] = paths.get(path.group(1), 0) + 1
                shown, _ = program.wait_for_log(SHOWN)
                own_steps.update({"capture": captured - started, "page": shown - captured, "paint": painted - shown,
                                  "to-show": shown - started, "on-screen": painted - started,
                                  "black": painted - black if black else 0.0})
                for step, seconds in own_steps.items():
                    steps.setdefault(step, []).append(seconds * 1000)
                overlay.wait_for_input(session, (0, 0, width, height))
                session.run("xdotool", "key", "Escape")
                if trigger == "soon":
                    wait_for_colour(reader, x, y, desktop)
                else:
                    program.wait_for_logs(PRELOADED, READY)
        finally:
            program.stop()
            home.remove()
            reader.close()
    return steps, paths


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    executable = os.path.abspath(sys.argv[1])
    captures = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    print("%-10s %-11s %-7s %-10s %8s %8s %8s %8s   (ms, %d captures)" % (
        "size", "compositor", "trigger", "step", "median", "p90", "min", "max", captures))
    for width, height in SIZES:
        for compositor in (False, True):
            for trigger in TRIGGERS:
                steps, paths = measure(executable, width, height, compositor, trigger, captures)
                case = "%-10s %-11s %-7s" % ("%dx%d" % (width, height), "xcompmgr" if compositor else "none", trigger)
                for step, ms in steps.items():
                    ms.sort()
                    print("%s %-10s %8.1f %8.1f %8.1f %8.1f" % (
                        case, step, statistics.median(ms), ms[int(0.9 * (len(ms) - 1))], ms[0], ms[-1]), flush=True)
                print("%s %-10s %s" % (case, "path", ", ".join("%s %d" % p for p in sorted(paths.items()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
