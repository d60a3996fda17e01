#!/usr/bin/env python3
"""The guardian under Wine: Tovira.exe guarded (TOVIRA_TEST_GUARDIAN=1), with
the real page in Chromium (the stand-in runtime's Chromium view). Its display
process is killed (SIGKILL of its Wine process) once the page beats; the
guardian starts it again. Prints the seconds from the kill to the new page's
load and to its first heartbeat: for a first crash (fresh bed each round) and
for a second crash right after, which waits the test build's first pause
(3 s; 10 s in the release build). Goal: at most 10 s to the first heartbeat
after a first crash. Judges nothing."""
import os
import signal
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests/e2e"))
from chromium_view import ChromiumView  # noqa: E402
from kill_rounds import is_heartbeat  # noqa: E402
from standin import StandinBed  # noqa: E402
from test_guardian import GUARDED, displays  # noqa: E402
from winebed import poll  # noqa: E402

ROUNDS = int(sys.argv[1]) if len(sys.argv) > 1 else 3


def kill_display(bed, view, max_wait=120):
    """Waits for a heartbeat, kills the display process and returns the
    seconds to the new display process, to the page's next load and to its
    first heartbeat after that (None when never)."""
    view.wait_event(is_heartbeat, timeout=max_wait, after=max(len(view.events) - 1, 0))
    pids = displays(bed)
    if len(pids) != 1:
        raise RuntimeError(f"expected one display process, found {pids}")
    mark = len(view.events)
    os.kill(pids[0], signal.SIGKILL)
    killed_at = time.monotonic()
    # Not the killed process itself, which may still be seen while it goes.
    started = poll(lambda: [p for p in displays(bed) if p != pids[0]], timeout=max_wait, every=0.05)
    restarted_at = time.monotonic() if started else None
    # The old page beats on into the void until the new copy navigates the
    # view: only a heartbeat after that navigation counts.
    navigate = view.wait_event(lambda e: e.get("event") == "host" and e.get("call", [""])[0] == "Navigate",
                               timeout=max_wait, after=mark)
    after = view.events.index(navigate) + 1 if navigate else len(view.events)
    load = view.wait_event(lambda e: e.get("event") == "load", timeout=max_wait, after=after)
    beat = view.wait_event(is_heartbeat, timeout=max_wait, after=after) if navigate else None
    return tuple(t - killed_at if t else None
                 for t in (restarted_at, load["at"] if load else None, beat["at"] if beat else None))


def row(what, values):
    values = [v for v in values if v is not None]
    if not values:
        return f"  {what:<34} none"
    return f"  {what:<34} median {statistics.median(values):6.2f} s   worst {max(values):6.2f} s"


def main():
    first, second = [], []
    for r in range(ROUNDS):
        with StandinBed(f"bench-guardian-{r}", "installed", knobs=GUARDED) as bed, ChromiumView(bed) as view:
            bed.start_tovira()
            if not view.wait_event(lambda e: e.get("event") == "load", 90):
                raise RuntimeError("the page never loaded")
            first.append(kill_display(bed, view))
            second.append(kill_display(bed, view))
    print(f"display process killed, {ROUNDS} fresh beds; goal 10 s to the first heartbeat after a first crash")
    for name, rounds in (("first crash", first), ("second crash", second)):
        print(row(f"{name}: kill to new process", [r[0] for r in rounds]))
        print(row(f"{name}: kill to next load", [r[1] for r in rounds]))
        print(row(f"{name}: kill to heartbeat", [r[2] for r in rounds]))
    lost = sum(1 for r in first + second if r[2] is None)
    if lost:
        print(f"  {lost} kills never came back within 120 s")


if __name__ == "__main__":
    main()
