"""Self-installation under Wine: Tovira.exe started from a download folder
copies itself to %LOCALAPPDATA%\\Tovira, unpacks the app, registers itself
for logon, runs the shortcut script, and hands over to the installed copy.

Wine's powershell.exe does nothing and its taskkill.exe knows no /FI, so the
recording stand-ins (tests/tools/record_args.cpp) go first on the Windows
PATH (WINEPATH) and write down exactly how they were started."""
import re
import shutil
import time
import unittest

from winebed import BIN_DIR, REPO, Bed, PATIENCE_S, poll

TOVIRA = BIN_DIR / "Tovira.exe"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RECORD = "C:\\record.txt"
STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d "
STARTF_USESHOWWINDOW, STARTF_USESTDHANDLES, SW_HIDE, FILE_TYPE_CHAR = 0x1, 0x100, 0, 2


def win(path):
    """A Linux path as Wine's Z: drive shows it."""
    return "Z:" + str(path).replace("/", "\\")


def recorders(*tools):
    return ";".join(win(BIN_DIR / "record" / t) for t in tools)


def unescape(field):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), field)


def ps_literal(text):
    for q in ("'", "\u2018", "\u2019", "\u201a", "\u201b"):
        text = text.replace(q, q + q)
    return "'" + text + "'"


def shortcut_script(exe):
    folder = exe.rsplit("\\", 1)[0]
    return ("$w=New-Object -ComObject WScript.Shell;foreach($d in @([Environment]::GetFolderPath('Desktop'),"
            "[Environment]::GetFolderPath('Programs'))){$s=$w.CreateShortcut((Join-Path $d 'Tovira.lnk'));"
            f"$s.TargetPath={ps_literal(exe)};$s.WorkingDirectory={ps_literal(folder)};"
            f"$s.IconLocation={ps_literal(exe + ',0')};$s.Description='Tovira';$s.Save()}}")


class InstallBed(Bed):
    """A bed with the recording tools first on PATH and helpers for the
    Windows paths of the user's folders."""

    def __enter__(self):
        super().__enter__()
        self.env = dict(self.env, WINEPATH=recorders("taskkill", "powershell"), TOVIRA_RECORD_FILE=RECORD)
        self.user = self.user_dir.name
        self.target = f"C:\\users\\{self.user}\\AppData\\Local\\Tovira\\Tovira.exe"
        self.install_win = self.target.rsplit("\\", 1)[0]
        return self

    def download(self, folder, extra=b""):
        """Puts a copy of the program (with extra bytes after it, to tell
        builds apart) into a folder of the user's; returns its Windows path."""
        d = self.user_dir / folder
        d.mkdir(parents=True, exist_ok=True)
        (d / "Tovira.exe").write_bytes(TOVIRA.read_bytes() + extra)
        return f"C:\\users\\{self.user}\\{folder.replace('/', chr(92))}\\Tovira.exe"

    def records(self):
        p = self.prefix / "drive_c/record.txt"
        blocks, cur = [], {"args": []}
        for line in (p.read_bytes().decode("utf-8").split("\n") if p.exists() else []):
            key, _, value = line.partition("=")
            if key == "arg":
                cur["args"].append(unescape(value))
            elif key == "end":
                blocks.append(cur)
                cur = {"args": []}
            elif key:
                cur[key] = unescape(value)
        return blocks

    def run_installer(self, exe, env=None):
        """Starts the program and waits for it to end (installing ends it)."""
        return self.start(exe, env=env).wait(timeout=90)

    def close_tovira(self):
        self.probe("close")
        self.assertGone()

    def assertGone(self):
        if not poll(lambda: self.window() is None, timeout=PATIENCE_S):
            raise AssertionError("Tovira's window did not go away")

    def run_value(self):
        rc, out = self.wine("reg", "query", RUN_KEY, "/v", "Tovira")
        m = re.search(r"Tovira\s+REG_SZ\s+(.*)", out)
        return m.group(1).strip() if rc == 0 and m else None

    def windows(self):
        """How many windows of Tovira's class are up."""
        rc, out = self.probe("count-windows")
        assert rc == 0, out
        return int(out.split("=", 1)[1])

    def installed_lines(self):
        return [line for line in self.log_text().split("\r\n") if re.fullmatch(STAMP + "installed from .*", line)]


