"""The real program, started in a private home on an XSession.

    home = UserHome()                        # HOME, XDG config/data/cache/runtime folders
    program = Program(session, home)         # started at once; its stdout read as it comes
    program.wait_for_log(r"overlay_ready: overlay-0 pronto")
    launch = program.second_launch()         # the same executable, same home: hands over, exits
    program.wait_for_log(r"show_overlay: overlay-0$")
    program.stop()

Log waits go forward: each `wait_for_log` looks at the lines after the previous match (or after
`mark()`), so a sequence of waits checks the order of the records. Every line keeps the
monotonic time at which it arrived (`lines`), for measurements from the outside.
"""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass

PROGRAM = os.environ.get("VISTREL_PROGRAM", "")
IDENTIFIER = "com.vistrel.desktop"
WAIT = 60  # seconds a single record may take to appear (generous: the machine may be busy)


class UserHome:
    """A home of its own: HOME and the XDG folders, the runtime one private to the user."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vistrel-home-")
        self.env = {}
        for variable, name in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                               ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime")):
            self.env[variable] = os.path.join(self.folder, name)
            os.makedirs(self.env[variable])
        os.chmod(self.env["XDG_RUNTIME_DIR"], 0o700)

    @property
    def log_file(self):
        return os.path.join(self.env["XDG_DATA_HOME"], IDENTIFIER, "logs", "Vistrel.log")

    @property
    def config_folder(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], IDENTIFIER)

    def install_url_handler(self, schemes, record):
        """Makes a script the default handler of these URL schemes; it only appends the URLs it is
        asked to open to the file `record`, one a line, and writes its environment to `record`.env."""
        handler = os.path.join(self.folder, "url-handler.sh")
        with open(handler, "w") as f:
            f.write("#!/bin/sh\nenv > '%s.env'\nprintf '%%s\\n' \"$@\" >> '%s'\n" % (record, record))
        os.chmod(handler, 0o755)
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "e2e-url-handler.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=URL handler\nExec=%s %%u\nMimeType=%s\n" % (
                handler, "".join("x-scheme-handler/%s;" % scheme for scheme in schemes)))
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                "x-scheme-handler/%s=e2e-url-handler.desktop\n" % scheme for scheme in schemes))

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


@dataclass
class Launch:
    """A run of the executable to its end."""
    returncode: int
    stdout: str
    stderr: str
    started: float  # monotonic times just before it was started and once it had ended
    ended: float


def start_readers(process, read_output, errors):
    """Threads that read a process's standard output (`read_output`, to its end) and collect its
    standard error in the list `errors` as they come, so that neither pipe ever fills."""
    readers = [threading.Thread(target=read_output, daemon=True),
               threading.Thread(target=lambda: errors.extend(process.stderr), daemon=True)]
    for reader in readers:
        reader.start()
    return readers


def run_program(env, *args, timeout=WAIT, executable=None):
    """Runs the executable to its end with exactly this environment."""
    started = time.monotonic()
    done = subprocess.run([executable or PROGRAM, *args], env=env, capture_output=True, text=True,
                          timeout=timeout, stdin=subprocess.DEVNULL)
    return Launch(done.returncode, done.stdout, done.stderr, started, time.monotonic())


class Program:
    def __init__(self, session, home, extra_env=None, executable=None):
        if not (executable or PROGRAM):
            raise RuntimeError("VISTREL_PROGRAM names no executable")
        self.executable = executable or PROGRAM
        self.home = home
        self.env = dict(session.env, **home.env, **(extra_env or {}))
        self.lines = []  # (arrival time, text) of every line on standard output
        self.errors = []  # standard error, read as it comes so the pipe never fills
        self.cursor = 0
        self.changed = threading.Condition()
        # A process group of its own, so that what it starts (its web processes) can be ended with it.
        self.process = subprocess.Popen([self.executable], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        start_new_session=True)
        self.readers = start_readers(self.process, self._read, self.errors)

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append((time.monotonic(), line.rstrip("\n")))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()  # the end of the output wakes waiters too

    # ---------------------------------------------------------------- the log

    def texts(self):
        with self.changed:
            return [text for _, text in self.lines]

    def mark(self):
        """Later waits look only at lines that arrive from now on. Returns the position, for
        `wait_for_log(since=…)` and `logs_since`."""
        with self.changed:
            self.cursor = len(self.lines)
            return self.cursor

    def wait_for_log(self, pattern, timeout=WAIT, since=None):
        """The first line after the cursor (or after position `since`) that matches `pattern`
        (re.search); the cursor moves past it (never back). Returns (arrival time, match)."""
        expression = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.changed:
            start = self.cursor if since is None else since
            while True:
                for index in range(start, len(self.lines)):
                    found = expression.search(self.lines[index][1])
                    if found:
                        self.cursor = max(self.cursor, index + 1)
                        return self.lines[index][0], found
                start = len(self.lines)  # nothing before here matched
                left = deadline - time.monotonic()
                ended = self.process.poll() is not None and not self.readers[0].is_alive()
                if left <= 0 or ended:
                    raise AssertionError("no log line matching %r%s\n%s" % (
                        pattern, " (the program has ended)" if ended else "", self.describe()))
                self.changed.wait(left)

    def wait_for_logs(self, *patterns, timeout=WAIT):
        """A line after the cursor for each pattern, in any order (records of different threads
        may come either way round); the cursor moves past the last of them."""
        start = self.cursor
        for pattern in patterns:
            self.wait_for_log(pattern, timeout, since=start)

    def expect_no_log(self, pattern, within):
        """Waits `within` seconds; no line after the cursor may match `pattern` (the cursor stays)."""
        time.sleep(within)
        expression = re.compile(pattern)
        with self.changed:
            found = [text for _, text in self.lines[self.cursor:] if expression.search(text)]
        if found:
            raise AssertionError("unexpected log lines %s\n%s" % (found, self.describe()))

    def logs_since(self, position, pattern):
        """The lines from `position` (a `mark`) on that match `pattern`."""
        expression = re.compile(pattern)
        return [text for text in self.texts()[position:] if expression.search(text)]

    def describe(self, last=40):
        """The last lines of the program's output, for a failure's message."""
        status = self.process.poll()
        return "--- %s\n--- stdout (last %d)\n%s\n--- stderr\n%s" % (
            "running" if status is None else "ended with status %d" % status,
            last, "\n".join(self.texts()[-last:]), "".join(self.errors)[-3000:])

    # ---------------------------------------------------------------- the process

    def alive(self):
        return self.process.poll() is None

    def exit_code(self, timeout=WAIT):
        """Waits for the program to end and ends what it left running; returns its exit status."""
        code = self.process.wait(timeout=timeout)
        self._end_its_group()
        for reader in self.readers:
            reader.join(timeout=5)  # they end at the end of the streams
        if not any(reader.is_alive() for reader in self.readers):
            self.process.stdout.close()
            self.process.stderr.close()
        return code

    def _group_alive(self):
        """Whether a process of the program's group still runs (a zombie waiting to be reaped does not)."""
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except (OSError, IndexError):
                continue  # not a process, or one that has just gone
            if int(fields[2]) == self.process.pid and fields[0] != "Z":
                return True
        return False

    def _end_its_group(self):
        """Ends the processes the program started and left behind (a home removed under a running
        web process would get files again)."""
        for sent in (signal.SIGTERM, signal.SIGKILL):
            if not self._group_alive():
                return
            try:
                os.killpg(self.process.pid, sent)
            except ProcessLookupError:
                return
            deadline = time.monotonic() + 5
            while self._group_alive() and time.monotonic() < deadline:
                time.sleep(0.05)

    def second_launch(self, *args, timeout=WAIT):
        """Starts the executable again in the same home and display; returns once it has ended."""
        return run_program(self.env, *args, timeout=timeout, executable=self.executable)

    def stop(self):
        """Ends the program (SIGTERM, then SIGKILL) if it still runs; returns its exit status."""
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
        return self.exit_code()

    def kill(self):
        """Ends it at once, as a crash would: nothing of its own clean-up runs."""
        self.process.send_signal(signal.SIGKILL)
        return self.exit_code()
