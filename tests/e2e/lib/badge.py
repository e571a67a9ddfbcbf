"""The status badge as the user sees it: its text and its mark, read from the screen while it is open.

    place = badge.window(screen_width, screen_height)   # x, y, width, height of its window
    watch = badge.Watch(session, place)                  # before the action that shows the badge
    ... the action ...
    seen = watch.wait_for("Imagem copiada!")             # every text it showed until that one, with its mark
    seen[-1].frame                                       # the window's pixels when it showed it
    seen = badge.watch(session, is_open, place)          # or: all it showed while `is_open`

The text is read by OCR from the badge's pixels to the right of its mark, so what is checked is
what the page drew, not what the program meant to send.
"""
import collections
import difflib
import os
import re
import subprocess
import threading

from .x_session import WAIT, PixelReader, wait_until

# The window: the badge's place of 160 by 40 (16 from the screen's right edge, 56 above its bottom)
# with room around it for the box's shadow and for a wider box.
ROOM_LEFT, ROOM_ABOVE = 60, 12
SIZE = (60 + 160 + 16, 12 + 40 + 24)

# The box in the window: 176 wide against the place's right edge, its padding, a 16-pixel row and its
# border high. Around it the window is transparent and shows the screen, which may be light.
BOX = (ROOM_LEFT + 160 - 176, ROOM_ABOVE, 176, 8 + 16 + 8 + 2)
# In the box: the mark (spinner, tick or cross) after the border and padding; the text after the
# mark and the gap. The border and rounded corners are left out around the text.
MARK = (1 + 16, 1 + 8, 16, 16)
TEXT_LEFT = 1 + 16 + 16 + 8 - 1
EDGE = 3


def window(screen_width, screen_height):
    return (screen_width - 160 - 16 - ROOM_LEFT, screen_height - 40 - 16 - 40 - ROOM_ABOVE) + SIZE


# What the badge showed for a while: its text as read, its mark ("tick", "cross" or None: the
# spinner, or nothing that reads as a mark) and the last of the window's pixels that showed them.
Sight = collections.namedtuple("Sight", "text mark frame")


class Watch:
    """Keeps the pixels of the badge's window from its start until `stop`, read straight from the
    X server as often as they come: a badge lives a second and a half, which on a busy machine may
    pass before the test looks at it."""

    def __init__(self, session, place):
        self.place = place
        self.reader = PixelReader(session)
        self.frames = []  # each new look of the window
        self.read = {}  # frame: its Sight, or None where no text reads
        self.stopped = threading.Event()
        self.keeper = threading.Thread(target=self._keep_frames, daemon=True)
        self.keeper.start()

    def _keep_frames(self):
        while not self.stopped.is_set():
            frame = self.reader.pixels(*self.place)
            if not self.frames or self.frames[-1] != frame:
                self.frames.append(frame)
            self.stopped.wait(0.002)

    def sights(self):
        """What the frames kept so far showed, in order, each once."""
        seen = []
        for frame in list(self.frames):
            if frame not in self.read:  # the same pixels read the same: read each once
                text = read(text_area(frame))
                self.read[frame] = Sight(text, mark_of(frame), frame) if text else None
            sight = self.read[frame]
            if sight is None:
                continue
            if seen and seen[-1][:2] == sight[:2]:
                seen.pop()
            seen.append(sight)
        return seen

    def wait_for(self, text):
        """Waits until the badge has shown `text` with its mark, then stops; returns what it showed."""
        seen = []

        def shown():
            seen[:] = self.sights()
            return showed(text, seen)
        try:
            wait_until(shown, "the badge to show %r" % text)
        except AssertionError as timeout:
            raise AssertionError("%s; it showed %r" % (timeout, [sight[:2] for sight in seen])) from None
        finally:
            self.stop()
        return seen

    def stop(self):
        if not self.stopped.is_set():
            self.stopped.set()
            self.keeper.join()
            self.reader.close()


def watch(session, is_open, place):
    """Waits for the badge to open, keeps its window's pixels until it closes, and returns what it
    showed, in order, each once."""
    kept = Watch(session, place)
    try:
        wait_until(is_open, "the badge at %r" % (place,))
        wait_until(lambda: not is_open(), "the badge at %r to close" % (place,))
    finally:
        kept.stop()
    return kept.sights()


