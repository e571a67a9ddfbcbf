"""The status badge as the user sees it: its text, read from the screen while it is open.

    texts = badge.watch(session, is_open, (x, y, 160, 40))   # every text it showed, in order
    badge.showed("Imagem copiada!", texts)

The text is read by OCR from the badge's pixels to the right of its icon, so what is checked is
what the page drew, not what the program meant to send.
"""
import difflib
import os
import re
import subprocess
import threading
import time

from .x_session import WAIT, PixelReader, wait_until

# The page's padding, icon and gap come before the text; the border and rounded corners are
# left out around it. The badge's box is its padding, a 16-pixel row and its border high; below
# it the window is transparent and shows the screen, which may be light.
TEXT_LEFT = 16 + 16 + 8
EDGE = 3
BOX_HEIGHT = 8 + 16 + 8 + 2
STEADY = 0.05  # seconds a text stays at the least; a fade changes the pixels every frame


def watch(session, is_open, place):
    """Waits for the badge to open, keeps its pixels until it closes, and returns the texts it
    showed, in order, each once. The pixels are read straight from the X server as often as they
    can be, beside the slower look whether the badge is still open, so that on a busy machine a
    text shown for a moment is still seen; only what stayed on screen a while (STEADY) is read,
    not each step of a fade."""
    wait_until(is_open, "the badge at %r" % (place,))
    reader = PixelReader(session)
    frames, shown_at = [], []  # each new look of the text, and when it was first seen

    def keep_frames():
        while not closed.is_set():
            frame = text_area(reader.pixels(*place), place[2])
            if not frames or frames[-1] != frame:
                frames.append(frame)
                shown_at.append(time.monotonic())
            closed.wait(0.002)
    closed = threading.Event()
    keeper = threading.Thread(target=keep_frames, daemon=True)
    keeper.start()
    try:
        wait_until(lambda: not is_open(), "the badge at %r to close" % (place,))
    finally:
        closed.set()
        keeper.join()
        reader.close()
    ends = shown_at[1:] + [time.monotonic()]
    steady = [frame for frame, start, end in zip(frames, shown_at, ends) if end - start >= STEADY]
    texts = []
    for frame in dict.fromkeys(steady):  # the same pixels read the same: read each once
        text = read(frame, place[2] - TEXT_LEFT)
        if text and (not texts or texts[-1] != text):
            texts.append(text)
    return texts


# Every text the badge can show. OCR may drop or add a letter or a stray mark, so a read counts as
# the text it is closest to, and only when it is close.
TEXTS = ("Upando...", "Link copiado!", "Erro no upload", "Imagem copiada!", "Imagem salva!")
CLOSE = 0.8


def showed(text, texts):
    """Whether one of the texts read is `text`: closer to it than to any other text of the badge."""
    assert text in TEXTS, text
    return any(closest(read_text) == text for read_text in texts)


def closest(read_text):
    likeness = {text: difflib.SequenceMatcher(None, text, read_text).ratio() for text in TEXTS}
    best = max(likeness, key=likeness.get)
    return best if likeness[best] >= CLOSE else None


def text_area(rgba, width):
    return b"".join(rgba[(y * width + TEXT_LEFT) * 4:((y + 1) * width - EDGE) * 4] for y in range(EDGE, BOX_HEIGHT - EDGE))


def read(rgba, width):
    """The text in light letters on the badge's dark ground, on one line. Only the letters are
    kept (what shows through the ground is darker), as black on white."""
    size = "%dx%d" % (width - EDGE, BOX_HEIGHT - 2 * EDGE)
    image = subprocess.run(["convert", "-size", size, "-depth", "8", "rgba:-", "-alpha", "off", "-colorspace", "gray",
                            "-threshold", "55%", "-negate", "-scale", "400%", "png:-"],
                           input=rgba, capture_output=True, check=True, timeout=WAIT).stdout
    # One thread: its threads spin while they wait for one another, which on a busy machine made
    # a read of one line take more than half a minute.
    found = subprocess.run(["tesseract", "-", "-", "--psm", "6"], input=image, capture_output=True, check=True,
                           timeout=WAIT, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout.decode("utf-8", "replace")
    return re.sub(r"\s+", " ", found).strip()
