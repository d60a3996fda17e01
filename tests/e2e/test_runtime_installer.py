"""The web view runtime installer under Wine, with no runtime installed: the
offline status on the screen, a bootstrapper whose signer is not trusted
refused and never run, and the whole round trip with a stand-in bootstrapper
signed by the test signer, ending in a relaunched copy that shows the page.

The test build's link redirector is https://localhost:11445 (the probe hits
its root, the bootstrapper is fetched from /fwlink/p/?LinkId=2124703); with
no server there the port is closed and the program counts as offline."""
import re
import shutil
import unittest

import standin
import timeprobe  # noqa: F401  (puts tests/servers on the path)
import winebed
from test_startup import ocr
from winebed import BIN_DIR, Bed, poll, PATIENCE_S

import https  # noqa: E402

REDIRECTOR_PORT = 11445
LINK_PATH = "/fwlink/p/"
# The stand-in bootstrapper unsigned, signed with the committed test signer,
# and signed by a build-time certificate that copies the test signer's names
# (tests/windows.cmake).
BOOTSTRAPPER = BIN_DIR / "standin-bootstrapper.exe"
SIGNED = BIN_DIR / "signed/standin-bootstrapper.exe"
IMPOSTOR = BIN_DIR / "impostor/standin-bootstrapper.exe"


def wv2_lines(bed):
    """The runtime installer's own lines ("wv2 download: ...", "wv2 run: ..."),
    not the "started, wv2 <version>" of a copy that found the runtime."""
    return [line for line in bed.log_text().splitlines() if re.search(r" wv2 [a-z ]+: ", f" {line}")]


class InstallerBed(Bed):
    """A bed with no runtime, a stand-in runtime copied to C:\\rt but not
    recorded as installed, and a journal for the stand-in bootstrapper."""

    def __enter__(self):
        super().__enter__()
        drive_c = self.prefix / "drive_c"
        shutil.copytree(standin.STANDIN_DIR / "runtime" / standin.VERSION, drive_c / "rt" / standin.VERSION)
        (drive_c / "control").mkdir()
        self.boot_journal = drive_c / "bootstrapper.txt"
        self.web_journal = drive_c / "journal.txt"
        self.env = dict(self.env, TOVIRA_BOOTSTRAPPER_JOURNAL=r"C:\bootstrapper.txt",
                        TOVIRA_BOOTSTRAPPER_RUNTIME=rf"C:\rt\{standin.VERSION}",
                        TOVIRA_STANDIN_JOURNAL=r"C:\journal.txt", TOVIRA_STANDIN_CONTROL=r"C:\control")
        return self

    def boot_runs(self):
        if not self.boot_journal.exists():
            return []
        return self.boot_journal.read_bytes().decode("utf-8").splitlines()

    def temp_bootstrapper(self):
        return self.user_dir / "Temp" / "MicrosoftEdgeWebview2Setup.exe"


