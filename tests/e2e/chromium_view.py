"""The stand-in web view with a real Chromium behind it: runs
tests/standin/chromium/driver.mjs beside a StandinBed, collects what it reports
and asks the page things through it. A test can also kill Chromium's
processes, as a crash would: the driver turns their deaths into the runtime's
process failures."""
import json
import os
import signal
import subprocess
import threading
import time
from pathlib import Path

from winebed import REPO, artifacts_dir, PATIENCE_S

DRIVER = REPO / "tests/standin/chromium/driver.mjs"


class ChromiumView:
    """Use as a context manager around a StandinBed that is already entered,
    started before Tovira.exe so that it follows the journal from its start."""

    def __init__(self, bed, headed=False, keep_profile=False):
        """keep_profile keeps the browser's profile (the page's localStorage)
        in the host's user data folder across views and restarts of Tovira,
        as the runtime does."""
        self.bed = bed
        self.headed = headed
        self.keep_profile = keep_profile
        self.events = []
        self._replies = {}
        self._cond = threading.Condition()
        self._next_id = 0
        self.proc = None

    def __enter__(self):
        args = ["node", str(DRIVER), "--prefix", str(self.bed.prefix), "--journal", str(self.bed.journal_path),
                "--control", str(self.bed.control)]
        if self.headed:
            args.append("--headed")
        if self.keep_profile:
            args.append("--keep-profile")
        # Chromium's and node's own complaints, for when a test fails.
        with open(artifacts_dir() / f"driver-{self.bed.prefix.name}.log", "wb") as log:
            self.proc = subprocess.Popen(args, env=dict(self.bed.env), stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=log)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if not self.wait_event(lambda e: e.get("event") == "ready", 60):
            raise RuntimeError("the Chromium driver did not start")
        return self

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=PATIENCE_S)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc:
            self._reader.join(timeout=10)
            self.proc.stdout.close()
        return False

    def _read(self):
        for raw in self.proc.stdout:
            try:
                msg = json.loads(raw)
            except ValueError:
                continue
            with self._cond:
                if "id" in msg:
                    self._replies[msg["id"]] = msg
                else:
                    msg["at"] = time.monotonic()
                    self.events.append(msg)
                self._cond.notify_all()

    def wait_event(self, predicate, timeout=PATIENCE_S, after=0):
        """The first event from index `after` on that satisfies predicate, or None."""
        end = time.monotonic() + timeout
        with self._cond:
            while True:
                for e in self.events[after:]:
                    if predicate(e):
                        return e
                left = end - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    return None
                self._cond.wait(left)

    def of(self, kind):
        with self._cond:
            return [e for e in self.events if e.get("event") == kind]

    def _ask(self, request, timeout=30):
        with self._cond:
            self._next_id += 1
            rid = self._next_id
        self.proc.stdin.write((json.dumps(dict(request, id=rid)) + "\n").encode())
        self.proc.stdin.flush()
        end = time.monotonic() + timeout
        with self._cond:
            while rid not in self._replies:
                left = end - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no answer to {request}")
                self._cond.wait(left)
            reply = self._replies.pop(rid)
        if "error" in reply:
            raise RuntimeError(f"{request}: {reply['error']}")
        return reply["value"]

    def eval(self, script):
        return self._ask({"eval": script})

    def press(self, key):
        return self._ask({"press": key})

    def click(self, selector):
        return self._ask({"click": selector})

    def fill(self, selector, text):
        return self._ask({"fill": [selector, text]})

    def select(self, selector, value):
        return self._ask({"select": [selector, value]})

    def screenshot(self, path):
        self._ask({"screenshot": str(Path(path))})
        return path

    def browser_pid(self, timeout=30, after=0):
        """The process id of the Chromium launched last (from index `after` of
        the events on), once the driver has launched one; None if it has not."""
        if self.wait_event(lambda e: e.get("event") == "pids", timeout, after) is None:
            return None
        with self._cond:
            return [e for e in self.events[after:] if e.get("event") == "pids"][-1]["browser"]

    def renderer_pids(self):
        """Chromium's renderer processes that can hold the page: every renderer
        under the current browser but the one of the browser's own user
        interface (a spare renderer may be among them)."""
        browser = self.browser_pid(timeout=0)
        if not browser:
            return []
        return [pid for pid, args in descendants(browser)
                if "--type=renderer" in args and "--top-chrome-webui" not in args]

    def kill_renderers(self):
        """Kills the page's renderer (with any spare one) as a crash would; returns the ids killed."""
        return _kill(self.renderer_pids())

    def kill_browser(self):
        """Kills Chromium's browser process as a crash would; returns the ids killed."""
        browser = self.browser_pid(timeout=0)
        return _kill([browser] if browser else [])


def _processes():
    """(pid, parent pid, arguments) of every process that can be read. Chromium
    rewrites its helpers' command lines into one string, so arguments are
    split at spaces as well as at NULs."""
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
            parent = int(stat[stat.rindex(")") + 2:].split()[1])
            args = Path(f"/proc/{entry}/cmdline").read_bytes().decode(errors="replace").replace("\0", " ").split()
        except (OSError, ValueError, IndexError):
            continue  # gone meanwhile
        out.append((int(entry), parent, args))
    return out


def descendants(root):
    """(pid, arguments) of every process below root."""
    procs = _processes()
    found, todo = [], [root]
    while todo:
        parent = todo.pop()
        for pid, ppid, args in procs:
            if ppid == parent:
                found.append((pid, args))
                todo.append(pid)
    return found


def _kill(pids):
    killed = []
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
            killed.append(pid)
        except ProcessLookupError:
            pass
    return killed
