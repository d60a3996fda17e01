"""Killing the real page's Chromium under Tovira.exe, round after round, and
timing how long the screen takes to come back: shared by the end-to-end test
(test_real_page_recovery.py) and the benchmark (bench/recovery_wine.py). The
kills are ChromiumView's: only this test's own Chromium is touched."""
import os
import random
import time


def kill_renderers(view):
    return view.kill_renderers()


def kill_browser(view):
    return view.kill_browser()


def is_heartbeat(event):
    return event.get("event") == "post" and event.get("text", "").endswith("|hb")


def one_round(view, kill, rng, max_wait=120):
    """Waits for a heartbeat, then a random moment up to 8 s, then kills; the
    seconds from the kill to the first load and the first heartbeat after it
    (None when they never came)."""
    view.wait_event(is_heartbeat, timeout=max_wait, after=max(len(view.events) - 1, 0))
    time.sleep(rng.uniform(0.5, 8.0))
    mark = len(view.events)
    if not kill(view):
        raise RuntimeError("nothing to kill: no Chromium process found")
    killed_at = time.monotonic()
    load = view.wait_event(lambda e: e.get("event") == "load", timeout=max_wait, after=mark)
    beat = view.wait_event(is_heartbeat, timeout=max_wait, after=mark)
    return (load["at"] - killed_at if load else None, beat["at"] - killed_at if beat else None)


def seeded():
    seed = int(os.environ.get("TOVIRA_SEED", "20261218"))
    return seed, random.Random(seed)
