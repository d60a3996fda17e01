"""The Wine test bed: each test gets a copy of the template prefix, its own
virtual X display and its own warm wineserver, and drives Tovira.exe and
tovira-probe.exe in them.

Environment (ctest sets it): TOVIRA_BIN_DIR holds Tovira.exe and the test
tools; TOVIRA_WINE_DIR holds the template prefix ("template") and the test
prefixes ("e2e/<name>").
"""
import glob
import itertools
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
BIN_DIR = Path(os.environ.get("TOVIRA_BIN_DIR", REPO / "build/windows-test/bin"))
WINE_DIR = Path(os.environ.get("TOVIRA_WINE_DIR", REPO / "build/wine"))
TEMPLATE = WINE_DIR / "template"

DEVNULL = subprocess.DEVNULL


_template_checked = False


def ensure_template():
    """Builds the template prefix if it is missing or stale: checked once per
    test process (every bed of a test file shares the check, which costs
    seconds on a busy machine)."""
    global _template_checked
    if not _template_checked:
        subprocess.run([str(REPO / "tests/wine/prefix.sh"), "template", str(TEMPLATE)], check=True)
        _template_checked = True


class Bed:
    """One prefix, one display, one wineserver. Use as a context manager."""

    # Programs run under tovira-exec (a test build's tool) unless a user of the
    # bed has only the release build, as `make run` does.
    use_exec = True

    def __init__(self, name, screen="1280x720"):
        self.name = name
        self.screen = screen
        self.prefix = WINE_DIR / "e2e" / name
        self.xvfb = None
        self.display = None
        self.procs = []
        self._runs = itertools.count(1)  # names the exit-code files; next() is atomic

    # -- life cycle -----------------------------------------------------
    def __enter__(self):
        ensure_template()
        subprocess.run([str(REPO / "tests/wine/prefix.sh"), "copy", str(TEMPLATE), str(self.prefix)], check=True)
        self._start_display()
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all", DISPLAY=self.display,
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        # A persistent, warmed-up server: programs then start in a fraction of
        # a second. Its standard streams must not hold our pipes open.
        subprocess.run(["wineserver", "-p"], env=self.env, stdin=DEVNULL, stdout=DEVNULL, stderr=DEVNULL, check=True)
        subprocess.run(["wine", "cmd", "/c", "exit", "0"], env=self.env, stdin=DEVNULL, stdout=DEVNULL,
                       stderr=DEVNULL, timeout=120)
        return self

    def __exit__(self, *exc):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=DEVNULL, stdout=DEVNULL, stderr=DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stdin=DEVNULL, stdout=DEVNULL, stderr=DEVNULL,
                       timeout=60)
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        if self.xvfb:
            self.xvfb.send_signal(signal.SIGTERM)
            self.xvfb.wait(timeout=10)
        if not os.environ.get("TOVIRA_KEEP_PREFIX"):
            shutil.rmtree(self.prefix, ignore_errors=True)
        return False

    def _start_display(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen + "x24", "-nolisten",
                                      "tcp", "-noreset"], pass_fds=(w,), stdin=DEVNULL, stdout=DEVNULL,
                                     stderr=DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    # -- paths ----------------------------------------------------------
    @property
    def user_dir(self):
        users = [p for p in glob.glob(str(self.prefix / "drive_c/users/*")) if not p.endswith("Public")]
        return Path(users[0])

    @property
    def local_app_data(self):
        return self.user_dir / "AppData/Local"

    @property
    def install_dir(self):
        return self.local_app_data / "Tovira"

    def installed_exe(self):
        """Tovira.exe put where it is installed, so that it starts normally
        instead of installing itself; its Windows path."""
        self.install_dir.mkdir(parents=True, exist_ok=True)
        shutil.copy(BIN_DIR / "Tovira.exe", self.install_dir / "Tovira.exe")
        return f"C:\\users\\{self.user_dir.name}\\AppData\\Local\\Tovira\\Tovira.exe"

    def log_text(self):
        p = self.install_dir / "tovira.log"
        return p.read_bytes().decode("utf-8") if p.exists() else ""

    # -- programs -------------------------------------------------------
    def _exec(self, args):
        """The wine command line that runs args under tovira-exec, and the
        file it leaves the Windows exit code in (see tests/tools/exec.cpp)."""
        if not self.use_exec:
            return ["wine", *map(str, args)], None
        exits = self.prefix / "drive_c" / "exits"
        exits.mkdir(exist_ok=True)
        name = f"{next(self._runs)}.txt"
        program, *rest = args
        if isinstance(program, Path) or str(program).startswith("/"):
            program = "Z:" + str(program).replace("/", "\\")
        return ["wine", str(BIN_DIR / "tovira-exec.exe"), f"C:\\exits\\{name}", str(program), *map(str, rest)], \
            exits / name

    def wine(self, *args, timeout=60, env=None):
        """Runs a program to its end; returns (low 8 bits of exit code, stdout)."""
        # On a busy machine Wine now and then fails to start even tovira-exec
        # (its record stays empty: no program of ours ran). That is the bed
        # failing, not the program, so it is tried again and said.
        for attempt in range(1, 4):
            command, record = self._exec(args)
            r = subprocess.run(command, env=env or self.env, stdin=DEVNULL, stdout=subprocess.PIPE,
                               stderr=DEVNULL, timeout=timeout)
            fields = read_record(record)
            if record is None or "pid" in fields or "error" in fields:
                break
            print(f"winebed: Wine did not start tovira-exec for {Path(str(args[0])).name} "
                  f"(status {r.returncode}), attempt {attempt} of 3", file=sys.stderr, flush=True)
        code = exit_code(record)
        return (r.returncode if code is None else code & 0xFF), \
            r.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    def start(self, *args, env=None, capture=False):
        """Starts a program and leaves it running; capture keeps its output."""
        command, record = self._exec(args)
        p = WineProcess(subprocess.Popen(command, env=env or self.env, stdin=DEVNULL,
                                         stdout=subprocess.PIPE if capture else DEVNULL, stderr=DEVNULL),
                        record, env or self.env)
        self.procs.append(p)
        return p

    def probe(self, *args, timeout=60):
        return self.wine(BIN_DIR / "tovira-probe.exe", *args, timeout=timeout)

    def wait_window(self, cls="ToviraWnd", ms=30000):
        rc, _ = self.probe("wait-window", ms, cls, timeout=ms / 1000 + 30)
        return rc == 0

    def window(self, cls="ToviraWnd"):
        """The window of that class as the system sees it, or None."""
        rc, out = self.probe("find-window", cls)
        if rc != 0:
            return None
        info = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        info["rect"] = tuple(int(v) for v in info["rect"].split(","))
        info["client"] = tuple(int(v) for v in info["client"].split(","))
        info["screen"] = tuple(int(v) for v in info["screen"].split(","))
        info["exstyle"] = int(info["exstyle"], 16)
        info["style"] = int(info["style"], 16)
        return info

    def x_windows(self):
        """Top-level X windows with a name: [(name, width, height, x, y)]."""
        out = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, stdout=subprocess.PIPE,
                             stderr=DEVNULL, check=True).stdout.decode("utf-8", "replace")
        found = []
        for m in re.finditer(r'0x[0-9a-f]+ "([^"]*)": \([^)]*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', out):
            found.append((m.group(1), int(m.group(2)), int(m.group(3)), int(m.group(4)), int(m.group(5))))
        return found

    def press_alt_f4(self, title="Tovira"):
        """Types Alt+F4 into the named window, as a person at the screen would."""
        ids = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=self.env, stdout=subprocess.PIPE,
                             stderr=DEVNULL).stdout.split()
        for wid in ids:
            # xdotool complains once the window is gone before the key is released.
            subprocess.run(["xdotool", "key", "--window", wid, "alt+F4"], env=self.env, stdout=DEVNULL,
                           stderr=DEVNULL)
        return bool(ids)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)], env=self.env,
                       check=True, stdout=DEVNULL, stderr=DEVNULL)
        return path

    def wait_exit(self, proc, timeout=30):
        return proc.wait(timeout=timeout)


