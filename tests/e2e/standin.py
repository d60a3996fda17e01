"""Tovira.exe with the stand-in web view runtime: where the stand-in is put,
how its journal is read, how page messages and permission requests are
injected, and how a reply script is run the way the page would run it."""
import json
import os
import shutil
import subprocess
import threading
import time
from pathlib import Path

import winebed
from winebed import BIN_DIR, PATIENCE_S, poll

STANDIN_DIR = Path(os.environ.get("TOVIRA_STANDIN_DIR", BIN_DIR.parent / "tests/standin"))
VERSION = "120.0.2210.91"
HOST = "app.tovira.local"
OWN = f"https://{HOST}/index.html"
START_URL = f"https://{HOST}/index.html"
CLIENT_KEY = r"HKCU\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"


def unescape(field):
    out, i = [], 0
    while i < len(field):
        c = field[i]
        if c == "\\" and i + 1 < len(field):
            out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}.get(field[i + 1], field[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class StandinBed(winebed.Bed):
    """A bed whose Tovira finds the stand-in runtime, either as WebView2Loader.dll
    beside a copy of the program ("loader") or as an installed runtime in the
    Edge updater's records ("installed")."""

    def __init__(self, name, mode="loader", knobs=None, screen="1280x720"):
        super().__init__(name, screen)
        self.mode = mode
        self.knobs = knobs or {}
        self.sent = 0
        self._drop_lock = threading.Lock()
        self._beating = None

    def __enter__(self):
        super().__enter__()
        drive_c = self.prefix / "drive_c"
        self.journal_path = drive_c / "journal.txt"
        self.control = drive_c / "control"
        self.control.mkdir()
        if self.mode == "loader":
            self.exe = self.installed_exe()
            shutil.copy(STANDIN_DIR / "loader/WebView2Loader.dll", self.install_dir)
        else:
            shutil.copytree(STANDIN_DIR / "runtime" / VERSION, drive_c / "rt" / VERSION)
            rc, _ = self.wine("reg", "add", CLIENT_KEY, "/v", "EBWebView", "/d", rf"C:\rt\{VERSION}", "/f")
            assert rc == 0, "could not record the stand-in runtime"
            self.exe = self.installed_exe()
        self.env = dict(self.env, TOVIRA_STANDIN_JOURNAL=r"C:\journal.txt", TOVIRA_STANDIN_CONTROL=r"C:\control",
                        **self.knobs)
        return self

    def start_tovira(self):
        self.proc = self.start(self.exe)
        return self.proc

    def journal(self):
        if not self.journal_path.exists():
            return []
        lines = self.journal_path.read_bytes().decode("utf-8").split("\n")
        return [[unescape(f) for f in line.split("\t")] for line in lines if line]

    def wait_journal(self, predicate, timeout=PATIENCE_S):
        return poll(lambda: predicate(self.journal()), timeout=timeout)

    def wait_started(self):
        return self.wait_journal(lambda j: any(e[0] == "Navigate" for e in j))

    def _drop(self, suffix, content):
        with self._drop_lock:
            self.sent += 1
            tmp = self.control / f"{self.sent:05d}.tmp"
            tmp.write_bytes(content.encode("utf-8"))
            tmp.rename(self.control / f"{self.sent:05d}{suffix}")

    def keep_beating(self, every=5.0):
        """Posts the page's heartbeat every few seconds until the bed ends, as
        a live page does: a test that outlasts the watchdog's limit on a busy
        machine is then not reloaded, nor its program restarted, under it."""
        stop = threading.Event()

        def beat():
            n = 0
            while not stop.wait(every):
                n += 1
                self.post(f"hb{n}|hb")

        threading.Thread(target=beat, daemon=True).start()
        self._beating = stop

    def __exit__(self, *exc):
        if self._beating:
            self._beating.set()
        return super().__exit__(*exc)

    def post(self, text, source=OWN):
        """The page posts a string message."""
        self._drop(".msg", f"{source}\n{text}")

    def post_json(self, json_text, source=OWN):
        """The page posts something that is not a string."""
        self._drop(".json", f"{source}\n{json_text}")

    def ask_permission(self, uri, kind=1):
        self._drop(".perm", f"{uri}\n{kind}\n")

    def process_failed(self, kind):
        """One of the runtime's processes dies or hangs (ProcessFailed); kind 0,
        the browser, also closes the view as the real runtime does."""
        self._drop(".fail", f"{kind}")

    def handled(self, timeout=PATIENCE_S):
        """True once the stand-in has taken every injected file."""
        return poll(lambda: not any(self.control.iterdir()), timeout=timeout)

    def scripts(self):
        return [e[1] for e in self.journal() if e[0] == "ExecuteScript"]


def run_reply_scripts(scripts):
    """Runs reply scripts in Node.js against a stub window.__deskCb and returns
    the (id, value) pairs it received, in order."""
    program = (
        "globalThis.window = globalThis; const got = [];"
        "globalThis.__deskCb = (id, value) => got.push([id, value]);"
        "for (const s of JSON.parse(require('fs').readFileSync(0, 'utf8'))) { (0, eval)(s); }"
        "process.stdout.write(JSON.stringify(got));")
    r = subprocess.run(["node", "-e", program], input=json.dumps(scripts).encode(), stdout=subprocess.PIPE,
                       check=True)
    return [tuple(pair) for pair in json.loads(r.stdout)]


def replies(bed, timeout=PATIENCE_S, count=1):
    """Waits for at least count reply scripts and returns what the page received."""
    poll(lambda: len(bed.scripts()) >= count, timeout=timeout)
    return run_reply_scripts(bed.scripts())


def now_ms():
    return int(time.time() * 1000)