class FirstInstall(unittest.TestCase):
    """One installation from the Downloads folder of a fresh prefix."""

    @classmethod
    def setUpClass(cls):
        cls.bed = InstallBed("install-first").__enter__()
        cls.source = cls.bed.download("Downloads")
        cls.exit_code = cls.bed.run_installer(cls.source)
        cls.window_up = cls.bed.wait_window()

    @classmethod
    def tearDownClass(cls):
        cls.bed.__exit__(None, None, None)

    def test_the_installer_ends_with_0_and_the_installed_copy_comes_up(self):
        self.assertEqual(self.exit_code, 0)
        self.assertTrue(self.window_up, "the installed copy's window never appeared")
        self.assertEqual(self.bed.window()["title"], "Tovira")

    def test_the_program_is_copied_whole_with_no_old_or_temporary_copy(self):
        d = self.bed.install_dir
        self.assertEqual((d / "Tovira.exe").read_bytes(), TOVIRA.read_bytes())
        self.assertFalse((d / "Tovira.exe.old").exists(), "a first installation has nothing to keep")
        self.assertFalse((d / "Tovira.exe.tmp").exists())
        self.assertTrue((d / "app/index.html").is_file())

    def test_logon_starts_the_quoted_installed_path(self):
        self.assertEqual(self.bed.run_value(), f'"{self.bed.target}"')

    def test_the_log_says_where_it_was_installed_from(self):
        lines = self.bed.installed_lines()
        self.assertEqual(len(lines), 1, self.bed.log_text())
        self.assertTrue(lines[0].endswith(f" installed from {self.source}"), lines[0])
        for failure in ("assets:", "run key:", "shortcuts:"):
            self.assertNotIn(failure, self.bed.log_text())

    def test_other_copies_are_ended_sparing_this_process_then_the_shortcuts_are_made(self):
        records = self.bed.records()
        self.assertEqual([r["tool"] for r in records], ["taskkill.exe", "powershell.exe"])
        kill, ps = records
        self.assertEqual(kill["args"][:4], ["/F", "/IM", "Tovira.exe", "/FI"])
        self.assertRegex(kill["args"][4], r"^PID ne [1-9][0-9]*$")
        self.assertEqual(len(kill["args"]), 5)
        self.assertEqual(ps["args"], ["-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                      shortcut_script(self.bed.target)])
        for r, tool in ((kill, "taskkill"), (ps, "powershell")):
            # Taken from PATH, and started hidden with null streams.
            self.assertTrue(r["cmdline"].startswith(f'"{win(BIN_DIR / "record" / tool)}\\{tool}.exe" '), r["cmdline"])
            self.assertEqual(int(r["flags"]) & (STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES),
                             STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES)
            self.assertEqual(int(r["show"]), SW_HIDE)
            self.assertEqual(r["console"], "0")
            self.assertEqual(int(r["stdout"]), FILE_TYPE_CHAR)


class Reinstall(unittest.TestCase):
    def test_a_new_build_replaces_the_installed_one_keeping_the_old_and_the_install_folder_is_recognised(self):
        with InstallBed("install-again") as bed:
            first = TOVIRA.read_bytes()
            self.assertEqual(bed.run_installer(bed.download("Downloads")), 0)
            self.assertTrue(bed.wait_window())
            bed.close_tovira()

            newer = bed.download("Downloads/newer", extra=b"\0a newer build")
            self.assertEqual(bed.run_installer(newer), 0)
            self.assertTrue(bed.wait_window(), "the new installed copy's window never appeared")
            d = bed.install_dir
            self.assertEqual((d / "Tovira.exe").read_bytes(), first + b"\0a newer build")
            self.assertEqual((d / "Tovira.exe.old").read_bytes(), first)
            self.assertFalse((d / "Tovira.exe.tmp").exists())
            self.assertEqual(len(bed.installed_lines()), 2)
            self.assertTrue(bed.installed_lines()[1].endswith(f"installed from {newer}"))
            bed.close_tovira()

            # Started from the install folder, spelt in other letter cases: the
            # normal start, no installation.
            records_before = len(bed.records())
            log_before = bed.log_text()
            upper = bed.install_win.upper() + "\\tovira.EXE"
            proc = bed.start(upper)
            self.assertTrue(bed.wait_window())
            self.assertIsNone(proc.poll(), "the installed copy must keep running")
            self.assertEqual(bed.installed_lines(), [l for l in log_before.split("\r\n") if "installed from" in l])
            self.assertEqual(len(bed.records()), records_before, "no tool may run")
            self.assertEqual((d / "Tovira.exe.old").read_bytes(), first)
            bed.probe("close")
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)


class Failures(unittest.TestCase):
    def test_shortcut_failures_are_logged_and_the_installed_copy_still_starts(self):
        with InstallBed("install-tool-failures") as bed:
            source = bed.download("Downloads")
            # PowerShell nowhere on PATH.
            only_taskkill = win(BIN_DIR / "record/taskkill")
            rc = bed.start("cmd", "/c", f"set PATH={only_taskkill}&& {source}").wait(timeout=90)
            self.assertEqual(rc, 0)
            self.assertTrue(bed.wait_window())
            self.assertRegex(bed.log_text(), STAMP + r"shortcuts: find powershell\.exe: .+\r\n")
            self.assertEqual([r["tool"] for r in bed.records()], ["taskkill.exe"])
            bed.close_tovira()

            # PowerShell fails.
            self.assertEqual(bed.run_installer(source, env=dict(bed.env, TOVIRA_RECORD_EXIT="3")), 0)
            self.assertTrue(bed.wait_window())
            self.assertRegex(bed.log_text(), STAMP + r"shortcuts: exit status 3\r\n")
            self.assertEqual(len(bed.installed_lines()), 2)
            bed.close_tovira()

    def test_when_the_copy_cannot_be_written_the_installed_one_stays_and_the_box_says_why(self):
        with InstallBed("install-write-fails") as bed:
            d = bed.install_dir
            d.mkdir(parents=True)
            # An earlier build, the one the logon entry starts.
            (d / "Tovira.exe").write_bytes(TOVIRA.read_bytes() + b"build 1")
            (d / "Tovira.exe.tmp").mkdir()  # the temporary copy cannot be created
            bed.wine("reg", "add", RUN_KEY, "/v", "Tovira", "/d", f'"{bed.target}"', "/f")
            proc = bed.start(bed.download("Downloads", extra=b"build 2"))
            self.assertTrue(poll(lambda: bed.probe("show-box")[0] == 0, timeout=PATIENCE_S), "no message box")
            _, box = bed.probe("show-box")
            self.assertIn("caption=Tovira", box)
            want = (f"تعذّر تثبيت Tovira في المجلد:|{bed.install_win}||"
                    f"open {bed.install_win}\\Tovira.exe.tmp: ")
            self.assertIn("Static=" + want, box)
            self.assertIsNone(bed.window(), "nothing starts before the box is answered")
            self.assertEqual(bed.probe("dismiss-box")[0], 0)
            self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)
            # The running copies were ended to replace the file: the build
            # that was there comes back on the screen.
            self.assertTrue(bed.wait_window(), "nothing on the screen after the box")
            self.assertIn("installation failed; the installed copy started again", bed.log_text())
            self.assertEqual((d / "Tovira.exe").read_bytes(), TOVIRA.read_bytes() + b"build 1")
            self.assertFalse((d / "Tovira.exe.old").exists())
            self.assertEqual(bed.run_value(), f'"{bed.target}"')
            self.assertEqual([r["tool"] for r in bed.records()], ["taskkill.exe"])
            self.assertNotIn("installed from", bed.log_text())
            bed.close_tovira()

    def test_when_nothing_installed_can_start_this_copy_shows_the_page_where_it_is(self):
        temp_page = "Temp/Tovira/app/index.html"  # %TEMP% in the Wine prefix
        for case in ("an installed file that is no program", "a file where the install folder goes"):
            with self.subTest(case), InstallBed("install-fails-" + case.split()[1]) as bed:
                d = bed.install_dir
                if case.startswith("an installed"):
                    d.mkdir(parents=True)
                    (d / "Tovira.exe").write_bytes(b"the installed build")
                    (d / "Tovira.exe.tmp").mkdir()
                else:
                    d.parent.mkdir(parents=True, exist_ok=True)
                    d.write_bytes(b"not a folder")
                source = bed.download("Downloads")
                proc = bed.start(source)
                self.assertTrue(poll(lambda: bed.probe("show-box")[0] == 0, timeout=PATIENCE_S), "no message box")
                self.assertEqual(bed.probe("dismiss-box")[0], 0)
                self.assertTrue(bed.wait_window(), "nothing on the screen after the box")
                self.assertIsNone(proc.poll(), "this copy runs on")
                # Started at logon too, as nothing better is there.
                self.assertEqual(bed.run_value(), f'"{source}"')
                if case.startswith("an installed"):
                    self.assertEqual((d / "Tovira.exe").read_bytes(), b"the installed build")
                    self.assertRegex(bed.log_text(), STAMP + re.escape(f"installed copy: start {bed.target}: ") +
                                     r".+\r\n" + STAMP +
                                     re.escape(f"running in place from {source}; logon entry set to it") + r"\r\n")
                    self.assertTrue((d / "app/index.html").is_file())
                else:
                    # Nowhere to log; the carried page waits in the temporary folder.
                    self.assertEqual(d.read_bytes(), b"not a folder")
                    self.assertTrue(poll(lambda: (bed.user_dir / temp_page).is_file()))
                    self.assertEqual((bed.user_dir / temp_page).read_bytes(), (REPO / "webapp/index.html").read_bytes())
                bed.close_tovira()
                self.assertEqual(proc.wait(timeout=PATIENCE_S), 0)


