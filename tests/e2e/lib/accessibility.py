"""What a program's windows tell assistive technology, read over AT-SPI: texts that X does not
carry, such as the labels of a dialog's buttons.

    session.start_accessibility()            # before the program starts: it joins the a11y bus then
    ... the program shows a dialog ...
    accessibility.names(session, "vistrel", "push button", window="Salvar Screenshot")

The tree is read by this file run as a script in the session's environment (libatspi through
ctypes), so the test process itself never connects to the session's buses.
"""
import ctypes
import ctypes.util
import json
import os
import sys

_SCRIPT = os.path.abspath(__file__)


def names(session, application, role, window):
    """The names of the accessibles of `role` (e.g. "push button") inside the top-level window
    named `window` of the application named `application`, in tree order."""
    out = session.run(sys.executable, _SCRIPT, application, role, window)
    return json.loads(out)


class _Tree:
    def __init__(self):
        self.atspi = ctypes.CDLL(ctypes.util.find_library("atspi"))
        self.glib = ctypes.CDLL(ctypes.util.find_library("glib-2.0"))
        self.gobject = ctypes.CDLL(ctypes.util.find_library("gobject-2.0"))
        a = self.atspi
        a.atspi_get_desktop.restype = ctypes.c_void_p
        a.atspi_get_desktop.argtypes = [ctypes.c_int]
        a.atspi_accessible_get_child_count.restype = ctypes.c_int
        a.atspi_accessible_get_child_count.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        a.atspi_accessible_get_child_at_index.restype = ctypes.c_void_p
        a.atspi_accessible_get_child_at_index.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
        for text_of in (a.atspi_accessible_get_name, a.atspi_accessible_get_role_name):
            text_of.restype = ctypes.c_void_p  # a gchar* to free
            text_of.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.glib.g_free.argtypes = [ctypes.c_void_p]
        self.gobject.g_object_unref.argtypes = [ctypes.c_void_p]
        if a.atspi_init() not in (0, 1):
            raise RuntimeError("AT-SPI could not be set up")
        self.desktop = a.atspi_get_desktop(0)

    def _text(self, read, node):
        pointer = read(node, None)
        if not pointer:
            return ""
        text = ctypes.string_at(pointer).decode("utf-8", "replace")
        self.glib.g_free(pointer)
        return text

    def name(self, node):
        return self._text(self.atspi.atspi_accessible_get_name, node)

    def role(self, node):
        return self._text(self.atspi.atspi_accessible_get_role_name, node)

    def children(self, node):
        for index in range(max(0, self.atspi.atspi_accessible_get_child_count(node, None))):
            child = self.atspi.atspi_accessible_get_child_at_index(node, index, None)
            if child:
                try:
                    yield child
                finally:
                    self.gobject.g_object_unref(child)

    def collect(self, node, role, found):
        if self.role(node) == role:
            found.append(self.name(node))
        for child in self.children(node):
            self.collect(child, role, found)


def _main(application, role, window):
    tree = _Tree()
    found = []
    for app in tree.children(tree.desktop):
        if tree.name(app) != application:
            continue
        for top in tree.children(app):
            if tree.name(top) == window:
                tree.collect(top, role, found)
    print(json.dumps(found))


if __name__ == "__main__":
    _main(*sys.argv[1:4])
