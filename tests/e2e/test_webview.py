"""Tovira.exe with the stand-in web view runtime under Wine: the web view's
set-up as the runtime sees it, and the page bridge end to end."""
import json
import time
import unittest

import standin
from standin import HOST, OWN, START_URL, VERSION, StandinBed, now_ms, replies
from winebed import poll, PATIENCE_S

ARGS = ("--autoplay-policy=no-user-gesture-required --disable-features=Translate,msSmartScreenProtection "
        "--overscroll-history-navigation=0")
SETUP_CALLS = {"CreateEnvironment", "EnvironmentOptions", "BrowserArguments", "CreateCoreWebView2Controller",
               "add_WebMessageReceived", "add_PermissionRequested", "AddScriptToExecuteOnDocumentCreated",
               "SetVirtualHostNameToFolderMapping", "put_Bounds", "Navigate"}


def setup_calls(journal):
    return [e for e in journal if e[0] in SETUP_CALLS or e[0].startswith("put_A") or e[0].startswith("put_Is")]


class Bridge(unittest.TestCase):
    """One running copy with the stand-in as WebView2Loader.dll beside it."""

    @classmethod
    def setUpClass(cls):
        cls.bed = StandinBed(cls.__name__, "loader").__enter__()
        cls.bed.start_tovira()
        if not cls.bed.wait_started():
            raise AssertionError(f"no navigation; journal: {cls.bed.journal()}")

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)

    def test_setup_reaches_the_runtime_in_order(self):
        app_dir = rf"C:\users\{self.bed.user_dir.name}\AppData\Local\Tovira\app"
        data_dir = rf"C:\users\{self.bed.user_dir.name}\AppData\Local\Tovira\data"
        calls = setup_calls(self.bed.journal())
        self.assertEqual(calls[:18], [
            ["CreateEnvironment", data_dir],
            # The arguments also in the options object, which an elevated
            # process's runtime reads when it ignores the variable.
            ["EnvironmentOptions", ARGS, "", "86.0.616.0", "0", "no Options2"],
            ["BrowserArguments", ARGS],
            ["CreateCoreWebView2Controller", "ToviraWnd"],
            ["add_WebMessageReceived"],
            ["add_PermissionRequested"],
            ["AddScriptToExecuteOnDocumentCreated", "window.external={invoke:s=>window.chrome.webview.postMessage(s)}"],
            ["put_AreDefaultContextMenusEnabled", "0"],
            ["put_AreDevToolsEnabled", "0"],
            ["put_IsZoomControlEnabled", "0"],
            ["put_IsStatusBarEnabled", "0"],
            ["put_AreBrowserAcceleratorKeysEnabled", "0"],
            ["put_IsPinchZoomEnabled", "0"],
            ["put_IsSwipeNavigationEnabled", "0"],
            ["SetVirtualHostNameToFolderMapping", HOST, app_dir, "1"],
            ["AddScriptToExecuteOnDocumentCreated", "window.__DESK_WIN=1;"],
            ["put_Bounds", "0", "0", "1280", "720"],
            ["Navigate", START_URL],
        ])
        self.assertIn(f"started, wv2 {VERSION}\r\n", self.bed.log_text())

    def test_an_elevated_process_says_once_that_the_arguments_ride_in_the_options(self):
        # Read from the running process's own token: Wine's processes are
        # elevated unless told otherwise, a PC's usually not.
        rc, out = self.bed.probe("elevated")
        self.assertEqual(rc, 0, out)
        want = 1 if out == "elevated=1\n" else 0
        line = " running elevated: browser arguments through the options object\r\n"
        self.assertEqual(self.bed.log_text().count(line), want, (out, self.bed.log_text()))

    def test_info_mono_and_a_hard_id_reach_the_page_callback(self):
        before = len(self.bed.scripts())
        hard_id = "a\nb\x07\u200fمعرّف"
        self.bed.post("d1|info")
        self.bed.post("d2|mono")
        self.bed.post(hard_id + "|info")
        self.assertTrue(self.bed.handled())
        got = replies(self.bed, count=before + 3)[before:]
        info = json.dumps({"kind": "win", "ver": "1.0", "wv2": VERSION}, separators=(",", ":"))
        self.assertEqual(got[0], ("d1", info))
        self.assertEqual(got[2], (hard_id, info))
        self.assertEqual(got[1][0], "d2")
        mono = json.loads(got[1][1])
        self.assertEqual(list(mono), ["mono", "sys"])
        self.assertGreater(mono["mono"], 0)
        self.assertLess(abs(mono["sys"] - now_ms()), 10000, "the wall clock must agree with this machine's")
        echoed = [e[1] for e in self.bed.journal() if e[0] == "PostWebMessageAsString"]
        self.assertIn("d1|info", echoed)

    def test_messages_from_another_origin_are_dropped_without_a_trace(self):
        before = len(self.bed.scripts())
        self.bed.post("d5|info", source="https://evil.example/index.html")
        self.bed.post("d6|info", source=f"https://{HOST}.evil.example/")
        self.bed.post("d7|info")  # ours: its reply marks that the others were handled first
        self.assertTrue(self.bed.handled())
        got = replies(self.bed, count=before + 1)[before:]
        self.assertEqual([g[0] for g in got], ["d7"])
        echoed = [e[1] for e in self.bed.journal() if e[0] == "PostWebMessageAsString"]
        self.assertNotIn("d5|info", echoed)
        self.assertNotIn("d6|info", echoed)

    def test_a_message_that_is_not_a_string_runs_nothing(self):
        before = len(self.bed.scripts())
        self.bed.post_json('{"cmd":"d8|info"}')
        self.bed.post("d9|info")
        self.assertTrue(self.bed.handled())
        got = replies(self.bed, count=before + 1)[before:]
        self.assertEqual([g[0] for g in got], ["d9"])

    def test_permissions_are_allowed_for_our_page_only(self):
        self.bed.ask_permission(OWN, 1)
        self.bed.ask_permission("https://evil.example/", 1)
        self.assertTrue(self.bed.handled())
        states = poll(lambda: [e for e in self.bed.journal() if e[0] == "PermissionState"][-2:])
        self.assertEqual(states, [["PermissionState", OWN, "1", "1"],
                                  ["PermissionState", "https://evil.example/", "1", "2"]])

    def test_a_silent_page_is_reloaded_and_a_beating_one_is_not(self):
        # The test build's watchdog gives up after 30 s of silence, looking every second.
        def navigations():
            return sum(1 for e in self.bed.journal() if e[0] == "Navigate")
        start = navigations()
        self.assertTrue(poll(lambda: navigations() > start, timeout=PATIENCE_S), "no reload of a silent page")
        self.assertIn("page heartbeat lost -> reload\r\n", self.bed.log_text())
        self.assertEqual([e for e in self.bed.journal() if e[0] == "Navigate"][-1], ["Navigate", START_URL])

        self.bed.post("hb")
        self.assertTrue(self.bed.handled())
        beating = navigations()
        for i in range(30):  # a heartbeat every two seconds for twice the limit
            self.bed.post(f"d{100 + i}|hb")
            time.sleep(2)
        self.assertEqual(navigations(), beating, "a page that beats must not be reloaded")


class Exit(unittest.TestCase):
    def test_exit_command_logs_and_ends_with_0(self):
        with StandinBed("exit") as bed:
            proc = bed.start_tovira()
            self.assertTrue(bed.wait_started())
            before = len(bed.scripts())
            bed.post("d3|exit")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)
            self.assertTrue(bed.log_text().endswith(" exit by user\r\n"))
            self.assertEqual(len(bed.scripts()), before, "exit sends no reply")


if __name__ == "__main__":
    unittest.main()
