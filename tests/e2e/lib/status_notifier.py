"""A tray host over D-Bus (tests/e2e/desktop_probe/status_notifier_host) on the session's bus: it owns
org.kde.StatusNotifierWatcher, so programs show their tray icons as StatusNotifierItems, and the test
reads and clicks them as a desktop's panel does.

    host = StatusNotifierHost(session)              # after session.start_bus()
    item = host.wait_for_item()                      # the next item that registers
    item.properties()["ToolTip"]
    item.activate()                                  # a left click
    item.menu_entries()                              # [(id, label or "-"), ...]
    item.click("Configurações")
    host.release() / host.own()                      # the watcher goes / comes back
    host.refuse()                                    # registrations turned down from now on
"""
import json
import queue
import subprocess
import threading

from .build_tree import built
from .x_session import WAIT, wait_until

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


def gvariant_text(text):
    """A GVariant text literal of a string."""
    return json.dumps(text)


class StatusNotifierHost:
    def __init__(self, session, executable=None):
        self.process = session.spawn([executable or built("tests/e2e/desktop_probe/status_notifier_host")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.replies = queue.Queue()
        self.events = []
        self.lock = threading.Lock()
        self.seen = 0  # events before this index are taken
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_for_event(lambda e: e["event"] == "watcher", "the watcher's name")

    def close(self):
        """Ends the host (its standard input closes) and waits for it."""
        self.process.stdin.close()
        self.process.wait(timeout=WAIT)
        self.process.stdout.close()

    def _read(self):
        for line in self.process.stdout:
            message = json.loads(line)
            if "event" in message:
                with self.lock:
                    self.events.append(message)
            else:
                self.replies.put(message)

    def _command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        try:
            answer = self.replies.get(timeout=WAIT)
        except queue.Empty:
            raise AssertionError("the tray host did not answer " + line)
        if "error" in answer:
            raise AssertionError("%s: %s" % (line, answer["error"]))
        return answer["reply"]

    def call(self, service, path, interface, method, arguments="()"):
        return self._command(" ".join(["call", service, path, interface, method, arguments]))

    def mark(self):
        """Later waits look only at events after this point."""
        with self.lock:
            self.seen = len(self.events)

    def wait_for_event(self, predicate, what, timeout=WAIT, consume=True):
        """The first event from the mark on that predicate accepts; the mark moves past it when
        `consume` (so the next wait finds the next such event)."""
        def find():
            with self.lock:
                for index in range(self.seen, len(self.events)):
                    if predicate(self.events[index]):
                        if consume:
                            self.seen = index + 1
                        return self.events[index]
        return wait_until(find, what, timeout)

    def wait_for_item(self):
        registered = self.wait_for_event(lambda e: e["event"] == "registered", "an item to register")
        return Item(self, registered["service"], registered["path"])

    def wait_for_signal(self, interface, name):
        """A signal since the mark, in whatever order it came among others."""
        return self.wait_for_event(lambda e: e["event"] == "signal" and (e["interface"], e["name"]) == (interface, name),
                                   "the signal %s.%s" % (interface, name), consume=False)

    def release(self):
        self._command("release")

    def refuse(self, refusing=True):
        """Turns every later registration down (or, with False, takes them again)."""
        self._command("refuse" if refusing else "accept")

    def own(self):
        self._command("own")
        self.wait_for_event(lambda e: e["event"] == "watcher", "the watcher's name")


class Item:
    """One registered StatusNotifierItem and its dbusmenu."""

    def __init__(self, host, service, path):
        self.host, self.service, self.path = host, service, path

    def call(self, method, arguments="()"):
        return self.host.call(self.service, self.path, ITEM, method, arguments)

    def properties(self):
        return self.host.call(self.service, self.path, PROPERTIES, "GetAll", "(%s,)" % gvariant_text(ITEM))[0]

    def activate(self, x=0, y=0):
        self.call("Activate", "(%d, %d)" % (x, y))

    def menu_call(self, method, arguments="()"):
        return self.host.call(self.service, self.properties()["Menu"], MENU, method, arguments)

    def menu_layout(self):
        """The root's children as (id, properties)."""
        _revision, (_root, _props, children) = self.menu_call("GetLayout", "(0, -1, @as [])")
        return [(child_id, props) for child_id, props, _grandchildren in children]

    def menu_entries(self):
        """(id, label) of each entry, "-" for a separator, in menu order."""
        return [(child_id, "-" if props.get("type") == "separator" else props.get("label"))
                for child_id, props in self.menu_layout()]

    def click(self, label):
        """A click on the entry with this label, as a host sends it."""
        ids = [child_id for child_id, text in self.menu_entries() if text == label]
        if len(ids) != 1:
            raise AssertionError("no single menu entry %r in %r" % (label, self.menu_entries()))
        self.menu_call("AboutToShow", "(0,)")
        self.menu_call("Event", "(%d, 'clicked', <int32 0>, uint32 0)" % ids[0])
