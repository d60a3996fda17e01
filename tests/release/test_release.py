"""`make release` once, from a copy of this source in another folder, as if
on another machine on another day (libfaketime puts the clock 400 days
ahead; another time zone, locale and umask), signed there with a
certificate made now. The executable must carry nothing of that machine and
that day: no folder of either build, no link time stamp, and no date of the
day it was built, only the commit's (SOURCE_DATE_EPOCH). These are what made
two builds of one commit differ; test_reproducible.py (`make test-full`)
builds twice and compares the bytes. The signed file must verify and carry
exactly the unsigned build, and the release must say what it built."""
import hashlib
import struct
import time
import unittest
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

from releasekit import (OTHER_DAY_OFFSET_DAYS, OTHER_TZ, REPO, WORK, authenticode_digest, changed_outside_signing,
                        commit_time, fresh_dir, osslsigncode_verify, pe_layout, release_elsewhere, said)

PASSWORD = "release test password"
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def day_texts(day):
    """A day as the compiler's __DATE__ writes it ("Jan  2 2028") and as ISO."""
    return {f"{MONTHS[day.month - 1]} {day.day:2d} {day.year}", day.isoformat()}


def archive_dates(data):
    """The DOS dates of the entries of every zip archive the executable
    carries (the page's asset archive), from their local headers."""
    dates, at = [], data.find(b"PK\3\4")
    while at >= 0:
        dates.append(struct.unpack_from("<H", data, at + 12)[0])
        at = data.find(b"PK\3\4", at + 4)
    return dates


def dos_date(day):
    return (day.year - 1980) << 9 | day.month << 5 | day.day


def other_days(started, ended):
    """The days the faked clock went through while the build ran, in UTC and
    in the build's time zone."""
    days = set()
    for t in (started, ended):
        faked = datetime.fromtimestamp(t, timezone.utc) + timedelta(days=OTHER_DAY_OFFSET_DAYS)
        days |= {faked.date(), faked.astimezone(ZoneInfo(OTHER_TZ)).date()}
    return days


class OneBuildElsewhere(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = fresh_dir(WORK / "release")
        cls.started = time.time()
        cls.made = release_elsewhere(cls.work, PASSWORD)
        cls.ended = time.time()
        cls.unsigned = cls.made.built.read_bytes()

    def test_nothing_of_the_build_machine_or_day_is_in_the_executable(self):
        self.assertEqual(pe_layout(self.unsigned).timestamp, 0, "the linker stamped a time")
        for text in (str(REPO), str(WORK), str(self.made.source)):
            for encoded in (text.encode(), text.encode("utf-16-le")):
                self.assertNotIn(encoded, self.unsigned, f"{text!r} is in the executable")
        commit_day = datetime.fromtimestamp(int(commit_time()), timezone.utc).date()
        dates = archive_dates(self.unsigned)
        self.assertTrue(dates, "no asset archive found in the executable")
        for day in other_days(self.started, self.ended) - {commit_day}:
            for text in day_texts(day):
                self.assertNotIn(text.encode(), self.unsigned, f"the build day {text!r} is in the executable")
            self.assertNotIn(dos_date(day), dates, f"the asset archive carries the build day {day}")

    def test_the_release_prints_what_it_built(self):
        sha = hashlib.sha256(self.unsigned).hexdigest()
        self.assertEqual(said(self.made.log, "unsigned build:"), f"SHA-256 {sha}")
        self.assertEqual(said(self.made.log, "Authenticode digest:"), authenticode_digest(self.unsigned))
        self.assertIn(f"release: commit (no git), SOURCE_DATE_EPOCH={commit_time()}\n", self.made.log)

    def test_the_signed_release_verifies_and_carries_that_build(self):
        signed = self.made.out.read_bytes()
        rc, out = osslsigncode_verify(self.made.out, self.made.cert.cert)
        self.assertEqual(rc, 0, out)
        self.assertIn("Signature verification: ok", out)
        self.assertRegex(out, rf"Current message digest +: {authenticode_digest(self.unsigned)}\b")
        self.assertIn(f"release: {self.made.out} is signed by /CN=Tovira Release Test/O=Tovira Release Test: "
                      f"SHA-256 {hashlib.sha256(signed).hexdigest()}\n", self.made.log)
        self.assertNotIn(PASSWORD, self.made.log)
        p = pe_layout(signed)
        self.assertEqual(changed_outside_signing(self.unsigned, signed), [])
        self.assertEqual(p.cert_offset + p.cert_size, len(signed))


if __name__ == "__main__":
    unittest.main()