def read_record(record):
    """What tovira-exec has written so far: {"pid": ..., "exit": ...}."""
    if record is None:  # run without tovira-exec
        return {}
    try:
        return dict(line.split("=", 1) for line in record.read_text().split())
    except (OSError, ValueError):
        return {}


def exit_code(record):
    """The Windows exit code tovira-exec wrote, or None if it had not."""
    fields = read_record(record)
    if "error" in fields:
        raise RuntimeError(f"Wine could not start the program: error {fields['error']}")
    return int(fields["exit"]) if "exit" in fields else None


class WineProcess:
    """A program started under tovira-exec, looked at like a Popen: wait()
    and returncode give its Windows exit code (low 8 bits, as a Unix status
    would), kill() ends it as TerminateProcess does."""

    def __init__(self, popen, record, env):
        self.popen = popen
        self.record = record
        self.env = env
        self.stdout = popen.stdout
        self.returncode = None

    def _settle(self, rc):
        code = exit_code(self.record)
        self.returncode = rc if code is None else code & 0xFF
        return self.returncode

    def poll(self):
        rc = self.popen.poll()
        return None if rc is None else self._settle(rc)

    def wait(self, timeout=None):
        return self._settle(self.popen.wait(timeout=timeout))

    def communicate(self, timeout=None):
        out, err = self.popen.communicate(timeout=timeout)
        self._settle(self.popen.returncode)
        return out, err

    def kill(self):
        fields = read_record(self.record)
        if "pid" in fields and "exit" not in fields:
            subprocess.run(["wine", str(BIN_DIR / "tovira-exec.exe"), "--kill", fields["pid"]], env=self.env,
                           stdin=DEVNULL, stdout=DEVNULL, stderr=DEVNULL, timeout=60)
        if self.popen.poll() is None:
            self.popen.kill()


