"""The program's life: it stays in the tray when its last window closes, a second start hands over
and ends with 0 (also without a display, and beginning a full log file anew), "Sair" ends it with
0, no display means no first start, each record goes once to standard output and once to the log
file, a crashed instance does not block the next start, a hung one is named by the start that
finds it instead of a silent end, and so is a resident program missing beside the executable."""
import datetime
import os
import re
import shutil
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import fixtures, overlay  # noqa: E402
from lib.program import IDENTIFIER, PROGRAM, run_program  # noqa: E402
from lib.resident import (ANY_PATH, FAST_PATH, REFUSED, SHOWN, cancel_capture, end_capture,  # noqa: E402
                          start_capture)
from lib.tray import embedded_icon, open_menu  # noqa: E402

SCREEN = (0, 0, 1024, 768)
STARTED = r"\[INFO\] setup: iniciando Vistrel v"
NO_DISPLAY = (None, ":98765")  # none set, and one that nobody serves
RECORD = re.compile(r"^\[(\d{4}-\d{2}-\d{2})\]\[(\d{2}:\d{2}:\d{2})\]\[vistrel(::[a-z]+)?\]\[(ERROR|WARN|INFO|DEBUG)\] \S")


def with_display(env, display):
    """The environment with DISPLAY set to `display`, or without DISPLAY for None."""
    env = dict(env)
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


