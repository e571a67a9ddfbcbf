"""Drives a capture's overlay page from outside, as a user does: drags out a selection, clicks the
buttons of the action bar under it, and reads the image a copy left on the clipboard.

Coordinates are screen pixels; the page has one CSS pixel per screen pixel (no scaling here).
"""
import struct
import subprocess

from .x_session import WAIT, wait_until

# The action bar sits 8 px under the selection, its right edge on the selection's: a 1 px border,
# 5 px padding, then four 34 px buttons 3 px apart (upload, copy, save, close).
_BAR_GAP, _BAR_EDGE, _BUTTON, _BUTTON_GAP = 8, 1 + 5, 34, 3
_BAR_WIDTH = 2 * _BAR_EDGE + 4 * _BUTTON + 3 * _BUTTON_GAP
ACTIONS = ("upload", "copy", "save", "close")
DIM = 0.45  # the opacity of the black the capture is shown under before a selection


def is_dimmed(colour, desktop):
    """Whether `colour` is the desktop's `desktop` under the capture's dim."""
    return all(abs(a - round(b * (1 - DIM))) <= 2 for a, b in zip(colour, desktop))


def colours_until_changed(reader, x, y, desktop):
    """The colours of one pixel, read as fast as the X server answers, until it is neither the
    desktop's `desktop` nor black; in the order seen."""
    seen = []

    def changed():
        seen.append(reader.pixel(x, y))
        return seen[-1] not in (desktop, (0, 0, 0))
    wait_until(changed, "the capture on the screen", step=0.001)
    return seen


def focused_place(session):
    """(x, y, width, height) of the program's window with the keyboard focus, or None. Only the
    program's windows count: when a capture's window closes, the focus falls back to the root
    window, which has the same place as a screen-sized overlay."""
    focus = session.run("xdotool", "getwindowfocus", check=False).strip()
    ours = focus.isdigit() and '"vistrel"' in session.run("xprop", "-id", focus, "WM_CLASS", check=False)
    info = session.run("xwininfo", "-id", focus, check=False) if ours else ""
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    try:
        return tuple(int(fields[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    except (KeyError, ValueError):
        return None


def wait_for_input(session, place):
    """Waits until the overlay at `place` (x, y, width, height) has the keyboard focus. The log's
    "show_overlay" record comes first; taking the mouse and then the focus follow it, so only the
    focus tells that the capture's window takes input."""
    wait_until(lambda: focused_place(session) == tuple(place), "the overlay at %s to take the focus" % (place,))


def drag_select(session, left, top, right, bottom, steps=6):
    """Presses at (left, top), moves in steps to (right, bottom) and releases there."""
    chain = ["mousemove", str(left), str(top), "mousedown", "1"]
    for step in range(1, steps + 1):
        chain += ["sleep", "0.03", "mousemove", str(left + (right - left) * step // steps),
                  str(top + (bottom - top) * step // steps)]
    session.run("xdotool", *chain, "sleep", "0.05", "mouseup", "1")


def select_over(session, desktop, width, selection):
    """Drags out `selection` (left, top, right, bottom) over a capture of `desktop` (the RGBA
    pixels of a screen `width` pixels wide) and waits until the selection shows the capture
    undimmed (its corner away from the size label and the tools)."""
    left, top, right, bottom = selection[0] + 4, selection[1] + 4, selection[2] - 40, selection[3] - 40
    drag_select(session, *selection)
    wait_until(lambda: session.screen_pixels(left, top, right - left, bottom - top)
               == crop(desktop, width, left, top, right, bottom), "the selection to show the capture")


def click_action(session, selection, action):
    """Clicks a button of the action bar of `selection` (left, top, right, bottom); the selection
    must lie far enough from the screen's edges for the bar to sit in its usual place."""
    _, _, right, bottom = selection
    x = right - _BAR_WIDTH + _BAR_EDGE + ACTIONS.index(action) * (_BUTTON + _BUTTON_GAP) + _BUTTON // 2
    y = bottom + _BAR_GAP + _BAR_EDGE + _BUTTON // 2
    session.run("xdotool", "mousemove", str(x), str(y), "sleep", "0.05", "click", "1")


def clipboard_targets(session):
    return session.run("xclip", "-selection", "clipboard", "-t", "TARGETS", "-o", check=False).split()


def clipboard_png(session):
    return session.run("xclip", "-selection", "clipboard", "-t", "image/png", "-o", binary=True)


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("not a PNG")
    return struct.unpack(">II", data[16:24])


def png_rgba(data):
    """The 8-bit RGBA pixels of a PNG, rows top to bottom."""
    return subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=data, capture_output=True,
                          check=True, timeout=WAIT).stdout


def wait_for_clipboard_image(session, width, height, timeout=WAIT):
    """The RGBA pixels of the clipboard's image/png once it is an image of this size."""
    def image():
        if "image/png" not in clipboard_targets(session):
            return None
        data = clipboard_png(session)
        return png_rgba(data) if png_size(data) == (width, height) else None
    return wait_until(image, "a %dx%d image on the clipboard" % (width, height), timeout)


def crop(pixels, width, left, top, right, bottom):
    """The RGBA rows of a rectangle of an image `width` pixels wide."""
    return b"".join(pixels[(y * width + left) * 4:(y * width + right) * 4] for y in range(top, bottom))