class TwoCopiesAtOnce(unittest.TestCase):
    """Two copies started in the same instant, with a taskkill that ends
    processes as Windows' does: only one installs at a time."""

    def test_a_double_click_installs_once_and_one_window_comes_up(self):
        with InstallBed("install-twice") as bed:
            env = dict(bed.env, TOVIRA_RECORD_KILL="1")
            source = bed.download("Downloads")
            first, second = bed.start(source, env=env), bed.start(source, env=env)
            for proc in (first, second):
                proc.wait(timeout=120)
            self.assertTrue(bed.wait_window(), "no window: the copies ended each other")
            time.sleep(3)  # time for a second window, were one coming
            self.assertEqual(bed.windows(), 1)
            self.assertEqual(len(bed.installed_lines()), 1, bed.log_text())
            self.assertEqual((bed.install_dir / "Tovira.exe").read_bytes(), TOVIRA.read_bytes())
            bed.close_tovira()

    def test_a_copy_that_waited_for_another_installing_the_same_build_hands_over(self):
        with InstallBed("install-twice-named") as bed:
            env = dict(bed.env, TOVIRA_RECORD_KILL="1")
            # Two downloads of the same build, as a browser names them; taskkill's
            # /IM names neither, so whichever waits must see the other's work.
            source = bed.download("Downloads")
            downloads = bed.user_dir / "Downloads"
            names = ("Tovira (1).exe", "Tovira (2).exe")
            for name in names:
                shutil.copy(downloads / "Tovira.exe", downloads / name)
            procs = [bed.start(source.replace("Tovira.exe", name), env=env) for name in names]
            self.assertEqual([p.wait(timeout=180) for p in procs], [0, 0])
            self.assertTrue(bed.wait_window())
            time.sleep(3)
            self.assertEqual(bed.windows(), 1)
            lines = [line[20:] for line in bed.log_text().split("\r\n") if line]
            installed = [line for line in lines if line.startswith("installed from ")]
            self.assertEqual(len(installed), 1, lines)
            self.assertIn("installed by another copy", lines)
            bed.close_tovira()


