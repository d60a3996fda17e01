"""The screen is never dead: what Tovira does under Wine, with the stand-in
runtime, when one of the web view's processes dies or hangs, when the web
view cannot be created, and when it is asked to end."""
import unittest

from standin import START_URL, VERSION, StandinBed
from test_startup import ocr
from test_webview import setup_calls
from winebed import artifacts_dir, poll, PATIENCE_S


def after(journal, entry):
    """The journal after the first occurrence of entry (empty when absent)."""
    return journal[journal.index(entry) + 1:] if entry in journal else []


def log_lines(bed, needle):
    return [line for line in bed.log_text().split("\r\n") if needle in line]


def started(bed):
    return poll(lambda: " started, wv2 " in bed.log_text()) and bed.wait_started()


class ProcessFailures(unittest.TestCase):
    def test_a_renderer_that_died_has_its_page_reloaded(self):
        with StandinBed("render-exit") as bed:
            bed.start_tovira()
            self.assertTrue(started(bed))
            bed.process_failed(1)
            # The stand-in journals the event once its handlers have returned.
            self.assertTrue(bed.wait_journal(lambda j: ["ProcessFailed", "1"] in j), bed.journal())
            self.assertIn(["Reload"], after(bed.journal(), ["get_ProcessFailedKind"]))
            self.assertEqual(len(log_lines(bed, "web view: render process exited -> reload")), 1, bed.log_text())

    def test_a_hanging_renderer_is_reloaded_once_when_it_hangs_past_the_limit(self):
        # The test build's limit is 5 s; the runtime repeats the event while the page hangs.
        with StandinBed("render-hang") as bed:
            bed.start_tovira()
            self.assertTrue(started(bed))
            for _ in range(4):  # 3 s of hanging: under the limit
                bed.process_failed(2)
                poll(lambda: False, timeout=1)
            self.assertTrue(bed.handled())
            self.assertNotIn(["Reload"], bed.journal(), "reloaded before the limit")
            for _ in range(6):  # on to 9 s
                bed.process_failed(2)
                poll(lambda: False, timeout=1)
            self.assertTrue(bed.handled())
            self.assertEqual(bed.journal().count(["Reload"]), 1, "one reload for one hang")
            self.assertEqual(len(log_lines(bed, "web view: render process unresponsive")), 1)
            self.assertEqual(len(log_lines(bed, "web view: page unresponsive for over 5 s -> reload")), 1)
            # The page answers again: a later hang starts its own count.
            bed.post("d1|hb")
            for _ in range(3):
                bed.process_failed(2)
            self.assertTrue(bed.handled())
            self.assertEqual(bed.journal().count(["Reload"]), 1)

    def test_helper_processes_are_only_logged_and_a_storm_writes_one_line(self):
        with StandinBed("helper-exits") as bed:
            bed.start_tovira()
            self.assertTrue(started(bed))
            before = len(bed.journal())
            for _ in range(20):
                bed.process_failed(6)
            bed.process_failed(3)
            bed.process_failed(9)
            self.assertTrue(bed.handled())
            self.assertTrue(bed.wait_journal(lambda j: j.count(["ProcessFailed", "9"]) == 1))
            acted = [e[0] for e in bed.journal()[before:] if e[0] in ("Reload", "Navigate", "Close", "CreateEnvironment")]
            self.assertEqual(acted, [], "the runtime restarts its helpers by itself")
            self.assertEqual(len(log_lines(bed, "gpu process exited")), 1, bed.log_text())
            self.assertEqual(len(log_lines(bed, "web view: frame render process exited")), 1)
            self.assertEqual(len(log_lines(bed, "web view: unknown process exited")), 1)

    def test_a_browser_that_ended_gets_a_new_view_with_the_same_setup(self):
        with StandinBed("browser-exit") as bed:
            proc = bed.start_tovira()
            self.assertTrue(started(bed))
            first = setup_calls(bed.journal())
            bed.process_failed(0)
            self.assertTrue(poll(lambda: " web view recreated, wv2 " in bed.log_text()), bed.log_text())
            again = after(bed.journal(), ["ProcessFailed", "0"])
            self.assertIn("Close", [e[0] for e in again], "the closed view is let go of")
            self.assertEqual(setup_calls(again)[:len(first)], first, "not the same set-up as at start-up")
            self.assertEqual(len(log_lines(bed, "web view: browser process exited -> new web view")), 1)
            # The page's bridge works on the new view.
            bed.post("d7|info")
            self.assertTrue(poll(lambda: any('"d7"' in s for s in bed.scripts())))
            self.assertIsNone(proc.poll(), "Tovira ended")


class CreationFailures(unittest.TestCase):
    def test_a_creation_that_fails_three_times_is_retried_until_it_works(self):
        for step in ("env", "controller"):
            with self.subTest(step=step), StandinBed(f"retry-{step}", knobs={
                    "TOVIRA_STANDIN_FAIL": step, "TOVIRA_STANDIN_FAIL_TIMES": "3"}) as bed:
                proc = bed.start_tovira()
                self.assertTrue(poll(lambda: " started, wv2 " in bed.log_text(), timeout=PATIENCE_S), bed.log_text())
                name = "environment" if step == "env" else "controller"
                self.assertEqual(len(log_lines(bed, f"web view {name} failed: ")), 3, bed.log_text())
                self.assertEqual([e for e in bed.journal() if e[0] == "Navigate"], [["Navigate", START_URL]])
                self.assertIsNone(proc.poll())

    def test_a_creation_that_keeps_failing_says_so_on_the_screen_and_never_ends(self):
        with StandinBed("fail-always", knobs={"TOVIRA_STANDIN_FAIL": "env"}) as bed:
            proc = bed.start_tovira()
            self.assertTrue(poll(lambda: len(log_lines(bed, "web view environment failed: ")) >= 3, timeout=PATIENCE_S),
                            f"Tovira.exe {'runs' if proc.poll() is None else 'ended'}; log: {bed.log_text()}")
            shot = artifacts_dir() / "creation-retrying.png"

            def says_it_retries():
                # The status text is painted after the log line, later still on a busy machine.
                bed.screenshot(shot)
                return "ستُعاد المحاولة" in ocr(shot)
            self.assertTrue(poll(says_it_retries, timeout=PATIENCE_S, every=1.0), ocr(shot))
            self.assertIsNone(proc.poll(), "no exit code 1 any more: the screen must come back")
            self.assertIsNone(bed.window("#32770"), "no message box at a wall screen")


class Ending(unittest.TestCase):
    def assert_ends_cleanly(self, name, end):
        with StandinBed(name) as bed:
            proc = bed.start_tovira()
            self.assertTrue(started(bed))
            end(bed)
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)
            self.assertIn(["Close", "parent alive"], bed.journal(), "the controller was not closed before the window went")
            return bed.log_text()

    def test_the_pages_exit_ends_with_0_after_closing_the_controller(self):
        log = self.assert_ends_cleanly("end-exit", lambda bed: bed.post("d1|exit"))
        self.assertIn(" exit by user\r\n", log)

    def test_wm_close_ends_with_0_after_closing_the_controller(self):
        self.assert_ends_cleanly("end-close", lambda bed: self.assertEqual(bed.probe("close")[0], 0))

    def test_log_off_ends_with_0_and_a_line(self):
        def end_session(bed):
            rc, out = bed.probe("end-session")
            self.assertEqual(rc, 0)
            self.assertIn("queryendsession=1", out)

        log = self.assert_ends_cleanly("end-session", end_session)
        self.assertIn(" session ending\r\n", log)


if __name__ == "__main__":
    unittest.main()
