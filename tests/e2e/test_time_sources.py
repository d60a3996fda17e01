"""The time service's Windows pieces (ntpQuery over Winsock, httpTime over
WinHTTP, getTime) under Wine against real servers on this machine: a scripted
SNTP responder, chronyd from Debian, and an HTTPS server whose certificate
the template prefix trusts through the tests' own CA. The servers run in this
process (tests/servers/); tovira-time-probe.exe runs the Windows code."""
import datetime
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import winebed
from timeprobe import CHRONY_PORT, NTP_PORTS, WEB_CHECK_PORT, WEB_SITE_PORT, probe

import chrony  # noqa: E402  (tests/servers, put on the path by timeprobe)
import https  # noqa: E402
from sntp import SntpResponder  # noqa: E402

HOUR_MS = 3600 * 1000
RFC_EXAMPLE_MS = 784111777000  # Sun, 06 Nov 1994 08:49:37 GMT


def ntp(port):
    return f"127.0.0.1:{port}"


def every_port(behaviour):
    return {port: behaviour for port in NTP_PORTS}


def cert_with_dates(folder, start, end):
    """A certificate for localhost signed by the tests' own (trusted) CA,
    valid only between start and end (datetimes in UTC), laid out as
    HttpsServer reads a certificate folder."""
    ca = https.ensure_certs()
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(ca / "ca.pem", folder / "ca.pem")
    (folder / "index.txt").write_text("")
    (folder / "serial").write_text("1000\n")
    (folder / "ca.cnf").write_text(
        "[ca]\ndefault_ca=test\n[test]\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\n"
        "default_md=sha256\npolicy=any\nx509_extensions=ext\nunique_subject=no\n[any]\ncommonName=supplied\n"
        "[ext]\nsubjectAltName=DNS:localhost,DNS:127.0.0.1\nbasicConstraints=critical,CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
                    "-keyout", "localhost.key", "-out", "x.csr"], cwd=folder, check=True, capture_output=True)
    stamp = "%Y%m%d%H%M%SZ"
    subprocess.run(["openssl", "ca", "-batch", "-notext", "-config", "ca.cnf", "-cert", "ca.pem",
                    "-keyfile", str(ca / "ca.key"), "-in", "x.csr", "-out", "localhost.pem",
                    "-startdate", start.strftime(stamp), "-enddate", end.strftime(stamp)],
                   cwd=folder, check=True, capture_output=True)
    return folder


