"""What the built Tovira.exe is made of, read from its headers."""
import os
import re
import subprocess
import sys
import unittest

from winebed import BIN_DIR, REPO

sys.path.insert(0, str(REPO / "bench"))
import exe_size  # noqa: E402

OBJDUMP = os.environ.get("TOVIRA_OBJDUMP", "x86_64-w64-mingw32-objdump")

# Windows always loads these from System32 (KnownDLLs), so importing them
# statically cannot pick up a planted copy beside the program.
KNOWN_DLLS = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
              "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "ws2_32.dll", "imm32.dll", "rpcrt4.dll"}


class Binary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.headers = subprocess.run([OBJDUMP, "-p", str(BIN_DIR / "Tovira.exe")], stdout=subprocess.PIPE,
                                     check=True).stdout.decode()

    def test_imports_only_dlls_that_always_come_from_system32(self):
        imported = {n.lower() for n in re.findall(r"DLL Name: (\S+)", self.headers)}
        self.assertTrue(imported, "no import table read")
        self.assertEqual(imported - KNOWN_DLLS, set())

    def test_gui_subsystem_with_aslr_and_nx(self):
        self.assertRegex(self.headers, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        flags = int(re.search(r"DllCharacteristics\s+([0-9a-f]+)", self.headers).group(1), 16)
        for name, bit in (("HIGH_ENTROPY_VA", 0x20), ("DYNAMIC_BASE", 0x40), ("NX_COMPAT", 0x100)):
            self.assertTrue(flags & bit, name)

    def test_no_thread_starts_through_std_thread(self):
        # Under load the static pthreads library behind std::thread now and
        # then starts a detached thread with a null argument (a crash) or never
        # runs it (a retry that never comes): every thread starts through
        # startDetached, on the C runtime's own call.
        symbols = subprocess.run([OBJDUMP, "-t", str(BIN_DIR / "Tovira.exe")], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        self.assertIn("_beginthreadex", symbols, "no symbol table read")
        self.assertNotIn("execute_native_thread_routine", symbols)


class SizeBySection(unittest.TestCase):
    """bench/exe_size.py reads the file itself; objdump and the packer's own
    archive say whether it read it right."""

    @classmethod
    def setUpClass(cls):
        cls.exe = BIN_DIR / "Tovira.exe"
        cls.layout = exe_size.Layout(cls.exe.read_bytes())

    def test_sections_are_those_objdump_lists_with_the_same_sizes_and_file_offsets(self):
        out = subprocess.run([OBJDUMP, "-h", str(self.exe)], stdout=subprocess.PIPE, check=True).stdout.decode()
        listed = [(m.group(1), int(m.group(2), 16), int(m.group(3), 16))
                  for m in re.finditer(r"^\s*\d+ (\S+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)", out, re.M)]
        # This build is not stripped: long section names come from the string table.
        self.assertIn(".debug_info", [name for name, _, _ in listed])
        # objdump's size is the size in memory; the file holds it padded.
        self.assertEqual([(s.name, s.virtual_size, s.raw_offset) for s in self.layout.sections], listed)

    def test_the_asset_archive_is_the_packed_web_application_byte_for_byte(self):
        packed = (BIN_DIR.parent / "resources/assets.zip").read_bytes()
        self.assertEqual(self.layout.asset_archive(), packed)

    def test_the_parts_cover_the_file_exactly(self):
        parts = dict(self.layout.parts())
        self.assertNotIn("unaccounted", parts)
        self.assertEqual(sum(parts.values()), self.exe.stat().st_size)
        self.assertGreater(parts["symbol table"], 0)
        self.assertGreater(parts["debug sections"], 0)
        self.assertGreater(parts["code"], 0)

    def test_a_file_that_is_no_executable_is_refused_with_a_reason(self):
        for data, reason in ((b"", "no MZ header"), (b"MZ" + bytes(62), "no PE signature")):
            with self.assertRaisesRegex(ValueError, reason):
                exe_size.Layout(data)


if __name__ == "__main__":
    unittest.main()
