"""The "time" command end to end: Tovira.exe with the stand-in web view under
Wine asks the scripted SNTP responder on the test build's first server port,
and the reply reaches the page's callback through the UI queue."""
import json
import unittest

from standin import StandinBed, now_ms, replies
from timeprobe import NTP_PORTS

from sntp import SntpResponder  # noqa: E402  (tests/servers, put on the path by timeprobe)

# The responder's clock runs this far ahead of this machine's, so that a t
# taken from the local clock could not pass.
OFFSET_MS = 2 * 3600 * 1000 + 345


class TimeCommand(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sntp = SntpResponder({port: "valid" for port in NTP_PORTS}, offset_ms=OFFSET_MS).__enter__()
        # The stand-in as an installed runtime: found wherever the program runs from.
        cls.bed = StandinBed(cls.__name__, "installed").__enter__()
        cls.bed.start_tovira()
        if not cls.bed.wait_started():
            raise AssertionError(f"no navigation; journal: {cls.bed.journal()}")
        # A reload would drop the calls that wait for a time reply.
        cls.bed.keep_beating()

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)
        cls.sntp.__exit__(None, None, None)

    def test_time_is_answered_through_the_page_callback_with_the_servers_clock(self):
        before = len(self.bed.scripts())
        second_asked = self.sntp.count(NTP_PORTS[1])
        self.bed.post("d5|time")
        self.assertTrue(self.bed.handled())
        got = replies(self.bed, count=before + 1)[before:]
        self.assertEqual([g[0] for g in got], ["d5"], self.bed.log_text())
        members = json.loads(got[0][1], object_pairs_hook=list)
        self.assertEqual([k for k, _ in members], ["mono", "ok", "rtt", "src", "sys", "t"])
        reply = dict(members)
        self.assertEqual((reply["ok"], reply["src"]), (1, "ntp"))
        self.assertLess(abs(reply["sys"] - now_ms()), 10000)
        # t - mono is the server's clock on the tick counter; sys - mono is this machine's.
        self.assertLess(abs((reply["t"] - reply["mono"]) - (reply["sys"] - reply["mono"]) - OFFSET_MS), 50, reply)
        self.assertEqual(self.sntp.count(NTP_PORTS[1]), second_asked, "the first server answered")

    def test_calls_at_once_each_get_their_own_reply(self):
        before = len(self.bed.scripts())
        for i in range(6, 10):
            self.bed.post(f"d{i}|time")
        self.assertTrue(self.bed.handled())
        got = replies(self.bed, count=before + 4)[before:]
        self.assertEqual(sorted(g[0] for g in got), ["d6", "d7", "d8", "d9"], self.bed.log_text())
        for _, value in got:
            self.assertEqual(json.loads(value)["ok"], 1)


if __name__ == "__main__":
    unittest.main()
