"""The remote source under Wine: Tovira.exe with the stand-in web view, the
page's messages injected, a local HTTPS server on a port of its own (the
source's URL comes from the page, so no fixed port is needed) serving a
published sheet behind a 307, signed JSON documents (tools/sign_remote.sh,
detached and embedded), ETags, and every failure a hostile or careless
source can bring. Each failure must leave the stored files and their
revision as they were, give its code in "remotestate" and one log line; two
screens that follow one source reach the same revision."""
import json
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

from standin import StandinBed, run_reply_scripts
from winebed import REPO, poll, PATIENCE_S

import timeprobe  # noqa: F401  (puts tests/servers on the path)
import https  # noqa: E402

SIGN = REPO / "tools" / "sign_remote.sh"
MIB = 1048576


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Key:
    """A key pair made for the test, outside the repository."""

    def __init__(self, folder, name):
        self.path = Path(folder) / f"{name}.pem"
        self.public = subprocess.run([str(SIGN), "key", str(self.path)], check=True, capture_output=True,
                                     text=True).stdout.strip()

    def _run(self, doc, *verb):
        with tempfile.TemporaryDirectory(prefix="tovira-remote-") as d:
            p = Path(d) / "doc.json"
            p.write_bytes(doc)
            subprocess.run([str(SIGN), *verb[:1], str(self.path), str(p), *[str(Path(d) / v) for v in verb[1:]]],
                           check=True, capture_output=True)
            return (Path(d) / (verb[1] if len(verb) > 1 else "doc.json.sig")).read_bytes()

    def detached(self, doc):
        return self._run(doc, "detached")

    def embedded(self, doc):
        return self._run(doc, "embedded", "env.json")


class Screen:
    """One screen: a prefix with Tovira.exe running against the stand-in,
    the page's side of the bridge done by the test."""

    def __init__(self, name):
        self.bed = StandinBed(name, "installed").__enter__()
        self.bed.start_tovira()
        if not self.bed.wait_started():
            raise AssertionError(f"no navigation; journal: {self.bed.journal()}")
        self.asked = 0

    def close(self):
        self.bed.__exit__(None, None, None)

    def ask(self, command, timeout=30):
        """Posts one command and returns the page's reply to it."""
        self.asked += 1
        mid = f"t{self.asked}"
        # The page beats as a live one does, so the watchdog leaves it be.
        self.bed.post(f"h{self.asked}|hb")
        self.bed.post(f"{mid}|{command}")

        def answered():
            scripts = [s for s in self.bed.scripts() if f'"{mid}"' in s]
            got = [v for i, v in run_reply_scripts(scripts) if i == mid] if scripts else []
            return got[0] if got else None
        value = poll(answered, timeout=timeout, every=0.3)
        if value is None:
            raise AssertionError(f"no reply to {command}")
        return value

    def source(self, kind, urls, sig="none", keys=(), ping=""):
        return self.ask("remote:" + json.dumps({"kind": kind, "urls": list(urls), "sig": sig, "keys": list(keys),
                                               "ping": ping}))

    def state(self):
        return json.loads(self.ask("remotestate"))

    def wait_state(self, predicate, timeout=90):
        got = poll(lambda: (lambda s: s if predicate(s) else None)(self.state()), timeout=timeout, every=0.5)
        if not got:
            raise AssertionError(f"remotestate never matched; last {self.state()}; log {self.log()[-5:]}")
        return got

    @property
    def remote_dir(self):
        return self.bed.install_dir / "app" / "remote"

    def files(self):
        d = self.remote_dir
        return {p.name: p.read_bytes() for p in d.iterdir()} if d.exists() else {}

    def log(self):
        return [line[20:] for line in self.bed.log_text().split("\r\n") if line]