class Lifecycle(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, "%dx%d" % SCREEN[2:])
        cls.panel = cls.x.start_tray()

    def setUp(self):
        self.home = fixtures.user_home(self)

    def start(self, extra_env=None):
        return fixtures.resident(self, self.x, self.home, extra_env)

    def overlay_windows(self):
        return [w for w, line, *place in self.x.child_windows() if '("vistrel"' in line and tuple(place) == SCREEN]

    def capture_and_cancel(self, program):
        start_capture(self.x, program)
        shown = self.overlay_windows()
        end_capture(self.x, program)
        return shown

    def test_stays_running_when_its_last_window_closes(self):
        program = self.start()
        shown = self.capture_and_cancel(program)
        # The cancel closed the only window; 400 ms later a fresh one came: the program lived on.
        self.assertEqual(len(shown), 1)
        self.assertFalse(self.x.window_exists(shown[0]))
        self.assertTrue(program.alive())
        # ... and still answers a hotkey.
        self.x.run("xdotool", "key", "Print")
        cancel_capture(self.x, program)
        self.assertTrue(program.alive())

    def test_second_start_hands_over_and_ends_with_zero(self):
        program = self.start()
        for args in ((), ("--capture", "duas palavras", "/tmp/x.png")):
            with self.subTest(args=args):
                start = program.mark()
                launch = program.second_launch(*args)
                self.assertEqual(launch.returncode, 0, launch.stderr)
                self.assertEqual(launch.stdout, "", "the second start did more than hand over")
                self.assertEqual(launch.stderr, "", "the second start ended with a word")
                program.wait_for_log(FAST_PATH)
                program.wait_for_log(SHOWN)

                # Again while the capture is on screen: refused, the capture goes on untouched.
                again = program.second_launch(*args)
                self.assertEqual(again.returncode, 0, again.stderr)
                program.wait_for_log(REFUSED)
                overlay.wait_for_input(self.x, SCREEN)
                end_capture(self.x, program)
                self.assertEqual(len(program.logs_since(start, ANY_PATH)), 1)
                self.assertEqual(len(program.logs_since(start, SHOWN)), 1)
        # Nothing of the second starts reached the running instance's log file either.
        with open(self.home.log_file) as log:
            self.assertEqual(sum(1 for line in log if re.search(STARTED, line)), 1)

    def choose_sair(self):
        """Right click on the tray icon, then a click on the menu's last entry, "Sair"."""
        menu = open_menu(self.x, embedded_icon(self.x, self.panel, "vistrel"))
        x, y, width, height = next(place for window, line, *place in self.x.child_windows() if window == menu)
        self.x.run("xdotool", "mousemove", str(x + width // 2), str(y + height - 12), "sleep", "0.2", "click", "1")

    def test_sair_in_the_tray_menu_ends_with_zero(self):
        program = self.start()
        self.choose_sair()
        self.assertEqual(program.exit_code(), 0, program.describe())

    def test_no_display_no_start(self):
        for display in NO_DISPLAY:
            with self.subTest(display=display):
                launch = run_program(with_display(dict(self.x.env, **self.home.env), display))
                self.assertEqual(launch.returncode, 1)
                self.assertTrue(launch.stderr.startswith("erro fatal ao iniciar Vistrel: "), launch.stderr)
                self.assertGreater(len(launch.stderr.splitlines()[0]), len("erro fatal ao iniciar Vistrel: "))

    def test_second_start_without_a_display_still_hands_over(self):
        # The display is the running instance's concern; a start that only hands over needs none.
        program = self.start()
        for display in NO_DISPLAY:
            with self.subTest(display=display):
                launch = run_program(with_display(program.env, display), executable=program.executable)
                self.assertEqual((launch.returncode, launch.stdout, launch.stderr), (0, "", ""))
                program.wait_for_log(FAST_PATH)
                program.wait_for_log(SHOWN)
                overlay.wait_for_input(self.x, SCREEN)
                end_capture(self.x, program)

    def test_second_start_begins_a_full_log_file_anew(self):
        program = self.start()
        # The running instance keeps writing to the file it opened; a full one now takes its place.
        full = self.home.log_file + ".full"
        with open(full, "w") as log:
            log.write("x" * 40000)
        os.replace(full, self.home.log_file)
        launch = program.second_launch()
        self.assertEqual(launch.returncode, 0, launch.stderr)
        self.assertEqual(os.path.getsize(self.home.log_file), 0)
        program.wait_for_log(SHOWN)

    def test_a_start_without_the_resident_program_beside_it_fails_naming_it(self):
        alone = os.path.join(self.home.folder, "vistrel")
        shutil.copy(os.path.realpath(PROGRAM), alone)
        launch = run_program(dict(self.x.env, **self.home.env), executable=alone)
        self.assertEqual(launch.returncode, 1)
        self.assertTrue(launch.stderr.startswith("erro fatal ao iniciar Vistrel: "), launch.stderr)
        self.assertIn(os.path.join(self.home.folder, "vistrel-resident"), launch.stderr)

    def test_each_record_once_on_standard_output_and_once_in_the_log_file(self):
        # A zone three hours behind: local times would not pass for UTC.
        zone = {"TZ": "BRT+03"}
        outputs = []
        for run in range(2):  # a second run appends to the first run's file
            program = self.start(extra_env=zone)
            if run:
                self.capture_and_cancel(program)
            self.choose_sair()
            self.assertEqual(program.exit_code(), 0)
            outputs += program.texts()
        for line in outputs:
            self.assertRegex(line, RECORD)
        with open(self.home.log_file) as log:
            self.assertEqual(log.read().splitlines(), outputs)

        stamp = datetime.datetime.strptime("%s %s" % RECORD.match(outputs[-1]).group(1, 2), "%Y-%m-%d %H:%M:%S")
        now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
        self.assertLess(abs((now - stamp).total_seconds()), 120, "the records' time is not UTC")

    def test_log_file_is_appended_to_and_begun_anew_at_its_limit(self):
        for size, kept in ((40000, False), (20000, True)):
            with self.subTest(size=size):
                os.makedirs(os.path.dirname(self.home.log_file), exist_ok=True)
                earlier = ("x" * 99 + "\n") * (size // 100) + "y" * (size % 100)
                with open(self.home.log_file, "w") as log:
                    log.write(earlier)
                program = self.start()
                with open(self.home.log_file) as log:
                    text = log.read()
                self.assertEqual(text.startswith(earlier), kept)
                self.assertIn(program.texts()[0] + "\n", text)
                self.choose_sair()
                self.assertEqual(program.exit_code(), 0)

    def test_a_killed_instance_does_not_block_the_next_start(self):
        socket = os.path.join(self.home.env["XDG_RUNTIME_DIR"], "%s-%d.sock" % (IDENTIFIER, os.getuid()))
        crashed = self.start()
        self.assertTrue(os.path.exists(socket))
        crashed.kill()
        self.assertTrue(os.path.exists(socket), "the killed instance's socket is gone: nothing left to test")

        program = self.start()  # as the first instance: it has its overlay ready
        launch = program.second_launch()
        self.assertEqual(launch.returncode, 0, launch.stderr)
        program.wait_for_log(SHOWN)

    def test_a_hung_instance_makes_the_next_start_fail_naming_it(self):
        hung = self.start()
        os.kill(hung.process.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, hung.process.pid, signal.SIGCONT)  # before its stop, so that it can end
        launch = hung.second_launch()
        self.assertNotEqual(launch.returncode, 0)
        message = "o Vistrel já em execução (processo %d) não respondeu em 2 s" % hung.process.pid
        self.assertIn(message, launch.stderr)
        self.assertRegex(launch.stdout, r"\[ERROR\] " + re.escape(message))
        # It was left alone: once it runs again it still captures.
        os.kill(hung.process.pid, signal.SIGCONT)
        self.assertTrue(hung.alive())
        launch = hung.second_launch()
        self.assertEqual(launch.returncode, 0, launch.stderr)
        hung.wait_for_log(SHOWN)


if __name__ == "__main__":
    unittest.main()
