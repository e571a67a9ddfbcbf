"""The real program's global hotkeys: PrintScreen, the Ctrl+Shift+S fallback, a configured key, and
PrintScreen held by another program."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import fixtures  # noqa: E402
from lib.build_tree import desktop_test_helper  # noqa: E402
from lib.resident import ANY_PATH, REFUSED, WELCOME, cancel_capture, write_settings  # noqa: E402
from lib.tray import WidgetReference, embedded_icon, picture_mismatch, tooltip_image  # noqa: E402

QUIET = 0.7  # seconds in which a capture that should not start would have logged
FALLBACK_TRIGGERED = r"atalho Ctrl\+Shift\+S disparado"


class HotkeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls)
        cls.panel = cls.session.start_tray()
        cls.notifications = fixtures.notifications(cls.session)
        cls.reference = WidgetReference(cls.session, desktop_test_helper())

    def start(self, **settings):
        home = fixtures.user_home(self)
        if settings:
            write_settings(home, **settings)
        self.notifications.mark()
        return fixtures.resident(self, self.session, home)

    def tooltip(self):
        return tooltip_image(self.session, embedded_icon(self.session, self.panel, "vistrel"))

    def press(self, program, keys):
        """One stroke: exactly one capture starts, and the stroke's second trigger is refused.
        Returns how many "disparado" records the stroke wrote."""
        start = program.mark()
        self.session.run("xdotool", "key", keys)
        program.wait_for_log(ANY_PATH)
        cancel_capture(self.session, program)
        self.assertEqual(len(program.logs_since(start, ANY_PATH)), 1)
        self.assertEqual(len(program.logs_since(start, REFUSED)), 1)
        return len(program.logs_since(start, FALLBACK_TRIGGERED))

    def test_printscreen_and_fallback_each_start_one_capture(self):
        program = self.start()
        self.assertEqual(len(program.logs_since(0, r"\[vistrel\]\[INFO\] atalho registrado: PrintScreen$")), 1)
        self.assertEqual(self.press(program, "Print"), 0)
        self.assertEqual(self.press(program, "ctrl+shift+s"), 2)

    def hold(self, keysym, *modifiers):
        """Another program holds this key combination until the test ends."""
        holder = self.session.spawn([desktop_test_helper(), "grab", keysym, *modifiers], log="grabber",
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.wait, timeout=10)
        self.addCleanup(holder.stdin.close)
        self.addCleanup(holder.stdout.close)
        self.assertEqual(holder.stdout.readline().strip(), "grabbed")

    def expect_fallback_only_said(self, program):
        """No primary hotkey: the notification, then the welcome, and the one-key tooltip."""
        self.assertEqual(len(program.logs_since(0, r"atalho registrado:")), 0)
        self.notifications.barrier()
        self.assertEqual(self.notifications.new(),
                         [("Vistrel", "PrtSc não disponível. Use Ctrl+Shift+S para capturar."), WELCOME])
        self.assertIsNone(picture_mismatch(self.tooltip(),
                                           self.reference.tooltip("Vistrel — Ctrl+Shift+S")))

    def test_printscreen_held_elsewhere_leaves_the_fallback_and_says_so(self):
        self.hold("Print")
        program = self.start()
        self.assertEqual(len(program.logs_since(0, r"atalho fallback registrado: Ctrl\+Shift\+S$")), 1)
        self.expect_fallback_only_said(program)

        program.mark()
        self.session.run("xdotool", "key", "Print")
        program.expect_no_log(r"do_start_capture", QUIET)
        self.assertEqual(self.press(program, "ctrl+shift+s"), 2)

    def test_every_key_held_elsewhere_leaves_the_tray(self):
        self.hold("Print")
        self.hold("s", "ctrl", "shift")
        program = self.start()
        self.assertEqual(len(program.logs_since(0, r"atalho fallback registrado")), 0)
        self.expect_fallback_only_said(program)

        program.mark()
        self.session.run("xdotool", "key", "Print", "ctrl+shift+s")
        program.expect_no_log(r"do_start_capture", QUIET)
        icon = embedded_icon(self.session, self.panel, "vistrel")
        self.session.run("xdotool", "mousemove", "--window", icon, "8", "8", "click", "1")
        program.wait_for_log(ANY_PATH)
        cancel_capture(self.session, program)

    def test_configured_fallback_combination_is_the_primary_key_as_written(self):
        program = self.start(hotkey="ctrl+shift+s")
        self.assertEqual(len(program.logs_since(0, r"atalho registrado: ctrl\+shift\+s$")), 1)
        self.assertEqual(len(program.logs_since(0, r"atalho fallback registrado")), 0)
        self.assertIsNone(picture_mismatch(self.tooltip(),
                                           self.reference.tooltip("Vistrel — ctrl+shift+s ou Ctrl+Shift+S")))
        self.assertEqual(self.press(program, "ctrl+shift+s"), 0)
        # PrintScreen was never tried, so it stays free.
        program.mark()
        self.session.run("xdotool", "key", "Print")
        program.expect_no_log(r"do_start_capture", QUIET)


if __name__ == "__main__":
    unittest.main()
