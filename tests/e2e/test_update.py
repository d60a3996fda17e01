"""The page update under Wine: download and updatePage's Windows pieces
against a local HTTPS server (tovira-update-probe.exe), and the "update"
command end to end through Tovira.exe with the stand-in web view. The site is
the test build's compiled-in one, https://localhost:11444, whose certificate
chains to the tests' CA that the template prefix trusts; it serves each page
with its signature beside it, made with the test build's page key by
tools/sign_page.sh."""
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import winebed
from standin import START_URL, StandinBed, replies
from timeprobe import WEB_SITE_PORT, fields
from winebed import BIN_DIR, poll, PATIENCE_S

import https  # noqa: E402  (tests/servers, put on the path by timeprobe)
from signing import other_key, signature

PROBE = BIN_DIR / "tovira-update-probe.exe"
SITE = f"https://localhost:{WEB_SITE_PORT}"
MIB = 1048576
PAGE_MAX = 16 * MIB


def page(build, size=MIB, closed=True):
    """A page of exactly size bytes that carries build, closed with "</html>" or cut off before it."""
    head = f"<html><script>var BUILD_N = {build};</script>".encode()
    tail = b"</html>" if closed else b"</body>"
    return head + b"x" * (size - len(head) - len(tail)) + tail


class Truncated(bytes):
    """A body whose Content-Length promises more than is sent: the server
    closes the connection in the middle of the body."""

    def __len__(self):
        return super().__len__() + 65536


def serve_signed(web, body, path="/app/index.html", **how):
    """The page at path and its signature beside it, as the product's site
    serves them; the signature (ECDSA's differ each time they are made)."""
    sig = signature(body)
    web.route(path, body=body, **how)
    web.route(path + ".sig", body=sig)
    return sig


def cert_for(name, folder):
    """A certificate for another host name, signed by the tests' own (trusted)
    CA, laid out as HttpsServer reads a certificate folder."""
    ca = https.ensure_certs()
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(ca / "ca.pem", folder / "ca.pem")
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", f"/CN={name}",
                    "-keyout", str(folder / "localhost.key"), "-out", str(folder / "x.csr")],
                   check=True, capture_output=True)
    (folder / "x.ext").write_text(f"subjectAltName=DNS:{name}\nextendedKeyUsage=serverAuth\n")
    subprocess.run(["openssl", "x509", "-req", "-in", str(folder / "x.csr"), "-CA", str(ca / "ca.pem"),
                    "-CAkey", str(ca / "ca.key"), "-CAcreateserial", "-CAserial", str(folder / "ca.srl"),
                    "-days", "30", "-extfile", str(folder / "x.ext"), "-out", str(folder / "localhost.pem")],
                   check=True, capture_output=True)
    return folder


class DownloadUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bed = winebed.Bed(cls.__name__).__enter__()
        cls.scratch = Path(tempfile.mkdtemp(prefix="tovira-update-"))

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.app = self.bed.prefix / "drive_c" / "upd" / self.id().rsplit(".", 1)[-1]
        self.app.mkdir(parents=True)
        self.app_win = "C:\\upd\\" + self.app.name

    def probe(self, *args):
        rc, out = self.bed.wine(PROBE, *args, timeout=120)
        self.assertEqual(rc, 0, out)
        lines = []
        for line in out.splitlines():
            if line.startswith("text=") and lines:
                lines[-1]["text"] = line[len("text="):]
            elif line.strip():
                lines.append(fields(line))
        (got,) = lines
        return got

    def update(self, n):
        return self.probe("update", str(n), self.app_win, SITE, self.app_win)["result"]

    def log(self):
        p = self.app / "tovira.log"
        text = p.read_bytes().decode("utf-8") if p.exists() else ""
        return [line[20:] for line in text.split("\r\n") if line]

    def files(self):
        return {p.name: p.read_bytes() for p in self.app.iterdir() if p.name != "tovira.log"}

    def test_a_signed_update_installs_the_page_with_its_signature_and_keeps_the_old_one(self):
        (self.app / "index.html").write_bytes(b"old page")
        new = page(101)
        with https.HttpsServer(WEB_SITE_PORT) as web:
            sig = serve_signed(web, new)
            self.assertEqual(self.update(101), "ok")
            self.assertEqual(web.asked(), [("GET", "/app/index.html?v=101"), ("GET", "/app/index.html.sig?v=101")])
        self.assertEqual(self.log(), ["page updated to 101"])
        self.assertEqual(self.files(), {"index.html": new, "index.html.sig": sig, "index.html.bak": b"old page",
                                        "index.html.trial": b"1 101"})

    def test_a_page_not_signed_by_the_products_key_is_rejected_whatever_it_says(self):
        # Any page that merely quotes a high marker, as the web site (or
        # anyone posing as it) might serve it.
        quoting = page(99999)
        stranger = other_key(self.scratch)
        for what, sig in (("another key's signature", signature(quoting, stranger)),
                          ("the signature of another page", signature(page(101))),
                          ("garbage", b"0E\x02!\x00" + b"\x01" * 64)):
            with self.subTest(what), https.HttpsServer(WEB_SITE_PORT) as web:
                (self.app / "index.html").write_bytes(b"old page")
                web.route("/app/index.html", body=quoting)
                web.route("/app/index.html.sig", body=sig)
                self.assertEqual(self.update(101), "err")
                self.assertEqual(self.log()[-1], "update rejected (not signed by the product's key)")
                self.assertEqual(self.files(), {"index.html": b"old page"})
        with https.HttpsServer(WEB_SITE_PORT) as web:
            web.route("/app/index.html", body=quoting)
            web.route("/app/index.html.sig", status=404)
            self.assertEqual(self.update(101), "err")
        self.assertEqual(self.log()[-1], "update download: http 404", "no signature beside the page")
        self.assertEqual(self.files(), {"index.html": b"old page"})

    def test_a_signed_page_cut_off_or_too_old_is_rejected_with_its_reason(self):
        for body, line in ((page(500, closed=False), "update rejected (no </html>)"),
                           (page(100), "update rejected (build 100 < 101)")):
            with self.subTest(line), https.HttpsServer(WEB_SITE_PORT) as web:
                (self.app / "index.html").write_bytes(b"old page")
                serve_signed(web, body)
                self.assertEqual(self.update(101), "err")
                self.assertEqual(self.log()[-1], line)
                self.assertEqual(self.files(), {"index.html": b"old page"})

    def test_an_older_build_or_the_installed_one_again_is_refused_and_the_backup_stays(self):
        installed, previous = page(2200), page(2100)
        for asked, line in ((500, "update rejected (build 500 not above installed build 2200)"),
                            (2200, "update rejected (build 2200 not above installed build 2200)")):
            with self.subTest(asked), https.HttpsServer(WEB_SITE_PORT) as web:
                (self.app / "index.html").write_bytes(installed)
                (self.app / "index.html.bak").write_bytes(previous)
                serve_signed(web, page(asked))
                self.assertEqual(self.update(asked), "err")
                self.assertEqual(self.log()[-1], line)
                self.assertEqual(self.files(), {"index.html": installed, "index.html.bak": previous})

    def test_a_redirect_is_followed(self):
        (self.app / "index.html").write_bytes(b"old page")
        new = page(102)
        with https.HttpsServer(WEB_SITE_PORT) as web:
            web.route("/app/index.html", status=302, location=f"{SITE}/builds/102.html")
            sig = serve_signed(web, new, "/builds/102.html")
            web.route("/app/index.html.sig", status=302, location=f"{SITE}/builds/102.html.sig")
            self.assertEqual(self.update(102), "ok")
            self.assertEqual(web.asked(), [("GET", "/app/index.html?v=102"), ("GET", "/builds/102.html"),
                                           ("GET", "/app/index.html.sig?v=102"), ("GET", "/builds/102.html.sig")])
        self.assertEqual(self.files(), {"index.html": new, "index.html.sig": sig, "index.html.bak": b"old page",
                                        "index.html.trial": b"1 102"})

    def test_a_status_other_than_200_is_an_http_error(self):
        (self.app / "index.html").write_bytes(b"old page")
        with https.HttpsServer(WEB_SITE_PORT) as web:
            web.route("/app/index.html", status=206, body=page(200))
            self.assertEqual(self.update(101), "err")
        self.assertEqual(self.log(), ["update download: http 206"])
        self.assertEqual(self.files(), {"index.html": b"old page"})

    def test_a_connection_dropped_in_the_body_leaves_the_page_untouched(self):
        (self.app / "index.html").write_bytes(b"old page")
        with https.HttpsServer(WEB_SITE_PORT) as web:
            web.route("/app/index.html", body=Truncated(page(150, 2 * MIB)))
            self.assertEqual(self.update(101), "err")
        (line,) = self.log()
        self.assertTrue(line.startswith("update download: "), line)
        self.assertIn("connection closed after", line, "a cut body is a failed download, not a short or rejected one")
        self.assertEqual(self.files(), {"index.html": b"old page"})

    def test_certificates_that_do_not_verify_fail_with_the_systems_text(self):
        untrusted = self.scratch / "other-ca"
        wrong_name = cert_for("elsewhere.invalid", self.scratch / "wrong-name")
        for what, certs in (("untrusted CA", untrusted), ("another name", wrong_name)):
            with self.subTest(what), https.HttpsServer(WEB_SITE_PORT, certs=certs) as web:
                (self.app / "index.html").write_bytes(b"old page")
                self.assertEqual(self.update(101), "err")
                target = self.app / "setup.exe"
                got = self.probe("download", f"{SITE}/x", self.app_win + "\\setup.exe", "0", str(PAGE_MAX))
                self.assertEqual(web.asked(), [], "no request may reach a server that failed verification")
                # ERROR_WINHTTP_SECURE_FAILURE, or SECURE_CHANNEL_ERROR where the
                # TLS layer refuses the chain itself (Wine).
                self.assertIn(got["error"], (12175, 12157), got)
                self.assertTrue(got["text"].startswith(f"GET {SITE}/x: "), got)
                reason = got["text"][len(f"GET {SITE}/x: "):]
                self.assertTrue(reason, "the system's words for the failure")
                self.assertEqual(self.log()[-1], f"update download: GET {SITE}/app/index.html?v=101: {reason}")
                self.assertFalse(target.exists())
                self.assertEqual(self.files(), {"index.html": b"old page"})

    def test_download_replaces_an_earlier_file_only_when_whole(self):
        target = self.app / "setup.exe"
        target.write_bytes(b"earlier")
        with https.HttpsServer(WEB_SITE_PORT) as web:
            web.route("/short", body=b"tiny")
            web.route("/whole", body=b"MZ" * 1000)
            short = self.probe("download", f"{SITE}/short", self.app_win + "\\setup.exe", "5", str(PAGE_MAX))
            self.assertEqual(short["text"], "short file 4")
            self.assertEqual(target.read_bytes(), b"earlier")
            whole = self.probe("download", f"{SITE}/whole", self.app_win + "\\setup.exe", "0", str(PAGE_MAX))
            self.assertEqual(whole["error"], 0)
        self.assertEqual(self.files(), {"setup.exe": b"MZ" * 1000})


