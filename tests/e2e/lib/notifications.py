"""The desktop notifications a program showed, read back from dunst on the session's private bus.

    session.start_notifications()
    shown = Notifications(session)
    ... the program shows something ...
    shown.wait_for("Vistrel", "Imagem copiada!")
    shown.barrier()                  # everything sent before this call has reached dunst
    assert shown.new() == [...]      # what arrived since the last mark()

dunst keeps a notification in its history once it is closed, so reading closes every displayed
one first. `barrier` sends a marker notification of its own and waits until dunst has it: the bus
delivers in order, so a notification a program sent before has arrived too. Markers are left out
of what is returned.
"""
import json
import uuid

from .x_session import wait_until

_MARKER_SUMMARY = "e2e-barrier"


class Notifications:
    def __init__(self, session):
        self.session = session
        self.last_seen = 0  # dunst's id of the newest notification at the last mark()

    def _history(self):
        """(id, summary, body) of what dunst holds, oldest first; it keeps only the latest few."""
        self.session.run("dunstctl", "close-all")
        entries = json.loads(self.session.run("dunstctl", "history"))["data"][0]
        return sorted((entry["id"]["data"], entry["summary"]["data"], entry["body"]["data"]) for entry in entries)

    def mark(self):
        """`new` returns only what arrives after this call."""
        self.last_seen = max((entry[0] for entry in self._history()), default=self.last_seen)

    def new(self):
        """(summary, body) of every notification shown since the last mark(), oldest first, markers left out."""
        return [(summary, body) for number, summary, body in self._history()
                if number > self.last_seen and summary != _MARKER_SUMMARY]

    def barrier(self):
        marker = uuid.uuid4().hex
        self.session.run("notify-send", _MARKER_SUMMARY, marker)
        wait_until(lambda: any(entry[1:] == (_MARKER_SUMMARY, marker) for entry in self._history()),
                   "dunst to show a marker notification")

    def wait_for(self, summary, body):
        """Waits until this notification has been shown since the last mark(); returns `new()` then."""
        def arrived():
            shown = self.new()
            return shown if (summary, body) in shown else None
        return wait_until(arrived, "the notification %r / %r" % (summary, body))
