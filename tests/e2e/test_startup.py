"""Tovira.exe under Wine on a virtual display: the window, the status screen,
the single-instance guard and the ways the program ends."""
import os
import subprocess
import unittest

import winebed
from winebed import poll, BIN_DIR, Bed, BedTest, PATIENCE_S

TOVIRA = BIN_DIR / "Tovira.exe"
WS_EX_TOPMOST = 0x8
WS_POPUP = 0x80000000
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000


def ocr(png):
    """The text tesseract reads in a screenshot, Arabic and Latin."""
    r = subprocess.run(["tesseract", str(png), "-", "-l", "ara+eng"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, check=True)
    return r.stdout.decode("utf-8")


def tree(folder):
    """Every file and folder below folder, with size and modification time."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for n in dirs + files:
            p = os.path.join(root, n)
            st = os.stat(p)
            out[os.path.relpath(p, folder)] = (st.st_size, st.st_mtime_ns)
    return out


class RunningCopy(BedTest):
    """One running copy, looked at and poked from outside."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.exe = cls.bed.installed_exe()
        cls.proc = cls.bed.start(cls.exe)
        if not cls.bed.wait_window():
            raise AssertionError("Tovira's window never appeared")

    @classmethod
    def tearDownClass(cls):
        if cls.proc.poll() is None:
            cls.bed.probe("close")
            cls.proc.wait(timeout=PATIENCE_S)
        super().tearDownClass()

    def test_one_topmost_borderless_window_covers_the_screen(self):
        w = self.bed.window()
        self.assertEqual(w["title"], "Tovira")
        self.assertEqual(w["rect"], (0, 0) + w["screen"])
        self.assertEqual(w["screen"], (1280, 720))
        self.assertEqual(w["client"], w["screen"])
        self.assertTrue(w["exstyle"] & WS_EX_TOPMOST)
        self.assertTrue(w["style"] & WS_POPUP)
        self.assertFalse(w["style"] & (WS_CAPTION | WS_THICKFRAME))
        self.assertEqual(w["visible"], "1")
        named = [x for x in self.bed.x_windows() if x[0] == "Tovira"]
        self.assertEqual(named, [("Tovira", 1280, 720, 0, 0)])

    def test_status_screen_shows_name_and_arabic_status_without_runtime(self):
        shot = self.bed.screenshot(winebed.artifacts_dir() / "status-runtime-missing.png")
        text = ocr(shot)
        self.assertIn("Tovira", text)
        # Read back by OCR only when drawn as joined, right-to-left Arabic. The
        # runtime installer may already have found the machine offline (the
        # test build's probe target is a closed local port) and said so.
        self.assertTrue("التحقق من مكوّنات البرنامج" in text or "توصيل الإنترنت" in text, text)

    def test_window_covers_the_screen_again_after_a_display_change(self):
        # The probe reads the moved rectangle back itself, before it posts the
        # notice: a look from here would come after the refit on a busy machine.
        rc, out = self.bed.probe("display-change")
        self.assertNotEqual(rc, 1, f"set-up failed: the probe found no window to move or could not post\n{out}")
        self.assertNotEqual(rc, 2, f"set-up failed: the window did not take the probe's move\n{out}")
        self.assertEqual(rc, 0, out)
        self.assertIn("moved=40,30,360,230", out)
        # The refit runs on a timer thread and comes back through the UI queue.
        def refitted():
            w = self.bed.window()
            return w if w and w["rect"] == (0, 0) + w["screen"] and w["exstyle"] & WS_EX_TOPMOST else None
        self.assertIsNotNone(poll(refitted, timeout=PATIENCE_S, every=0.1), "the window did not cover the screen again")

    def test_second_copy_ends_with_0_writes_nothing_and_brings_the_first_forward(self):
        before = tree(self.bed.install_dir)
        rc, out = self.bed.probe("foreground-after", self.exe, timeout=180)
        self.assertNotEqual(rc, 4, f"set-up failed: the probe's own window never came to the front\n{out}")
        self.assertEqual(rc, 0, out)
        self.assertIn("before=ProbeWnd", out)
        self.assertIn("exit=0", out)
        self.assertIn("after=ToviraWnd", out)
        self.assertEqual(tree(self.bed.install_dir), before)
        self.assertIsNone(self.proc.poll(), "the first copy must keep running")


class Ending(unittest.TestCase):
    def test_wm_close_from_outside_ends_with_exit_code_0(self):
        with Bed("ending") as bed:
            # The probe starts Tovira and reports its whole 32-bit exit code.
            runner = bed.start(BIN_DIR / "tovira-probe.exe", "run", 240000, bed.installed_exe(), capture=True)
            self.assertTrue(bed.wait_window())
            self.assertEqual(bed.probe("close")[0], 0)
            out, _ = runner.communicate(timeout=300)
            self.assertEqual(runner.returncode, 0)
            self.assertIn("exit=0", out.decode())
            self.assertIsNone(bed.window(), "the window must be gone")

    def test_alt_f4_ends_with_exit_code_0(self):
        with Bed("alt-f4") as bed:
            proc = bed.start(bed.installed_exe())
            self.assertTrue(bed.wait_window())
            self.assertTrue(bed.press_alt_f4())
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)

    def test_folders_are_created_under_local_app_data(self):
        with Bed("folders") as bed:
            proc = bed.start(bed.installed_exe())
            self.assertTrue(bed.wait_window())
            self.assertTrue((bed.install_dir / "app").is_dir())
            self.assertFalse((bed.install_dir / "data").exists(), "the web view makes its own data folder")
            bed.probe("close")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)

    def test_without_local_app_data_the_folders_lie_below_the_working_folder(self):
        with Bed("no-local-app-data") as bed:
            work = bed.prefix / "drive_c/work"
            work.mkdir()
            exe = "Z:" + str(TOVIRA).replace("/", "\\")
            proc = bed.start("cmd", "/c", f'cd /d C:\\work && set LOCALAPPDATA=&& {exe}')
            self.assertTrue(bed.wait_window())
            self.assertTrue((work / "Tovira/app").is_dir())
            self.assertFalse((bed.install_dir).exists())
            bed.probe("close")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)

    def test_a_crashing_program_fails_instead_of_hanging_or_passing(self):
        with Bed("crash") as bed:
            rc, _ = bed.probe("crash", timeout=60)
            self.assertNotEqual(rc, 0)


if __name__ == "__main__":
    unittest.main()
