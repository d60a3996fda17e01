"""The real page on the real host: Tovira.exe under Wine with the stand-in web
view runtime, whose view is Debian's Chromium (tests/standin/chromium). The
page is the embedded one, extracted by the program; time comes from a local
SNTP server, updates from a local HTTPS server."""
import datetime
import subprocess
import tempfile
import unittest
from pathlib import Path
from zoneinfo import ZoneInfo

from chromium_view import ChromiumView
from standin import START_URL, StandinBed
from timeprobe import NTP_PORTS, WEB_SITE_PORT
from winebed import REPO, artifacts_dir, poll, PATIENCE_S

import https  # noqa: E402  (tests/servers, put on the path by timeprobe)
from signing import signature
from sntp import SntpResponder  # noqa: E402

# The time server runs this far ahead of this machine: a clock that showed
# the PC's time could not pass for the server's, not even on a 12-hour dial.
OFFSET_MS = (3 * 3600 + 17 * 60) * 1000
# The page's default place is Makkah.
PAGE_ZONE = ZoneInfo("Asia/Riyadh")
EMBEDDED = (REPO / "webapp/index.html").read_bytes()
ARABIC_DIGITS = str.maketrans("٠١٢٣٤٥٦٧٨٩", "0123456789")


def published_build(number):
    """The page as the update site publishes it (page/build.mjs --update):
    filled up to the least size a host installs."""
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(["node", str(REPO / "page/build.mjs"), "--build", str(number), "--update", "--no-audio",
                        "--out", d], check=True, stdout=subprocess.DEVNULL)
        return (Path(d) / "index.html").read_bytes()