class RuntimeInstaller(unittest.TestCase):
    def test_offline_status_is_shown_in_arabic_under_the_product_name(self):
        with InstallerBed("rt-offline") as bed:
            proc = bed.start(bed.installed_exe())
            self.assertTrue(bed.wait_window())
            shot = winebed.artifacts_dir() / "runtime-installer-offline.png"

            def offline_shown():
                return "توصيل الإنترنت" in ocr(bed.screenshot(shot))
            self.assertTrue(poll(offline_shown, timeout=PATIENCE_S, every=1.0), ocr(shot))
            text = ocr(shot)
            self.assertIn("Tovira", text)
            self.assertLess(text.index("Tovira"), text.index("توصيل الإنترنت"), text)
            self.assertEqual(wv2_lines(bed), [], "being offline is not logged")
            bed.probe("close")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)

    def test_checking_status_stays_while_the_probe_waits_then_offline_after_its_limit(self):
        # The redirector's root answers only after the probe's 8 s limit.
        with InstallerBed("rt-slow-probe") as bed, https.HttpsServer(REDIRECTOR_PORT) as web:
            web.route("/", delay=30)
            proc = bed.start(bed.installed_exe())
            self.assertTrue(bed.wait_window())
            self.assertTrue(poll(lambda: ("HEAD", "/") in web.asked(), timeout=PATIENCE_S), web.asked())
            shot = winebed.artifacts_dir() / "runtime-installer-checking.png"
            text = ocr(bed.screenshot(shot))
            self.assertIn("Tovira", text)
            self.assertIn("التحقق من مكوّنات البرنامج", text)
            offline = winebed.artifacts_dir() / "runtime-installer-probe-limit.png"
            self.assertTrue(poll(lambda: "توصيل الإنترنت" in ocr(bed.screenshot(offline)), timeout=40, every=1.0))
            self.assertEqual([r for r in web.asked() if r[0] == "GET"], [], "offline: nothing is downloaded")
            bed.probe("close")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)

    def test_an_unsigned_bootstrapper_is_refused_never_run_and_the_cycle_goes_on(self):
        with InstallerBed("rt-unsigned") as bed, https.HttpsServer(REDIRECTOR_PORT) as web:
            web.route(LINK_PATH, body=BOOTSTRAPPER.read_bytes())
            web.route("/", status=404)  # any answer from the probe's target means online
            proc = bed.start(bed.installed_exe())
            self.assertTrue(bed.wait_window())
            self.assertTrue(poll(lambda: wv2_lines(bed), timeout=PATIENCE_S), "no log line for the refused download")
            # The bootstrapper was fetched and kept, but refused before being run.
            self.assertTrue(bed.temp_bootstrapper().exists())
            self.assertEqual(bed.temp_bootstrapper().read_bytes(), BOOTSTRAPPER.read_bytes())
            lines = wv2_lines(bed)
            self.assertEqual(len(lines), 1, lines)
            self.assertRegex(lines[0], r"wv2 download: signature not valid$")
            # After the 10 s pause a new cycle probes and downloads again.
            gets = lambda: [r for r in web.asked() if r[0] == "GET" and r[1].startswith(LINK_PATH)]
            self.assertTrue(poll(lambda: len(gets()) >= 2, timeout=PATIENCE_S), web.asked())
            self.assertIn(("HEAD", "/"), web.asked())
            self.assertEqual(bed.boot_runs(), [], "the refused bootstrapper must never run")
            self.assertEqual(gets()[0][1], "/fwlink/p/?LinkId=2124703")
            self.assertIsNone(proc.poll())
            bed.probe("close")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)
            self.assertEqual(bed.boot_runs(), [])

    def test_a_bootstrapper_from_the_test_signer_installs_and_the_program_starts_afresh(self):
        with InstallerBed("rt-signed") as bed, https.HttpsServer(REDIRECTOR_PORT) as web:
            web.route(LINK_PATH, body=SIGNED.read_bytes())
            exe = bed.installed_exe()
            # The whole round (probe, download, check, install, relaunch) is
            # given minutes: on a busy two-core machine it took over 90 s.
            runner = bed.start(BIN_DIR / "tovira-probe.exe", "run", 240000, exe, capture=True)
            # The relaunched copy may inherit the probe's output pipe, so the
            # probe's end is waited for, not the pipe's.
            runner.wait(timeout=300)
            self.assertIn("exit=0", runner.stdout.read1().decode())
            self.assertEqual(bed.boot_runs(), ["run\t/silent /install", "registered"])
            self.assertEqual(wv2_lines(bed), [])
            # The fresh copy, not turned away by the old one's guard, shows the page.
            nav = poll(lambda: [e for e in self._journal(bed) if e[0] == "Navigate"], timeout=PATIENCE_S)
            self.assertTrue(nav, "the relaunched copy never created the web view")
            self.assertEqual(nav[0][1], standin.START_URL)
            self.assertTrue(bed.wait_window())
            self.assertEqual(bed.probe("close")[0], 0)

    def test_a_bootstrapper_from_an_impostor_of_the_test_signer_is_refused(self):
        with InstallerBed("rt-impostor") as bed, https.HttpsServer(REDIRECTOR_PORT) as web:
            web.route(LINK_PATH, body=IMPOSTOR.read_bytes())
            proc = bed.start(bed.installed_exe())
            self.assertTrue(poll(lambda: wv2_lines(bed), timeout=PATIENCE_S), "no log line for the refused download")
            self.assertRegex(wv2_lines(bed)[0], r"wv2 download: signer root not trusted: [0-9A-F]{40}$")
            self.assertEqual(bed.boot_runs(), [])
            bed.probe("close")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)

    @staticmethod
    def _journal(bed):
        if not bed.web_journal.exists():
            return []
        lines = bed.web_journal.read_bytes().decode("utf-8").split("\n")
        return [[standin.unescape(f) for f in line.split("\t")] for line in lines if line]


if __name__ == "__main__":
    unittest.main()