def unix_pids(prefix, image):
    """The Unix processes that run a Windows program of that image (its file
    name, any letter case) in the prefix."""
    want = f"WINEPREFIX={prefix}".encode()
    found = []
    for d in Path("/proc").iterdir():
        if not d.name.isdigit():
            continue
        try:
            environ = (d / "environ").read_bytes().split(b"\0")
            first = (d / "cmdline").read_bytes().split(b"\0")[0].decode("utf-8", "replace")
        except OSError:
            continue
        if want in environ and re.split(r"[\\/]", first)[-1].lower() == image.lower():
            found.append(int(d.name))
    return found


class ProcessWatch:
    """Watches a Windows program of the bed from Linux while the block runs:
    the largest resident memory it reached (VmHWM) and the most threads it
    had at once, sampled every 50 ms.

        with ProcessWatch(bed, "Tovira.exe") as watch:
            ...
        watch.peak_mib, watch.most_threads
    """

    def __init__(self, bed, image, limit_mib=None, limit_threads=None):
        self.prefix, self.image = bed.prefix, image
        self.peak_kib = 0
        self.most_threads = 0
        # Past either limit the program is killed: a fault that grows without
        # end must not take the machine with it.
        self.limit_mib, self.limit_threads = limit_mib, limit_threads
        self.killed = False
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    @property
    def peak_mib(self):
        return self.peak_kib / 1024

    def _sample(self):
        for pid in unix_pids(self.prefix, self.image):
            try:
                status = Path(f"/proc/{pid}/status").read_text()
            except OSError:
                continue
            fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
            self.peak_kib = max(self.peak_kib, int(fields.get("VmHWM", "0 kB").split()[0]))
            self.most_threads = max(self.most_threads, int(fields.get("Threads", "0")))
            if (self.limit_mib and self.peak_mib > self.limit_mib) or \
                    (self.limit_threads and self.most_threads > self.limit_threads):
                try:
                    os.kill(pid, signal.SIGKILL)
                    self.killed = True
                except OSError:
                    pass

    def _run(self):
        while not self._stop.wait(0.05):
            self._sample()

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        return False

    def __str__(self):
        killed = " (killed at the limit)" if self.killed else ""
        return f"{self.image}: peak {self.peak_mib:.0f} MiB resident, at most {self.most_threads} threads{killed}"


# A condition is waited for up to this long unless a test says otherwise: on
# a busy two-core machine a thing that takes a second alone can take half a
# minute, and a wait that ends at its condition costs nothing more.
PATIENCE_S = 120.0


def poll(predicate, timeout=PATIENCE_S, every=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(every)
    return predicate()


def artifacts_dir():
    d = REPO / "build/test-artifacts"
    d.mkdir(parents=True, exist_ok=True)
    return d


class BedTest(unittest.TestCase):
    """Base for tests that want one bed for the whole class."""
    screen = "1280x720"

    @classmethod
    def setUpClass(cls):
        cls.bed = Bed(cls.__name__, cls.screen).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)