class TimeSources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bed = winebed.Bed(cls.__name__).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)

    def probe(self, *args):
        return probe(self.bed, *args)

    def get_time(self, *args):
        (line,) = self.probe("gettime", *args)
        return line

    def assertNear(self, value, want, within, msg=None):
        self.assertLessEqual(abs(value - want), within, msg or f"{value} is not within {within} of {want}")

    # -- SNTP ---------------------------------------------------------------
    def test_the_first_valid_answer_wins_and_no_other_source_is_asked(self):
        with SntpResponder(every_port("valid"), offset_ms=HOUR_MS + 250) as sntp, \
                https.HttpsServer(WEB_CHECK_PORT) as web:
            got = self.get_time()  # the compiled-in sources
            self.assertEqual([sntp.count(p) for p in NTP_PORTS], [1, 0, 0, 0])
            self.assertEqual(web.asked(), [])
        reply = got["reply"]
        self.assertEqual(got["members"], ["mono", "ok", "rtt", "src", "sys", "t"])
        self.assertEqual((reply["ok"], reply["src"]), (1, "ntp"))
        self.assertGreaterEqual(reply["rtt"], 0)
        self.assertNear(reply["t"] - reply["sys"], HOUR_MS + 250, 50, "t must carry the server's clock")

    def test_invalid_answers_move_on_to_the_next_server(self):
        script = {NTP_PORTS[0]: "short", NTP_PORTS[1]: "client_mode", NTP_PORTS[2]: "stratum0",
                  NTP_PORTS[3]: "valid"}
        with SntpResponder(script, offset_ms=-HOUR_MS) as sntp:
            got = self.get_time()
            self.assertEqual([sntp.count(p) for p in NTP_PORTS], [1, 1, 1, 1])
        self.assertEqual((got["reply"]["ok"], got["reply"]["src"]), (1, "ntp"))
        self.assertNear(got["reply"]["t"] - got["reply"]["sys"], -HOUR_MS, 50)
        self.assertLess(got["elapsed"], 1500, "invalid answers cost no waiting")

    def test_each_kind_of_invalid_answer_is_rejected_at_once(self):
        for kind in ("short", "client_mode", "stratum0", "before2020", "held_long"):
            with self.subTest(kind), SntpResponder({NTP_PORTS[0]: kind}) as sntp:
                (got,) = self.probe("ntp", ntp(NTP_PORTS[0]))
                self.assertEqual(got["ok"], 0)
                self.assertLess(got["elapsed"], 1000)
                self.assertEqual(sntp.count(NTP_PORTS[0]), 1, "one request, one datagram")

    def test_a_silent_server_costs_three_seconds_then_the_next_is_asked(self):
        with SntpResponder({NTP_PORTS[0]: "silent", NTP_PORTS[1]: "valid"}) as sntp:
            (alone,) = self.probe("ntp", ntp(NTP_PORTS[0]))
            got = self.get_time("--ntp", ntp(NTP_PORTS[0]), "--ntp", ntp(NTP_PORTS[1]))
            self.assertEqual([sntp.count(p) for p in NTP_PORTS[:2]], [2, 1])
        self.assertEqual(alone["ok"], 0)
        self.assertNear(alone["elapsed"], 3000, 400)
        self.assertEqual((got["reply"]["ok"], got["reply"]["src"]), (1, "ntp"))
        self.assertNear(got["elapsed"], 3000, 500)

    def test_a_refused_port_fails_within_the_deadline(self):
        # Windows reports WSAECONNRESET at once; Wine lets the receive time out.
        with SntpResponder({NTP_PORTS[0]: "closed"}):
            (got,) = self.probe("ntp", ntp(NTP_PORTS[0]))
        self.assertEqual(got["ok"], 0)
        self.assertLessEqual(got["elapsed"], 3400)

    def test_a_name_and_a_port_are_resolved(self):
        with SntpResponder({NTP_PORTS[0]: "valid"}, offset_ms=5000):
            (got,) = self.probe("ntp", f"localhost:{NTP_PORTS[0]}")
            (unknown,) = self.probe("ntp", "no-such-host.invalid:123")
        self.assertEqual(got["ok"], 1)
        self.assertEqual(unknown["ok"], 0)
        self.assertLessEqual(unknown["elapsed"], 3400)

    def test_chrony_on_loopback_agrees_with_the_linux_clock(self):
        with chrony.Chrony(CHRONY_PORT):
            before = time.time() * 1000
            lines = self.probe("gettime", "--ntp", ntp(CHRONY_PORT), "--count", "20")
            after = time.time() * 1000
        self.assertEqual(len(lines), 20)
        for line in lines:
            reply = line["reply"]
            self.assertEqual((reply["ok"], reply["src"]), (1, "ntp"))
            # A busy machine stretches a loopback exchange; the answer is only
            # as exact as half its round trip, so that widens the agreement.
            self.assertLess(reply["rtt"], 3000, "an answer inside the query's own limit")
            # sys is the Linux clock read just before mono; t is chrony's time for that instant.
            self.assertNear(reply["t"], reply["sys"], 5 + reply["rtt"] / 2, f"chrony's time against the Linux clock: {reply}")
            self.assertTrue(before - 1 <= reply["sys"] <= after + 1)

    # -- HTTPS Date fallback -----------------------------------------------
    def test_without_sntp_a_404_that_carries_a_date_is_used(self):
        with SntpResponder(every_port("short")), https.HttpsServer(WEB_CHECK_PORT) as check, \
                https.HttpsServer(WEB_SITE_PORT) as site:
            check.route("/generate_204", status=404, date_offset_ms=7 * HOUR_MS)
            got = self.get_time()
            self.assertEqual(check.asked(), [("HEAD", "/generate_204")])
            self.assertEqual(site.asked(), [])
        reply = got["reply"]
        self.assertEqual((reply["ok"], reply["src"]), (1, "http"))
        self.assertLess(reply["rtt"], 3000)
        # A Date names a whole second and its middle is taken: within half a second and the trip.
        self.assertNear(reply["t"] - reply["sys"], 7 * HOUR_MS, 500 + reply["rtt"])

    def test_a_certificate_outside_its_dates_still_gives_the_time_and_the_log_says_so(self):
        # This machine's clock stands for the servers' time; the PC's clock is
        # off by years, so every certificate looks expired or not yet valid.
        now = datetime.datetime.now(datetime.timezone.utc)
        year = datetime.timedelta(days=365)
        scratch = Path(tempfile.mkdtemp(prefix="tovira-cert-dates-"))
        self.addCleanup(shutil.rmtree, scratch, True)
        url = f"https://localhost:{WEB_CHECK_PORT}/generate_204"
        for what, start, end in (("expired", now - 3 * year, now - year), ("not yet valid", now + year, now + 3 * year)):
            certs = cert_with_dates(scratch / what.replace(" ", "-"), start, end)
            logs = scratch / (what.replace(" ", "-") + "-log")
            logs.mkdir()
            with self.subTest(what), SntpResponder({NTP_PORTS[0]: "silent"}), \
                    https.HttpsServer(WEB_CHECK_PORT, certs=certs, make_certs=False) as web:
                web.route("/generate_204", status=204, date_offset_ms=5 * HOUR_MS)
                (got,) = self.probe("gettime", "--ntp", ntp(NTP_PORTS[0]), "--http", url,
                                    "--log", "Z:" + str(logs).replace("/", "\\"))
                reply = got["reply"]
                self.assertEqual((reply["ok"], reply["src"]), (1, "http"), got)
                self.assertNear(reply["t"] - reply["sys"], 5 * HOUR_MS, 500 + reply["rtt"])
                log = (logs / "tovira.log").read_bytes().decode("utf-8")
                self.assertIn(f" time from {url} read despite its certificate's dates (the PC's clock is off)\r\n",
                              log)
                # Any other request still refuses that certificate.
                (plain,) = self.probe("head", url)
                self.assertNotEqual(plain["error"], 0, plain)
                self.assertEqual(web.asked(), [("HEAD", "/generate_204")], "only the time query got through")
        # A certificate inside its dates says nothing in the log.
        logs = scratch / "valid-log"
        logs.mkdir()
        with SntpResponder({NTP_PORTS[0]: "silent"}), https.HttpsServer(WEB_CHECK_PORT) as web:
            (got,) = self.probe("gettime", "--ntp", ntp(NTP_PORTS[0]), "--http", url,
                                "--log", "Z:" + str(logs).replace("/", "\\"))
        self.assertEqual(got["reply"]["src"], "http")
        self.assertNotIn("certificate", (logs / "tovira.log").read_bytes().decode("utf-8")
                         if (logs / "tovira.log").exists() else "")

    def test_status_500_with_a_date_is_used(self):
        with https.HttpsServer(WEB_CHECK_PORT) as web:
            web.route("/oops", status=500, date="Sun, 06 Nov 1994 08:49:37 GMT")
            (got,) = self.probe("http", f"https://localhost:{WEB_CHECK_PORT}/oops")
        self.assertEqual((got["ok"], got["server"]), (1, RFC_EXAMPLE_MS + 500))
        self.assertLessEqual(got["rtt"], got["elapsed"], "rtt is the request alone")

    def test_a_response_slower_than_3000_ms_is_skipped(self):
        with https.HttpsServer(WEB_CHECK_PORT) as check, https.HttpsServer(WEB_SITE_PORT) as site:
            check.route("/generate_204", delay=3.3, date_offset_ms=HOUR_MS)
            site.route("/", date="Sun Nov  6 08:49:37 1994")
            (got,) = self.probe("http", f"https://localhost:{WEB_CHECK_PORT}/generate_204",
                                f"https://localhost:{WEB_SITE_PORT}/")
            self.assertEqual(len(check.asked()), 1)
            self.assertEqual(site.asked(), [("HEAD", "/")])
        self.assertEqual((got["ok"], got["server"]), (1, RFC_EXAMPLE_MS + 500), "the asctime Date of the second")
        self.assertGreaterEqual(got["elapsed"], 3300)

    def test_no_date_or_an_unreadable_one_moves_on(self):
        with https.HttpsServer(WEB_CHECK_PORT) as web:
            web.route("/none", date=None)
            web.route("/junk", date="yesterday")
            web.route("/rfc850", date="Sunday, 06-Nov-94 08:49:37 GMT")
            (got,) = self.probe("http", f"https://localhost:{WEB_CHECK_PORT}/none",
                                f"https://localhost:{WEB_CHECK_PORT}/junk",
                                f"https://localhost:{WEB_CHECK_PORT}/rfc850")
            self.assertEqual([p for _, p in web.asked()], ["/none", "/junk", "/rfc850"])
        self.assertEqual((got["ok"], got["server"]), (1, RFC_EXAMPLE_MS + 500))

    def test_redirects_are_followed(self):
        with https.HttpsServer(WEB_CHECK_PORT) as web:
            web.route("/moved", status=302, location=f"https://localhost:{WEB_CHECK_PORT}/here", date=None)
            web.route("/here", date="Sun, 06 Nov 1994 08:49:37 GMT")
            (got,) = self.probe("http", f"https://localhost:{WEB_CHECK_PORT}/moved")
            self.assertEqual(web.asked(), [("HEAD", "/moved"), ("HEAD", "/here")])
        self.assertEqual((got["ok"], got["server"]), (1, RFC_EXAMPLE_MS + 500))

    def test_a_certificate_from_an_untrusted_authority_is_refused(self):
        other_ca = winebed.REPO / "build/test-ca-untrusted"
        with https.HttpsServer(WEB_CHECK_PORT, certs=other_ca) as web:
            (head,) = self.probe("head", f"https://localhost:{WEB_CHECK_PORT}/")
            (got,) = self.probe("http", f"https://localhost:{WEB_CHECK_PORT}/")
            self.assertEqual(web.asked(), [], "no request may reach a server that failed verification")
        self.assertNotEqual(head["error"], 0)
        self.assertEqual(got["ok"], 0)

    def test_headers_that_never_end_fail_at_the_whole_request_limit(self):
        with https.HttpsServer(WEB_CHECK_PORT) as web:
            web.route("/trickle", trickle=True)
            (got,) = self.probe("head", f"https://localhost:{WEB_CHECK_PORT}/trickle")
        self.assertEqual(got["error"], 12002)  # ERROR_WINHTTP_TIMEOUT
        self.assertNear(got["elapsed"], 6000, 300)

    def test_a_get_streams_the_body_to_the_caller(self):
        body = bytes(range(256)) * 1000
        with https.HttpsServer(WEB_CHECK_PORT) as web:
            web.route("/file", body=body)
            (got,) = self.probe("get", f"https://localhost:{WEB_CHECK_PORT}/file")
        self.assertEqual((got["error"], got["status"], got["bytes"]), (0, 200, len(body)))

    # -- nothing answers ---------------------------------------------------
    def test_every_source_failing_gives_mono_ok_0_sys_and_one_log_line(self):
        log_dir = self.bed.prefix / "drive_c/timelog"
        log_dir.mkdir(exist_ok=True)
        with SntpResponder(every_port("short")):  # no HTTPS server listens: both sources refuse
            got = self.get_time("--log", r"C:\timelog")
        self.assertEqual(got["members"], ["mono", "ok", "sys"])
        self.assertEqual(got["reply"]["ok"], 0)
        lines = (log_dir / "tovira.log").read_bytes().decode().split("\r\n")
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d time sync failed$")
        self.assertEqual(lines[1], "")


if __name__ == "__main__":
    unittest.main()
