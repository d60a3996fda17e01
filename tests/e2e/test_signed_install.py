"""A signed Tovira.exe under Wine: signed by tools/sign.sh (the step `make
release` signs with) with a certificate made now by openssl, it installs
itself from the Downloads folder as any download would, and its installed
copy carries the same signature, as the program's own signer code
(WinVerifyTrust and the signer's chain, through tovira-signer-probe) reads
it."""
import subprocess
import sys
import unittest

from test_install import InstallBed
from winebed import BIN_DIR, REPO, artifacts_dir

sys.path.insert(0, str(REPO / "tests/release"))
from releasekit import clean_env, fresh_dir, make_certificate  # noqa: E402

ORGANIZATION = "Tovira Release Test"
PASSWORD = "install test password"


class SignedInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = fresh_dir(artifacts_dir() / "signed-install")
        cls.cert = make_certificate(work / "cert", ORGANIZATION, PASSWORD)
        cls.signed = work / "Tovira.exe"
        subprocess.run([str(REPO / "tools/sign.sh"), str(BIN_DIR / "Tovira.exe"), str(cls.signed)], check=True,
                       stdin=subprocess.DEVNULL,
                       env=clean_env(TOVIRA_SIGN_PFX=cls.cert.pfx, TOVIRA_SIGN_PASSWORD=PASSWORD))
        cls.bed = InstallBed("install-signed").__enter__()
        downloads = cls.bed.user_dir / "Downloads"
        downloads.mkdir(parents=True, exist_ok=True)
        (downloads / "Tovira.exe").write_bytes(cls.signed.read_bytes())
        cls.source = f"C:\\users\\{cls.bed.user}\\Downloads\\Tovira.exe"
        cls.exit_code = cls.bed.run_installer(cls.source)
        cls.window_up = cls.bed.wait_window()

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)

    def signer(self, path, *judge):
        rc, out = self.bed.wine(BIN_DIR / "tovira-signer-probe.exe", path, *judge)
        self.assertEqual(rc, 0, out)
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def test_the_signed_download_installs_itself_and_starts(self):
        self.assertEqual(self.exit_code, 0)
        self.assertTrue(self.window_up, "the installed copy's window never appeared")
        self.assertTrue(self.bed.installed_lines(), self.bed.log_text())

    def test_the_installed_copy_is_the_signed_file_as_it_was(self):
        self.assertEqual((self.bed.install_dir / "Tovira.exe").read_bytes(), self.signed.read_bytes())

    def test_the_installed_copy_carries_the_same_signature(self):
        installed = self.bed.target
        facts = self.signer(installed, self.cert.sha1, ORGANIZATION)
        self.assertEqual(facts, {"valid": "1", "complete": "1", "organization": ORGANIZATION,
                                 "chain": self.cert.sha1, "judge": "ok"})
        self.assertEqual(self.signer(self.source), {k: facts[k] for k in ("valid", "complete", "organization",
                                                                            "chain")})
        # Another signer's root is refused: the probe tells signers apart.
        self.assertEqual(self.signer(installed, "00" * 20, ORGANIZATION)["judge"],
                         f"signer root not trusted: {self.cert.sha1}")

    def test_the_unsigned_build_reads_as_unsigned(self):
        facts = self.signer("Z:" + str(BIN_DIR / "Tovira.exe").replace("/", "\\"))
        self.assertEqual((facts["valid"], facts["chain"]), ("0", ""))


if __name__ == "__main__":
    unittest.main()
