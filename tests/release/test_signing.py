"""Signing through tools/sign.sh (the step `make release` signs with), on the
test build's Tovira.exe, with certificates made here by openssl: a signature
osslsigncode verifies, over exactly the bytes of the unsigned file; a
timestamp from a local RFC 3161 server; wrong passwords and wrongly named
certificates refused with a clear word and no file; and a password that no
process listing, environment or output shows. Also tools/release.sh's
refusals, which come before it builds anything."""
import os
import socket
import subprocess
import unittest
from pathlib import Path

from releasekit import (BIN_DIR, RELEASE, SIGN, WORK, TimestampServer, authenticode_digest, changed_outside_signing,
                        clean_env, fresh_dir, make_certificate, osslsigncode_verify, pe_layout)

UNSIGNED = BIN_DIR / "Tovira.exe"
# Spaces, quotes and a dollar: whatever reaches a shell unquoted shows here.
PASSWORD = "s3cret pass 'with' \"quotes\" $HOME"


def sign(out, **variables):
    return subprocess.run([str(SIGN), str(UNSIGNED), str(out)], env=clean_env(**variables), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def leftovers(folder):
    return sorted(p.name for p in Path(folder).iterdir() if p.name.startswith("."))


class Signing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = fresh_dir(WORK / "signing")
        cls.cert = make_certificate(cls.work / "cert", "Tovira Release Test", PASSWORD)
        cls.unsigned = UNSIGNED.read_bytes()

    def check_signed(self, path):
        """The signature verifies against the test certificate alone and covers
        the unsigned file's bytes: signing changed only the checksum and the
        security directory entry, and appended the signature."""
        rc, out = osslsigncode_verify(path, self.cert.cert)
        self.assertEqual(rc, 0, out)
        self.assertIn("Signature verification: ok", out)
        self.assertIn("Subject: /CN=Tovira Release Test/O=Tovira Release Test", out)
        self.assertIn("Message digest algorithm  : SHA256", out)
        signed = Path(path).read_bytes()
        digest = authenticode_digest(self.unsigned)
        self.assertRegex(out, rf"Current message digest +: {digest}\b")
        self.assertEqual(authenticode_digest(signed), digest)
        p = pe_layout(signed)
        self.assertGreater(p.cert_size, 0)
        self.assertEqual(p.cert_offset % 8, 0)
        self.assertEqual(p.cert_offset + p.cert_size, len(signed))
        n = len(self.unsigned)
        self.assertEqual(changed_outside_signing(self.unsigned, signed), [])
        self.assertEqual(signed[n:p.cert_offset], b"\0" * (p.cert_offset - n))
        self.assertEqual(os.stat(path).st_mode & 0o777, os.stat(UNSIGNED).st_mode & 0o777)
        return out

    def test_each_way_of_naming_the_certificate_signs(self):
        c = self.cert
        cases = [
            ("pfx", dict(TOVIRA_SIGN_PFX=c.pfx, TOVIRA_SIGN_PASSWORD=PASSWORD)),
            ("cert and locked key", dict(TOVIRA_SIGN_CERT=c.cert, TOVIRA_SIGN_KEY=c.key_locked,
                                         TOVIRA_SIGN_PASSWORD=PASSWORD)),
            ("cert and open key", dict(TOVIRA_SIGN_CERT=c.cert, TOVIRA_SIGN_KEY=c.key)),
        ]
        for name, variables in cases:
            with self.subTest(name):
                out = self.work / f"{name.replace(' ', '-')}.exe"
                out.unlink(missing_ok=True)
                r = sign(out, **variables)
                self.assertEqual(r.returncode, 0, r.stdout)
                self.check_signed(out)
                self.assertIn("Timestamp is not available", osslsigncode_verify(out, c.cert)[1])
                self.assertEqual(leftovers(self.work), [])

    def test_with_a_timestamp_server_the_signature_carries_its_rfc3161_timestamp(self):
        with TimestampServer(self.work / "tsa") as tsa:
            out = self.work / "stamped.exe"
            out.unlink(missing_ok=True)
            r = sign(out, TOVIRA_SIGN_PFX=self.cert.pfx, TOVIRA_SIGN_PASSWORD=PASSWORD,
                     TOVIRA_SIGN_TIMESTAMP_URL=tsa.url)
            self.assertEqual(r.returncode, 0, r.stdout)
            self.assertEqual(tsa.requests, 1)
        self.check_signed(out)
        rc, verified = osslsigncode_verify(out, self.cert.cert, tsa.authority.cert)
        self.assertEqual(rc, 0, verified)
        self.assertIn("Timestamp Server Signature verification: ok", verified)
        self.assertRegex(verified, r"Countersignatures:\s+Timestamp time: ")
        self.assertIn("Issuer: /CN=Tovira Test Timestamps/O=Tovira Test Timestamps", verified)

    def test_a_failed_signature_leaves_the_output_as_it_was_and_says_why(self):
        # A port nothing listens on: bound, then closed.
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            dead_url = f"http://127.0.0.1:{s.getsockname()[1]}/"
        c = self.cert
        cases = [
            ("wrong pfx password", dict(TOVIRA_SIGN_PFX=c.pfx, TOVIRA_SIGN_PASSWORD="not " + PASSWORD),
             "the password in TOVIRA_SIGN_PASSWORD does not open TOVIRA_SIGN_PFX (wrong password?)"),
            ("wrong key password", dict(TOVIRA_SIGN_CERT=c.cert, TOVIRA_SIGN_KEY=c.key_locked,
                                        TOVIRA_SIGN_PASSWORD="not " + PASSWORD),
             "the password in TOVIRA_SIGN_PASSWORD does not open TOVIRA_SIGN_KEY (wrong password?)"),
            ("locked key, no password", dict(TOVIRA_SIGN_CERT=c.cert, TOVIRA_SIGN_KEY=c.key_locked),
             "the certificate's key is protected by a password: set TOVIRA_SIGN_PASSWORD"),
            ("no timestamp server", dict(TOVIRA_SIGN_PFX=c.pfx, TOVIRA_SIGN_PASSWORD=PASSWORD,
                                         TOVIRA_SIGN_TIMESTAMP_URL=dead_url),
             f"the timestamp server gave no timestamp: {dead_url}"),
        ]
        for name, variables, reason in cases:
            with self.subTest(name):
                out = self.work / "kept.exe"
                out.write_bytes(b"the earlier file")
                r = sign(out, **variables)
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(f"sign: signing failed: {reason}; {out} was not written", r.stdout)
                self.assertNotIn(PASSWORD, r.stdout)
                self.assertNotIn("Enter PEM pass phrase", r.stdout)
                self.assertEqual(out.read_bytes(), b"the earlier file")
                self.assertEqual(leftovers(self.work), [])

    def test_wrongly_named_certificates_are_refused_before_signing(self):
        c = self.cert
        missing = self.work / "missing.pfx"
        cases = [
            (dict(), "no certificate given: set TOVIRA_SIGN_PFX, or TOVIRA_SIGN_CERT and TOVIRA_SIGN_KEY"),
            (dict(TOVIRA_SIGN_PFX=c.pfx, TOVIRA_SIGN_CERT=c.cert, TOVIRA_SIGN_KEY=c.key),
             "TOVIRA_SIGN_PFX and TOVIRA_SIGN_CERT/TOVIRA_SIGN_KEY are both set: name one certificate"),
            (dict(TOVIRA_SIGN_CERT=c.cert), "TOVIRA_SIGN_CERT is set but TOVIRA_SIGN_KEY is not: both are needed"),
            (dict(TOVIRA_SIGN_KEY=c.key), "TOVIRA_SIGN_KEY is set but TOVIRA_SIGN_CERT is not: both are needed"),
            (dict(TOVIRA_SIGN_PFX=missing), f"TOVIRA_SIGN_PFX: no such file: {missing}"),
        ]
        for variables, message in cases:
            with self.subTest(message):
                out = self.work / "never.exe"
                r = sign(out, **variables)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertIn("sign: " + message, r.stdout)
                self.assertFalse(out.exists())

    def test_the_password_reaches_osslsigncode_on_its_input_only(self):
        # A stand-in first on PATH writes down its command line, its
        # environment and its input, then hands over to the real one.
        fake = fresh_dir(self.work / "fake-path")
        record = self.work / "record"
        real = subprocess.run(["sh", "-c", "command -v osslsigncode"], stdout=subprocess.PIPE, text=True,
                              check=True).stdout.strip()
        (fake / "osslsigncode").write_text(f"""#!/bin/sh
tr '\\0' '\\n' </proc/$$/cmdline >"{record}.args"
tr '\\0' '\\n' </proc/$$/environ >"{record}.env"
cat >"{record}.stdin"
exec "{real}" "$@" <"{record}.stdin"
""")
        (fake / "osslsigncode").chmod(0o755)
        out = self.work / "recorded.exe"
        out.unlink(missing_ok=True)
        r = subprocess.run([str(SIGN), str(UNSIGNED), str(out)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True,
                           env=clean_env(PATH=f"{fake}:{os.environ['PATH']}", TOVIRA_SIGN_PFX=self.cert.pfx,
                                         TOVIRA_SIGN_PASSWORD=PASSWORD))
        self.assertEqual(r.returncode, 0, r.stdout)
        self.check_signed(out)
        args = Path(f"{record}.args").read_text().split("\n")
        self.assertEqual(args[args.index("-readpass") + 1], "-")
        self.assertNotIn(PASSWORD, Path(f"{record}.args").read_text())
        self.assertNotIn(PASSWORD, Path(f"{record}.env").read_text())
        self.assertNotIn("TOVIRA_SIGN_PASSWORD", Path(f"{record}.env").read_text())
        self.assertEqual(Path(f"{record}.stdin").read_text(), PASSWORD)
        self.assertNotIn(PASSWORD, r.stdout)


class ReleaseRefusals(unittest.TestCase):
    """tools/release.sh proves the certificate before it builds: a wrong
    password or a wrongly named certificate ends it at once, with no build
    folder made and no executable left where the release would be."""

    def test_an_unusable_certificate_stops_the_release_before_the_build(self):
        work = fresh_dir(WORK / "refusals")
        cert = make_certificate(work / "cert", "Tovira Release Test", PASSWORD)
        cases = [
            ("wrong password", dict(TOVIRA_SIGN_PFX=cert.pfx, TOVIRA_SIGN_PASSWORD="not " + PASSWORD),
             "sign: the certificate cannot be used: the password in TOVIRA_SIGN_PASSWORD does not open "
             "TOVIRA_SIGN_PFX (wrong password?)"),
            ("key without cert", dict(TOVIRA_SIGN_KEY=cert.key),
             "sign: TOVIRA_SIGN_KEY is set but TOVIRA_SIGN_CERT is not: both are needed"),
        ]
        for name, variables, message in cases:
            with self.subTest(name):
                build, out = work / "build", work / "dist/Tovira.exe"
                out.parent.mkdir(exist_ok=True)
                out.write_bytes(b"an earlier release")
                r = subprocess.run([str(RELEASE), str(build), str(out)], env=clean_env(**variables),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, timeout=120)
                self.assertEqual(r.returncode, 2, r.stdout)
                self.assertIn(message, r.stdout)
                self.assertIn("release: no release built: the certificate named for signing cannot be used",
                              r.stdout)
                self.assertNotIn(PASSWORD, r.stdout)
                self.assertFalse(build.exists(), "nothing may be built")
                self.assertFalse(out.exists(), "no executable may stand where the release would be")
                self.assertEqual(leftovers(out.parent), [])


if __name__ == "__main__":
    unittest.main()
