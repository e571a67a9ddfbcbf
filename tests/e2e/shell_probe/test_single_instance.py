"""One instance per user: a second start hands its arguments over and ends with 0; a socket
left by a crashed instance does not stop the next start; no display means no start."""
import os
import socket
import subprocess
import tempfile
import unittest
import uuid

from harness import PROBE, Probe, XSession


class SingleInstance(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = XSession()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.close()

    def second_start(self, first, *args, cwd):
        env = dict(first.env)
        return subprocess.run([PROBE, *args], env=env, cwd=cwd, capture_output=True, text=True, timeout=30,
                              stdin=subprocess.DEVNULL)

    def test_second_start_hands_over_its_arguments_and_ends_with_zero(self):
        # With a private runtime folder, and without one (abstract socket name).
        for runtime in ("private", None):
            with self.subTest(runtime=runtime), tempfile.TemporaryDirectory() as cwd:
                first = Probe(self.xvfb.display, extra_env={} if runtime else {"XDG_RUNTIME_DIR": ""})
                try:
                    first.wait_ready()
                    second = self.second_start(first, "--capture", "duas palavras", cwd=cwd)
                    self.assertEqual(second.returncode, 0, second.stderr)
                    self.assertNotIn('"kind":"ready"', second.stdout)
                    handed = first.wait_for(lambda m: m["kind"] == "second-instance")
                    self.assertEqual(handed["args"][1:], ["--capture", "duas palavras"])
                    self.assertEqual(handed["cwd"], os.path.realpath(cwd))
                finally:
                    first.stop()

    def test_socket_left_by_a_crashed_instance_does_not_block_the_start(self):
        identifier = "com.vistrel.probe.stale." + uuid.uuid4().hex[:8]
        runtime = tempfile.mkdtemp(prefix="vistrel-stale-")
        stale = os.path.join(runtime, "%s-%d.sock" % (identifier, os.getuid()))
        # What a killed instance leaves: the socket file, with nobody listening on it.
        left_behind = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        left_behind.bind(stale)
        left_behind.close()
        probe = Probe(self.xvfb.display, runtime_dir=runtime, identifier=identifier)
        try:
            probe.wait_ready()
            second = self.second_start(probe, cwd=runtime)
            self.assertEqual(second.returncode, 0, second.stderr)
            probe.wait_for(lambda m: m["kind"] == "second-instance")
        finally:
            probe.stop()


class NoDisplay(unittest.TestCase):
    def test_start_without_a_display_fails_with_its_reason(self):
        for display in (None, ":98765"):
            with self.subTest(display=display):
                env = dict(os.environ, NO_AT_BRIDGE="1")
                env.pop("DISPLAY", None)
                env.pop("WAYLAND_DISPLAY", None)
                if display:
                    env["DISPLAY"] = display
                run = subprocess.run([PROBE], env=env, capture_output=True, text=True, timeout=30,
                                     stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, 1)
                self.assertTrue(run.stderr.startswith(
                    "erro fatal ao iniciar Vistrel: não foi possível abrir o display"), run.stderr)


if __name__ == "__main__":
    unittest.main()
