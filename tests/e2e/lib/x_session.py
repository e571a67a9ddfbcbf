"""A private X display for one test file, and what a desktop test needs around it.

    with XSession("1280x800") as x:
        desktop = x.show_picture()     # optional: known pixels on the screen
        x.start_compositor()           # optional: xcompmgr
        x.start_tray()                 # optional: trayer, returns its panel window
        x.start_notifications()        # optional: private session bus + dunst
        x.start_accessibility()        # optional: private session bus + AT-SPI bus
        x.run("xdotool", "key", "Print")

The X server is Xvfb on a number it picks itself (-displayfd) and it survives its clients
(-noreset). Nothing of the caller's desktop leaks in: `env` has no XDG_ or DBUS_ variables and
points the session bus at a socket that does not exist until `start_bus`. Every process started
here is ended by `close`, newest first; their standard error is kept under `logs_folder`.
"""
import ctypes
import ctypes.util
import os
import random
import shutil
import subprocess
import tempfile
import threading
import time

WAIT = 30  # seconds any single step may take before a test fails (generous: the machine may be busy)


def wait_until(predicate, what="a condition", timeout=WAIT, step=0.05):
    """Polls predicate until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


# A session bus that starts no service on demand: only what a test runs is on it.
_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class XSession:
    def __init__(self, size="1280x800", depth=24):
        self.width, self.height = (int(n) for n in size.split("x"))
        self.folder = tempfile.mkdtemp(prefix="vistrel-x-")
        self.logs_folder = self.path("logs")
        self.processes = []
        self.bus_address = None
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("XDG_", "DBUS_", "DISPLAY", "WAYLAND"))}
        self.env.update(NO_AT_BRIDGE="1", GDK_BACKEND="x11", GSETTINGS_BACKEND="memory",
                        # Unreachable until start_bus: also keeps D-Bus from launching a bus itself.
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.folder, "no-bus"))
        try:
            self._start_x(depth)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    @property
    def display(self):
        return self.env["DISPLAY"]

    def path(self, *parts):
        """A folder inside the session's temporary folder, created when missing."""
        folder = os.path.join(self.folder, *parts)
        os.makedirs(folder, exist_ok=True)
        return folder

    # ---------------------------------------------------------------- processes

    def spawn(self, argv, log=None, **kwargs):
        """Starts a process on this display; its standard error goes to logs_folder/<log>."""
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        if "stderr" in kwargs:
            process = subprocess.Popen(argv, **kwargs)
        else:
            with open(os.path.join(self.logs_folder, log or os.path.basename(argv[0])), "a") as errors:
                process = subprocess.Popen(argv, stderr=errors, **kwargs)
        self.processes.append(process)
        return process

    def run(self, *argv, check=True, binary=False, timeout=WAIT):
        """Runs an X client to its end and returns its standard output."""
        done = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout, text=not binary,
                              stdin=subprocess.DEVNULL)
        if check and done.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(argv), done.returncode, done.stderr))
        return done.stdout

    def logs(self):
        """What the processes started here wrote to standard error (for a failure's message)."""
        parts = []
        for name in sorted(os.listdir(self.logs_folder)):
            with open(os.path.join(self.logs_folder, name), errors="replace") as f:
                parts.append("--- %s\n%s" % (name, f.read()[-3000:]))
        return "\n".join(parts)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
        shutil.rmtree(self.folder, ignore_errors=True)

    # ---------------------------------------------------------------- the desktop around the program

    def _start_x(self, depth):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                    "%dx%dx%d" % (self.width, self.height, depth), "-nolisten", "tcp", "-noreset"],
                   log="xvfb", pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number.isdigit():
            raise RuntimeError("the X server did not start:\n" + self.logs())
        self.env["DISPLAY"] = ":" + number

    def start_bus(self):
        """A private session bus; `env` points at it from now on."""
        if self.bus_address:
            return self.bus_address
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as f:
            f.write(_BUS_CONFIG.format(socket=os.path.join(self.path("bus"), "socket")))
        bus = self.spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                         log="dbus", stdout=subprocess.PIPE, text=True)
        self.bus_address = bus.stdout.readline().strip()
        if not self.bus_address:
            raise RuntimeError("the session bus did not start:\n" + self.logs())
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return self.bus_address

    def bus_name_owned(self, name):
        out = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name)
        return "boolean true" in out

    def start_notifications(self):
        """dunst as the notification daemon on the private bus (started first when missing).
        Notifications stay until closed, so `dunstctl` can read them."""
        self.start_bus()
        config = os.path.join(self.folder, "dunstrc")
        with open(config, "w") as f:
            f.write("[global]\n    timeout = 0\n")
        dunst = self.spawn(["dunst", "-config", config], log="dunst")
        wait_until(lambda: self.bus_name_owned("org.freedesktop.Notifications"), "the notification daemon")
        return dunst

    def set_monitors(self, places, millimetres=None):
        """XRandR monitors at these (x, y, width, height), listed in this order, in place of those
        set before. The first takes over Xvfb's one output, whose own monitor then goes away.
        `millimetres`: each monitor's physical (width, height), 170x212 where not given."""
        for line in self.run("xrandr", "--listmonitors").splitlines()[1:]:
            name = line.split()[1].lstrip("+*")
            if name.startswith("monitor-"):
                self.run("xrandr", "--delmonitor", name)
        for index, (x, y, width, height) in enumerate(places):
            across, down = millimetres[index] if millimetres else (170, 212)
            self.run("xrandr", "--setmonitor", "monitor-%d" % index,
                     "%d/%dx%d/%d+%d+%d" % (width, across, height, down, x, y), "screen" if index == 0 else "none")
        listed = self.run("xrandr", "--listmonitors")
        if not listed.startswith("Monitors: %d\n" % len(places)):
            raise AssertionError("the monitors were not set: " + listed)

    def start_accessibility(self):
        """The accessibility bus beside the private session bus; programs started from now on
        join it (they were kept off it by NO_AT_BRIDGE), so lib.accessibility can read them."""
        self.start_bus()
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], log="at-spi")
        wait_until(lambda: self.bus_name_owned("org.a11y.Bus"), "the accessibility bus")
        self.env.pop("NO_AT_BRIDGE", None)

    def start_compositor(self):
        """xcompmgr; returns once it holds the compositing selection (it then has its window)."""
        compositor = self.spawn(["xcompmgr"], log="xcompmgr")
        wait_until(lambda: '"xcompmgr"' in self.run("xwininfo", "-root", "-children"), "the compositor")
        return compositor

    def start_tray(self):
        """trayer at the top right; returns its panel window id (decimal text)."""
        self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                    "--height", "32", "--transparent", "false", "--SetDockType", "false", "--expand", "false"],
                   log="trayer")
        return wait_until(lambda: self.window_ids("--classname", "panel"), "the tray host's panel")[0]

    # ---------------------------------------------------------------- looking at the screen

    def window_ids(self, *search):
        """Windows `xdotool search` finds (decimal ids); none is not an error."""
        return self.run("xdotool", "search", *search, check=False).split()

    def child_windows(self, window="-root"):
        """(id, xwininfo line, x, y, width, height) of a window's direct children, topmost first."""
        found = []
        target = ["-root"] if window == "-root" else ["-id", str(window)]
        for line in self.run("xwininfo", *target, "-children").splitlines():
            words = line.split()
            if not words or not words[0].startswith("0x"):
                continue  # header lines
            geometry = next((w for w in words if "+" in w and "x" in w and w[0].isdigit()), None)
            if geometry is None:
                continue  # a window that went away while it was being listed
            size, x, y = geometry.split("+")[:3]
            width, height = size.split("x")
            found.append((int(words[0], 16), line, int(x), int(y), int(width), int(height)))
        return found

    def is_viewable(self, window):
        return "IsViewable" in self.run("xwininfo", "-id", str(window), check=False)

    def window_exists(self, window):
        return subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                              stdin=subprocess.DEVNULL).returncode == 0

    def screen_pixels(self, x=0, y=0, width=None, height=None):
        """RGBA bytes of a screen rectangle as the X server holds it (what a compositor painted)."""
        geometry = "%dx%d+%d+%d" % (width or self.width, height or self.height, x, y)
        return self.run("import", "-window", "root", "-crop", geometry, "-depth", "8", "rgba:-", binary=True)

    def show_picture(self, seed=1, colours=(b"\xff\x80\x10", b"\x10\x40\xc0"), cell=8):
        """Covers the screen with a window (ImageMagick's display) showing `cell`×`cell` cells of two
        colours in a seeded random order: no two places look alike, so a shifted or swapped copy shows.
        A window rather than the root's background, so that a compositor shows it as it is.
        Returns the screen's RGBA pixels once they are the picture's. Do not click it: a click
        opens display's menu."""
        choose = random.Random(seed).choice
        rows = []
        for top in range(0, self.height, cell):
            row = b"".join(choose(colours) * cell for _ in range(0, self.width, cell))[:self.width * 3]
            rows.append(row * min(cell, self.height - top))
        rgb = b"".join(rows)
        path = os.path.join(self.folder, "picture.ppm")
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height) + rgb)
        self.spawn(["display", "-borderwidth", "0", "-geometry", "+0+0", "-title", "picture", path], log="display")
        rgba = bytearray(b"\xff" * (self.width * self.height * 4))
        for channel in range(3):
            rgba[channel::4] = rgb[channel::3]
        rgba = bytes(rgba)
        wait_until(lambda: self.screen_pixels() == rgba, "the picture to be shown")
        return rgba


