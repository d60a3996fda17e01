"""The watchdog's ladder under Wine with the stand-in runtime: a page that
stays silent is reloaded, then given a new web view, then the program is
started afresh; a page that beats again puts the ladder back at the bottom.
The test build's watchdog gives up on a page after 30 s."""
import unittest

from standin import StandinBed
from test_recovery import log_lines, started
from winebed import poll, PATIENCE_S


class Ladder(unittest.TestCase):
    def test_a_page_that_never_beats_climbs_every_rung_in_order(self):
        with StandinBed("ladder") as bed:
            proc = bed.start_tovira()
            self.assertTrue(started(bed))
            self.assertTrue(poll(lambda: log_lines(bed, "page heartbeat lost -> reload"), timeout=PATIENCE_S))
            self.assertEqual([e[0] for e in bed.journal()].count("Navigate"), 2)
            self.assertTrue(poll(lambda: log_lines(bed, "page heartbeat still lost -> new web view"), timeout=PATIENCE_S))
            self.assertTrue(poll(lambda: " web view recreated, wv2 " in bed.log_text()))
            self.assertEqual([e[0] for e in bed.journal()].count("CreateEnvironment"), 2)
            self.assertTrue(poll(lambda: log_lines(bed, "page heartbeat still lost -> restart program"), timeout=PATIENCE_S))
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)
            # The copy it started finds the guard free and sets up a view of its own.
            self.assertTrue(poll(lambda: len(log_lines(bed, " started, wv2 ")) == 2, timeout=PATIENCE_S), bed.log_text())
            self.assertEqual([e[0] for e in bed.journal()].count("CreateEnvironment"), 3)
            # The same page, silent in the new copy too, does not restart it again.
            self.assertTrue(poll(lambda: log_lines(bed, "this page already restarted the program"), timeout=150),
                            bed.log_text())
            self.assertEqual(len(log_lines(bed, " started, wv2 ")), 2)
            rungs = [l.split(" ", 2)[2] for l in bed.log_text().split("\r\n") if "page heartbeat" in l]
            self.assertEqual(rungs, ["page heartbeat lost -> reload", "page heartbeat still lost -> new web view",
                                     "page heartbeat still lost -> restart program",
                                     "page heartbeat lost -> reload", "page heartbeat still lost -> new web view",
                                     "page heartbeat still lost -> new web view "
                                     "(this page already restarted the program)"])

    def test_a_page_that_beats_again_starts_the_ladder_over(self):
        with StandinBed("ladder-reset") as bed:
            proc = bed.start_tovira()
            self.assertTrue(started(bed))
            self.assertTrue(poll(lambda: log_lines(bed, "page heartbeat lost -> reload"), timeout=PATIENCE_S))
            bed.post("d1|hb")
            self.assertTrue(bed.handled())
            self.assertTrue(poll(lambda: len(log_lines(bed, "page heartbeat lost -> reload")) == 2, timeout=PATIENCE_S))
            self.assertEqual(log_lines(bed, "still lost"), [])
            self.assertIsNone(proc.poll())


if __name__ == "__main__":
    unittest.main()
