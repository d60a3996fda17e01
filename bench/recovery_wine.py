#!/usr/bin/env python3
"""Recovery under Wine: Tovira.exe with the real page in Chromium (the
stand-in runtime's Chromium view); the page's renderer, and then the whole
Chromium, are killed at seeded random moments, round after round. Prints the
seconds from each kill to the page's next load and its first heartbeat
afterwards, median and worst. Goals: renderer at most 5 s, browser at most
15 s. Judges nothing."""
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests/e2e"))
from chromium_view import ChromiumView  # noqa: E402
from kill_rounds import kill_browser, kill_renderers, one_round, seeded  # noqa: E402
from standin import StandinBed  # noqa: E402

ROUNDS = int(sys.argv[1]) if len(sys.argv) > 1 else 5


def measure(name, kill):
    seed, rng = seeded()
    loads, beats, lost = [], [], 0
    with StandinBed(name, "installed") as bed, ChromiumView(bed) as view:
        bed.start_tovira()
        if not view.wait_event(lambda e: e.get("event") == "load", 90):
            raise RuntimeError("the page never loaded")
        for _ in range(ROUNDS):
            load, beat = one_round(view, kill, rng)
            if load is None or beat is None:
                lost += 1
                continue
            loads.append(load)
            beats.append(beat)
    return seed, loads, beats, lost


def row(what, values):
    if not values:
        return f"  {what:<28} none"
    return f"  {what:<28} median {statistics.median(values):6.2f} s   worst {max(values):6.2f} s"


def main():
    for name, kill, goal in (("renderer", kill_renderers, 5), ("browser", kill_browser, 15)):
        seed, loads, beats, lost = measure(f"bench-kill-{name}", kill)
        print(f"{name} killed, {ROUNDS} rounds (seed {seed}), goal {goal} s to the first heartbeat")
        print(row("kill to next load", loads))
        print(row("kill to first heartbeat", beats))
        if lost:
            print(f"  {lost} rounds never came back within 120 s")


if __name__ == "__main__":
    main()
