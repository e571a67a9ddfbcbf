#!/usr/bin/env python3
"""A local sharing service for tests: HTTPS and plain HTTP on 127.0.0.1.

At start-up it makes a throwaway CA and a server certificate (for 127.0.0.1, ::1 and
localhost) with the openssl command, listens on two ephemeral ports and prints one JSON
line on stdout when it is ready:

    {"https_port": 41234, "http_port": 41235, "ca_file": "/tmp/.../ca.pem"}

Every request outside /_control/ is recorded and answered from a table of answers keyed
by method and path. Until a test sets one, POST /api/upload and GET /api/version answer
200 with a sample upload answer and version answer; any other path answers 404 with an
HTML page. The control endpoints (JSON, on either port):

    POST /_control/answer    {"method": "POST", "path": "/api/upload", "status": 200,
                              "body": "...", "content_type": "application/json",
                              "delay": 0.0, "action": "respond" | "close" | "truncate"}
    GET  /_control/requests  the recorded requests, oldest first: scheme, method, path,
                             request_version, headers ([name, value] in order), body_hex,
                             and for a multipart body its parts (headers, name, filename,
                             content_type, content_hex), else null
    POST /_control/reset     forget the recorded requests and the answers set so far

"close" drops the connection without an answer; "truncate" announces more body bytes
than it sends, then drops the connection; "trickle" sends the head at once and then the
body one byte per "delay" seconds (a slow link that never stops); "endless" sends the body
over and over in a chunked answer that never ends, until the client goes away. "size" (with
"respond") repeats the body to that many bytes, made as they are sent, never held whole.
An answer with a body made as it is sent notes in its request's record how many bytes went
out ("answer_sent") and how it ended ("answer_end": "complete" or "peer closed"). --answer JSON sets an answer at start-up
(repeatable). With --watch-stdin the service ends when its standard input closes, so a
test process that dies takes the service with it.
"""

import argparse
import json
import os
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from email.message import Message
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

CONTROL_PREFIX = "/_control/"

DEFAULT_ANSWERS = {
    ("POST", "/api/upload"): {
        "status": 200,
        "body": json.dumps({
            "url": "https://share.invalid/s/test",
            "raw_url": "https://share.invalid/i/test",
            "ext": "png",
        }),
    },
    ("GET", "/api/version"): {"status": 200, "body": json.dumps({"version": "1.2.0"})},
}

NOT_FOUND = {
    "status": 404,
    "body": "<html><body><h1>404 Not Found</h1></body></html>",
    "content_type": "text/html; charset=utf-8",
}


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.answers = {}
        self.requests = []

    def set_answer(self, given):
        key = (given.get("method", "GET").upper(), given["path"])
        answer = {k: v for k, v in given.items() if k not in ("method", "path")}
        with self.lock:
            self.answers[key] = answer

    def answer_for(self, method, path):
        with self.lock:
            return self.answers.get((method, path)) or DEFAULT_ANSWERS.get((method, path)) or NOT_FOUND

    def record(self, request):
        with self.lock:
            self.requests.append(request)

    def recorded(self):
        with self.lock:
            return list(self.requests)

    def reset(self):
        with self.lock:
            self.answers.clear()
            self.requests.clear()


def header_param(value, header, param):
    message = Message()
    message[header] = value
    return message.get_param(param, header=header)


