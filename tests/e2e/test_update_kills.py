"""The page update under abrupt ends: Tovira.exe is killed at random moments
while an update downloads and swaps the page and its signature, and started
again each time. index.html is always a whole page (the embedded one or one
that was served, never a part of one), and after every start there is one:
the embedded page, or a served one with its own signature beside it."""
import os
import random
import unittest

from standin import StandinBed
from test_update import WEB_SITE_PORT, page
from winebed import poll, PATIENCE_S, REPO

import https  # noqa: E402  (tests/servers, put on the path by timeprobe)
from signing import signature

# `make test` kills at eight seeded moments spread over the same window
# (the first eight of the long run's); `make test-full` (TOVIRA_TEST_FULL=1)
# at all twenty-four.
ROUNDS = 24 if os.environ.get("TOVIRA_TEST_FULL") else 8
SEED = 20261217


class KilledDuringUpdates(unittest.TestCase):
    def test_index_html_is_always_a_whole_page(self):
        rng = random.Random(SEED)
        embedded = (REPO / "webapp/index.html").read_bytes()
        whole = {embedded}
        signatures = {}  # served page -> its signature

        def start(bed, label):
            starts = bed.log_text().count("started, wv2")
            proc = bed.start_tovira()
            self.assertTrue(poll(lambda: bed.log_text().count("started, wv2") > starts, timeout=PATIENCE_S),
                            f"{label}: the program did not start")
            # Start-up puts the embedded page back if a kill left none, or a
            # served page without its own signature.
            app = bed.install_dir / "app"
            shown = (app / "index.html").read_bytes()
            self.assertIn(shown, whole, f"{label}: after start-up")
            if shown != embedded:
                self.assertEqual((app / "index.html.sig").read_bytes(), signatures[shown],
                                 f"{label}: a served page stays only with its signature")
            return proc

        with StandinBed("update-kills", "installed") as bed, https.HttpsServer(WEB_SITE_PORT) as web:
            for round_no in range(ROUNDS):
                build = 3_000_000_000 + round_no
                served = page(build)
                whole.add(served)
                signatures[served] = signature(served)
                web.route("/app/index.html", body=served, delay=rng.choice([0, 0, 0.2, 0.5]))
                web.route("/app/index.html.sig", body=signatures[served])
                proc = start(bed, f"round {round_no}")
                bed.post(f"d{round_no}|update:{build}")
                # Somewhere in the download, the write of the candidate or the swap.
                poll(lambda: False, timeout=rng.uniform(0.0, 1.5), every=0.05)
                proc.kill()
                proc.wait(timeout=PATIENCE_S)
                for name in ("index.html", "index.html.bak"):
                    path = bed.install_dir / "app" / name
                    if path.exists():
                        self.assertIn(path.read_bytes(), whole, f"round {round_no}: {name} is not a whole page")
            start(bed, "the last start").kill()


if __name__ == "__main__":
    unittest.main()
