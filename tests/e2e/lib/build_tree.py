"""Where the tests find what the build made besides the program, and the sources they run.

The build tree mirrors the source tree and the program is src/main/vistrel in it, so the build
tree's root is three folders above VISTREL_PROGRAM.
"""
import os

from .program import PROGRAM

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def built(relative_path):
    """The path of a file the build made, given relative to the build tree's root."""
    if not PROGRAM:
        raise RuntimeError("VISTREL_PROGRAM names no executable")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(PROGRAM))))
    path = os.path.join(root, relative_path)
    if not os.path.exists(path):
        raise RuntimeError("not built: " + path)
    return path


def desktop_test_helper():
    """Other desktop clients for tests: a key grabber, reference tooltips and menus (see its source)."""
    return built("tests/e2e/desktop_probe/desktop_test_helper")
