"""Runs Tovira.exe under Wine with the stand-in web view runtime whose view is
Debian's Chromium (tests/standin/chromium): the real page on the real host.

    run_chromium.py EXE RUNTIME_DIR display PREFIX   on the current X display, until closed
    run_chromium.py EXE RUNTIME_DIR virtual PREFIX   on a virtual display: a screenshot, then closed

The program installs itself into the prefix as on a new machine and finds the
stand-in as an installed runtime. Chromium is shown where the program's
window is, in kiosk mode. The page's settings, "exit", end both. Closing
Chromium (Alt+F4) is its browser process exiting, as a crash is: the program
makes a new view, and a new Chromium shows it.
"""
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path
from types import SimpleNamespace

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests/e2e"))
import winebed  # noqa: E402
from chromium_view import ChromiumView  # noqa: E402
from standin import CLIENT_KEY  # noqa: E402

DEVNULL = subprocess.DEVNULL
PROBE = REPO / "build/windows-test/bin/tovira-probe.exe"


def install_runtime(prefix, env, runtime_dir):
    """Puts the stand-in runtime where the Edge updater would record one, and
    gives it a fresh journal and control folder."""
    drive_c = prefix / "drive_c"
    target = drive_c / "rt" / runtime_dir.name
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(runtime_dir, target)
    subprocess.run(["wine", "reg", "add", CLIENT_KEY, "/v", "EBWebView", "/d", rf"C:\rt\{runtime_dir.name}", "/f"],
                   env=env, stdin=DEVNULL, stdout=DEVNULL, stderr=DEVNULL, check=True, timeout=120)
    journal, control = drive_c / "journal.txt", drive_c / "control"
    journal.unlink(missing_ok=True)
    shutil.rmtree(control, ignore_errors=True)
    control.mkdir()
    env.update(TOVIRA_STANDIN_JOURNAL=r"C:\journal.txt", TOVIRA_STANDIN_CONTROL=r"C:\control")
    return SimpleNamespace(prefix=prefix, journal_path=journal, control=control, env=env)


def tovira_windows(env):
    out = subprocess.run(["xdotool", "search", "--name", "^Tovira$"], env=env, stdout=subprocess.PIPE,
                         stderr=DEVNULL).stdout.split()
    return out


def close_tovira(env):
    """Asks the program's window to close, as the system does at log-off."""
    subprocess.run(["wine", str(PROBE), "close"], env=env, stdin=DEVNULL, stdout=DEVNULL, stderr=DEVNULL,
                   timeout=60)
    winebed.poll(lambda: not tovira_windows(env), timeout=30)


def show(exe, view_bed, env, virtual, screenshot):
    with ChromiumView(view_bed, headed=True) as view:
        subprocess.Popen(["wine", str(exe)], env=env, stdin=DEVNULL, stdout=DEVNULL, stderr=DEVNULL)
        if not view.wait_event(lambda e: e.get("event") == "load", timeout=180):
            sys.exit("the page never loaded")
        if virtual:
            time.sleep(3)  # fonts and the first replies from the host
            subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root", str(screenshot)], env=env,
                           check=True, stdout=DEVNULL, stderr=DEVNULL)
            print(f"screenshot: {screenshot}")
            close_tovira(env)
            return
        print(f"Tovira shows its page in Chromium on {env['DISPLAY']}; end it with F2, then the settings' exit")
        # The page's own "exit" ends the program; a closed Chromium only comes back.
        while view.proc.poll() is None and tovira_windows(env):
            time.sleep(0.5)
        close_tovira(env)


def main():
    exe, runtime_dir, mode, prefix = Path(sys.argv[1]).resolve(), Path(sys.argv[2]), sys.argv[3], Path(sys.argv[4])
    screenshot = exe.parent / "screenshot.png"
    if mode == "virtual":
        bed = winebed.Bed("run-chromium", "1920x1080")
        bed.prefix = prefix.resolve()
        bed.use_exec = False
        with bed:
            env = dict(bed.env)
            show(exe, install_runtime(bed.prefix, env, runtime_dir), env, True, screenshot)
    else:
        env = dict(os.environ, WINEPREFIX=str(prefix.resolve()), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        show(exe, install_runtime(prefix.resolve(), env, runtime_dir), env, False, screenshot)


if __name__ == "__main__":
    main()