class RealPage(unittest.TestCase):
    """One program for the class; the tests run in the order of their names,
    the last one ends it."""

    @classmethod
    def setUpClass(cls):
        assert b"var BUILD_N = 102;" in EMBEDDED, "the embedded page's build changed: update this test"
        cls.sntp = SntpResponder({NTP_PORTS[0]: "valid"}, offset_ms=OFFSET_MS).__enter__()
        cls.web = https.HttpsServer(WEB_SITE_PORT).__enter__()
        cls.bed = StandinBed(cls.__name__, "installed").__enter__()
        cls.view = ChromiumView(cls.bed).__enter__()
        cls.proc = cls.bed.start_tovira()
        if not cls.view.wait_event(lambda e: e.get("event") == "load", 90):
            raise AssertionError(f"the page never loaded: {cls.view.events}")

    @classmethod
    def tearDownClass(cls):
        cls.view.__exit__(None, None, None)
        cls.bed.__exit__(None, None, None)
        cls.web.__exit__(None, None, None)
        cls.sntp.__exit__(None, None, None)

    def navigations(self):
        return [e["call"][1] for e in self.view.of("host") if e["call"][0] == "Navigate"]

    def shown_minutes(self):
        """The display's hours and minutes, as minutes past midnight or noon."""
        text = self.view.eval("document.getElementById('clock-hm').textContent").translate(ARABIC_DIGITS)
        h, m = (int(x) for x in text.split(":"))
        return (h % 12) * 60 + m

    def test_1_the_extracted_page_loads_under_the_virtual_host_and_beats(self):
        app = self.bed.install_dir / "app"
        self.assertEqual((app / "index.html").read_bytes(), EMBEDDED)
        self.assertEqual(self.navigations()[0], START_URL)
        self.assertEqual(self.view.of("load")[0]["url"], START_URL)
        self.assertEqual(self.view.eval("[location.origin, BUILD_N, document.documentElement.dir]"),
                         ["https://app.tovira.local", 102, "rtl"])
        # The view has the bounds the host gave it: the window's client area, the whole screen.
        self.assertEqual(self.view.eval("[innerWidth, innerHeight]"), [1280, 720])
        # The sounds beside the page come from the same folder.
        self.assertEqual(self.view.eval("fetch('adhan_short.m4a').then(r => r.arrayBuffer()).then(b => b.byteLength)"),
                         (app / "adhan_short.m4a").stat().st_size)

        hb = self.view.wait_event(lambda e: e.get("event") == "post" and e["text"].endswith("|hb"))
        self.assertIsNotNone(hb, "the page never sent a heartbeat")
        self.assertEqual(hb["source"], START_URL)
        self.assertTrue(self.bed.handled(), "the host never took the page's messages")
        # The host answers each heartbeat by echoing it, after handling it.
        self.assertTrue(poll(lambda: ["PostWebMessageAsString", hb["text"]] in [e["call"] for e in
                                                                             self.view.of("host")]))
        self.assertEqual(self.view.of("error"), [])

    def test_2_the_clock_follows_the_time_server_not_the_pc(self):
        self.assertTrue(self.view.wait_event(lambda e: e.get("event") == "post" and e["text"].endswith("|time")),
                        "the page never asked for the time")
        self.assertTrue(poll(lambda: self.sntp.count(NTP_PORTS[0]) > 0), "the host never asked the time server")

        def off_by():
            server = datetime.datetime.fromtimestamp(self.sntp.now(), PAGE_ZONE)
            expected = (server.hour % 12) * 60 + server.minute
            return min((self.shown_minutes() - expected) % 720, (expected - self.shown_minutes()) % 720)

        # The reply is taken up within a second of its arrival; a minute's
        # turn may fall between the two readings.
        self.assertTrue(poll(lambda: off_by() <= 1, timeout=PATIENCE_S),
                        f"the page shows {self.shown_minutes()} min, the server's clock is ahead of the PC by 3 h 17 min")
        self.assertIn("مكة", self.view.eval("document.getElementById('place').textContent"))

    def test_3_an_update_replaces_the_page_and_shows_the_new_build(self):
        app = self.bed.install_dir / "app"
        new = published_build(103)
        self.assertGreaterEqual(len(new), 1048576)
        self.web.route("/app/index.html", body=new)
        self.web.route("/app/index.html.sig", body=signature(new))
        loads = len(self.view.of("load"))
        self.view.press("F2")
        self.view.fill("input[name=updateBuild]", "103")
        self.view.click("#settings-update")
        self.assertTrue(poll(lambda: len(self.view.of("load")) > loads, timeout=PATIENCE_S), "the view never navigated")
        self.assertEqual(self.web.asked(), [("GET", "/app/index.html?v=103"), ("GET", "/app/index.html.sig?v=103")])
        self.assertEqual((app / "index.html").read_bytes(), new)
        self.assertEqual((app / "index.html.bak").read_bytes(), EMBEDDED)
        self.assertIn("page updated to 103", self.bed.log_text())
        self.assertEqual(self.navigations()[-1], START_URL)

        # The settings screen names the page's build beside the host's version.
        self.assertTrue(poll(lambda: self.view.eval("typeof BUILD_N") == "number", timeout=PATIENCE_S))
        self.assertEqual(self.view.eval("BUILD_N"), 103)
        self.view.press("F2")
        info = poll(lambda: (lambda t: t if "الصفحة" in t else "")(
            self.view.eval("document.getElementById('host-info').textContent")), timeout=30)
        self.assertTrue(info.endswith("الصفحة 103"), info)
        self.view.press("Escape")
        self.view.screenshot(artifacts_dir() / "real-page-after-update.png")

    def test_4_a_page_that_stops_beating_is_reloaded(self):
        loads = len(self.view.of("load"))
        # What reaches the page's posting stays, except its heartbeats.
        self.view.eval("(() => { const post = chrome.webview.postMessage.bind(chrome.webview);"
                       " chrome.webview.postMessage = (m) => { if (!String(m).endsWith('|hb')) post(m); }; })()")
        silenced = len(self.view.events)
        reload = self.view.wait_event(lambda e: e.get("event") == "load", timeout=120, after=silenced)
        self.assertIsNotNone(reload, "the watchdog never reloaded the silent page")
        self.assertIn("page heartbeat lost -> reload\r\n", self.bed.log_text())
        self.assertEqual(self.navigations()[-1], START_URL)
        self.assertGreater(len(self.view.of("load")), loads)
        # The reloaded page beats again: the posting is its own once more.
        self.assertTrue(self.view.wait_event(lambda e: e.get("event") == "post" and e["text"].endswith("|hb"),
                                             timeout=30, after=silenced))

    def test_4b_a_page_whose_tick_throws_is_reloaded(self):
        # Every tick now fails (the seconds' node is gone) while the page's
        # timers and its posting work: it must fall silent, not beat on.
        self.assertTrue(self.view.wait_event(lambda e: e.get("event") == "post" and e["text"].endswith("|hb"), timeout=PATIENCE_S))
        self.view.eval("document.getElementById('clock-s').remove()")
        broken = len(self.view.events)
        self.assertTrue(poll(lambda: self.view.eval("document.getElementById('app').className") == "stale", 10),
                        "the failing tick left no mark")
        reload = self.view.wait_event(lambda e: e.get("event") == "load", timeout=160, after=broken)
        self.assertIsNotNone(reload, "the watchdog never reloaded the page whose tick throws")
        at = next(i for i, e in enumerate(self.view.events) if e is reload)
        beats = [e for e in self.view.events[broken:at] if e.get("event") == "post" and e["text"].endswith("|hb")]
        # At most one, due within moments of the last good tick.
        self.assertLessEqual(len(beats), 1, beats)
        self.assertIn("page heartbeat lost -> reload\r\n", self.bed.log_text())
        # The reloaded page ticks whole and beats again.
        self.assertTrue(self.view.wait_event(lambda e: e.get("event") == "post" and e["text"].endswith("|hb"),
                                             timeout=30, after=at))
        self.assertEqual(self.view.eval("document.getElementById('clock-s') !== null"), True)

    def test_5_exit_from_the_page_ends_the_program_with_0(self):
        self.view.press("F2")
        self.view.click("#settings-exit")
        # The page asks first.
        self.assertTrue(poll(lambda: self.view.eval("!document.getElementById('ask').hidden"), 10))
        self.view.click("#ask-yes")
        self.assertEqual(self.proc.wait(timeout=60), 0)
        self.assertIn("exit by user", self.bed.log_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
