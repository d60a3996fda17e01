"""The guardian under Wine: the installed copy's second, windowless process
starts the display process again when it is killed, crashes or hangs, with
growing pauses, ends with it when it ends on purpose, is itself started again
when it dies, watches a hand-over to a new copy through, and steps aside for
a new version installing itself. Also here: the window keeps its place and
turns the screen saver down.

The test build guards only where TOVIRA_TEST_GUARDIAN=1 asks for it, and its
pauses are short: the first restart at once, the next after 3 s, the hang
limit 6 s (cmake/settings.cmake)."""
import os
import re
import signal
import time
import unittest
from pathlib import Path

from standin import StandinBed
from test_install import InstallBed
from winebed import BIN_DIR, poll, PATIENCE_S

GUARDED = {"TOVIRA_TEST_GUARDIAN": "1"}
FIRST_PAUSE_S = 3
WM_CLOSE, WM_SYSCOMMAND, WM_TESTBLOCKUI = 0x0010, 0x0112, 0x8000 + 29
SC_SCREENSAVE = 0xF140


def tovira_processes(bed):
    """{unix pid: True for the guardian, False for a display process} of the
    Tovira.exe processes of the bed's prefix."""
    want = f"WINEPREFIX={bed.prefix}".encode()
    found = {}
    for d in Path("/proc").iterdir():
        if not d.name.isdigit():
            continue
        try:
            environ = (d / "environ").read_bytes().split(b"\0")
            args = (d / "cmdline").read_bytes().decode("utf-8", "replace").split("\0")
        except OSError:
            continue
        if want not in environ or re.split(r"[\\/]", args[0])[-1].lower() != "tovira.exe":
            continue
        found[int(d.name)] = "--guardian" in args[1:] or "--guardian" in args[0].split(" ")[1:]
    return found


def displays(bed):
    return [pid for pid, guardian in tovira_processes(bed).items() if not guardian]


def guardians(bed):
    return [pid for pid, guardian in tovira_processes(bed).items() if guardian]


def lines(bed, needle):
    return [line for line in bed.log_text().split("\r\n") if needle in line]


def one_of_each(bed):
    """Exactly one display process and one guardian are running."""
    procs = tovira_processes(bed)
    return sorted(procs.values()) == [False, True]


class GuardedBed(StandinBed):
    def __init__(self, name):
        super().__init__(name, knobs=GUARDED)

    def up(self, starts=1):
        """Waits until the page has been started that many times in all, with
        the window up and the guardian watching."""
        return poll(lambda: len(lines(self, " started, wv2 ")) >= starts and self.window() is not None
                    and lines(self, "guardian: watching") and one_of_each(self), timeout=60)


class Restarts(unittest.TestCase):
    def test_a_killed_display_comes_back_at_once_then_a_second_crash_waits_the_pause(self):
        with GuardedBed("guardian-kills") as bed:
            bed.start_tovira()
            self.assertTrue(bed.up(), bed.log_text())
            # kill -9 of its Wine process: nothing of it runs any more.
            [first] = displays(bed)
            os.kill(first, signal.SIGKILL)
            self.assertTrue(poll(lambda: lines(bed, "-> restart in 0 s"), timeout=PATIENCE_S), bed.log_text())
            self.assertTrue(bed.up(starts=2), bed.log_text())
            self.assertNotIn(first, displays(bed))
            # A crash right after: TerminateProcess with an access violation's
            # code, as a crash in the runtime's DLL would end it.
            killed_at = time.monotonic()
            rc, _ = bed.probe("terminate")
            self.assertEqual(rc, 0)
            self.assertTrue(poll(lambda: displays(bed), timeout=PATIENCE_S), bed.log_text())
            waited = time.monotonic() - killed_at
            self.assertGreaterEqual(waited, FIRST_PAUSE_S - 0.5, "the second restart did not wait")
            self.assertEqual(len(lines(bed, f"guardian: Tovira ended with exit code 0xC0000005 -> restart in "
                                            f"{FIRST_PAUSE_S} s")), 1, bed.log_text())
            self.assertTrue(bed.up(starts=3), bed.log_text())

    def test_a_hung_window_is_ended_and_started_again(self):
        with GuardedBed("guardian-hang") as bed:
            bed.start_tovira()
            self.assertTrue(bed.up(), bed.log_text())
            [hung] = displays(bed)
            # The test build's endpoint: the UI thread sleeps for good.
            self.assertEqual(bed.probe("post", WM_TESTBLOCKUI, 0, 0)[0], 0)
            self.assertTrue(poll(lambda: lines(bed, "guardian: Tovira not answering for over 6 s -> end it, "
                                                    "restart in 0 s"), timeout=60), bed.log_text())
            self.assertTrue(bed.up(starts=2), bed.log_text())
            self.assertNotIn(hung, displays(bed))

    def test_a_killed_guardian_is_started_again_by_the_display(self):
        with GuardedBed("guardian-killed") as bed:
            bed.start_tovira()
            self.assertTrue(bed.up(), bed.log_text())
            [display] = displays(bed)
            [guardian] = guardians(bed)
            os.kill(guardian, signal.SIGKILL)
            self.assertTrue(poll(lambda: lines(bed, "guardian gone -> started again"), timeout=PATIENCE_S), bed.log_text())
            self.assertTrue(poll(lambda: one_of_each(bed) and guardian not in guardians(bed), timeout=PATIENCE_S))
            self.assertTrue(poll(lambda: len(lines(bed, "guardian: watching")) == 2, timeout=PATIENCE_S), bed.log_text())
            self.assertEqual(displays(bed), [display], "the display process was left alone")