class RemoteSource(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="tovira-remote-keys-")
        cls.key = Key(cls.scratch.name, "org")
        cls.stranger = Key(cls.scratch.name, "stranger")
        cls.next_key = Key(cls.scratch.name, "next")  # pinned beside the key in use, for its rotation
        cls.port = free_port()
        cls.site = f"https://localhost:{cls.port}"
        cls.web = https.HttpsServer(cls.port).__enter__()
        cls.screen = Screen(cls.__name__)

    @classmethod
    def tearDownClass(cls):
        cls.screen.close()
        cls.web.__exit__(None, None, None)
        cls.scratch.cleanup()

    def fails_and_keeps(self, code, before, trigger, port=0):
        """Brings the fault about (trigger) and waits for the check that
        fails with code; the stored set and its revision are what they were,
        and the log has one line more that names the code, however many
        checks failed meanwhile."""
        prefix = f"remote check failed: {code} (localhost:{port or self.port}" if port is not None else \
            f"remote check failed: {code} (localhost:"

        def lines():
            return [line for line in self.screen.log() if line.startswith(prefix)]
        earlier = len(lines())
        trigger()
        s = self.screen.wait_state(lambda s: s["error"] == code)
        self.assertEqual(s["rev"], before["rev"], code)
        self.assertEqual(s["files"], before["files"], code)
        self.assertEqual(self.screen.files(), before["bytes"], code)
        self.assertTrue(poll(lambda: len(lines()) == earlier + 1, timeout=10), (code, self.screen.log()[-5:]))

    def recovers(self):
        return self.screen.wait_state(lambda s: s["error"] == "")

    def test_a_sheet_behind_its_redirect_then_every_failure_keeps_the_last_good_set(self):
        w, site, screen = self.web, self.site, self.screen
        tabs = [b"key,value\r\nmosqueName,\"Al-Noor, the old quarter\"\r\n", b"date,fajr,dhuhr\r\n2027-01-04,06:12,12:20\r\n",
                b"text,roles\r\n=HYPERLINK(\"x\"),main\r\n"]
        # The server's routes ignore the query, so each tab is published at
        # a path of its own, behind its 307 to the cache host's.
        urls = [f"{site}/pub{i}?gid={i}&single=true&output=csv" for i in range(3)]
        for i, tab in enumerate(tabs):
            w.route(f"/pub{i}", status=307, location=f"{site}/cache/tab{i}?v=1")
            w.route(f"/cache/tab{i}", body=tab, etag=f'"t{i}-1"')
        before_rev = screen.state()["rev"]
        self.assertEqual(screen.source("sheet", urls), "ok")
        s = screen.wait_state(lambda s: s["rev"] == before_rev + 1)
        self.assertEqual(s["files"], ["remote/tab0.csv", "remote/tab1.csv", "remote/tab2.csv"])
        self.assertEqual(s["kind"], "sheet")
        self.assertEqual(s["error"], "")
        self.assertGreater(s["checked"], 0)
        self.assertEqual(screen.files(), {"tab0.csv": tabs[0], "tab1.csv": tabs[1], "tab2.csv": tabs[2]})
        self.assertIn(f"remote set {s['rev']} stored from localhost:{self.port} localhost:{self.port} "
                      f"localhost:{self.port}", screen.log())
        # The same source again restarts nothing and is not logged again.
        lines = len(screen.log())
        self.assertEqual(screen.source("sheet", urls), "ok")

        # The next checks are conditional and find nothing new: the cache
        # host answers 304 to the ETag it gave.
        poll(lambda: any(h.get("If-None-Match") == '"t0-1"' for h in w.seen("/cache/tab0?v=1")), timeout=PATIENCE_S)
        self.assertTrue(any(h.get("If-None-Match") == '"t0-1"' for h in w.seen("/cache/tab0?v=1")))
        checked = s["checked"]
        s = screen.wait_state(lambda s: s["checked"] > checked)
        self.assertEqual(s["rev"], before_rev + 1)
        self.assertEqual(len(screen.log()), lines, "an unchanged check writes no line")
        good = dict(s, bytes=screen.files())

        # Each fault on tab 1, put right after it, from the same stored set.
        big = (b"x" * 65536, 800, 800 * 65536)  # 50 MiB, announced
        faults = [
            ("http-404", dict(status=404, body=b"<html>Not Found</html>")),
            ("content", dict(status=200, body=b"<!DOCTYPE html><html>Sign in to continue</html>")),
            ("http-503", dict(status=503, body=b"busy", headers={"Retry-After": "1"})),
            ("http-500", dict(status=500, body=b"<html>oops</html>", headers={"Retry-After": "1"})),
            ("too-big", dict(stream=big)),
            ("too-big", dict(stream=(b"x" * 65536, None, None))),  # endless, chunked
            ("redirect", dict(status=302, location=f"{site}/pub1?loop")),  # a loop back to itself
            ("redirect", dict(status=307, location=f"http://localhost:{self.port}/cache/tab1")),
        ]
        for code, how in faults:
            with self.subTest(code=code, how=str(how)[:60]):
                self.fails_and_keeps(code, good, lambda: w.route("/pub1", **how))
                w.route("/pub1", status=307, location=f"{site}/cache/tab1?v=1")
                self.recovers()
        self.assertLess(w.sent("/pub1"), 50 * MIB, "the host stops reading at its cap: no body is read to its end")

        # A change of one tab: a new revision of the whole set.
        w.route("/cache/tab1", body=b"date,fajr,dhuhr\r\n2027-01-04,06:13,12:20\r\n", etag='"t1-2"')
        s = screen.wait_state(lambda s: s["rev"] == before_rev + 2)
        self.assertEqual(screen.files()["tab1.csv"], b"date,fajr,dhuhr\r\n2027-01-04,06:13,12:20\r\n")
        self.assertEqual(screen.files()["tab0.csv"], tabs[0])
        self.assertFalse([n for n in screen.files() if n.endswith((".part", ".old"))])

        # The page confirms; the floor stays across the host's own state file.
        self.assertEqual(screen.ask(f"remoteok:{s['rev']}:0"), "ok")
        self.assertEqual(screen.ask("remoteok:x"), "err")

    def test_no_server_and_an_untrusted_certificate_keep_the_set_too(self):
        w, site, screen = self.web, self.site, self.screen
        w.route("/plain.json", body=b'{"serial":1}')
        rev = screen.state()["rev"]
        self.assertEqual(screen.source("json", [f"{site}/plain.json"]), "ok")
        s = screen.wait_state(lambda s: s["rev"] == rev + 1 and s["error"] == "")
        good = dict(s, bytes=screen.files())
        # Nobody listens on that port.
        self.fails_and_keeps("net", good, lambda: self.assertEqual(
            screen.source("json", [f"https://localhost:{free_port()}/plain.json"]), "ok"), port=None)
        # A server whose certificate no CA on the PC vouches for.
        other = free_port()
        with https.HttpsServer(other, certs=Path(self.scratch.name) / "other-ca") as stranger:
            stranger.route("/plain.json", body=b'{"serial":2}')
            self.fails_and_keeps("tls", good, lambda: self.assertEqual(
                screen.source("json", [f"https://localhost:{other}/plain.json"]), "ok"), port=other)
            self.assertEqual(stranger.asked(), [], "no request reaches a server that failed verification")

    def test_signed_documents_detached_and_embedded(self):
        w, site, screen, key = self.web, self.site, self.screen, self.key
        doc = json.dumps({"mosqueId": "m17", "serial": 7, "issued": "2027-01-04T00:00:00Z"}).encode()
        w.route("/m17.json", body=doc)
        w.route("/m17.json.sig", body=key.detached(doc))
        rev = screen.state()["rev"]
        # Refused before anything is fetched: a signature without a key.
        self.assertEqual(screen.source("json", [f"{site}/m17.json"], "detached"), "err")
        self.assertIn("remote source refused: a signature asked for without a JSON source and a key", screen.log())
        self.assertEqual(screen.source("json", [f"{site}/m17.json"], "detached", [self.next_key.public, key.public]),
                         "ok")
        s = screen.wait_state(lambda s: s["rev"] == rev + 1)
        self.assertEqual(s["files"], ["remote/doc.json"])
        self.assertEqual(s["kind"], "json")
        self.assertEqual(screen.files()["doc.json"], doc)
        good = dict(s, bytes=screen.files())

        # A new document whose signature is not a pinned key's: refused whole.
        forged = doc.replace(b"7", b"8")
        forged_sig = self.stranger.detached(forged)
        self.fails_and_keeps("signature", good, lambda: (w.route("/m17.json", body=forged),
                                                         w.route("/m17.json.sig", body=forged_sig)))
        self.fails_and_keeps("http-404", good, lambda: w.route("/m17.json.sig", status=404))
        # Signed with the other pinned key, as after a rotation: taken.
        rotated = doc.replace(b'"serial": 7', b'"serial": 9')
        w.route("/m17.json", body=rotated)
        w.route("/m17.json.sig", body=self.next_key.detached(rotated))
        screen.wait_state(lambda s: s["rev"] == rev + 2 and s["error"] == "")
        self.assertEqual(screen.files()["doc.json"], rotated)

        # Embedded: the envelope's payload alone is stored, byte for byte.
        env = key.embedded(doc)
        w.route("/env.json", body=env)
        self.assertEqual(screen.source("json", [f"{site}/env.json"], "embedded", [key.public]), "ok")
        s = screen.wait_state(lambda s: s["rev"] == rev + 3 and s["error"] == "")
        self.assertEqual(screen.files()["doc.json"], doc)
        good = dict(s, bytes=screen.files())
        forged_env = self.stranger.embedded(forged)
        self.fails_and_keeps("signature", good, lambda: w.route("/env.json", body=forged_env))
        self.fails_and_keeps("envelope", good, lambda: w.route("/env.json", body=doc))

        # The page applied serial 7: the host keeps it as the floor, and a
        # restart of the screen still reports it.
        self.assertEqual(screen.ask(f"remoteok:{s['rev']}:7"), "ok")
        self.assertEqual(screen.state()["floor"], 7)
        poll(lambda: json.loads((screen.bed.install_dir / "remote" / "state.json").read_bytes())["floor"] == 7)
        state_file = json.loads((screen.bed.install_dir / "remote" / "state.json").read_bytes())
        self.assertEqual(state_file["floor"], 7)
        source_file = json.loads((screen.bed.install_dir / "remote" / "source.json").read_bytes())
        self.assertEqual(source_file["urls"], [f"{site}/env.json"])

    def test_the_fleet_ping_sends_the_pages_fields_and_nothing_else(self):
        w, site, screen = self.web, self.site, self.screen
        w.route("/ping/uuid-1", status=200)
        self.assertEqual(screen.ask("ping:id=a1"), "err", "no heartbeat URL yet: nothing is sent")
        self.assertEqual(screen.source("off", [], ping=f"{site}/ping/uuid-1"), "ok")
        query = "id=3f2a9c&role=women&build=2207&serial=9&age=42&offset=-120"
        self.assertEqual(screen.ask(f"ping:{query}"), "ok")
        self.assertIn(("GET", f"/ping/uuid-1?{query}"), w.asked())
        asked = len(w.asked())
        self.assertEqual(screen.ask("ping:id=a1&next=https://elsewhere"), "err")
        self.assertEqual(len(w.asked()), asked, "a query with other characters is never sent")
        w.route("/ping/uuid-1", status=500)
        self.assertEqual(screen.ask("ping:id=a1"), "err")
        self.assertIn("remote source off", screen.log())


