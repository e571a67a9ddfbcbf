"""A program's tray icon in the session's tray host, used as a person uses it: hover for the
tooltip, left click, right click for the menu, pick an entry with the keyboard.

Neither a tooltip's text nor a menu's labels can be read from outside: GTK draws them. So
`WidgetReference` has the test helper draw the expected text the same way on the same display,
and a test compares the two pictures (`window_image`).
"""
import subprocess
import time

from .x_session import wait_until


def embedded_icon(session, panel, window_class):
    """The icon window (decimal id) of the program whose WM_CLASS names `window_class`, once the tray
    host `panel` has embedded it."""
    def find():
        for line in session.run("xwininfo", "-tree", "-id", str(panel)).splitlines():
            if '("%s"' % window_class in line:
                return str(int(line.split()[0], 16))
    return wait_until(find, "the tray icon of %s to be embedded" % window_class)


def icon_in_any_tray(session, window_class):
    """The icon window (decimal id) of the program whose WM_CLASS names `window_class`, once any
    tray host has embedded it: trayer, or a window manager's own (fluxbox's toolbar holds one).
    An embedded icon is a small window below a top-level window, never one itself."""
    def find():
        for line in session.run("xwininfo", "-root", "-tree").splitlines():
            words = line.split()
            if '("%s"' % window_class not in line or len(line) - len(line.lstrip()) <= 5:
                continue  # another program's window, or a child of the root
            size = next((w for w in words if "x" in w and "+" in w and w[0].isdigit()), "0x0+").split("+")[0]
            if max(int(n) for n in size.split("x")) <= 64:
                return str(int(words[0], 16))
    return wait_until(find, "the tray icon of %s to be embedded" % window_class)


def windows_of_type(session, kind):
    """Viewable top-level windows whose _NET_WM_WINDOW_TYPE is `kind` (e.g. "POPUP_MENU", "TOOLTIP")."""
    found = []
    for window, *_ in session.child_windows():
        if not session.is_viewable(window):
            continue
        if "_NET_WM_WINDOW_TYPE_" + kind in session.run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE",
                                                        check=False):
            found.append(window)
    return found


def window_image(session, window):
    """(width, height, RGBA bytes) of what a window holds."""
    geometry = session.run("xwininfo", "-id", str(window))
    size = {}
    for line in geometry.splitlines():
        name, _, value = line.strip().partition(":")
        if name in ("Width", "Height"):
            size[name] = int(value)
    pixels = session.run("import", "-window", str(window), "-depth", "8", "rgba:-", binary=True)
    return size["Width"], size["Height"], pixels


def picture_mismatch(shown, expected):
    """None when two window_images are the same, else a short text on how they differ."""
    if shown == expected:
        return None
    (width, height, pixels), (expected_width, expected_height, expected_pixels) = shown, expected
    if (width, height) != (expected_width, expected_height):
        return "%dx%d where %dx%d was expected" % (width, height, expected_width, expected_height)
    differing = sum(1 for i in range(0, len(pixels), 4) if pixels[i:i + 4] != expected_pixels[i:i + 4])
    return "%d of %d pixels differ" % (differing, width * height)


def settled_image(session, window):
    """The window_image once two looks 0.1 s apart agree: a window just mapped may not be drawn yet."""
    looks = [window_image(session, window)]

    def settled():
        time.sleep(0.1)
        looks.append(window_image(session, window))
        return looks[-1] == looks[-2] and looks[-1]
    return wait_until(settled, "window %s to settle" % window)


def move_pointer_away(session):
    session.run("xdotool", "mousemove", str(session.width // 2), str(session.height // 2))


def tooltip_image(session, window):
    """Hovers `window` until its tooltip shows, and returns the tooltip's window_image; the pointer
    is moved away afterwards and the tooltip gone."""
    move_pointer_away(session)
    wait_until(lambda: not windows_of_type(session, "TOOLTIP"), "earlier tooltips to close")
    # Entering, then resting a few pixels further in, is what starts GTK's tooltip timer.
    session.run("xdotool", "mousemove", "--window", str(window), "4", "4", "sleep", "0.1",
                "mousemove", "--window", str(window), "8", "8")
    tooltip = wait_until(lambda: windows_of_type(session, "TOOLTIP"), "a tooltip to show")[0]
    image = settled_image(session, tooltip)
    move_pointer_away(session)
    wait_until(lambda: not windows_of_type(session, "TOOLTIP"), "the tooltip to close")
    return image


def open_menu(session, window):
    """Right-clicks `window` and returns the popup menu that opens."""
    session.run("xdotool", "mousemove", "--window", str(window), "8", "8", "click", "3")
    return wait_until(lambda: windows_of_type(session, "POPUP_MENU"), "a menu to open")[0]


def close_menus(session):
    session.run("xdotool", "key", "Escape")
    wait_until(lambda: not windows_of_type(session, "POPUP_MENU"), "the menu to close")


def menu_image(session, window):
    """The window_image of the menu that a right click on `window` opens, no entry highlighted."""
    menu = open_menu(session, window)
    move_pointer_away(session)
    image = settled_image(session, menu)
    close_menus(session)
    return image


def pick_menu_entry(session, window, position):
    """Opens the menu of `window` and activates its entry at `position` (0 is the first; separators
    do not count), with the keyboard as a person might."""
    open_menu(session, window)
    session.run("xdotool", "key", *(["Down"] * (position + 1)), "Return")
    wait_until(lambda: not windows_of_type(session, "POPUP_MENU"), "the menu to close")


class WidgetReference:
    """A tooltip or a menu drawn by the test helper: `tooltip(text)` or `menu(entries)` ("-" is a
    separator) returns the picture that the same text gives on this display."""

    def __init__(self, session, helper):
        self.session = session
        self.helper = helper

    def _show(self, *argv):
        process = self.session.spawn([self.helper, *argv], log="widget-reference", stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        line = process.stdout.readline().split()
        if line[:1] != ["shown"]:
            raise AssertionError("the test helper did not show its window: %r" % line)
        return process, line[1]

    def _end(self, process):
        process.stdin.close()
        process.wait(timeout=10)
        process.stdout.close()

    def tooltip(self, text):
        process, window = self._show("tooltip", text)
        try:
            return tooltip_image(self.session, window)
        finally:
            self._end(process)

    def menu(self, entries):
        process, window = self._show("menu", *entries)
        try:
            return menu_image(self.session, window)
        finally:
            self._end(process)
