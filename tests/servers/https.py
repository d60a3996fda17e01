"""A local HTTPS server for the tests: https://localhost:PORT with the
certificate that make_certs.sh signs with the tests' CA (which the Wine
template prefix trusts). Each path answers as the test scripts it:

    with HttpsServer(11443) as web:
        web.route("/generate_204", status=404, date_offset_ms=-7000)
        web.route("/", delay=3.5)
        web.route("/slow-headers", trickle=True)
        web.route("/moved", status=302, location="https://localhost:11443/")

        web.route("/endless", stream=(b"x" * 65536, None, None))
        web.route("/huge", stream=(b"x" * 65536, 32768, 2 << 30))

A route's Date header is this machine's clock plus date_offset_ms in
IMF-fixdate unless date is given (a literal text, or None for no Date
header). A route with an etag answers a request whose If-None-Match names
it with a 304 and no body; headers adds headers of its own (Retry-After,
Last-Modified, ...). A stream route's body is count copies of piece (None: without
end), made as they are sent, so that no body is ever held whole; it is
announced with declared as its Content-Length, or sent chunked when declared
is None. Every request is recorded in web.requests as (method, path), its headers
in web.seen(path), and the body bytes each path has sent in web.sent(path).
Serves on 127.0.0.1 and, where the machine has it, ::1.
"""
import email.utils
import http.server
import socket
import ssl
import subprocess
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent.parent
CERTS = REPO / "build/test-ca"
NOW = object()  # the default Date: this machine's clock


def ensure_certs(folder=CERTS):
    subprocess.run([str(REPO / "tests/servers/make_certs.sh"), str(folder)], check=True)
    return folder


class Route:
    def __init__(self, status=200, date=NOW, date_offset_ms=0, delay=0.0, location=None, trickle=False, body=b"",
                 stream=None, etag=None, headers=None):
        self.status, self.date, self.date_offset_ms = status, date, date_offset_ms
        self.delay, self.location, self.trickle, self.body = delay, location, trickle, body
        self.stream, self.etag, self.headers = stream, etag, headers or {}


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        # The TLS handshake runs on the connection's own thread, so a slow
        # client never holds up the others.
        self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self._answer(send_body=False)

    def do_GET(self):
        self._answer(send_body=True)

    def _answer(self, send_body):
        owner = self.server.owner
        path = self.path.split("?", 1)[0]
        owner._record(self.command, self.path, dict(self.headers))
        # A route made for a path with its query answers that query alone.
        route = owner.routes.get(self.path) or owner.routes.get(path, owner.default)
        if route.trickle:
            return self._trickle(owner)
        if route.delay and owner.stop.wait(route.delay):
            return
        unchanged = route.etag is not None and self.headers.get("If-None-Match") == route.etag
        self.send_response_only(304 if unchanged else route.status)
        date = route.date
        if date is NOW:
            date = email.utils.formatdate(time.time() + route.date_offset_ms / 1000, usegmt=True)
        if date is not None:
            self.send_header("Date", date)
        if route.location:
            self.send_header("Location", route.location)
        if route.etag is not None:
            self.send_header("ETag", route.etag)
        for name, value in route.headers.items():
            self.send_header(name, value)
        if unchanged:
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return
        if route.stream:
            return self._stream(owner, path, route.stream, send_body)
        body = route.body() if callable(route.body) else route.body
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if send_body:
            self.wfile.write(body)
        self.close_connection = True

    def _stream(self, owner, path, stream, send_body):
        piece, count, declared = stream
        chunked = declared is None
        self.send_header("Transfer-Encoding" if chunked else "Content-Length", "chunked" if chunked else str(declared))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if not send_body:
            return
        frame = f"{len(piece):x}\r\n".encode() + piece + b"\r\n" if chunked else piece
        sent = 0
        try:
            while (count is None or sent < count) and not owner.stop.is_set():
                self.wfile.write(frame)
                owner._count(path, len(piece))
                sent += 1
            if chunked and not owner.stop.is_set():
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except OSError:
            pass  # the client stopped reading and went away

    def _trickle(self, owner):
        """Headers that never end: one byte every half second, for at most a minute."""
        self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Trickle: ")
        self.wfile.flush()
        end = time.monotonic() + 60
        while time.monotonic() < end and not owner.stop.wait(0.5):
            try:
                self.wfile.write(b"a")
                self.wfile.flush()
            except OSError:
                break
        self.close_connection = True


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that went away, or a refused handshake: the test sees it from its side


class _Server6(_Server):
    address_family = socket.AF_INET6


class HttpsServer:
    def __init__(self, port, certs=CERTS, make_certs=True):
        """make_certs=False serves the folder's certificate as it is, even
        one outside its dates, which make_certs.sh would replace."""
        self.port = port
        self.certs = Path(certs)
        self.make_certs = make_certs
        self.routes = {}
        self.default = Route()
        self.requests = []
        self._headers = []
        self._sent = {}
        self.stop = threading.Event()
        self._lock = threading.Lock()
        self._servers = []

    def route(self, path, **how):
        self.routes[path] = Route(**how)
        return self

    def _record(self, method, path, headers):
        with self._lock:
            self.requests.append((method, path))
            self._headers.append((path, headers))

    def seen(self, path):
        """The headers of each request for path (its query included), in order."""
        with self._lock:
            return [h for p, h in self._headers if p == path]

    def _count(self, path, n):
        with self._lock:
            self._sent[path] = self._sent.get(path, 0) + n

    def sent(self, path):
        with self._lock:
            return self._sent.get(path, 0)

    def asked(self):
        with self._lock:
            return list(self.requests)

    def __enter__(self):
        if self.make_certs:
            ensure_certs(self.certs)
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(self.certs / "localhost.pem", self.certs / "localhost.key")
        candidates = [(_Server, "127.0.0.1")]
        if socket.has_ipv6:
            candidates.append((_Server6, "::1"))
        for cls, host in candidates:
            try:
                server = cls((host, self.port), _Handler)
            except OSError:
                if host == "127.0.0.1":
                    raise
                continue  # no IPv6 loopback here
            server.tls, server.owner = tls, self
            threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
            self._servers.append(server)
        return self

    def __exit__(self, *exc):
        self.stop.set()
        for server in self._servers:
            server.shutdown()
            server.server_close()
        return False