class TwoScreens(unittest.TestCase):
    """The main hall and the women's hall follow one source."""

    def test_both_screens_reach_the_same_revision_and_keep_it_across_a_restart_with_the_source_down(self):
        port = free_port()
        site = f"https://localhost:{port}"
        screens = []
        try:
            with https.HttpsServer(port) as w:
                w.route("/m.json", body=b'{"serial":1}', etag='"1"')
                screens = [Screen("TwoScreensMain"), Screen("TwoScreensWomen")]
                for s in screens:
                    self.assertEqual(s.source("json", [f"{site}/m.json"]), "ok")
                for s in screens:
                    s.wait_state(lambda st: st["rev"] == 1)
                w.route("/m.json", body=b'{"serial":2}', etag='"2"')
                asked = len(w.seen("/m.json"))
                got = [s.wait_state(lambda st: st["rev"] == 2) for s in screens]
                self.assertEqual([g["rev"] for g in got], [2, 2])
                self.assertEqual([s.files() for s in screens], [{"doc.json": b'{"serial":2}'}] * 2)
                # Each screen needed one check for the change (the test's own
                # reading of the state may lag by one more).
                self.assertLessEqual(len(w.seen("/m.json")) - asked, 4)

            # The source gone and a screen started again: its last good set
            # and revision stay, and the state says why nothing is new.
            main = screens[0]
            navigations = len([e for e in main.bed.journal() if e[0] == "Navigate"])
            main.bed.post("x|exit")
            main.bed.wait_exit(main.bed.proc, timeout=60)
            main.bed.start_tovira()
            self.assertTrue(main.bed.wait_journal(
                lambda j: len([e for e in j if e[0] == "Navigate"]) > navigations, timeout=60))
            s = main.wait_state(lambda st: st["error"] == "net")
            self.assertEqual(s["rev"], 2)
            self.assertEqual(s["files"], ["remote/doc.json"])
            self.assertEqual(main.files(), {"doc.json": b'{"serial":2}'})
        finally:
            for s in screens:
                s.close()

if __name__ == "__main__":
    unittest.main()
