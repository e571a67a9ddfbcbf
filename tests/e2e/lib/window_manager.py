"""A real window manager on an XSession, with or without a compositor, as users' desktops have:
it frames, places, stacks and focuses windows its own way.

    desktop = DESKTOPS["metacity"]
    start_desktop(session, desktop)       # returns once the window manager (and compositor) run
    focused_window(session)               # the window with the keyboard focus

Each window manager gets a home of its own under the session's folder (some write their settings
there on the first start) and a session bus (one keeps its settings behind it).
"""
import ctypes
import ctypes.util
import os
from dataclasses import dataclass

from .x_session import wait_until


@dataclass(frozen=True)
class Desktop:
    name: str
    argv: tuple  # the window manager
    xcompmgr: bool = False  # a compositor beside it
    composites: bool = False  # the window manager composites itself
    # The program's capture hotkey there: a window manager that binds PrintScreen itself leaves
    # the program its fallback.
    capture_key: str = "Print"
    settings: tuple = ()  # (path in its home, text): settings where the distribution's do not fit a test

    @property
    def composited(self):
        return self.xcompmgr or self.composites


# Its wallpaper setter fails here and says so in a window in the middle of the screen.
_FLUXBOX = ((".fluxbox/overlay", "background: none\n"),)

DESKTOPS = {desktop.name: desktop for desktop in (
    Desktop("openbox", ("openbox", "--sm-disable"), capture_key="ctrl+shift+s"),
    Desktop("openbox+xcompmgr", ("openbox", "--sm-disable"), xcompmgr=True, capture_key="ctrl+shift+s"),
    Desktop("fluxbox", ("fluxbox",), settings=_FLUXBOX),
    Desktop("fluxbox+xcompmgr", ("fluxbox",), xcompmgr=True, settings=_FLUXBOX),
    Desktop("xfwm4", ("xfwm4", "--compositor=on"), composites=True),
    Desktop("xfwm4-no-compositor", ("xfwm4", "--compositor=off")),
    Desktop("metacity", ("metacity", "--sm-disable", "--composite"), composites=True),
    Desktop("metacity-no-compositor", ("metacity", "--sm-disable", "--no-composite")),
)}


def selection_owned(session, name):
    """Whether a client owns the selection `name` (Xlib through ctypes: no command line tool tells)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetSelectionOwner.restype = ctypes.c_ulong
    xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(session.display.encode())
    if not display:
        raise RuntimeError("cannot open display " + session.display)
    try:
        return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, name.encode(), 0)) != 0
    finally:
        xlib.XCloseDisplay(display)


def start_desktop(session, desktop):
    """Starts the window manager of `desktop` (and xcompmgr where it has one); returns once the
    window manager has taken the screen and, where windows are composited, the compositor runs."""
    session.start_bus()
    home = session.path("window-manager")
    env = dict(session.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    for path, text in desktop.settings:
        os.makedirs(os.path.dirname(os.path.join(home, path)), exist_ok=True)
        with open(os.path.join(home, path), "w") as f:
            f.write(text)
    session.spawn(list(desktop.argv), log="window-manager", env=env)
    # Each names itself on the root window once it manages the screen; a compositor owns _NET_WM_CM_S0.
    wait_until(lambda: "window id" in session.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
               "%s to manage the screen" % desktop.name)
    if desktop.xcompmgr:
        session.start_compositor()
    if desktop.composited:
        wait_until(lambda: selection_owned(session, "_NET_WM_CM_S0"), "the compositor of %s" % desktop.name)


def focused_window(session):
    """The window (decimal id) that has the keyboard focus, or None."""
    focus = session.run("xdotool", "getwindowfocus", check=False).strip()
    return int(focus) if focus.isdigit() else None
