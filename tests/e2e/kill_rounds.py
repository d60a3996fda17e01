"""Killing the real page's Chromium under Tovira.exe, round after round, and
timing how long the screen takes to come back: shared by the end-to-end test
(test_real_page_recovery.py) and the benchmark (bench/recovery_wine.py).

The view is Debian's Chromium behind the stand-in runtime (chromium_view.py);
its browser process reports its pid, and the renderers are found below it by
their command line. Only processes of this test's own Chromium are killed."""
import os
import random
import signal
import time
from pathlib import Path


def descendants(pid):
    """Every process below pid, by walking /proc."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The parent is the fourth field, after the command name in parentheses.
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry.name))
    out, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            out.append(child)
            todo.append(child)
    return out


def is_renderer(pid):
    try:
        return b"--type=renderer" in Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return False


def browser_pid(view):
    pids = view.of("pids")
    return pids[-1]["browser"] if pids else None


def kill_renderers(view):
    """SIGKILLs every renderer of the current Chromium; their pids."""
    browser = browser_pid(view)
    killed = [p for p in descendants(browser) if is_renderer(p)] if browser else []
    for pid in killed:
        os.kill(pid, signal.SIGKILL)
    return killed


def kill_browser(view):
    browser = browser_pid(view)
    if browser:
        os.kill(browser, signal.SIGKILL)
    return browser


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
        raise RuntimeError("nothing to kill: no Chromium pid reported")
    killed_at = time.monotonic()
    load = view.wait_event(lambda e: e.get("event") == "load", timeout=max_wait, after=mark)
    beat = view.wait_event(is_heartbeat, timeout=max_wait, after=mark)
    return (load["at"] - killed_at if load else None, beat["at"] - killed_at if beat else None)


def seeded():
    seed = int(os.environ.get("TOVIRA_SEED", "20261218"))
    return seed, random.Random(seed)