def parse_multipart(content_type, body):
    """Splits a multipart/form-data body into its parts, keeping each part's bytes exactly."""
    boundary = header_param(content_type, "content-type", "boundary")
    if not boundary:
        return None
    delimiter = b"\r\n--" + boundary.encode("latin-1")
    sections = (b"\r\n" + body).split(delimiter)
    parts = []
    for section in sections[1:]:
        if section.startswith(b"--"):
            break
        head, _, content = section[2:].partition(b"\r\n\r\n")
        headers = [tuple(line.decode("latin-1").split(":", 1)) for line in head.split(b"\r\n") if line]
        headers = [(name.strip(), value.strip()) for name, value in headers]
        lookup = {name.lower(): value for name, value in headers}
        disposition = lookup.get("content-disposition", "")
        parts.append({
            "headers": headers,
            "name": header_param(disposition, "content-disposition", "name"),
            "filename": header_param(disposition, "content-disposition", "filename"),
            "content_type": lookup.get("content-type"),
            "content_hex": content.hex(),
        })
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def version_string(self):
        return "sharing-service"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def do_PUT(self):
        self.handle_request()

    def do_DELETE(self):
        self.handle_request()

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length)

    def handle_request(self):
        body = self.read_body()
        path = urlsplit(self.path).path
        if path.startswith(CONTROL_PREFIX):
            self.handle_control(path, body)
            return
        content_type = self.headers.get("Content-Type", "")
        record = {
            "scheme": self.server.scheme,
            "method": self.command,
            "path": self.path,
            "request_version": self.request_version,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body_hex": body.hex(),
            "parts": parse_multipart(content_type, body) if content_type.startswith("multipart/") else None,
            "answer_sent": 0,  # kept up to date while a body made as it is sent goes out
            "answer_end": None,
        }
        self.server.state.record(record)
        self.answer(self.server.state.answer_for(self.command, path), record)

    def answer(self, given, record=None):
        delay = float(given.get("delay", 0))
        action = given.get("action", "respond")
        if action != "trickle":
            time.sleep(delay)
        if action == "close":
            self.close_connection = True
            return
        body = given.get("body", "").encode("utf-8")
        size = given.get("size")
        self.send_response(int(given.get("status", 200)))
        self.send_header("Content-Type", given.get("content_type", "application/json"))
        if action == "endless":
            self.send_header("Transfer-Encoding", "chunked")
        else:
            declared = int(size) if size is not None else len(body) + (100 if action == "truncate" else 0)
            self.send_header("Content-Length", str(declared))
        self.send_header("Connection", "close")
        self.end_headers()
        if action == "endless" or size is not None:
            self.stream(body, None if action == "endless" else int(size), record)
        elif action == "trickle":
            self.wfile.flush()
            for byte in body:
                time.sleep(delay)
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
        else:
            self.wfile.write(body)
            self.wfile.flush()
        self.close_connection = True

    def stream(self, body, size, record):
        """`body` over and over, `size` bytes in all (None: without end), a block at a time; chunked
        when without end. Notes in `record` what went out and how it ended."""
        block = (body or b" ") * max(1, 65536 // max(1, len(body)))
        sent, end = 0, "complete"
        try:
            while size is None or sent < size:
                piece = block if size is None else block[:size - sent]
                if size is None:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                else:
                    self.wfile.write(piece)
                sent += len(piece)
                record["answer_sent"] = sent
            self.wfile.flush()
        except (ConnectionError, ssl.SSLError, OSError):
            end = "peer closed"
        record["answer_end"] = end
        self.close_connection = True

    def handle_control(self, path, body):
        state = self.server.state
        if path == CONTROL_PREFIX + "answer" and self.command == "POST":
            state.set_answer(json.loads(body))
            reply = {}
        elif path == CONTROL_PREFIX + "requests" and self.command == "GET":
            reply = state.recorded()
        elif path == CONTROL_PREFIX + "reset" and self.command == "POST":
            state.reset()
            reply = {}
        else:
            self.answer({"status": 404, "body": json.dumps({"error": "unknown control request"})})
            return
        self.answer({"status": 200, "body": json.dumps(reply)})


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder):
    """A throwaway CA and a server certificate it signed, both EC P-256 and valid for two days."""
    key_options = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *key_options, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Sharing service test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    openssl("req", *key_options, "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=127.0.0.1", cwd=folder)
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n"
                  "basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", str(int.from_bytes(os.urandom(8), "big")), "-days", "2",
            "-extfile", "server.ext", "-out", "server.pem", cwd=folder)
    return tuple(os.path.join(folder, name) for name in ("ca.pem", "server.pem", "server.key"))


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, scheme, state, tls_context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.scheme = scheme
        self.state = state
        if tls_context:
            self.socket = tls_context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread, so a stuck client cannot block accept().
        if isinstance(request, ssl.SSLSocket):
            try:
                request.do_handshake()
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--answer", action="append", default=[], help="answer JSON, as for /_control/answer")
    parser.add_argument("--watch-stdin", action="store_true", help="end when standard input closes")
    options = parser.parse_args()

    stop = threading.Event()
    # Leaving by an exception, not stop.set(): a handler that sets the event it interrupted the
    # wait of can deadlock on the event's own lock, and the service then never ends.
    def leave(*_):
        raise SystemExit(0)
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)

    with tempfile.TemporaryDirectory(prefix="sharing-service-") as folder:
        ca_file, cert_file, key_file = make_certificates(folder)
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(cert_file, key_file)

        state = State()
        for answer in options.answer:
            state.set_answer(json.loads(answer))
        servers = [Server("https", state, tls), Server("http", state)]
        for server in servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()

        if options.watch_stdin:
            def watch():
                sys.stdin.buffer.read()
                stop.set()
            threading.Thread(target=watch, daemon=True).start()

        print(json.dumps({
            "https_port": servers[0].server_address[1],
            "http_port": servers[1].server_address[1],
            "ca_file": ca_file,
        }), flush=True)
        stop.wait()
        # Leaving the block removes the certificates; the serving threads end with the process.


if __name__ == "__main__":
    main()