class HandOver(unittest.TestCase):
    def test_a_hand_over_to_a_new_copy_is_no_crash(self):
        # The watchdog's last rung: a page silent through every rung (the
        # stand-in page never beats) makes the copy start a fresh one and end.
        with GuardedBed("guardian-hand-over") as bed:
            bed.start_tovira()
            self.assertTrue(bed.up(), bed.log_text())
            [old] = displays(bed)
            self.assertTrue(poll(lambda: lines(bed, "page heartbeat still lost -> restart program"), timeout=150),
                            bed.log_text())
            self.assertTrue(bed.up(starts=2), bed.log_text())
            self.assertNotIn(old, displays(bed))
            # The guardian saw no crash: it restarted nothing, and its pauses
            # were not spent on the hand-over.
            self.assertEqual(lines(bed, "-> restart in"), [], bed.log_text())
            self.assertEqual(len(lines(bed, "guardian: watching")), 1, bed.log_text())


class EndingOnPurpose(unittest.TestCase):
    def check_both_end(self, bed, end):
        bed.start_tovira()
        self.assertTrue(bed.up(), bed.log_text())
        end(bed)
        self.assertTrue(poll(lambda: not tovira_processes(bed), timeout=PATIENCE_S), tovira_processes(bed))
        self.assertEqual(len(lines(bed, "guardian: Tovira ended on purpose -> guardian ends")), 1, bed.log_text())
        # Longer than the second restart's pause: nothing comes back.
        time.sleep(FIRST_PAUSE_S + 2)
        self.assertEqual(tovira_processes(bed), {})
        self.assertEqual(lines(bed, "-> restart in"), [])

    def test_the_page_s_exit_ends_both(self):
        with GuardedBed("guardian-exit") as bed:
            self.check_both_end(bed, lambda b: b.post("d1|exit"))

    def test_alt_f4_ends_both(self):
        with GuardedBed("guardian-altf4") as bed:
            self.check_both_end(bed, lambda b: self.assertTrue(b.press_alt_f4()))

    def test_a_log_off_ends_both(self):
        # Windows ends the guardian itself at a real log-off; here it must
        # take the display's word and go.
        with GuardedBed("guardian-log-off") as bed:
            self.check_both_end(bed, lambda b: self.assertEqual(b.probe("end-session"), (0, "queryendsession=1\n")))


