"""How the web view set-up meets an installed runtime, an older runtime and
every way the runtime can fail."""
import time
import unittest

from standin import HOST, START_URL, VERSION, StandinBed
from test_webview import ARGS as BROWSER_ARGUMENTS, setup_calls
from winebed import poll, PATIENCE_S

EMBED_FAILED_TEXT = "تعذّر تشغيل محرك العرض WebView2.|أعد تشغيل الجهاز ثم جرّب مرة أخرى."


class InstalledRuntime(unittest.TestCase):
    def test_found_through_the_updater_records_without_a_loader(self):
        with StandinBed("installed", "installed") as bed:
            bed.start_tovira()
            self.assertTrue(bed.wait_started(), bed.journal())
            entry = [e for e in bed.journal() if e[0] == "EntryPoint"]
            self.assertEqual(entry[0], ["EntryPoint", "CreateWebViewEnvironmentWithOptionsInternal", "1", "0", "options"])
            # The way a PC without a loader beside the program goes: the
            # browser arguments reach the runtime in the options object too.
            options = [e for e in bed.journal() if e[0] == "EnvironmentOptions"]
            self.assertEqual([o[1] for o in options], [BROWSER_ARGUMENTS], options)
            self.assertIn(["Navigate", START_URL], bed.journal())
            self.assertTrue(poll(lambda: f"started, wv2 {VERSION}\r\n" in bed.log_text()))


class OlderRuntime(unittest.TestCase):
    def test_without_newer_settings_only_the_first_four_are_set(self):
        with StandinBed("old-settings", knobs={"TOVIRA_STANDIN_OLD_SETTINGS": "1"}) as bed:
            bed.start_tovira()
            self.assertTrue(bed.wait_started())
            puts = [e[0] for e in setup_calls(bed.journal()) if e[0].startswith("put_") and e[0] != "put_Bounds"]
            self.assertEqual(puts, ["put_AreDefaultContextMenusEnabled", "put_AreDevToolsEnabled",
                                    "put_IsZoomControlEnabled", "put_IsStatusBarEnabled"])

    def test_without_settings_or_icorewebview2_3_the_page_is_still_navigated(self):
        knobs = {"TOVIRA_STANDIN_NO_SETTINGS": "1", "TOVIRA_STANDIN_NO_V3": "1"}
        with StandinBed("no-v3", knobs=knobs) as bed:
            bed.start_tovira()
            self.assertTrue(bed.wait_started())
            calls = [e[0] for e in setup_calls(bed.journal())]
            self.assertNotIn("SetVirtualHostNameToFolderMapping", calls)
            self.assertFalse([c for c in calls if c.startswith("put_") and c != "put_Bounds"])
            self.assertEqual(calls.count("AddScriptToExecuteOnDocumentCreated"), 2)
            self.assertTrue(poll(lambda: "started, wv2" in bed.log_text()))
            self.assertNotIn("host mapping", bed.log_text())

    def test_a_failed_mapping_is_logged_and_the_setup_goes_on(self):
        with StandinBed("mapping", knobs={"TOVIRA_STANDIN_MAPPING_FAIL": "0x80070005"}) as bed:
            bed.start_tovira()
            self.assertTrue(bed.wait_started())
            self.assertTrue(poll(lambda: "started, wv2" in bed.log_text()))
            lines = [l for l in bed.log_text().split("\r\n") if " host mapping: " in l]
            self.assertEqual(len(lines), 1)
            self.assertGreater(len(lines[0].split(" host mapping: ")[1]), 0, "the system's text for the error")


class Failures(unittest.TestCase):
    # A failed environment or controller completion is tried again rather
    # than ending the program: test_recovery.py.
    def test_refused_creation_shows_the_box_then_ends_with_0(self):
        with StandinBed("fail-create", knobs={"TOVIRA_STANDIN_FAIL": "create"}) as bed:
            proc = bed.start_tovira()
            self.assertTrue(bed.wait_window("#32770"), "no message box")
            rc, box = bed.probe("show-box")
            self.assertEqual(rc, 0)
            self.assertIn("caption=Tovira\n", box)
            # Where someone can see it: above the full-screen topmost window,
            # or that window is hidden (Wine does not make the box topmost).
            self.assertTrue("topmost=1\nabove-tovira=1\n" in box or bed.window()["visible"] == "0", box)
            self.assertEqual(bed.window()["visible"], "0", "the full-screen window is still shown")
            self.assertIn(EMBED_FAILED_TEXT, box)
            self.assertIn(" embed failed\r\n", bed.log_text())
            self.assertIsNone(proc.poll(), "the program waits for the box")
            self.assertEqual(bed.probe("dismiss-box")[0], 0)
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)
            self.assertNotIn("Navigate", [e[0] for e in bed.journal()])



class UnusableRuntime(unittest.TestCase):
    def test_a_runtime_without_its_x64_part_is_reported_once_and_never_downloaded_for(self):
        # An x86-only runtime as 64-bit Windows may hold one: recorded by the
        # Edge updater, but nothing this x64 program can load.
        with StandinBed("unusable-runtime", mode="installed") as bed:
            ebwebview = bed.prefix / "drive_c/rt" / VERSION / "EBWebView"
            (ebwebview / "x64").rename(ebwebview / "x86")
            bed.start_tovira()
            want = f"wv2 installed but unusable: {VERSION} in C:\\rt\\{VERSION} has no x64 runtime"
            self.assertTrue(poll(lambda: want in bed.log_text(), timeout=PATIENCE_S), bed.log_text())
            self.assertTrue(bed.wait_window())
            time.sleep(3)  # time for a download, were one coming
            log = bed.log_text()
            self.assertEqual(log.count("wv2 installed but unusable"), 1, log)
            self.assertNotIn("wv2 download", log)
            self.assertEqual(bed.journal(), [], "nothing of the runtime may be loaded")


if __name__ == "__main__":
    unittest.main()
