"""The status badge as the user sees it: its text, read from the screen.

    watch = badge.Watch(session, (x, y, 160, 40))   # before the action that shows the badge
    ... the action ...
    watch.wait_for("Imagem copiada!")                 # the texts read until that one came

The text is read by OCR from the badge's pixels to the right of its icon, so what is checked is
what the page drew, not what the program meant to send.
"""
import difflib
import os
import re
import subprocess
import threading

from .x_session import WAIT, PixelReader, wait_until

# The page's padding, icon and gap come before the text; the border and rounded corners are
# left out around it. The badge's box is its padding, a 16-pixel row and its border high; below
# it the window is transparent and shows the screen, which may be light.
TEXT_LEFT = 16 + 16 + 8
EDGE = 3
BOX_HEIGHT = 8 + 16 + 8 + 2


class Watch:
    """Keeps the pixels of the badge's place from its start until `stop`, read straight from the X
    server as often as they come: a badge lives a second and a half, which on a busy machine may
    pass before the test looks at it."""

    def __init__(self, session, place):
        self.place = place
        self.reader = PixelReader(session)
        self.frames = []  # each new look of the text area
        self.stopped = threading.Event()
        self.keeper = threading.Thread(target=self._keep_frames, daemon=True)
        self.keeper.start()

    def _keep_frames(self):
        while not self.stopped.is_set():
            frame = text_area(self.reader.pixels(*self.place), self.place[2])
            if not self.frames or self.frames[-1] != frame:
                self.frames.append(frame)
            self.stopped.wait(0.002)

    def wait_for(self, text):
        """Waits until the badge has shown `text`, then stops; returns the texts read, in order."""
        texts, read_frames = [], set()

        def shown():
            for frame in list(self.frames):
                if frame in read_frames:
                    continue  # the same pixels read the same: read each once
                read_frames.add(frame)
                found = read(frame, self.place[2] - TEXT_LEFT)
                if found and (not texts or texts[-1] != found):
                    texts.append(found)
            return showed(text, texts)
        try:
            wait_until(shown, "the badge to show %r" % text)
        except AssertionError as timeout:
            raise AssertionError("%s; it showed %r" % (timeout, texts)) from None
        finally:
            self.stop()
        return texts

    def stop(self):
        if not self.stopped.is_set():
            self.stopped.set()
            self.keeper.join()
            self.reader.close()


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
