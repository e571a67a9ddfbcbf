"""The real program resident in the tray, ready for a trigger.

    write_settings(home, hotkey="Ctrl+Shift+S")    # config.json: the defaults with these changed
    program = start_resident(session, home)         # returns once start-up is done and overlay-0 waits
    ... a trigger ...
    cancel_capture(session, program)                 # Escape on the overlay; waits until it waits again
    start_capture(session, program)                  # a second launch; returns once the capture takes input
"""
import json
import os

from . import overlay
from .program import Program

DEFAULT_SETTINGS = {"hotkey": "PrintScreen", "copyLinkAfterUpload": True, "showNotification": True,
                    "imageFormat": "png", "agentMode": False, "startWithWindows": False}


def settings_path(home):
    return os.path.join(home.config_folder, "config.json")


def write_settings(home, **changes):
    os.makedirs(home.config_folder, exist_ok=True)
    with open(settings_path(home), "w") as f:
        json.dump(dict(DEFAULT_SETTINGS, **changes), f, indent=2)


def start_resident(session, home, extra_env=None):
    program = Program(session, home, extra_env=extra_env)
    try:
        program.wait_for_log(r"setup: concluído")
        program.wait_for_log(r"overlay_ready: overlay-0 pronto")
    except BaseException:
        program.stop()
        raise
    return program


def start_capture(session, program):
    """Triggers a capture by a second launch and waits until it is shown and takes input."""
    launch = program.second_launch()
    if launch.returncode != 0:
        raise AssertionError("the second launch failed (%d): %s" % (launch.returncode, launch.stderr))
    program.wait_for_log(r"show_overlay: overlay-0$")
    overlay.wait_for_input(session, (0, 0, session.width, session.height))


def cancel_capture(session, program):
    """Ends the capture on screen with Escape and waits for the overlay to be ready for the next."""
    program.wait_for_log(r"show_overlay: overlay-0$")
    overlay.wait_for_input(session, (0, 0, session.width, session.height))
    session.run("xdotool", "key", "Escape")
    program.wait_for_log(r"overlay_ready: overlay-0 pronto")
