"""The real program's first start in a home: the default settings file and the welcome notification,
and the starts that are not first runs."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import fixtures  # noqa: E402
from lib.resident import DEFAULT_SETTINGS, WELCOME, settings_path, start_resident  # noqa: E402


class FirstRunTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls)
        cls.notifications = fixtures.notifications(cls.session)

    def setUp(self):
        self.home = fixtures.user_home(self)

    def start(self):
        """Starts the program, lets start-up finish and ends it; returns the notifications it showed
        and its log lines."""
        self.notifications.mark()
        program = start_resident(self.session, self.home)
        try:
            self.notifications.barrier()
            return self.notifications.new(), program.texts()
        finally:
            program.stop()

    def test_first_start_writes_the_defaults_and_welcomes_once(self):
        shown, log = self.start()
        self.assertEqual(shown, [WELCOME])
        with open(settings_path(self.home), "rb") as f:
            written = f.read()
        self.assertEqual(len(written), 163)
        self.assertEqual(written, json.dumps(DEFAULT_SETTINGS, indent=2).encode())
        self.assertTrue(any(line.endswith("setup: config migrado") for line in log))

        shown, _ = self.start()
        self.assertEqual(shown, [])

    def test_migrated_settings_are_no_first_run_and_apply(self):
        legacy = os.path.join(self.home.env["XDG_CONFIG_HOME"], "Vistrel")
        os.makedirs(legacy)
        earlier = dict(DEFAULT_SETTINGS, hotkey="ctrl+shift+s", startWithWindows=True)
        with open(os.path.join(legacy, "config.json"), "w") as f:
            json.dump(earlier, f)

        shown, log = self.start()
        self.assertEqual(shown, [])
        with open(settings_path(self.home)) as f:
            self.assertEqual(json.load(f), earlier)
        self.assertTrue(any(line.endswith("atalho registrado: ctrl+shift+s") for line in log))
        entry = os.path.join(self.home.env["XDG_CONFIG_HOME"], "autostart", "vistrel.desktop")
        self.assertTrue(os.path.exists(entry), "start at login was not switched on")

    def test_unwritable_settings_folder_welcomes_every_start(self):
        # A file where the settings folder should be: nothing can be written below it, even by root.
        with open(self.home.config_folder, "w"):
            pass
        for _ in range(2):
            shown, _ = self.start()
            self.assertEqual(shown, [WELCOME])
        self.assertFalse(os.path.isdir(self.home.config_folder))


if __name__ == "__main__":
    unittest.main()
