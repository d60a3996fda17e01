"""The real page in Chromium under Tovira.exe keeps coming back: its renderer
and, separately, the whole Chromium are killed at seeded random moments over
several rounds; every time a new load and a heartbeat reach the host, and
Tovira.exe never ends. TOVIRA_SEED chooses the moments (printed on failure)."""
import unittest

from chromium_view import ChromiumView
from kill_rounds import kill_browser, kill_renderers, one_round, seeded
from standin import StandinBed


class KilledChromium(unittest.TestCase):
    def rounds(self, name, kill, count):
        seed, rng = seeded()
        with StandinBed(name, "installed") as bed, ChromiumView(bed) as view:
            proc = bed.start_tovira()
            self.assertTrue(view.wait_event(lambda e: e.get("event") == "load", 90), self.seen(bed, view, proc))
            for n in range(count):
                load, beat = one_round(view, kill, rng)
                self.assertIsNotNone(load, f"round {n}, seed {seed}: the page never loaded again")
                self.assertIsNotNone(beat, f"round {n}, seed {seed}: no heartbeat after the kill")
                self.assertIsNone(proc.poll(), f"round {n}, seed {seed}: Tovira.exe ended")
            return bed.log_text()

    @staticmethod
    def seen(bed, view, proc):
        """What the view, Tovira and the stand-in had said, for a first load
        that never came."""
        journal = bed.journal()[-15:]
        return (f"events: {view.events}\nTovira.exe {'runs' if proc.poll() is None else 'ended'}\n"
                f"log:\n{bed.log_text()}\njournal (last lines): {journal}")

    def test_a_killed_renderer_is_replaced_and_the_page_beats_again(self):
        log = self.rounds("kill-renderer", kill_renderers, 3)
        self.assertIn("web view: render process exited -> reload", log)

    def test_a_killed_browser_is_replaced_in_the_same_process(self):
        log = self.rounds("kill-browser", kill_browser, 2)
        self.assertIn("web view: browser process exited -> new web view", log)
        self.assertIn(" web view recreated, wv2 ", log)


if __name__ == "__main__":
    unittest.main()
