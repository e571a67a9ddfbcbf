"""The local sharing service (tests/support/sharing_service.py) for a test of the real program.

    service = SharingService(session)
    env = service.deploy(home)            # deployment.json in the home; env trusts the service's CA
    program = Program(session, home, extra_env=env)
    service.answer("GET", "/api/version", 200, {"version": "1.3.0"})
    service.requests("/api/upload")       # what the program sent, oldest first

The service ends at `close` (its standard input closes) or with the session.
"""
import json
import os
import subprocess
import sys
import urllib.request

from .build_tree import SOURCE_ROOT

SERVICE = os.path.join(SOURCE_ROOT, "tests", "support", "sharing_service.py")
API_KEY = "e2e-0123456789abcdefghijklmnopqrstuvwxyz"  # 40 visible ASCII characters, as a deployment's


class SharingService:
    def __init__(self, session):
        self.process = session.spawn([sys.executable, SERVICE, "--watch-stdin"], log="sharing-service",
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = json.loads(self.process.stdout.readline())
        self.https_port, self.http_port, self.ca_file = ready["https_port"], ready["http_port"], ready["ca_file"]
        self.base_url = "https://127.0.0.1:%d" % self.https_port

    def close(self):
        if self.process.stdin.closed:
            return
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()

    def deploy(self, home, base_url=None):
        """Points a home's program at the service; returns the environment that trusts its CA."""
        os.makedirs(home.config_folder, exist_ok=True)
        with open(os.path.join(home.config_folder, "deployment.json"), "w") as f:
            json.dump({"base_url": base_url or self.base_url, "upload_api_key": API_KEY}, f)
        return {"SSL_CERT_FILE": self.ca_file, "NO_PROXY": "127.0.0.1,localhost", "no_proxy": "127.0.0.1,localhost"}

    def _control(self, name, payload=None):
        request = urllib.request.Request("http://127.0.0.1:%d/_control/%s" % (self.http_port, name),
                                         data=None if payload is None else json.dumps(payload).encode(),
                                         method="GET" if payload is None else "POST")
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=10) as answer:
            return json.loads(answer.read())

    def answer(self, method, path, status=200, body="", **more):
        """Sets the answer to `method path`; a body that is not text is sent as JSON."""
        self._control("answer", dict(method=method, path=path, status=status,
                                     body=body if isinstance(body, str) else json.dumps(body), **more))

    def requests(self, path=None):
        """The recorded requests (to `path` only, when given), oldest first."""
        return [r for r in self._control("requests") if path is None or r["path"] == path]

    def reset(self):
        self._control("reset", {})
