"""Faults a long-running program meets, done to it from outside: its web process killed or stopped,
one of its windows closed (the request a window manager sends for Alt+F4) or destroyed.

    faults.kill_web_processes(program)         # SIGKILL every WebKitWebProcess it started
    faults.request_close(session, window)      # WM_DELETE_WINDOW, as a window manager sends it
    faults.destroy_window(session, window)     # XDestroyWindow from another client
"""
import ctypes
import ctypes.util
import os
import signal

from . import processes

WEB_PROCESS = "WebKitWebProcess"


def _command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def web_processes(program):
    """Pids of the web processes among the program's descendants."""
    return [pid for pid in processes.descendants(program.process.pid)[1:]
            if WEB_PROCESS in _command_line(pid).split(" ", 1)[0]]


def signal_web_processes(program, sent):
    """Sends `sent` to every web process of the program; returns their pids (at least one)."""
    pids = web_processes(program)
    if not pids:
        raise AssertionError("the program has no web process\n" + program.describe())
    for pid in pids:
        os.kill(pid, sent)
    return pids


def kill_web_processes(program):
    return signal_web_processes(program, signal.SIGKILL)


class _ClientMessage(ctypes.Structure):  # Xlib's XClientMessageEvent, format 32
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):  # XEvent: 24 longs whatever the kind
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(session, window):
    """Sends the window the WM_DELETE_WINDOW request of the WM_PROTOCOLS protocol, as a window manager
    does when the user closes a window (Alt+F4). Xvfb has no window manager, so the test sends it."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(session.display.encode())
    if not display:
        raise RuntimeError("cannot open display " + session.display)
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", False)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", False)
        event.client.data[1] = 0  # CurrentTime
        if not xlib.XSendEvent(display, window, False, 0, ctypes.byref(event)):
            raise AssertionError("the close request could not be sent")
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def destroy_window(session, window):
    """Destroys the window from another client (XDestroyWindow), as a crashed or hostile tool may."""
    session.run("xdotool", "windowclose", str(window))
