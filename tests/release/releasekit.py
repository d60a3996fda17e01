"""Shared pieces of the release tests: certificates made at test time with
openssl, the Authenticode digest of a PE file worked out here from the PE/COFF
layout (apart from osslsigncode, which the tests check against it), and a
timestamp server on 127.0.0.1 that answers RFC 3161 requests with openssl ts.

Environment (ctest sets it): TOVIRA_BIN_DIR holds the test build's Tovira.exe;
TOVIRA_RELEASE_WORK is where the tests build and sign."""
import hashlib
import http.server
import os
import re
import shutil
import struct
import subprocess
import tempfile
import threading
from pathlib import Path
from types import SimpleNamespace

REPO = Path(__file__).resolve().parents[2]
BIN_DIR = Path(os.environ.get("TOVIRA_BIN_DIR", REPO / "build/windows-test/bin"))
WORK = Path(os.environ.get("TOVIRA_RELEASE_WORK", REPO / "build/windows-test/release-tests"))
SIGN = REPO / "tools/sign.sh"
RELEASE = REPO / "tools/release.sh"
SIGN_VARIABLES = ("TOVIRA_SIGN_PFX", "TOVIRA_SIGN_CERT", "TOVIRA_SIGN_KEY", "TOVIRA_SIGN_PASSWORD",
                  "TOVIRA_SIGN_TIMESTAMP_URL")


def clean_env(**extra):
    """The environment without any signing variable of the caller's, plus extra."""
    env = {k: v for k, v in os.environ.items() if k not in SIGN_VARIABLES}
    env.update({k: str(v) for k, v in extra.items()})
    return env


def openssl(*args, env=None):
    subprocess.run(["openssl", *map(str, args)], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE, env=env)


def make_certificate(folder, organization, password, usage="codeSigning", days=30):
    """A self-signed certificate for `usage` made now, valid for `days`, its
    key in the clear and under `password`, and both in a PFX under
    `password`."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    c = SimpleNamespace(cert=folder / "cert.pem", key=folder / "key.pem", key_locked=folder / "key-locked.pem",
                        pfx=folder / "cert.pfx", organization=organization, password=password)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", str(days),
            "-subj", f"/CN={organization}/O={organization}",
            "-addext", "keyUsage=critical,digitalSignature", "-addext", f"extendedKeyUsage=critical,{usage}",
            "-keyout", c.key, "-out", c.cert)
    env = dict(os.environ, PASSWORD=password)
    openssl("pkey", "-in", c.key, "-aes256", "-passout", "env:PASSWORD", "-out", c.key_locked, env=env)
    openssl("pkcs12", "-export", "-in", c.cert, "-inkey", c.key, "-passout", "env:PASSWORD", "-out", c.pfx, env=env)
    out = subprocess.run(["openssl", "x509", "-in", c.cert, "-noout", "-fingerprint", "-sha1"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    c.sha1 = out.strip().split("=", 1)[1].replace(":", "").upper()
    return c


def pe_layout(data):
    """Where the fields that signing touches are: the header's time stamp and
    checksum, the security directory entry, and the certificate table."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    security = directories + 4 * 8
    cert_offset, cert_size = struct.unpack_from("<II", data, security)
    return SimpleNamespace(timestamp_at=pe + 8, timestamp=struct.unpack_from("<I", data, pe + 8)[0],
                           checksum_at=optional + 64, security_at=security, cert_offset=cert_offset,
                           cert_size=cert_size)


def authenticode_digest(data):
    """SHA-256 over the file but its checksum, its security directory entry
    and its certificate table, the file padded with zeros to a multiple of 8
    bytes as signing pads it: the same for a file and its signed copy."""
    p = pe_layout(data)
    end = p.cert_offset if p.cert_size else len(data)
    body = data[:p.checksum_at] + data[p.checksum_at + 4:p.security_at] + data[p.security_at + 8:end]
    return hashlib.sha256(body + b"\0" * (-end % 8)).hexdigest().upper()


