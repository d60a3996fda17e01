#!/usr/bin/env python3
"""What a check of the remote source costs on the PC, under Wine, with the
Windows code as Tovira runs it (tovira-remote-probe.exe: WinHTTP, CNG, the
real files): the CPU time of the process for each check and the bytes that
cross the network for it, counted by a relay between the probe and a local
HTTPS server (tests/servers/https.py with the tests' CA). Three sources of
one mosque's document (its settings and a year's timetable, about 30 KB):

1. a host that gives an ETag, so that a check finding nothing new is a 304;
2. a host without one, so that the body comes again and its SHA-256 tells;
3. a new document at every check, signed (detached), so that every check
   stores, the signature check included.

Each check opens its own connection (a TLS handshake each time), as the
poller does every five minutes; the first check of each source, which
stores, is left out of its figures. Prints the mean CPU time (the process's
CPU clock moves in 10 ms ticks under Wine) and median bytes; judges nothing.

    remote_wine.py [CHECKS]     CHECKS checks per source (default 20)
"""
import json
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests/e2e"))
import winebed  # noqa: E402
from timeprobe import fields  # noqa: E402  (also puts tests/servers on the path)
from winebed import BIN_DIR, REPO  # noqa: E402

import https  # noqa: E402

CHECKS = int(sys.argv[1]) if len(sys.argv) > 1 else 20
PROBE = BIN_DIR / "tovira-remote-probe.exe"
SIGN = REPO / "tools" / "sign_remote.sh"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Relay:
    """127.0.0.1:port -> 127.0.0.1:target, counting the bytes of each connection both ways."""

    def __init__(self, target):
        self.target = target
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connections = []  # [sent to the server, sent to the client]
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target))
            counts = [0, 0]
            with self.lock:
                self.connections.append(counts)
            for a, b, i in ((client, server, 0), (server, client, 1)):
                threading.Thread(target=self._pump, args=(a, b, counts, i), daemon=True).start()

    def _pump(self, src, dst, counts, i):
        try:
            while data := src.recv(65536):
                counts[i] += len(data)
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def take(self):
        with self.lock:
            got, self.connections = self.connections, []
        return got


def document(serial):
    days = [{"date": f"2027-{1 + d // 31:02d}-{1 + d % 28:02d}", "fajr": "05:12", "dhuhr": "12:20", "asr": "15:40",
             "maghrib": "18:02", "isha": "19:30"} for d in range(365)]
    return json.dumps({"mosqueId": "m17", "serial": serial, "issued": "2027-01-04T00:00:00Z",
                       "settings": {"mosqueName": "Al-Noor"}, "timetable": days}).encode()


def run_probe(bed, url, checks, key=None):
    folder = f"bench{free_port()}"
    (bed.prefix / "drive_c" / folder / "app").mkdir(parents=True)
    args = ["checks", f"C:\\{folder}", f"C:\\{folder}\\app", url, str(checks)]
    if key:
        args += [key, "detached"]
    rc, out = bed.wine(PROBE, *args, timeout=600)
    if rc != 0:
        raise SystemExit(f"tovira-remote-probe exited {rc}: {out}")
    return [fields(line) for line in out.splitlines() if line.startswith("result=")]


def report(title, lines, connections):
    rest = list(zip(lines, connections))[1:]
    results = sorted({line["result"] for line, _ in rest})
    cpu = [line["cpu_us"] / 1000 for line, _ in rest]
    wall = [line["wall_ms"] for line, _ in rest]
    up = [sum(c[0] for c in conns) for _, conns in rest]
    down = [sum(c[1] for c in conns) for _, conns in rest]
    print(f"{title}: {len(rest)} checks ({', '.join(results)})")
    # The process's CPU clock moves in ticks of 10 ms under Wine: only the
    # mean over many checks says what one costs.
    print(f"  CPU per check    mean {sum(cpu) / len(cpu):7.2f} ms   (wall median {statistics.median(wall):.0f} ms)")
    print(f"  bytes per check  median {statistics.median(up):7.0f} up {statistics.median(down):7.0f} down "
          f"(connections per check: {statistics.median([len(c) for _, c in rest]):.0f})")


def main():
    port = free_port()
    with tempfile.TemporaryDirectory(prefix="tovira-bench-key-") as keys, winebed.Bed("remote-bench") as bed, \
            https.HttpsServer(port) as web:
        key = Path(keys) / "org.pem"
        public = subprocess.run([str(SIGN), "key", str(key)], check=True, capture_output=True,
                                text=True).stdout.strip()
        relay = Relay(port)
        site = f"https://localhost:{relay.port}"
        doc = document(1)
        print(f"document {len(doc)} bytes, {CHECKS} checks per source")

        # One probe run keeps its session: its checks after the first are conditional.
        web.route("/etag.json", body=doc, etag='"s1"')
        lines = run_probe(bed, f"{site}/etag.json", CHECKS)
        report("nothing new, ETag and 304", lines, split(relay.take(), lines, 1))

        web.route("/plain.json", body=doc)
        lines = run_probe(bed, f"{site}/plain.json", CHECKS)
        report("nothing new, no ETag: the body again and its SHA-256", lines, split(relay.take(), lines, 1))

        # Every request of the document brings the next serial, and the
        # signature request after it that document's signature.
        signed = []
        for serial in range(2, CHECKS + 2):
            body = document(serial)
            with tempfile.TemporaryDirectory() as d:
                p = Path(d) / "doc.json"
                p.write_bytes(body)
                subprocess.run([str(SIGN), "detached", str(key), str(p)], check=True, capture_output=True)
                signed.append((body, (Path(d) / "doc.json.sig").read_bytes()))
        at = [-1]

        def next_document():
            at[0] = min(at[0] + 1, len(signed) - 1)
            return signed[at[0]][0]
        web.route("/signed.json", body=next_document)
        web.route("/signed.json.sig", body=lambda: signed[at[0]][1])
        lines = run_probe(bed, f"{site}/signed.json", CHECKS, public)
        report("a new signed document at every check, stored (the document and its signature)", lines,
               split(relay.take(), lines, 2))


def split(connections, lines, per_check):
    """The relay's connections, in order, shared out to the checks: each
    request of a check is a connection of its own."""
    return [connections[i * per_check:(i + 1) * per_check] for i in range(len(lines))]


if __name__ == "__main__":
    main()