class HandOverFails(unittest.TestCase):
    def test_when_the_installed_copy_cannot_be_started_this_copy_carries_on(self):
        with InstallBed("install-long-path") as bed:
            # Longer than the path limit: the copy can be written, but not started.
            local = f"C:\\users\\{bed.user}\\" + "\\".join(["l" * 60] * 4)
            install = bed.user_dir / "/".join(["l" * 60] * 4) / "Tovira"
            source = bed.download("Downloads")
            proc = bed.start("cmd", "/c", f"set LOCALAPPDATA={local}&& {source}")
            self.assertTrue(bed.wait_window(), "nothing on the screen")
            log = (install / "tovira.log").read_bytes().decode("utf-8")
            self.assertRegex(log, STAMP + re.escape(f"installed from {source}") + r"\r\n" +
                             STAMP + re.escape(f"hand-over: start {local}\\Tovira\\Tovira.exe: ") + r".+\r\n" +
                             STAMP + re.escape(f"running in place from {source}; logon entry set to it") + r"\r\n")
            self.assertEqual((install / "Tovira.exe").read_bytes(), TOVIRA.read_bytes())
            # After a reboot the logon entry starts the copy that runs, not the
            # one that cannot start; no shortcut names either.
            self.assertEqual(bed.run_value(), f'"{source}"')
            self.assertNotIn("powershell.exe", [r["tool"] for r in bed.records()])
            bed.close_tovira()
            proc.wait(timeout=PATIENCE_S)

            # An entry for a program that exists (an earlier installation) is better: it stays.
            earlier = bed.download("Earlier")
            bed.wine("reg", "add", RUN_KEY, "/v", "Tovira", "/d", f'"{earlier}"', "/f")
            proc = bed.start("cmd", "/c", f"set LOCALAPPDATA={local}&& {source}")
            self.assertTrue(bed.wait_window(), "nothing on the screen")
            self.assertTrue(poll(lambda: f"logon entry kept: {earlier}" in
                                 (install / "tovira.log").read_bytes().decode("utf-8")),
                            ((install / "tovira.log").read_bytes().decode("utf-8"), bed.records()))
            self.assertEqual(bed.run_value(), f'"{earlier}"')
            bed.close_tovira()
            proc.wait(timeout=PATIENCE_S)


