"""The Chromium-backed stand-in web view on its own, without Tovira or Wine:
the test writes the journal a host would write, kills Chromium's processes
as a crash would, and checks that the driver turns each death into the
runtime's process failure in the control folder and brings the page back
when the host asks, as a host that handles ProcessFailed would."""
import os
import shutil
import tempfile
import unittest
from pathlib import Path
from types import SimpleNamespace

from chromium_view import ChromiumView, descendants
from winebed import poll, PATIENCE_S

HOST = "app.test.local"
URL = f"https://{HOST}/index.html"
# Beats as the real page does, and shows whether the host's document script ran.
PAGE = b"""<!doctype html><title>beat</title><script>
setInterval(() => chrome.webview.postMessage('hb ' + (window.__fromHost || 'none')), 100);
</script>"""


def escape(field):
    return field.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


class ChromiumDriver(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tovira-driver-"))
        self.addCleanup(shutil.rmtree, self.dir, True)
        prefix = self.dir / "prefix"
        drive_c = self.dir / "drive_c"
        (prefix / "dosdevices").mkdir(parents=True)
        (prefix / "dosdevices" / "c:").symlink_to(drive_c)
        (drive_c / "app").mkdir(parents=True)
        (drive_c / "app" / "index.html").write_bytes(PAGE)
        (drive_c / "control").mkdir()
        self.bed = SimpleNamespace(prefix=prefix, journal_path=drive_c / "journal.txt", control=drive_c / "control",
                                   env=dict(os.environ))
        self.view = ChromiumView(self.bed).__enter__()
        self.addCleanup(self.view.__exit__, None, None, None)

    def host(self, *lines):
        """Appends the host's calls to the journal, as the stand-in writes them."""
        with open(self.bed.journal_path, "a", encoding="utf-8") as journal:
            for fields in lines:
                journal.write("\t".join(escape(f) for f in fields) + "\n")

    def start_view(self):
        self.host(["CreateEnvironment", r"C:\users\data"],
                  ["EntryPoint", "CreateWebViewEnvironmentWithOptionsInternal", "1", "0", "no options"],
                  ["BrowserArguments", "--disable-features=Translate"],
                  ["CreateCoreWebView2Controller", "ToviraWnd"],
                  ["SetVirtualHostNameToFolderMapping", HOST, r"C:\app", "1"],
                  ["AddScriptToExecuteOnDocumentCreated", "window.__fromHost = 'yes';"],
                  ["put_Bounds", "0", "0", "800", "600"],
                  ["Navigate", URL])

    def failures(self):
        """The process failure kinds the driver raised, in the order written."""
        return [p.read_text() for p in sorted(self.bed.control.glob("*.fail"))]

    def beat_after(self, index):
        """A heartbeat of a page that has the host's document script, after event index."""
        return self.view.wait_event(lambda e: e.get("event") == "post" and e["text"] == "hb yes", 30, index)

    def event_index(self, kind, after=0):
        found = self.view.wait_event(lambda e: e.get("event") == kind, 30, after)
        self.assertIsNotNone(found, f"no {kind} event: {self.view.events[after:]}")
        return next(i for i, e in enumerate(self.view.events) if e is found)

    def test_process_deaths_become_process_failures_and_the_page_comes_back(self):
        self.start_view()
        self.assertIsNotNone(self.beat_after(0), f"the page never beat: {self.view.events}")
        first_browser = self.view.browser_pid()
        self.assertIsNotNone(first_browser)
        self.assertTrue(any("--type=renderer" in args for _, args in descendants(first_browser)))

        # The renderer dies: kind 1, and nothing else.
        self.assertTrue(self.view.kill_renderers())
        crash = self.event_index("crash")
        self.assertEqual(poll(self.failures, timeout=PATIENCE_S), ["1"])
        # The host reloads the crashed page: a new page, with the host's script and the same address.
        self.host(["Reload"])
        self.assertIsNotNone(self.beat_after(crash), "the page did not come back after a reload")
        self.assertEqual(self.view.eval("[location.href, window.__fromHost, innerWidth]"), [URL, "yes", 800])
        self.assertEqual(self.view.browser_pid(), first_browser, "a renderer's death replaced the browser")

        # Again, and this time the host navigates instead of reloading.
        for f in self.bed.control.glob("*.fail"):
            f.unlink()
        self.assertTrue(self.view.kill_renderers())
        crash = self.event_index("crash", crash + 1)
        self.assertEqual(poll(self.failures, timeout=PATIENCE_S), ["1"])
        self.host(["Navigate", URL])
        self.assertIsNotNone(self.beat_after(crash), "the page did not come back after a navigation")

        # The browser dies: kind 0 alone, and the driver carries on.
        for f in self.bed.control.glob("*.fail"):
            f.unlink()
        self.assertEqual(self.view.kill_browser(), [first_browser])
        gone = self.event_index("browser-exit", crash)
        self.assertEqual(poll(self.failures, timeout=PATIENCE_S), ["0"])
        self.assertEqual(len(self.view.of("crash")), 2, "the browser's exit was reported as a crash")
        self.assertIsNone(self.view.proc.poll(), "the driver ended with the browser")

        # Calls on the closed view start nothing; the host's new view gets a new Chromium.
        self.host(["Navigate", URL], ["Reload"])
        self.start_view()
        relaunch = self.event_index("relaunch", gone)
        self.assertIsNotNone(self.beat_after(relaunch), "the new view's page never beat")
        calls = [(e["call"][0], e.get("ignored", False)) for e in self.view.events[gone:relaunch]
                 if e.get("event") == "host"]
        self.assertEqual(calls[:3], [("Navigate", True), ("Reload", True), ("CreateEnvironment", False)])
        self.assertNotIn(True, [ignored for _, ignored in calls[3:]])
        new_browser = self.view.browser_pid(after=relaunch)
        self.assertNotIn(new_browser, (None, first_browser))
        self.assertEqual(self.view.eval("[location.href, window.__fromHost]"), [URL, "yes"])
        self.assertEqual(self.failures(), ["0"], "the relaunch raised another failure")

        # Closing the view on the host's behalf is no failure.
        self.host(["Close"])
        self.assertTrue(poll(lambda: not descendants(self.view.proc.pid), timeout=PATIENCE_S), "Chromium outlived Close")
        self.assertEqual(self.failures(), ["0"])
        self.assertEqual(len(self.view.of("browser-exit")), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
