"""Pages calling the program through __HOST__: commands, raw bytes, the grant, the policy."""
import http.server
import subprocess
import threading
import unittest

from harness import ProbeSession, wait_until


# A page of another origin that tries the program's commands, then tells the server how it went.
OUTSIDE_PAGE = b"""<!doctype html><script>
window.__HOST__.core.invoke('report', { key: 'outside-call', value: 'ran' })
  .then(() => fetch('/settled?resolved'), () => fetch('/settled?rejected'));
</script>"""


class CountingServer(http.server.ThreadingHTTPServer):
    """A local web server that counts the requests it gets."""

    def __init__(self):
        self.hits = 0
        self.paths = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.hits += 1
                server.paths.append(self.path)
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(OUTSIDE_PAGE if self.path == "/outside.html" else b"ok")

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()


class PageCalls(ProbeSession):
    def open(self, label, page, **options):
        result = self.probe.order("open", label=label, page=page, title="probe-" + label, **options)
        self.assertTrue(result["ok"], result)

    def test_commands_answer_json_raw_bytes_and_errors(self):
        self.open("calls", "probe.html?s=invoke")
        probe = self.probe
        self.assertEqual(probe.report("calls", "echo"), {"text": "olá", "n": 7})
        self.assertEqual(probe.report("calls", "task"), {"text": "tarefa"})
        pattern_sum = sum(i % 251 for i in range(300000))
        self.assertEqual(probe.report("calls", "bytes"),
                         {"type": "[object ArrayBuffer]", "length": 300000, "sum": pattern_sum})
        echoed = probe.report("calls", "echo_bytes")
        self.assertEqual(echoed["length"], 100000)
        self.assertEqual(echoed["sum"], echoed["expected"])
        self.assertEqual(probe.report("calls", "fail"), {"rejected": "falhou de propósito"})
        self.assertEqual(probe.report("calls", "missing"), {"rejected": "Command no_such_command not found"})
        self.assertEqual(probe.report("calls", "globals"), ["__HOST__"])

    def test_pages_come_with_their_status_type_and_headers(self):
        # From the page without a policy: the policy's connect-src admits only the command scheme.
        self.open("served", "unguarded.html?s=serve")
        served = self.probe.report("served", "served")
        self.assertEqual(served["missingStatus"], 500)
        self.assertEqual(served["missingBody"], "asset not found: /nothing.html")
        self.assertEqual(served["pageStatus"], 200)
        self.assertEqual(served["pageType"], "text/html")
        self.assertIn("script-src 'self' 'sha256-", served["policy"])

    def test_outside_address_is_refused_by_the_policy(self):
        server = CountingServer()
        try:
            port = server.server_address[1]
            # The same page served without a policy reaches the server: the check can fail.
            self.open("unguarded", "unguarded.html?s=outside&port=%d" % port)
            self.assertEqual(self.probe.report("unguarded", "outside"), "fetched")
            self.assertEqual(server.hits, 1)
            self.open("guarded", "probe.html?s=outside&port=%d" % port)
            self.assertEqual(self.probe.report("guarded", "outside"), "refused")
            self.assertEqual(server.hits, 1)
        finally:
            server.shutdown()

    def test_page_from_elsewhere_cannot_call_the_program(self):
        server = CountingServer()
        try:
            target = "http://127.0.0.1:%d/outside.html" % server.server_address[1]
            self.open("wanderer", "probe.html?s=leave&to=" + target)
            wait_until(lambda: any(p.startswith("/settled") for p in server.paths))
            self.assertIn("/settled?rejected", server.paths)
            self.assertEqual(self.probe.reports("wanderer", "outside-call"), [])
            self.assertTrue(any("chamada report recusada" in line for line in self.probe.log_lines),
                            self.probe.log_lines)
        finally:
            server.shutdown()

    def test_inline_script_runs_only_with_its_hash_in_the_policy(self):
        self.open("inline", "inline.html")
        self.assertEqual(self.probe.report("inline", "inline"), "allowed")
        self.assertEqual(self.probe.reports("inline", "inline"), ["allowed"])

    def test_window_not_in_the_grant_cannot_close_itself(self):
        self.open("stranger-1", "probe.html?s=close")
        answer = self.probe.report("stranger-1", "close")
        self.assertIn("rejected", answer)
        self.assertIn("window.close", answer["rejected"])
        self.assertTrue(self.probe.order("exists", label="stranger-1")["value"])

        self.open("keeper", "probe.html")  # so closing "friend" is not closing the last window
        self.open("friend", "probe.html?s=close")
        wait_until(lambda: not self.probe.order("exists", label="friend")["value"])

    def test_all_windows_share_one_web_process(self):
        for label in ("shared-1", "shared-2", "shared-3"):
            self.open(label, "probe.html?s=listen")
        for label in ("shared-1", "shared-2", "shared-3"):
            self.probe.report(label, "listening")
        children = subprocess.run(["ps", "--ppid", str(self.probe.process.pid), "-o", "comm="],
                                  capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual([c for c in children if c.startswith("WebKitWebProces")], ["WebKitWebProces"])


if __name__ == "__main__":
    unittest.main()
