"""A broken or hostile sharing service that answers without end, or with 500 MB: the upload, the
update check the user asks for and the one at start-up each stop reading at their limit, close
the connection, fail as a bad answer does, and the program's memory stays near where it was."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from lib import badge, fixtures  # noqa: E402
from lib.processes import MemoryWatch, memory_kib  # noqa: E402
from lib.resident import READY, capture_and_click, write_settings  # noqa: E402
from lib.tray import embedded_icon, pick_menu_entry  # noqa: E402
from lib.x_session import wait_until  # noqa: E402

WIDTH, HEIGHT = 1280, 800
SELECTION = (200, 150, 520, 390)
BADGE = badge.window(WIDTH, HEIGHT)
CHECK_UPDATE = 2  # position in the first menu, separators left out
UNREADABLE = ("Vistrel", "Não foi possível verificar atualizações.")
# Above its memory before the exchange. An upload itself costs 15 to 30 MiB on the way (the
# encoded image, the badge), the answer's cap 8 MiB; a reader without a bound passes this within
# seconds of the answer's start.
MARGIN_KIB = 64 * 1024
ANSWERS = (  # name, and how the service answers: padding a reader would have to hold to the end
    ("without end", dict(body=" " * 1024, action="endless")),
    ("500 MB", dict(body=" " * 1024, size=500 * 1000 * 1000)),
)


class BoundedAnswers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = fixtures.x_session(cls, "%dx%d" % (WIDTH, HEIGHT))
        cls.panel = cls.session.start_tray()
        cls.notifications = fixtures.notifications(cls.session)
        cls.service = fixtures.sharing_service(cls, cls.session)

    def setUp(self):
        self.service.reset()
        self.home = fixtures.user_home(self)
        write_settings(self.home)  # no first run: no welcome among the notifications

    def start(self):
        return fixtures.resident(self, self.session, self.home, self.service.deploy(self.home))

    def watch_memory(self, program):
        """Watches the program's own memory from now on; it is killed past its present size and
        MARGIN_KIB."""
        return MemoryWatch(program.process.pid, memory_kib(program.process.pid)[1] + MARGIN_KIB)

    def answer_ended(self, path):
        """Waits until the service's answer to the latest request to `path` has ended; returns
        that request."""
        def ended():
            requests = self.service.requests(path)
            return requests and requests[-1]["answer_end"] and requests[-1]
        return wait_until(ended, "the answer to %s to end" % path, timeout=120)

    def assert_cut_off(self, request, watch):
        """The program stopped reading and closed the connection long before the answer's end, and
        grew by less than MARGIN_KIB meanwhile."""
        self.assertFalse(watch.killed, "the program grew past %d KiB reading the answer" % watch.limit_kib)
        self.assertEqual(request["answer_end"], "peer closed")
        self.assertLess(request["answer_sent"], 100 * 1000 * 1000)

    def badge_windows(self):
        return [window for window, line, x, y, w, h in self.session.child_windows()
                if '("vistrel"' in line and (x, y, w, h) == BADGE and self.session.is_viewable(window)]

    def test_an_upload_answer_stops_at_its_limit(self):
        program = self.start()
        for name, answer in ANSWERS:
            with self.subTest(name):
                self.service.answer("POST", "/api/upload", 200, **answer)
                with self.watch_memory(program) as watch:
                    capture_and_click(self.session, program, SELECTION, "upload")
                    texts = badge.watch(self.session, self.badge_windows, BADGE)
                    request = self.answer_ended("/api/upload")
                self.assert_cut_off(request, watch)
                # The failure of a bad answer, as the user sees it.
                self.assertTrue(badge.showed("Erro no upload", texts), texts)
                program.wait_for_log(READY)  # the next capture's overlay

    def test_a_check_the_user_asked_for_stops_at_its_limit_and_says_so(self):
        program = self.start()
        wait_until(lambda: self.service.requests("/api/version"), "the check at start-up", timeout=30)
        icon = embedded_icon(self.session, self.panel, "vistrel")
        for name, answer in ANSWERS:
            with self.subTest(name):
                self.service.answer("GET", "/api/version", 200, **answer)
                asked = len(self.service.requests("/api/version"))
                self.notifications.mark()
                with self.watch_memory(program) as watch:
                    pick_menu_entry(self.session, icon, CHECK_UPDATE)
                    wait_until(lambda: len(self.service.requests("/api/version")) > asked, "the check")
                    request = self.answer_ended("/api/version")
                self.assert_cut_off(request, watch)
                self.notifications.wait_for(*UNREADABLE)

    def test_the_check_at_start_up_stops_at_its_limit_and_says_nothing(self):
        for name, answer in ANSWERS:
            with self.subTest(name):
                self.service.reset()
                self.service.answer("GET", "/api/version", 200, **answer)
                self.notifications.mark()
                program = self.start()  # the check runs 5 s after the start, with the program idle
                with self.watch_memory(program) as watch:
                    request = self.answer_ended("/api/version")
                self.assert_cut_off(request, watch)
                self.notifications.barrier()
                self.assertEqual(self.notifications.new(), [])
                self.assertTrue(program.alive(), program.describe())
                program.stop()


if __name__ == "__main__":
    unittest.main()