def changed_outside_signing(unsigned, signed):
    """Offsets (the first few) where the signed file's first len(unsigned)
    bytes differ from the unsigned file, other than the checksum and the
    security directory entry that signing rewrites."""
    p = pe_layout(signed)
    head = bytearray(signed[:len(unsigned)])
    for at, size in ((p.checksum_at, 4), (p.security_at, 8)):
        head[at:at + size] = unsigned[at:at + size]
    if head == unsigned:
        return []
    return [i for i in range(len(unsigned)) if head[i] != unsigned[i]][:10]


def osslsigncode_verify(exe, ca, tsa_ca=None):
    """(exit status, output) of osslsigncode verify trusting only ca (and tsa_ca)."""
    args = ["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(exe)]
    if tsa_ca:
        args += ["-TSA-CAfile", str(tsa_ca)]
    r = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return r.returncode, r.stdout


class TimestampServer:
    """An RFC 3161 time-stamping authority on 127.0.0.1 (a port the system
    picks): each POSTed request is answered by openssl ts -reply with a
    certificate made for time stamping. Use as a context manager."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.authority = make_certificate(self.folder, "Tovira Test Timestamps", "unused", usage="timeStamping")
        self.requests = 0
        (self.folder / "tsa.cnf").write_text(f"""\
[ tsa ]
default_tsa = here
[ here ]
dir = {self.folder}
serial = $dir/serial
signer_cert = {self.authority.cert}
signer_key = {self.authority.key}
certs = {self.authority.cert}
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
""")
        (self.folder / "serial").write_text("01\n")

    def __enter__(self):
        kit = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with tempfile.TemporaryDirectory(dir=kit.folder) as d:
                    (Path(d) / "q.tsq").write_bytes(query)
                    r = subprocess.run(["openssl", "ts", "-reply", "-config", str(kit.folder / "tsa.cnf"),
                                        "-queryfile", f"{d}/q.tsq", "-out", f"{d}/r.tsr"],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    reply = (Path(d) / "r.tsr").read_bytes() if r.returncode == 0 else b""
                kit.requests += 1
                self.send_response(200 if reply else 500)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        return False


def fresh_dir(path):
    path = Path(path)
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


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


def commit_time():
    return subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=REPO, stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()


# The other machine's day: libfaketime puts its clock this far ahead.
OTHER_DAY_OFFSET_DAYS = 400
OTHER_TZ = "Pacific/Kiritimati"


def release_elsewhere(work, password):
    """`make release` from a copy of this source in another folder, with no
    git above it to ask, as if on another machine on another day
    (OTHER_DAY_OFFSET_DAYS ahead, another time zone, locale and umask),
    signed there with a certificate made now. Returns what it made:
    out (the signed file), built (the unsigned build), log, cert, source."""
    source = work / "source"
    for f in source_files():
        (source / f).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(REPO / f, source / f)
    # Valid past the other day too, on which it signs.
    cert = make_certificate(work / "cert", "Tovira Release Test", password, days=2 * OTHER_DAY_OFFSET_DAYS)
    out = work / "Tovira.exe"
    env = clean_env(SOURCE_DATE_EPOCH=commit_time(), GIT_CEILING_DIRECTORIES=work, TZ=OTHER_TZ,
                    LC_ALL="C.UTF-8", TOVIRA_SIGN_PFX=cert.pfx, TOVIRA_SIGN_PASSWORD=password)
    r = release(source, ["build/release", out], env, umask=0o077,
                wrapper=("faketime", "-f", f"+{OTHER_DAY_OFFSET_DAYS}d"))
    if r.returncode != 0:
        raise AssertionError(f"the release elsewhere failed:\n{r.stdout[-4000:]}")
    return SimpleNamespace(out=out, built=source / "build/release/bin/Tovira.exe", log=r.stdout, cert=cert,
                           source=source)
