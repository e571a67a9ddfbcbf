"""Failures the program meets from outside are said, never silent: the X display gone (while idle
and mid-capture) ends it with an Error record naming the display; a data home it cannot write is
said once on standard error while it runs on; a runtime folder it cannot use, or a name another
user took first, does not make a second start a second resident; a start whose arguments are too
large for the hand-over says so, not that the running program did not answer."""
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))

from lib import faults, fixtures  # noqa: E402
from lib.program import IDENTIFIER, PROGRAM, Program  # noqa: E402
from lib.resident import FAST_PATH, READY, SHOWN, end_capture, start_capture  # noqa: E402

SCREEN = (0, 0, 1024, 768)
SIZE = "%dx%d" % SCREEN[2:]
DISPLAY_LOST = r'\[vistrel\]\[ERROR\] a conexão com o display "%s" foi perdida .*código 1$'
NO_LOG_FILE = r'^Vistrel: não foi possível abrir o arquivo de log "%s": (Permission denied|Read-only file system); ' \
              r'seguindo sem arquivo de log, só com a saída padrão$'
NOBODY = 65534
# Binds the abstract name given as its argument as another user would, then waits for its end.
SQUATTER = """
import os, socket, sys
os.setgid(%d); os.setuid(%d)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(b"\\0" + sys.argv[1].encode())
listener.listen(8)
print("bound", flush=True)
sys.stdin.read()
""" % (NOBODY, NOBODY)


def started(test, session, home, extra_env=None, executable=None):
    """The program in `home` once its overlay waits, ended with the test."""
    program = Program(session, home, extra_env=extra_env, executable=executable)
    test.addCleanup(program.stop)
    program.wait_for_log(r"setup: concluído")
    program.wait_for_log(READY)
    return program


class LostDisplay(unittest.TestCase):
    """Each case ends its X server: a session of its own."""

    def test_a_lost_display_is_named_in_one_record_and_ends_the_program(self):
        for moment in ("idle", "mid-capture"):
            with self.subTest(moment):
                session = fixtures.x_session(self, SIZE)
                session.start_tray()
                home = fixtures.user_home(self)
                program = started(self, session, home)
                if moment == "mid-capture":
                    start_capture(session, program)
                faults.kill_x_server(session)
                self.assertEqual(program.exit_code(), 1, program.describe())
                record = DISPLAY_LOST % re.escape(session.display)
                self.assertEqual(len(program.logs_since(0, record)), 1, program.describe())
                with open(home.log_file) as log:
                    self.assertRegex(log.read().splitlines()[-1], record)


class UnwritableFolders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, SIZE)
        cls.x.start_tray()

    def setUp(self):
        self.home = fixtures.user_home(self)
        # Where the program may make a folder of its own when the runtime folder does not serve.
        self.temporary = os.path.join(self.home.folder, "tmp")
        os.makedirs(self.temporary)

    def start(self, extra_env=None, executable=None):
        return started(self, self.x, self.home, dict(extra_env or {}, TMPDIR=self.temporary), executable)

    def assert_second_start_captures(self, program):
        program.mark()
        launch = program.second_launch()
        self.assertEqual((launch.returncode, launch.stderr), (0, ""), program.describe())
        program.wait_for_log(FAST_PATH)
        program.wait_for_log(SHOWN)
        end_capture(self.x, program)

    def test_a_data_home_it_cannot_write_is_said_once_and_the_program_runs_on(self):
        data = self.home.env["XDG_DATA_HOME"]
        program = self.start(executable=faults.read_only(self, data, PROGRAM))
        said = [line for line in program.errors if "arquivo de log" in line]
        self.assertEqual(len(said), 1, program.describe())
        self.assertRegex(said[0].rstrip("\n"), NO_LOG_FILE % re.escape(self.home.log_file))
        self.assert_second_start_captures(program)
        self.assertEqual([line for line in program.errors if "arquivo de log" in line], said)
        self.assertFalse(os.path.exists(self.home.log_file))

    def runtime_cases(self):
        """(name, executable) of the ways a runtime folder does not serve: not writable, and
        another user's (a start after su, which keeps the first user's variable)."""
        runtime = self.home.env["XDG_RUNTIME_DIR"]
        yield "not writable", faults.read_only(self, runtime, PROGRAM)
        if os.geteuid() == 0:
            os.chown(runtime, NOBODY, NOBODY)
            yield "another user's", PROGRAM

    def test_a_runtime_folder_it_cannot_use_still_gives_one_instance(self):
        for name, executable in self.runtime_cases():
            with self.subTest(name):
                program = self.start(executable=executable)
                self.assertEqual(program.logs_since(0, r"instância única"), [], program.describe())
                self.assertEqual([name for name in os.listdir(self.home.env["XDG_RUNTIME_DIR"])
                                  if name.endswith(".sock")], [])
                self.assert_second_start_captures(program)
                program.stop()

    def squat(self, name):
        """Another user's process listening on the abstract socket name `name`, until the test ends."""
        squatter = subprocess.Popen([sys.executable, "-c", SQUATTER, name], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True)
        self.addCleanup(squatter.stdout.close)
        self.addCleanup(squatter.wait)
        self.addCleanup(squatter.stdin.close)
        self.assertEqual(squatter.stdout.readline(), "bound\n")

    def test_without_a_runtime_folder_another_user_cannot_take_the_place_first(self):
        if os.geteuid() != 0:
            self.skipTest("acting as another user needs root")
        own = "%s-%d" % (IDENTIFIER, os.getuid())
        self.squat(own + ".sock")
        self.home.env["XDG_RUNTIME_DIR"] = ""
        program = self.start()
        self.assertEqual(program.logs_since(0, r"instância única|outro usuário"), [], program.describe())
        self.assert_second_start_captures(program)
        program.stop()

        # Its own folder made first by another user: not taken over, and said.
        folder = os.path.join(self.temporary, own)
        shutil.rmtree(folder)
        os.mkdir(folder, 0o700)
        os.chown(folder, NOBODY, NOBODY)
        program = self.start()
        program.wait_for_log(r"\[ERROR\] instância única indisponível: a pasta %s não é uma pasta privada" %
                             re.escape(folder), since=0)
        self.assertEqual(os.listdir(folder), [])


class OversizedHandover(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = fixtures.x_session(cls, SIZE)
        cls.x.start_tray()

    def test_arguments_too_large_for_the_hand_over_are_said_and_the_program_stays(self):
        program = started(self, self.x, fixtures.user_home(self))
        arguments = ["a" * 100_000] * 15  # about 1.5 MB; each under the system's limit of one argument
        launch = program.second_launch(*arguments)
        self.assertNotEqual(launch.returncode, 0)
        self.assertNotIn("não respondeu", launch.stderr)
        said = (r"^erro fatal ao iniciar Vistrel: os argumentos desta execução somam \d+ bytes, " + re.escape(
            "mais do que o Vistrel já em execução (processo %d) aceita (1048576 bytes); nada foi entregue a ele."
            % program.process.pid))
        self.assertRegex(launch.stderr, said)
        # The running program is untouched and a start of ordinary size still captures.
        self.assertTrue(program.alive())
        launch = program.second_launch("--ordinary")
        self.assertEqual(launch.returncode, 0, launch.stderr)
        program.wait_for_log(SHOWN)


if __name__ == "__main__":
    unittest.main()