class ButtonWatcher:
    """An ordinary X client window (xev) that logs the mouse buttons pressed on it."""

    def __init__(self, session, x, y, width, height):
        self.session = session
        # Line-buffered, so each event is readable as soon as it is printed.
        self.process = session.spawn(["stdbuf", "-oL", "xev", "-geometry", "%dx%d+%d+%d" % (width, height, x, y),
                                      "-event", "button"], log="xev", stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()  # "Outer window is 0x…, inner window is 0x…"
        if "Outer window is" not in first:
            raise RuntimeError("xev did not start: %r" % first)
        self.window = int(first.split()[3].rstrip(","), 16)
        self.lines = []
        threading.Thread(target=lambda: self.lines.extend(self.process.stdout), daemon=True).start()
        wait_until(lambda: session.is_viewable(self.window), "the watcher window to be mapped")

    def presses(self):
        return sum(1 for line in list(self.lines) if line.startswith("ButtonPress"))


class PixelReader:
    """Reads single screen pixels straight from the X server (Xlib through ctypes): cheap enough to
    poll every millisecond or two, unlike a screenshot, so it can time when something appears."""

    _ZPIXMAP, _ALL_PLANES = 2, 0xFFFFFFFF

    class _Image(ctypes.Structure):  # the head of Xlib's XImage, up to its data pointer
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8))]

    def __init__(self, session):
        self.xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.POINTER(self._Image)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xlib.XFree.argtypes = [ctypes.c_void_p]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(session.display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + session.display)
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def pixel(self, x, y):
        """(red, green, blue) at x, y of a 24-bit TrueColor screen."""
        image = self.xlib.XGetImage(self.display, self.root, x, y, 1, 1, self._ALL_PLANES, self._ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        blue, green, red = image.contents.data[0], image.contents.data[1], image.contents.data[2]
        # What XDestroyImage does for an image Xlib made: its data, then the record.
        self.xlib.XFree(image.contents.data)
        self.xlib.XFree(image)
        return red, green, blue

    def pixels(self, x, y, width, height):
        """RGBA bytes of a screen rectangle, as `XSession.screen_pixels` gives them, without starting a process."""
        image = self.xlib.XGetImage(self.display, self.root, x, y, width, height, self._ALL_PLANES, self._ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        bgrx = bytearray(ctypes.string_at(image.contents.data, width * height * 4))
        self.xlib.XFree(image.contents.data)
        self.xlib.XFree(image)
        rgba = bytearray(len(bgrx))
        rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4] = bgrx[2::4], bgrx[1::4], bgrx[0::4], b"\xff" * (width * height)
        return bytes(rgba)

    def close(self):
        if self.display:
            self.xlib.XCloseDisplay(self.display)
            self.display = None
