"""Nothing grows without bound, under Wine: downloads that never end or are
far larger than any page (download and updatePage through
tovira-update-probe.exe), and a page that floods "time" while every time
server stays silent (Tovira.exe with the stand-in web view). Each test
prints the peak resident memory and the most threads the program had."""
import json
import sys
import unittest

import winebed
from standin import StandinBed, replies
from timeprobe import NTP_PORTS, WEB_CHECK_PORT, WEB_SITE_PORT
from winebed import BIN_DIR, ProcessWatch

import https  # noqa: E402  (tests/servers, put on the path by timeprobe)
from sntp import SntpResponder  # noqa: E402

PROBE = BIN_DIR / "tovira-update-probe.exe"
SITE = f"https://localhost:{WEB_SITE_PORT}"
MIB = 1 << 20
PAGE_MAX = 16 * MIB          # TOVIRA_PAGE_MAX_BYTES
BOOTSTRAPPER_MAX = 64 * MIB  # TOVIRA_BOOTSTRAPPER_MAX_BYTES
PIECE = b"x" * 65536
# Far above what a bounded program takes, far below what the faults took
# (4 GB for an endless body, 3,046 threads for a flood of "time").
MEMORY_BOUND_MIB = 400
THREAD_BOUND = 100


def report(what, watch):
    print(f"\n{what}: {watch}", file=sys.stderr)


class OversizedDownloads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bed = winebed.Bed(cls.__name__).__enter__()
        cls.folder = cls.bed.prefix / "drive_c" / "dl"
        cls.folder.mkdir()

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)

    def setUp(self):
        for p in self.folder.iterdir():
            p.unlink()

    def probe(self, *args):
        rc, out = self.bed.wine(PROBE, *args, timeout=300)
        self.assertEqual(rc, 0, out)
        got = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return got

    def download(self, stream, max_bytes):
        with https.HttpsServer(WEB_SITE_PORT) as web:
            web.route("/setup.exe", stream=stream)
            with ProcessWatch(self.bed, PROBE.name, limit_mib=2048) as watch:
                got = self.probe("download", f"{SITE}/setup.exe", "C:\\dl\\setup.exe", "0", str(max_bytes))
            sent = web.sent("/setup.exe")
        return got, watch, sent

    def test_an_endless_body_ends_at_the_maximum_and_nothing_of_it_is_kept(self):
        got, watch, sent = self.download((PIECE, None, None), BOOTSTRAPPER_MAX)
        report("endless chunked body, 64 MiB maximum", watch)
        self.assertFalse(watch.killed, str(watch))
        self.assertEqual(got.get("text"), f"too large (over {BOOTSTRAPPER_MAX} bytes)", got)
        self.assertEqual(list(self.folder.iterdir()), [], "no .part file, no target")
        self.assertLess(watch.peak_mib, MEMORY_BOUND_MIB, str(watch))
        self.assertLess(watch.most_threads, THREAD_BOUND, str(watch))
        self.assertLess(sent, BOOTSTRAPPER_MAX + 64 * MIB, "the transfer stops soon after the maximum")

    def test_a_body_declared_larger_than_the_maximum_is_refused_unread(self):
        got, watch, sent = self.download((PIECE, 32768, 2 << 30), PAGE_MAX)
        report("2 GiB body declared, 16 MiB maximum", watch)
        self.assertFalse(watch.killed, str(watch))
        self.assertEqual(got.get("text"), f"too large (over {PAGE_MAX} bytes)", got)
        self.assertEqual(list(self.folder.iterdir()), [])
        self.assertLess(watch.peak_mib, MEMORY_BOUND_MIB, str(watch))
        self.assertLess(sent, 2 << 30, "the body is never read to its end")

    def test_an_update_larger_than_a_page_may_be_is_a_download_error(self):
        (self.folder / "index.html").write_bytes(b"old page")
        with https.HttpsServer(WEB_SITE_PORT) as web:
            web.route("/app/index.html", stream=(PIECE, PAGE_MAX // len(PIECE) + 1, None))
            got = self.probe("update", "101", "C:\\dl", SITE, "C:\\dl")
            self.assertEqual(web.asked(), [("GET", "/app/index.html?v=101")], "no signature is asked for")
        self.assertEqual(got["result"], "err")
        log = (self.folder / "tovira.log").read_bytes().decode()
        self.assertTrue(log.endswith(f" update download: too large (over {PAGE_MAX} bytes)\r\n"), log)
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["index.html", "tovira.log"])


class TimeFlood(unittest.TestCase):
    """A hostile page asks "time" 2,000 times at once; no SNTP server answers
    and the HTTPS time sources hold their answer past the client's limit."""

    CALLS = 2000
    WAITING = 64  # the most calls that wait for the query; the oldest beyond are answered "err"

    def test_one_query_runs_and_every_call_gets_one_answer_the_newest_the_querys(self):
        with SntpResponder({port: "silent" for port in NTP_PORTS}), \
                https.HttpsServer(WEB_CHECK_PORT) as check, https.HttpsServer(WEB_SITE_PORT) as site, \
                StandinBed(self.__class__.__name__, "installed") as bed:
            check.route("/generate_204", delay=60)
            site.route("/", delay=60)
            bed.start_tovira()
            self.assertTrue(bed.wait_started(), "no navigation")
            before = len(bed.scripts())
            with ProcessWatch(bed, "Tovira.exe", limit_mib=3072, limit_threads=1500) as watch:
                for i in range(self.CALLS):
                    bed.post(f"f{i}|time")
                self.assertTrue(bed.handled(timeout=60), "the stand-in took every message")
                got = replies(bed, count=before + self.CALLS, timeout=120)[before:]
            report(f"{self.CALLS} time calls at once, silent servers", watch)
            self.assertFalse(watch.killed, str(watch))
            self.assertEqual(sorted(i for i, _ in got), sorted(f"f{i}" for i in range(self.CALLS)),
                             "every call answered once, under its own id")
            waited = [i for i, v in got if v != "err"]
            self.assertEqual(sorted(waited), sorted(f"f{i}" for i in range(self.CALLS - self.WAITING, self.CALLS)),
                             "the newest calls wait for the query, the oldest beyond the cap get err")
            values = {v for _, v in got if v != "err"}
            self.assertEqual(len(values), 1, "one query, one answer for all that waited")
            self.assertEqual(json.loads(values.pop())["ok"], 0)
            self.assertEqual(bed.log_text().count("time sync failed"), 1, bed.log_text())
            self.assertLess(watch.most_threads, THREAD_BOUND, str(watch))
            self.assertLess(watch.peak_mib, MEMORY_BOUND_MIB, str(watch))


if __name__ == "__main__":
    unittest.main()
