"""The display rotation under Wine, whose virtual display cannot rotate: the
page reads it through the bridge, a refused change is reported and leaves the
stored choice alone, and the stored choice is tried again at start-up."""
import re
import unittest

from standin import StandinBed, replies
from winebed import poll


def stored_rotation(bed):
    """The "rot" value in the prefix's registry, read back from its file."""
    bed.wine("reg", "export", r"HKCU\Software\Tovira", r"C:\tovira.reg", "/y")
    path = bed.prefix / "drive_c/tovira.reg"
    if not path.exists():
        return None
    m = re.search(r'"rot"=dword:([0-9a-f]{8})', path.read_bytes().decode("utf-16"))
    return int(m.group(1), 16) if m else None


class Rotation(unittest.TestCase):
    def test_page_reads_rotation_and_a_refused_change_keeps_the_stored_one(self):
        with StandinBed("rotation") as bed:
            self.assertEqual(bed.wine("reg", "add", r"HKCU\Software\Tovira", "/v", "rot", "/t", "REG_DWORD",
                                      "/d", "0", "/f")[0], 0)
            bed.start_tovira()
            self.assertTrue(bed.wait_started())
            bed.post("d1|getrot")
            bed.post("d2|rot:1")
            self.assertTrue(bed.handled())
            self.assertEqual(replies(bed, count=2), [("d1", "0"), ("d2", "err")])
            self.assertIn(" rotate 1 failed: -2\r\n", bed.log_text())
            self.assertEqual(stored_rotation(bed), 0)

    def test_start_up_tries_the_stored_rotation_and_nothing_when_equal(self):
        cases = [(3, " rotate 3 failed: -2\r\n"), (0, None),
                 (4294967295, " stored rotation 4294967295 out of range, ignored\r\n")]
        for stored, line in cases:
            with self.subTest(stored=stored), StandinBed(f"restore-{stored}") as bed:
                bed.wine("reg", "add", r"HKCU\Software\Tovira", "/v", "rot", "/t", "REG_DWORD", "/d", str(stored),
                         "/f")
                bed.start_tovira()
                self.assertTrue(bed.wait_started())
                self.assertTrue(poll(lambda: "started, wv2" in bed.log_text()))
                log = bed.log_text()
                if line:
                    self.assertIn(line, log)
                    self.assertLess(log.index(line), log.index("started, wv2"), "restored before the window")
                    if "out of range" in line:
                        self.assertNotIn(" rotate ", log, "nothing out of range reaches the display")
                else:
                    self.assertNotIn("rotate", log)
                self.assertEqual(stored_rotation(bed), stored)


if __name__ == "__main__":
    unittest.main()
