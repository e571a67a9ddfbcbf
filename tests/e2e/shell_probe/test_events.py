"""Events from the program to pages: to one window, to every listening page, and held until a
page listens."""
import unittest

from harness import ProbeSession


class Events(ProbeSession):
    def open(self, label, scenario):
        result = self.probe.order("open", label=label, page="probe.html?s=" + scenario)
        self.assertTrue(result["ok"], result)

    def emit(self, label, event, payload):
        result = self.probe.order("emit", label=label, event=event, payload=payload)
        self.assertTrue(result["ok"], result)

    def test_event_reaches_its_window_only(self):
        for label in ("one", "two"):
            self.open(label, "listen")
            self.probe.report(label, "listening")
        self.emit("one", "ping", {"n": 1, "text": "olá"})
        received = self.probe.report("one", "ping")
        self.assertEqual(received["event"], "ping")
        self.assertEqual(received["payload"], {"n": 1, "text": "olá"})
        self.assertIsInstance(received["id"], int)
        self.assertEqual(self.probe.reports("two", "ping"), [])

        self.assertTrue(self.probe.order("emit_all", event="ping", payload=2)["ok"])
        self.assertEqual(self.probe.report("two", "ping")["payload"], 2)
        self.assertEqual([r["payload"] for r in self.probe.reports_once("one", "ping", 2)], [{"n": 1, "text": "olá"}, 2])

    def test_event_sent_before_the_page_listens_arrives_once_it_listens(self):
        self.open("late", "late")
        self.probe.report("late", "loaded")  # the page now waits in "hold" before it listens
        for n in (1, 2, 3):
            self.emit("late", "early", n)
        self.emit("late", "other", "not for this listener")
        self.probe.release("late")
        self.probe.report("late", "listening")
        self.assertEqual(self.probe.reports_once("late", "early", 3), [1, 2, 3])

    def test_event_to_every_page_waits_for_a_page_that_has_not_listened_yet(self):
        self.open("loading", "late")
        self.probe.report("loading", "loaded")
        self.assertTrue(self.probe.order("emit_all", event="early", payload=1)["ok"])
        self.emit("loading", "early", 2)
        self.assertTrue(self.probe.order("emit_all", event="early", payload=3)["ok"])
        self.probe.release("loading")
        self.probe.report("loading", "listening")
        self.assertEqual(self.probe.reports_once("loading", "early", 3), [1, 2, 3])

    def test_unlistened_event_is_not_delivered(self):
        self.open("quitter", "unlisten")
        self.probe.report("quitter", "listening")
        self.emit("quitter", "ping", "before")
        self.probe.report("quitter", "ping")
        self.probe.release("quitter")
        self.probe.report("quitter", "stopped")
        self.emit("quitter", "ping", "after")
        self.assertEqual(self.probe.reports("quitter", "ping"), ["before"])

    def test_event_to_a_missing_window_fails(self):
        result = self.probe.order("emit", label="nowhere", event="ping", payload=None)
        self.assertFalse(result["ok"])
        self.assertIn("nowhere", result["error"])


if __name__ == "__main__":
    unittest.main()