class LoaderBesideTheProgram(unittest.TestCase):
    def test_a_loader_in_the_download_folder_is_never_loaded_one_beside_the_installed_copy_is(self):
        with InstallBed("install-decoy") as bed:
            source = bed.download("Downloads")
            downloads = bed.user_dir / "Downloads"
            shutil.copy(BIN_DIR / "decoy/WebView2Loader.dll", downloads)
            # LOCALAPPDATA not a full path: the copy runs where it was downloaded.
            proc = bed.start("cmd", "/c", f"cd /d C:\\ && set LOCALAPPDATA=elsewhere&& {source}")
            self.assertTrue(bed.wait_window())
            time.sleep(2)  # the runtime is looked for right after the window comes up
            self.assertFalse((downloads / "decoy-loaded.txt").exists(),
                             (downloads / "decoy-loaded.txt").read_bytes().decode("utf-16-le", "replace")
                             if (downloads / "decoy-loaded.txt").exists() else "")
            bed.close_tovira()
            proc.wait(timeout=PATIENCE_S)

            # The same DLL beside the installed copy is the loader it takes:
            # the marker works, so its absence above means something.
            exe = bed.installed_exe()
            shutil.copy(BIN_DIR / "decoy/WebView2Loader.dll", bed.install_dir)
            bed.start(exe)
            self.assertTrue(bed.wait_window())
            self.assertTrue(poll(lambda: (bed.install_dir / "decoy-loaded.txt").exists(), timeout=PATIENCE_S))
            bed.close_tovira()


if __name__ == "__main__":
    unittest.main()
