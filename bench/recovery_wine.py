#!/usr/bin/env python3
"""Recovery under Wine: Tovira.exe with the real page in Chromium (the
stand-in runtime's Chromium view); the page's renderer, and then the whole
Chromium, are killed at seeded random moments, round after round. Prints the
seconds from each kill to the page's next load and its first heartbeat
afterwards, median and worst, and splits the way from the kill to the load
into whose time it is:
  - the harness noticing the death: from the kill until the driver (playwright
    seeing the page crash or the browser disconnect) hands the failure to
    the host through the stand-in;
  - Tovira's own reaction: from there until the host's remedy reaches the
    stand-in's journal (Reload after a renderer's death, a new environment
    after the browser's). This includes the stand-in's polls of its control
    folder (every 50 ms) and the driver's of the journal (every 25 ms);
  - the harness carrying the remedy out: from the remedy to the next load
    (playwright replacing the page, or launching a new Chromium, and the page
    loading), which a real runtime does in its own way.
Goals: renderer at most 5 s, browser at most 15 s, to the first heartbeat.
Judges nothing.

    recovery_wine.py [ROUNDS]     rounds of each kind (default 5)
"""
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests/e2e"))
from chromium_view import ChromiumView  # noqa: E402
from kill_rounds import kill_browser, kill_renderers, one_round, seeded  # noqa: E402
from standin import StandinBed  # noqa: E402

ROUNDS = int(sys.argv[1]) if len(sys.argv) > 1 else 5


# What the driver reports when it hands each death to the host, and the
# host's call that answers it.
FAILURE = {"renderer": "crash", "browser": "browser-exit"}
REMEDY = {"renderer": {"Reload", "Navigate"}, "browser": {"CreateEnvironment"}}


def split(view, mark, kind):
    """(harness noticing, Tovira's reaction, harness carrying out) in seconds
    for the round whose events start at mark, or None for a part not seen."""
    events = view.events[mark:]
    failure = next((e for e in events if e.get("event") == FAILURE[kind]), None)
    if failure is None:
        return None, None, None
    after = events[events.index(failure):]
    remedy = next((e for e in after if e.get("event") == "host" and not e.get("ignored")
                   and e.get("call", [""])[0] in REMEDY[kind]), None)
    load = next((e for e in after[after.index(remedy):] if e.get("event") == "load"), None) if remedy else None
    return failure["at"], (remedy["at"] - failure["at"]) if remedy else None, \
        (load["at"] - remedy["at"]) if remedy and load else None


def measure(name, kind, kill):
    seed, rng = seeded()
    loads, beats, lost = [], [], 0
    noticing, reaction, carrying = [], [], []
    with StandinBed(name, "installed") as bed, ChromiumView(bed) as view:
        bed.start_tovira()
        if not view.wait_event(lambda e: e.get("event") == "load", 90):
            raise RuntimeError("the page never loaded")
        for _ in range(ROUNDS):
            mark = len(view.events)
            load, beat = one_round(view, kill, rng)
            failure_at, react, carry = split(view, mark, kind)
            if react is not None:
                reaction.append(react)
            if carry is not None:
                carrying.append(carry)
            if failure_at is not None and load is not None:
                # one_round kills after a wait of its own: the kill's moment
                # is the load's less the load's figure.
                load_at = next(e["at"] for e in view.events[mark:] if e.get("event") == "load")
                noticing.append(failure_at - (load_at - load))
            if load is None or beat is None:
                lost += 1
                continue
            loads.append(load)
            beats.append(beat)
    return seed, loads, beats, lost, noticing, reaction, carrying


def row(what, values, ms=False):
    if not values:
        return f"  {what:<28} none"
    if ms:
        return (f"  {what:<28} median {1000 * statistics.median(values):6.0f} ms  "
                f"worst {1000 * max(values):6.0f} ms")
    return f"  {what:<28} median {statistics.median(values):6.2f} s   worst {max(values):6.2f} s"


def main():
    for kind, kill, goal in (("renderer", kill_renderers, 5), ("browser", kill_browser, 15)):
        seed, loads, beats, lost, noticing, reaction, carrying = measure(f"bench-kill-{kind}", kind, kill)
        print(f"{kind} killed, {ROUNDS} rounds (seed {seed}), goal {goal} s to the first heartbeat")
        print(row("kill to next load", loads))
        print(row("kill to first heartbeat", beats))
        print("  of the way to the load:")
        print(row("  harness notices the death", noticing))
        print(row("  Tovira's reaction", reaction, ms=True))
        print(row("  harness carries it out", carrying))
        if lost:
            print(f"  {lost} rounds never came back within 120 s")


if __name__ == "__main__":
    main()
