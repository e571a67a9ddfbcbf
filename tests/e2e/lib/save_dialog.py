"""The name field of a save dialog, filled and read from outside through the X selections.

    fill_name_field(session, dialog, "/a/folder/name.png")   # pasted; returns once the field holds it
    wait_for_name_field(session, dialog, "screenshot.png")   # the field has the keys and holds this
"""
import subprocess

from .x_session import wait_until


def _primary(session):
    return session.run("xclip", "-selection", "primary", "-o", check=False)


def wait_for_name_field(session, dialog, text):
    """Waits until the dialog's name field has the keys and holds `text`: Ctrl+A there makes its
    whole text the primary selection. A dialog just mapped sets its field up a moment later."""
    def holds():
        session.run("xdotool", "windowfocus", "--sync", dialog, "key", "ctrl+a")
        return _primary(session) == text
    wait_until(holds, "the name field of the save dialog to hold %r" % text)


def fill_name_field(session, dialog, text):
    """Puts `text` in the dialog's name field in place of what it held, and returns once the field
    holds it. Pasted rather than typed: the field completes names from the folders it reads
    meanwhile, and on a busy machine such a completion landed among the typed letters."""
    owner = session.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"], log="xclip", stdin=subprocess.PIPE)
    owner.stdin.write(text.encode())
    owner.stdin.close()
    wait_until(lambda: session.run("xclip", "-selection", "clipboard", "-o", check=False) == text,
               "the clipboard to hold %r" % text)

    def holds():  # a paste that came before the field had the keys is made again
        session.run("xdotool", "windowfocus", "--sync", dialog, "key", "ctrl+a", "key", "ctrl+v", "key", "ctrl+a")
        return _primary(session) == text
    wait_until(holds, "the name field of the save dialog to hold %r" % text)
