"""Tovira.exe unpacks the web application it carries into
%LOCALAPPDATA%\\Tovira\\app at start-up: everything on a fresh start,
nothing on an unchanged second start, and a start page over one with a lower
build, or over one that is no page to trust (cut off, or not signed with the
product's key)."""
import os
import re
import shutil
import time
import unittest

from signing import signature
from winebed import BIN_DIR, BedTest, PATIENCE_S, REPO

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
        rc = self.bed.probe("close")[0]
        if rc != 0:
            ran = "still runs" if proc.poll() is None else f"ended with {proc.returncode}"
            self.fail(f"the probe closed no window (exit {rc}); Tovira {ran}; its log:\n{self.bed.log_text()}")
        self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)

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

    def install_page(self, page, sig=None):
        shutil.rmtree(self.app, ignore_errors=True)
        self.app.mkdir(parents=True)
        (self.app / "index.html").write_bytes(page)
        if sig is not None:
            (self.app / "index.html.sig").write_bytes(sig)

    def log_lines(self):
        return [line[20:] for line in self.bed.log_text().split("\r\n") if line]

    def test_a_signed_installed_page_with_a_higher_build_is_kept_a_lower_replaced(self):
        build = embedded_build()
        for installed_build, kept in ((build + 1000, True), (build, True), (build - 1, False)):
            with self.subTest(installed=installed_build):
                page = f"<html><script>var BUILD_N = {installed_build};</script></html>".encode()
                self.install_page(page, signature(page))
                self.start_and_close()
                got = (self.app / "index.html").read_bytes()
                # The carried page replaces an older one; the old signature
                # stays (unpacking touches no file the archive does not name).
                self.assertEqual(got, page if kept else (WEBAPP / "index.html").read_bytes())
                self.assertTrue((self.app / "index.html.sig").exists())
                self.assertTrue((self.app / "fonts/amiri-OFL.txt").exists())
                self.assertNotIn("start page", self.bed.log_text())

    def test_an_installed_page_cut_off_or_unsigned_is_replaced_with_a_log_line(self):
        # What a power cut in the middle of a replacement, or a page from
        # anywhere, can leave: kept for ever before, because only builds counted.
        page = f"<html><script>var BUILD_N = {embedded_build() + 1000};</script><p>x</p></html>".encode()
        cut = page[:-len(b"</p></html>")]
        for what, installed, sig, line in (("cut off, signed", cut, signature(cut), "start page cut off -> embedded page"),
                                           ("cut off", cut, None, "start page cut off -> embedded page"),
                                           ("whole, unsigned", page, None, "start page not signed -> embedded page"),
                                           ("whole, signed for another page", page, signature(cut),
                                            "start page not signed -> embedded page")):
            with self.subTest(what):
                (self.bed.install_dir / "tovira.log").unlink(missing_ok=True)
                self.install_page(installed, sig)
                self.start_and_close()
                self.assert_app_is_webapp_with(sig is not None)
                self.assertIn(line, self.log_lines())

    def assert_app_is_webapp_with(self, signature_left):
        """The web application, and the stale signature where one was left:
        unpacking touches no file the archive does not name."""
        self.assertEqual((self.app / "index.html").read_bytes(), (WEBAPP / "index.html").read_bytes())
        self.assertEqual((self.app / "index.html.sig").exists(), signature_left)


if __name__ == "__main__":
    unittest.main()
