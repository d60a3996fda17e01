"""`make release` twice, each from nothing: once from this checkout, once
from a copy of its source in another folder, as if on another machine on
another day (libfaketime puts the clock 400 days ahead; another time zone,
locale and umask), signed there with a certificate made now. The unsigned
executables must be the same bytes, and the signed one must carry exactly
that build.

Two full builds take minutes on a small machine, so this runs in
`make test-full`; `make test` runs test_release.py, the one build made
elsewhere, which looks for what would make two builds differ: the clock, the
folders and the link time stamp."""
import hashlib
import unittest

from releasekit import (REPO, WORK, authenticode_digest, changed_outside_signing, clean_env, commit_time, fresh_dir,
                        osslsigncode_verify, pe_layout, release, release_elsewhere, said)

PASSWORD = "release test password"


class TwoCleanBuilds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = fresh_dir(WORK / "reproducible")
        cls.commit_time = commit_time()

        # A: this checkout, as `make release` builds it, unsigned.
        cls.a_out = work / "a/Tovira.exe"
        a = release(REPO, [work / "a/build", cls.a_out], clean_env())
        cls.a_log = a.stdout
        if a.returncode != 0:
            raise AssertionError(f"release A failed:\n{a.stdout[-4000:]}")

        # B: the same source elsewhere, on another day, signed.
        b = release_elsewhere(work / "b", PASSWORD)
        cls.cert, cls.b_out, cls.b_log, cls.b_built = b.cert, b.out, b.log, b.built

    def test_the_two_unsigned_builds_are_the_same_bytes(self):
        a, b = self.a_out.read_bytes(), self.b_built.read_bytes()
        if a != b:
            p = pe_layout(a)
            fields = {p.timestamp_at: "PE time stamp", p.checksum_at: "PE checksum"}
            differ = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]
            where = ", ".join(f"{i:#x}" + (f" ({fields[i & ~3]})" if i & ~3 in fields else "") for i in differ[:12])
            self.fail(f"the builds differ: {len(a)} and {len(b)} bytes, {len(differ)} bytes differ, first at {where}")

    def test_the_release_prints_what_it_built(self):
        a = self.a_out.read_bytes()
        sha = hashlib.sha256(a).hexdigest()
        self.assertEqual(said(self.a_log, "unsigned build:"), f"SHA-256 {sha}")
        self.assertEqual(said(self.b_log, "unsigned build:"), f"SHA-256 {sha}")
        digest = authenticode_digest(a)
        self.assertEqual(said(self.a_log, "Authenticode digest:"), digest)
        self.assertEqual(said(self.b_log, "Authenticode digest:"), digest)
        self.assertRegex(self.a_log, rf"release: commit [0-9a-f]{{12}}, SOURCE_DATE_EPOCH={self.commit_time}\n")
        self.assertIn(f"release: commit (no git), SOURCE_DATE_EPOCH={self.commit_time}\n", self.b_log)
        self.assertIn(f"release: {self.a_out} is NOT signed (no certificate given: see \"Releasing\" in README.md): "
                      f"SHA-256 {sha}\n", self.a_log)

    def test_the_signed_release_verifies_and_carries_that_build(self):
        signed = self.b_out.read_bytes()
        rc, out = osslsigncode_verify(self.b_out, self.cert.cert)
        self.assertEqual(rc, 0, out)
        self.assertIn("Signature verification: ok", out)
        self.assertRegex(out, rf"Current message digest +: {authenticode_digest(self.a_out.read_bytes())}\b")
        self.assertIn(f"release: {self.b_out} is signed by /CN=Tovira Release Test/O=Tovira Release Test: "
                      f"SHA-256 {hashlib.sha256(signed).hexdigest()}\n", self.b_log)
        self.assertNotIn(PASSWORD, self.b_log)
        # The signed file is the build with its signature appended.
        p = pe_layout(signed)
        self.assertEqual(changed_outside_signing(self.a_out.read_bytes(), signed), [])
        self.assertEqual(p.cert_offset + p.cert_size, len(signed))

    def test_nothing_of_the_build_machine_is_in_the_executable(self):
        a = self.a_out.read_bytes()
        self.assertEqual(pe_layout(a).timestamp, 0, "the linker stamped a time")
        for text in (str(REPO), str(WORK)):
            for encoded in (text.encode(), text.encode("utf-16-le")):
                self.assertNotIn(encoded, a, f"{text!r} is in the executable")


if __name__ == "__main__":
    unittest.main()