# Every text the badge can show, with the mark it goes with. OCR may drop or add a letter or a
# stray mark, so a read counts as the text it is closest to, and only when it is close.
MARKS = {"Upando...": None, "Link copiado!": "tick", "Erro no upload": "cross", "Imagem copiada!": "tick",
         "Imagem salva!": "tick"}
CLOSE = 0.8


def showed(text, seen):
    """Whether one of the texts read is `text` (closer to it than to any other text of the badge),
    shown with its own mark."""
    assert text in MARKS, text
    return any(closest(sight.text) == text and sight.mark == MARKS[text] for sight in seen)


def closest(read_text):
    likeness = {text: difflib.SequenceMatcher(None, text, read_text).ratio() for text in MARKS}
    best = max(likeness, key=likeness.get)
    return best if likeness[best] >= CLOSE else None


def pixel(frame, x, y):
    """The colour at `x`, `y` of the box in `frame`, the window's pixels (outside the box too)."""
    i = ((BOX[1] + y) * SIZE[0] + BOX[0] + x) * 4
    return tuple(frame[i:i + 3])


def mark_of(frame):
    """"tick" where the mark's pixels are the accent green, "cross" where they are red, else None."""
    x, y, width, height = MARK
    colours = [pixel(frame, x + dx, y + dy) for dy in range(height) for dx in range(width)]
    green = sum(g > 150 and g > r + 80 for r, g, b in colours)
    red = sum(r > 150 and r > g + 60 for r, g, b in colours)
    if green >= 10 and red == 0:
        return "tick"
    if red >= 10 and green == 0:
        return "cross"
    return None


def ghost_of_the_spinner(frame):
    """How far the ring where the spinner turned strays from the box's bare ground, away from the
    mark drawn there now (0: clean; a ghost of the spinner's bright arc shows as some 18)."""
    x, y, width, height = MARK
    patch = [pixel(frame, 6 + dx, y + dy) for dy in range(3) for dx in range(3)]
    ground = [sum(channel) / len(patch) for channel in zip(*patch)]
    off = {(dx, dy): max(abs(a - b) for a, b in zip(pixel(frame, x + dx, y + dy), ground))
           for dy in range(height) for dx in range(width)}
    mark = [point for point, value in off.items() if value > 40]
    centre = (width - 1) / 2
    ring = [value for (dx, dy), value in off.items()
            if 5.5 <= ((dx - centre) ** 2 + (dy - centre) ** 2) ** 0.5 <= 8
            and all(abs(dx - mx) > 2 or abs(dy - my) > 2 for mx, my in mark)]
    return max(ring, default=0)


def text_room(frame):
    """Pixels between the last letter's right end and the box's right edge (the box's padding and
    border: 17), or None with no letter at all. A letter's pixel is light, as read() takes it."""
    rows = range(MARK[1], MARK[1] + MARK[3])  # the text's row, clear of the rounded corners
    lit = [x for x in range(TEXT_LEFT, BOX[2]) for y in rows if sum(pixel(frame, x, y)) > 3 * 150]
    return BOX[2] - 1 - max(lit) if lit else None


def shadow_below(frame):
    """The colours down the window from the box's bottom edge to the window's, under the box's
    middle: its shadow over what lies beneath."""
    return [pixel(frame, BOX[2] // 2, y) for y in range(BOX[3], SIZE[1] - BOX[1])]


def text_area(frame):
    return b"".join(bytes(b for x in range(TEXT_LEFT, BOX[2] - EDGE) for b in pixel(frame, x, y) + (255,))
                    for y in range(EDGE, BOX[3] - EDGE))


def read(rgba):
    """The text in light letters on the badge's dark ground, on one line. Only the letters are
    kept (what shows through the ground is darker), as black on white."""
    size = "%dx%d" % (BOX[2] - TEXT_LEFT - EDGE, BOX[3] - 2 * EDGE)
    image = subprocess.run(["convert", "-size", size, "-depth", "8", "rgba:-", "-alpha", "off", "-colorspace", "gray",
                            "-threshold", "55%", "-negate", "-scale", "400%", "png:-"],
                           input=rgba, capture_output=True, check=True, timeout=WAIT).stdout
    # One thread: its threads spin while they wait for one another, which on a busy machine made
    # a read of one line take more than half a minute.
    found = subprocess.run(["tesseract", "-", "-", "--psm", "6"], input=image, capture_output=True, check=True,
                           timeout=WAIT, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout.decode("utf-8", "replace")
    return re.sub(r"\s+", " ", found).strip()
