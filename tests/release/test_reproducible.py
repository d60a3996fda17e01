"""`make release` twice, each from nothing: once from this checkout, once
from a copy of its source in another folder, as if on another machine on
another day (libfaketime puts the clock 400 days ahead; another time zone,
locale and umask), signed there with a certificate made now. The unsigned
executables must be the same bytes, and the signed one must carry exactly
that build."""
import hashlib
import os
import re
import shutil
import subprocess
import unittest

from releasekit import (REPO, WORK, authenticode_digest, changed_outside_signing, clean_env, fresh_dir,
                        make_certificate, osslsigncode_verify, pe_layout)

PASSWORD = "release test password"


def source_files():
    """The files a build of this work tree reads: tracked and not ignored."""
    out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=REPO,
                         stdout=subprocess.PIPE, check=True).stdout
    return [f for f in out.decode().split("\0") if f and (REPO / f).is_file()]


def release(source, args, env, umask=0o022, wrapper=()):
    """tools/release.sh of that source tree, run to its end."""
    return subprocess.run([*wrapper, str(source / "tools/release.sh"), *map(str, args)], cwd=source, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=1500, preexec_fn=lambda: os.umask(umask))


def said(output, label):
    m = re.search(rf"^release: {label}\s*(.*)$", output, re.M)
    return m.group(1) if m else None


class TwoCleanBuilds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = fresh_dir(WORK / "reproducible")
        cls.commit_time = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=REPO, stdout=subprocess.PIPE,
                                         text=True, check=True).stdout.strip()

        # A: this checkout, as `make release` builds it, unsigned.
        cls.a_out = work / "a/Tovira.exe"
        a = release(REPO, [work / "a/build", cls.a_out], clean_env())
        cls.a_log = a.stdout
        if a.returncode != 0:
            raise AssertionError(f"release A failed:\n{a.stdout[-4000:]}")

        # B: the same source elsewhere, with no git above it to ask.
        source = work / "b/source"
        for f in source_files():
            (source / f).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(REPO / f, source / f)
        # Valid past the other day too, on which it signs.
        cls.cert = make_certificate(work / "cert", "Tovira Release Test", PASSWORD, days=800)
        cls.b_out = work / "b/Tovira.exe"
        env = clean_env(SOURCE_DATE_EPOCH=cls.commit_time, GIT_CEILING_DIRECTORIES=work / "b", TZ="Pacific/Kiritimati",
                        LC_ALL="C.UTF-8", TOVIRA_SIGN_PFX=cls.cert.pfx, TOVIRA_SIGN_PASSWORD=PASSWORD)
        b = release(source, ["build/release", cls.b_out], env, umask=0o077, wrapper=("faketime", "-f", "+400d"))
        cls.b_log = b.stdout
        if b.returncode != 0:
            raise AssertionError(f"release B failed:\n{b.stdout[-4000:]}")
        cls.b_built = source / "build/release/bin/Tovira.exe"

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
