"""Tovira.exe unpacks the web application it carries into
%LOCALAPPDATA%\\Tovira\\app at start-up: everything on a fresh start,
nothing on an unchanged second start, and a start page only over one with a
lower build."""
import os
import re
import shutil
import time
import unittest

from winebed import BIN_DIR, REPO, BedTest

WEBAPP = REPO / "webapp"
MARKER = re.compile(rb"BUILD_N = (\d+)")


def embedded_build():
    return int(MARKER.search((WEBAPP / "index.html").read_bytes()).group(1))


def tree(folder):
    """Every file and folder below folder: (is a folder, size, mtime in ns)."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for n in dirs + files:
            p = os.path.join(root, n)
            st = os.stat(p)
            out[os.path.relpath(p, folder).replace(os.sep, "/")] = (os.path.isdir(p), st.st_size, st.st_mtime_ns)
    return out


class Assets(BedTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Started from the install folder, the program goes straight to its
        # own start-up instead of installing itself first.
        cls.bed.install_dir.mkdir(parents=True, exist_ok=True)
        cls.exe = cls.bed.install_dir / "Tovira.exe"
        shutil.copy2(BIN_DIR / "Tovira.exe", cls.exe)

    @property
    def app(self):
        return self.bed.install_dir / "app"

    def setUp(self):
        shutil.rmtree(self.app, ignore_errors=True)
        log = self.bed.install_dir / "tovira.log"
        if log.exists():
            log.unlink()

    def start_and_close(self):
        proc = self.bed.start(self.exe)
        # The window comes after the unpacking, so once it is there the
        # unpacking is over.
        self.assertTrue(self.bed.wait_window(), "Tovira's window never appeared")
        self.assertEqual(self.bed.probe("close")[0], 0)
        self.assertEqual(proc.wait(timeout=30), 0)

    def assert_app_is_webapp(self):
        self.assertEqual((self.app / "index.html").read_bytes(), (WEBAPP / "index.html").read_bytes())
        self.assertTrue((self.app / "fonts").is_dir())
        self.assertEqual((self.app / "fonts/amiri-OFL.txt").read_bytes(),
                         (WEBAPP / "fonts/amiri-OFL.txt").read_bytes())
        for sound in ("adhan.m4a", "adhan_short.m4a", "iqama_short.m4a"):
            self.assertEqual((self.app / sound).read_bytes(), (WEBAPP / sound).read_bytes(), sound)
        self.assertEqual(sorted(tree(self.app)), ["adhan.m4a", "adhan_short.m4a", "fonts", "fonts/amiri-OFL.txt",
                                                  "index.html", "iqama_short.m4a"])

    def test_fresh_start_unpacks_the_web_application(self):
        self.start_and_close()
        self.assert_app_is_webapp()
        self.assertNotIn("assets:", self.bed.log_text())

    def test_second_start_changes_nothing(self):
        self.start_and_close()
        # Move every time into the past, so that any rewrite would show.
        past = time.time() - 86400
        for rel, (is_dir, _, _) in tree(self.app).items():
            if not is_dir:
                os.utime(self.app / rel, (past, past))
        before = tree(self.app)
        self.start_and_close()
        self.assertEqual(tree(self.app), before)
        self.assertNotIn("assets:", self.bed.log_text())

    def test_installed_page_with_higher_build_is_kept_lower_replaced(self):
        build = embedded_build()
        for installed_build, kept in ((build + 1000, True), (build, True), (build - 1, False)):
            with self.subTest(installed=installed_build):
                shutil.rmtree(self.app, ignore_errors=True)
                self.app.mkdir(parents=True)
                page = f"<html><script>var BUILD_N = {installed_build};</script></html>".encode()
                (self.app / "index.html").write_bytes(page)
                self.start_and_close()
                got = (self.app / "index.html").read_bytes()
                if kept:
                    self.assertEqual(got, page)
                else:
                    self.assert_app_is_webapp()
                self.assertTrue((self.app / "fonts/amiri-OFL.txt").exists())


if __name__ == "__main__":
    unittest.main()