class WindowKeepsItsPlace(unittest.TestCase):
    def test_a_minimised_or_hidden_window_is_restored_at_the_next_tick(self):
        with StandinBed("keep-place") as bed:
            bed.start_tovira()
            self.assertTrue(poll(lambda: lines(bed, " started, wv2 ")), bed.log_text())
            for how, name in ((6, "minimised"), (0, "hidden")):  # SW_MINIMIZE, SW_HIDE
                rc, out = bed.probe("show-window", how)
                self.assertEqual(rc, 0)
                self.assertNotIn("iconic=0\nvisible=1", out, f"the window was not {name} in the first place")
                self.assertTrue(poll(lambda: bed.probe("window-state")[1].startswith("iconic=0\nvisible=1\n"),
                                     timeout=PATIENCE_S), name)
                info = bed.window()
                self.assertEqual(info["rect"], (0, 0) + info["screen"], name)
                self.assertTrue(info["exstyle"] & 0x8, "not topmost")  # WS_EX_TOPMOST
            self.assertEqual(len(lines(bed, "window minimised or hidden -> restored")), 2, bed.log_text())

    def test_a_window_brought_over_it_is_covered_again_at_the_next_tick(self):
        with StandinBed("keep-on-top") as bed:
            bed.start_tovira()
            self.assertTrue(poll(lambda: lines(bed, " started, wv2 ")), bed.log_text())
            # Another program's full-screen topmost window, as a taskbar or a
            # player brought to the front would stand.
            bed.start(BIN_DIR / "bare-window.exe")
            self.assertTrue(bed.wait_window("BareWnd"))
            self.assertTrue(poll(lambda: bed.probe("above", "ToviraWnd", "BareWnd")[1] == "above=1\n", timeout=PATIENCE_S),
                            "Tovira's window stayed covered")


class NoScreenSaver(unittest.TestCase):
    def test_the_screen_saver_command_is_refused_by_the_window(self):
        # Wine starts no screen saver, but its default action for SC_SCREENSAVE
        # with the low bits 1 (which are the system's own) is a modal "About
        # Wine" box: a window that hands the command on is left waiting in it.
        sc_screensave_low_bits = 0xF141
        with StandinBed("no-screen-saver") as bed:
            bed.start_tovira()
            self.assertTrue(poll(lambda: lines(bed, " started, wv2 ")), bed.log_text())
            # The same command to a plain window shows the box: the probe sees
            # a command passed on.
            bed.start(BIN_DIR / "bare-window.exe")
            self.assertTrue(bed.wait_window("BareWnd"))
            self.assertEqual(bed.probe("send", WM_SYSCOMMAND, sc_screensave_low_bits, 0, "BareWnd")[0], 2,
                             "the plain window answered at once")
            self.assertTrue(bed.wait_window("#32770"), "no box from the plain window")
            self.assertEqual(bed.probe("dismiss-box")[0], 0)
            self.assertTrue(poll(lambda: bed.probe("count-windows", "#32770")[1] == "count=0\n"))
            # Tovira's window answers at once and shows nothing.
            for command in (SC_SCREENSAVE, sc_screensave_low_bits):
                self.assertEqual(bed.probe("send", WM_SYSCOMMAND, command, 0), (0, "result=0\n"), hex(command))
                self.assertEqual(bed.probe("count-windows", "#32770")[1], "count=0\n", hex(command))


class NewVersionOverAGuardedCopy(unittest.TestCase):
    def test_only_the_new_copy_and_its_guardian_run_afterwards(self):
        with InstallBed("guardian-self-install") as bed:
            # Each copy ended 1.5 s after the one before: the old guardian,
            # were it not told, would start the old display again meanwhile.
            env = dict(bed.env, TOVIRA_RECORD_KILL="1", TOVIRA_RECORD_KILL_GAP_MS="1500", **GUARDED)
            bed.start(bed.download("Downloads"), env=env).wait(timeout=120)
            self.assertTrue(poll(lambda: one_of_each(bed) and lines(bed, "guardian: watching"), timeout=PATIENCE_S),
                            bed.log_text())
            old = set(tovira_processes(bed))
            newer = bed.download("Downloads/newer", extra=b"build 2")
            self.assertEqual(bed.start(newer, env=env).wait(timeout=120), 0)
            self.assertTrue(poll(lambda: one_of_each(bed) and not old & set(tovira_processes(bed)), timeout=PATIENCE_S),
                            (old, tovira_processes(bed), bed.log_text()))
            self.assertTrue(poll(lambda: len(lines(bed, "guardian: watching")) == 2, timeout=PATIENCE_S), bed.log_text())
            # Time for the old guardian to fight, were it going to.
            time.sleep(FIRST_PAUSE_S + 2)
            self.assertTrue(one_of_each(bed), tovira_processes(bed))
            self.assertEqual(lines(bed, "-> restart in"), [], bed.log_text())
            self.assertTrue((bed.install_dir / "Tovira.exe").read_bytes().endswith(b"build 2"))
            self.assertEqual(bed.windows(), 1)


if __name__ == "__main__":
    unittest.main()
