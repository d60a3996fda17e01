"""Pages signed as the product signs them (tools/sign_page.sh), with the test
build's page key: the key pair cmake/settings.cmake made for the build
folder, whose public half the test build carries."""
import subprocess
import tempfile
from pathlib import Path

from winebed import BIN_DIR, REPO

PAGE_KEY = BIN_DIR.parent / "page-key" / "page-key.pem"
SIGN = REPO / "tools" / "sign_page.sh"


def signature(page, key=PAGE_KEY):
    """The detached signature (DER) of page's bytes."""
    with tempfile.TemporaryDirectory(prefix="tovira-sign-") as d:
        p = Path(d) / "index.html"
        p.write_bytes(page)
        subprocess.run([str(SIGN), "sign", str(key), str(p)], check=True, capture_output=True)
        return (Path(d) / "index.html.sig").read_bytes()


def other_key(folder):
    """A key pair that is not the product's, made in folder."""
    key = Path(folder) / "other-key.pem"
    if not key.exists():
        subprocess.run([str(SIGN), "key", str(key)], check=True, capture_output=True)
    return key