class UpdateCommand(unittest.TestCase):
    """Tovira.exe with the stand-in: the page asks, the host answers through
    the page's callback and reloads the start page."""

    @classmethod
    def setUpClass(cls):
        cls.bed = StandinBed(cls.__name__, "installed").__enter__()
        cls.bed.start_tovira()
        if not cls.bed.wait_started():
            raise AssertionError(f"no navigation; journal: {cls.bed.journal()}")
        cls.app = cls.bed.install_dir / "app"

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)

    def test_update_replies_ok_installs_the_page_and_reloads_it_busy_meanwhile(self):
        old = (self.app / "index.html").read_bytes()
        new = page(2_000_000_001)
        before = len(self.bed.scripts())
        with https.HttpsServer(WEB_SITE_PORT) as web:
            # Slow enough that the second request surely finds the first running.
            sig = serve_signed(web, new, delay=4)
            self.bed.post("d1|update:2000000001")
            poll(lambda: web.asked(), timeout=PATIENCE_S)
            self.bed.post("d2|update:2000000002")
            self.assertEqual(replies(self.bed, count=before + 1)[before:before + 1], [("d2", "busy")])
            got = replies(self.bed, count=before + 2, timeout=60)[before:]
            self.assertEqual(got, [("d2", "busy"), ("d1", "ok")])
            # The reload follows the reply in the same task on the UI thread, so
            # it is the journal's next entry (the test build's short watchdog
            # reloads the silent stand-in page too, but never in between).
            journal = self.bed.journal()
            at = next(i for i, e in enumerate(journal)
                      if e[0] == "ExecuteScript" and '__deskCb("d1","ok")' in e[1])
            self.assertTrue(poll(lambda: len(self.bed.journal()) > at + 1, timeout=PATIENCE_S))
            self.assertEqual(self.bed.journal()[at + 1][:2], ["Navigate", START_URL])
            self.bed.post("h1|hb")  # the new page beats: its trial goes on quietly
            self.assertEqual((self.app / "index.html").read_bytes(), new)
            self.assertEqual((self.app / "index.html.sig").read_bytes(), sig)
            self.assertEqual((self.app / "index.html.bak").read_bytes(), old)
            self.assertFalse((self.app / "index.html.new").exists())
            self.assertFalse((self.app / "index.html.sig.new").exists())
            self.assertIn("page updated to 2000000001", self.bed.log_text())

            # The first worker has queued its reply: a new request is accepted.
            web.route("/app/index.html", status=304)
            self.bed.post("d3|update:2000000003")
            got = replies(self.bed, count=before + 3, timeout=60)[before:]
            self.assertEqual(got[2], ("d3", "err"))
            self.assertIn(("GET", "/app/index.html?v=2000000003"), web.asked())
        self.assertIn("update download: http 304", self.bed.log_text())
        self.assertEqual((self.app / "index.html").read_bytes(), new)

    def test_update_without_a_build_is_busy_and_fetches_nothing(self):
        before = len(self.bed.scripts())
        with https.HttpsServer(WEB_SITE_PORT) as web:
            for i, arg in enumerate(["", ":0", ":-3", ":abc"]):
                self.bed.post(f"b{i}|update{arg}")
            got = replies(self.bed, count=before + 4)[before:]
            self.assertEqual(web.asked(), [])
        self.assertEqual(got, [(f"b{i}", "busy") for i in range(4)])



