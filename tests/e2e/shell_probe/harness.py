"""Runs the shell probe in a private X session (tests/e2e/lib) and talks to it in JSON lines."""
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib.program import start_readers  # noqa: E402
from lib.x_session import XSession, wait_until  # noqa: E402,F401  (for the tests)

PROBE = os.environ.get("VISTREL_SHELL_PROBE", "")
TIMEOUT = 60  # seconds a single step may take (generous: the machine may be busy)


class Probe:
    def __init__(self, display, runtime_dir=None, identifier=None, extra_env=None):
        self.runtime_dir = runtime_dir or tempfile.mkdtemp(prefix="vistrel-probe-")
        self.identifier = identifier or "com.vistrel.probe." + uuid.uuid4().hex[:8]
        self.env = dict(os.environ, NO_AT_BRIDGE="1", XDG_RUNTIME_DIR=self.runtime_dir,
                        VISTREL_PROBE_ID=self.identifier)
        if display is None:
            self.env.pop("DISPLAY", None)
        else:
            self.env["DISPLAY"] = display
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(extra_env or {})
        self.process = subprocess.Popen([PROBE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=self.env, text=True)
        self.messages = queue.Queue()
        self.log_lines = []  # what is not a JSON message: the program's log records
        self.seen = []
        self.next_id = 0
        self.errors = []  # standard error, read as it comes so the pipe never fills
        self.readers = start_readers(self.process, self._read, self.errors)

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("{"):
                self.messages.put(json.loads(line))
            else:
                self.log_lines.append(line.rstrip("\n"))

    def wait_for(self, match, timeout=TIMEOUT):
        """The first message (seen before or arriving now) for which match(message) holds."""
        for message in self.seen:
            if match(message):
                return message
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no matching message; seen: %s" % self.seen[-20:])
            try:
                message = self.messages.get(timeout=left)
            except queue.Empty:
                continue
            self.seen.append(message)
            if match(message):
                return message

    def wait_ready(self):
        return self.wait_for(lambda m: m["kind"] == "ready")

    def order(self, op, **fields):
        """Sends an order and returns its result message."""
        self.next_id += 1
        fields.update(op=op, id=self.next_id)
        self.process.stdin.write(json.dumps(fields) + "\n")
        self.process.stdin.flush()
        ident = self.next_id
        return self.wait_for(lambda m: m["kind"] == "result" and m["id"] == ident)

    def release(self, label):
        """Answers the pending `hold` call of the page of `label`, once the page has made it."""
        wait_until(lambda: self.order("release", label=label)["ok"], "the page of %s to hold" % label, TIMEOUT)

    def report(self, label, key, timeout=TIMEOUT):
        return self.wait_for(lambda m: m["kind"] == "report" and m["label"] == label and m["key"] == key,
                             timeout)["value"]

    def reports(self, label, key):
        """Every report of `key` from `label` received so far (after draining what is queued)."""
        self.drain()
        return [m["value"] for m in self.seen
                if m["kind"] == "report" and m["label"] == label and m["key"] == key]

    def reports_once(self, label, key, count):
        """Every report of `key` from `label`, once there are at least `count` of them."""
        return wait_until(lambda: len(self.reports(label, key)) >= count and self.reports(label, key),
                          "%d reports of %s from %s" % (count, key, label), TIMEOUT)

    def drain(self, quiet=0.3):
        """Collects what arrives until nothing has come for `quiet` seconds."""
        while True:
            try:
                self.seen.append(self.messages.get(timeout=quiet))
            except queue.Empty:
                return

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for reader in self.readers:
            reader.join(timeout=5)  # they end at the end of the streams
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()
        shutil.rmtree(self.runtime_dir, ignore_errors=True)


class ProbeSession(unittest.TestCase):
    """A test class whose tests share one X server and one probe."""

    screen = "1280x800"

    @classmethod
    def prepare_screen(cls, xvfb):
        """What the screen needs before the probe starts (monitors, a root pattern)."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb = XSession(cls.screen)
        cls.prepare_screen(cls.xvfb)
        cls.probe = Probe(cls.xvfb.display)
        cls.probe.wait_ready()

    @classmethod
    def tearDownClass(cls):
        cls.probe.stop()
        cls.xvfb.close()


def window_id(xvfb, title, timeout=TIMEOUT):
    """The X window whose title is `title` (mapped or not)."""
    return wait_until(lambda: next(iter(xvfb.window_ids("--name", "^%s$" % title)), None),
                      "a window titled " + title, timeout, step=0.1)
