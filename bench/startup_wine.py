#!/usr/bin/env python3
"""Start-up time under Wine: from CreateProcess to the first moment the
program waits for input with its window painted, for the installed copy of
the release build (the copy a PC starts at logon) and for a bare Win32
window (tests/tools/bare_window.cpp), in alternated runs in one prefix and
one virtual display. Prints the figures and the ratio; judges nothing.

    startup_wine.py [RUNS] [--exe PATH]     PATH: default dist/Tovira.exe

What is measured, and why so:
- The release build, placed in the prefix's %LOCALAPPDATA%\\Tovira as the
  installer leaves it, so that it starts as itself instead of installing
  itself and handing over to another copy. Two untimed starts of each
  program come first: Tovira's first unpacks the page the way installing
  does, and every timed start finds it in place, with warm caches.
- A PC that shows the page has the WebView2 runtime, so the timed starts
  take the runtime-present branch: the stand-in runtime (tests/standin) is
  recorded in the prefix as the installed runtime. It answers every step at
  once, so the figure is the host's own cost: loading, the single-instance
  guard, the unpack check, the window and its first paint, and handing the
  view its settings. A real runtime starts its browser processes in the
  background; the host's loop is idle, its window painted, before they answer.
- That branch opens no socket (time and page updates wait for the page to
  ask). Where the system lets us make one (as root), the whole run moreover
  happens in a network namespace of its own, with no interface up: nothing in
  it can reach any port. The log is read after each start of Tovira: the
  start must have set up the view, so a start that fell into another branch
  cannot pass for a fast one.
- tovira-probe's startup-time gives the figure (WaitForInputIdle: the first
  moment the program's queue is empty, a pending paint included), refuses a
  program that ended before it was idle or is idle without a visible window
  of its own, and makes sure each copy has ended before the next starts.
  Under Wine about one start in 160 reports idle before its window is
  visible; such a start is not counted but made again (at most RETRIES times
  for one measurement), and the figures say how many were.
- On a busy machine, mostly in the first starts in a new prefix, Wine can
  report the program idle before the runtime's completions have reached it,
  that is before the host has set up the view: the probe then closes the
  window at that moment and the start logs nothing (seen on loaded cores:
  2 starts in a 15-run bench and 2 in a 4-run one, idle after 0.7 to 3.4 s).
  Such a start measured less than a start, so it is not counted but made
  again (at most RETRIES times), and the output lists them with what they
  logged. This was the "did not take the runtime-present branch" that used
  to end `make bench`; a start that gives no figure at all is listed too,
  and the other pairs still count.
- The two programs take turns, the first of each pair alternating, so that a
  drift in the machine's load falls on both alike.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
sys.path.insert(0, str(REPO / "tests/e2e"))
import standin  # noqa: E402
import winebed  # noqa: E402
from winebed import BIN_DIR  # noqa: E402

ISOLATED = "TOVIRA_BENCH_NO_NETWORK"
PROBE_FAILURES = {
    2: "could not be started",
    3: "was not idle within 30 s",
    4: "ended before it was idle",
    5: "was idle without a visible window of its own",
    6: "did not end when its window was closed",
}
IDLE_BEFORE_WINDOW = 5
RETRIES = 3


def isolate():
    """Runs this script again in a network namespace of its own, if the
    system lets us make one; returns only when it does not."""
    if os.environ.get(ISOLATED) or not shutil.which("unshare"):
        return
    if subprocess.run(["unshare", "--net", "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
        return
    os.environ[ISOLATED] = "1"
    os.execvp("unshare", ["unshare", "--net", sys.executable, str(Path(__file__).resolve()), *sys.argv[1:]])


def windows_path(bed, path):
    return "C:\\" + str(path.relative_to(bed.prefix / "drive_c")).replace("/", "\\")


def place(bed, exe):
    """Tovira where the installer puts it, the bare window beside it in a
    folder of its own, and the stand-in recorded as the installed runtime."""
    drive_c = bed.prefix / "drive_c"
    shutil.copytree(standin.STANDIN_DIR / "runtime" / standin.VERSION, drive_c / "rt" / standin.VERSION)
    rc, _ = bed.wine("reg", "add", standin.CLIENT_KEY, "/v", "EBWebView", "/d", rf"C:\rt\{standin.VERSION}", "/f")
    if rc != 0:
        raise RuntimeError("could not record the stand-in runtime")
    bed.install_dir.mkdir(parents=True, exist_ok=True)
    shutil.copy(exe, bed.install_dir / "Tovira.exe")
    bare_dir = bed.local_app_data / "Bare"
    bare_dir.mkdir(parents=True, exist_ok=True)
    shutil.copy(BIN_DIR / "bare-window.exe", bare_dir / "bare-window.exe")
    return windows_path(bed, bed.install_dir / "Tovira.exe"), windows_path(bed, bare_dir / "bare-window.exe")


def started_views(bed):
    return len(re.findall(r"^\S+ \S+ started, wv2 ", bed.log_text(), re.M))


class Refused(Exception):
    """A start that gives no figure: why, and what it measured if anything."""


def once(bed, exe, refused, early, sets_up_view=False):
    """One counted start. A start idle before its window is made again, and
    noted in `refused`; so is, with sets_up_view, a start that was idle
    before it had set up the view (noted in `early` with its figure): the
    runtime-present branch logs the view's set-up when it completes, and a
    start closed before that could pass for a fast one."""
    why = None
    for _ in range(RETRIES + 1):
        before = started_views(bed) if sets_up_view else 0
        log_before = len(bed.log_text())
        rc, out = bed.probe("startup-time", exe, timeout=90)
        if rc == IDLE_BEFORE_WINDOW:
            refused[exe] = refused.get(exe, 0) + 1
            why = f"{exe} {PROBE_FAILURES[rc]} {RETRIES + 1} times"
            continue
        if rc != 0:
            raise Refused(f"{exe} {PROBE_FAILURES.get(rc, f'failed with {rc}')}")
        ms = float(out.strip().splitlines()[-1])
        if sets_up_view and started_views(bed) != before + 1:
            said = " | ".join(line.split(" ", 2)[-1] for line in bed.log_text()[log_before:].splitlines())
            early.append((ms, said or "nothing"))
            why = f"{exe} was idle before it had set up the view {RETRIES + 1} times"
            continue
        return ms
    raise Refused(why)


def row(name, values):
    return (f"{name:<12} median {statistics.median(values):7.1f} ms   mean {statistics.mean(values):7.1f}   "
            f"min {min(values):7.1f}   max {max(values):7.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("runs", nargs="?", type=int, default=30)
    parser.add_argument("--exe", type=Path, default=REPO / "dist/Tovira.exe")
    args = parser.parse_args()
    if not args.exe.is_file():
        sys.exit(f"{args.exe}: no such file (make builds dist/Tovira.exe)")
    isolate()

    tovira, bare = [], []
    refused = {}
    early = []  # (ms, its log lines): starts idle before the view was set up
    lost = []  # (which, why): starts that gave no figure; the others still count
    with winebed.Bed("bench-startup", "1920x1080") as bed:
        tovira_exe, bare_exe = place(bed, args.exe.resolve())
        # Untimed: the first start unpacks the page, as installing does, and
        # both fill the caches a PC has warm at its second start.
        for _ in range(2):
            for exe in (tovira_exe, bare_exe):
                try:
                    once(bed, exe, refused, early, sets_up_view=exe == tovira_exe)
                except Refused as e:
                    lost.append(("warm-up", str(e)))
        for i in range(args.runs):
            pair = [(tovira, tovira_exe), (bare, bare_exe)]
            got = {}
            for values, exe in (pair if i % 2 == 0 else pair[::-1]):
                try:
                    got[exe] = once(bed, exe, refused, early, sets_up_view=exe == tovira_exe)
                except Refused as e:
                    lost.append((f"run {i + 1}", str(e)))
            # Only whole pairs count, so that the ratios pair starts made side by side.
            if len(got) == 2:
                tovira.append(got[tovira_exe])
                bare.append(got[bare_exe])

    if not tovira:
        for when, why in lost:
            print(f"  {when}: {why}")
        sys.exit("no start of either program gave a figure")
    ratios = [t / b for t, b in zip(tovira, bare)]
    network = "none (a network namespace of its own)" if os.environ.get(ISOLATED) else \
        "the machine's (no namespace allowed); the measured branch opens no socket"
    print(f"start-up to first painted, idle window under Wine, {len(tovira)} of {args.runs} runs each, alternated")
    print(f"  {args.exe} ({args.exe.stat().st_size:,} bytes), installed copy, stand-in runtime; network: {network}")
    print(row("Tovira.exe", tovira))
    print(row("bare window", bare))
    print(f"starts idle before a visible window, not counted and made again: Tovira.exe {refused.get(tovira_exe, 0)}, "
          f"bare window {refused.get(bare_exe, 0)}")
    if early:
        print(f"Tovira.exe starts idle before the view was set up, not counted and made again: {len(early)} "
              f"(idle after {', '.join(f'{ms:.0f}' for ms, _ in early)} ms; what they logged: "
              f"{'; '.join(sorted(set(said for _, said in early)))})")
    print(f"ratio Tovira/bare: median of pairs {statistics.median(ratios):.2f}, "
          f"of medians {statistics.median(tovira) / statistics.median(bare):.2f}")
    if lost:
        print(f"{len(lost)} starts gave no figure (their pairs are left out; the figures above are of "
              f"{len(tovira)} whole pairs):")
        for when, why in lost:
            print(f"  {when}: {why}")


if __name__ == "__main__":
    main()