class BrokenButSignedPage(unittest.TestCase):
    """A signed update that loads and never beats (the stand-in page stays
    silent) is rolled back to the page it replaced, then to the carried page,
    and is not installed again; an older build or the same one is refused
    with the backup left as it was."""

    def test_a_page_that_never_beats_goes_back_to_bak_then_to_the_carried_page_and_stays_out(self):
        with StandinBed("trial", "installed") as bed, https.HttpsServer(WEB_SITE_PORT) as web:
            bed.start_tovira()
            self.assertTrue(bed.wait_started(), bed.journal())
            app = bed.install_dir / "app"
            carried = (app / "index.html").read_bytes()
            broken = page(300)
            serve_signed(web, broken)
            before = len(bed.scripts())
            bed.post("d1|update:300")
            self.assertEqual(replies(bed, count=before + 1, timeout=60)[before:], [("d1", "ok")])
            self.assertEqual((app / "index.html").read_bytes(), broken)

            # Silent for the test build's 30 s after its load: back to ".bak".
            self.assertTrue(poll(lambda: "failed its trial -> previous page" in bed.log_text(), timeout=120),
                            bed.log_text())
            self.assertEqual((app / "index.html").read_bytes(), carried)
            self.assertFalse((app / "index.html.bak").exists())
            self.assertFalse((app / "index.html.sig").exists(), "the carried page had no signature")
            self.assertEqual((app / "index.html.refused").read_bytes(), b"300")
            # The page it went back to is silent as well: the carried page.
            self.assertTrue(poll(lambda: "failed its trial -> carried page" in bed.log_text(), timeout=120),
                            bed.log_text())
            self.assertFalse((app / "index.html.trial").exists())
            trial = [line[20:] for line in bed.log_text().split("\r\n") if "trial" in line or "updated" in line]
            b = int(re.search(rb"var BUILD_N = (\d+);", carried).group(1))  # the build the executable carries
            self.assertEqual(trial, ["page updated to 300", f"page build 300 failed its trial -> previous page, build {b}",
                                     f"page build {b} failed its trial -> carried page, build {b}"])
            navigations = [e for e in bed.journal() if e[0] == "Navigate"]
            self.assertGreaterEqual(len(navigations), 4, "each rollback loads the page put back")

            # The refused build is not installed again, though signed and asked for.
            bed.post("d2|update:300")
            self.assertEqual(replies(bed, count=before + 2, timeout=60)[before + 1], ("d2", "err"))
            self.assertIn("update rejected (build 300 not above refused build 300)", bed.log_text())
            self.assertEqual((app / "index.html").read_bytes(), carried)


if __name__ == "__main__":
    unittest.main()
