"""Faults a long-running program meets, done to it from outside: its web process killed or stopped,
one of its windows closed (the request a window manager sends for Alt+F4) or destroyed, the X
server gone, a folder it needs not writable.

    faults.kill_web_processes(program)         # SIGKILL every WebKitWebProcess it started
    faults.request_close(session, window)      # WM_DELETE_WINDOW, as a window manager sends it
    faults.destroy_window(session, window)     # XDestroyWindow from another client
    faults.kill_x_server(session)              # SIGKILL the session's Xvfb
    executable = faults.read_only(test, folder, PROGRAM)   # runs PROGRAM with `folder` read-only
"""
import ctypes
import ctypes.util
import os
import shlex
import signal
import stat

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


def kill_x_server(session):
    """Ends the session's X server at once, as a crash or the end of a desktop session would."""
    (server,) = [process for process in session.processes if process.args[0] == "Xvfb"]
    server.kill()
    server.wait()


def read_only(test, folder, executable):
    """An executable to start in place of `executable` that finds `folder` not writable, until the
    test ends. For an ordinary user the folder loses its write permission; root writes whatever the
    permissions, so it gets a read-only mount of the folder, private to each start (a mount
    namespace of its own), which leaves its process id unchanged."""
    if os.geteuid() != 0:
        mode = stat.S_IMODE(os.stat(folder).st_mode)
        os.chmod(folder, mode & ~0o222)
        test.addCleanup(os.chmod, folder, mode)
        return executable
    wrapper = os.path.join(os.path.dirname(folder), "read-only-%s.sh" % os.path.basename(folder))
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec unshare --mount sh -c 'mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"' %s %s \"$@\"\n"
                % (shlex.quote(folder), shlex.quote(executable)))
    os.chmod(wrapper, 0o755)
    return wrapper
