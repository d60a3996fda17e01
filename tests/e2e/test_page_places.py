"""The page is shown whatever stands in the app folder's way, under Wine with
the stand-in runtime: a folder where index.html goes is moved aside and every
carried file still comes; an app folder that cannot be written sends the web
view to the carried page unpacked under the user's temporary folder."""
import os
import unittest
from pathlib import Path

from standin import HOST, StandinBed
from test_recovery import started
from winebed import REPO

WEBAPP = REPO / "webapp"


def carried_files():
    return sorted(str(p.relative_to(WEBAPP)).replace(os.sep, "/") for p in WEBAPP.rglob("*") if p.is_file())


def mapped_folder(bed):
    (entry,) = [e for e in bed.journal() if e[0] == "SetVirtualHostNameToFolderMapping"]
    assert entry[1] == HOST, entry
    return entry[2]


def unix(bed, windows_path):
    """The prefix's file for a C:\\ path."""
    assert windows_path[:3].upper() == "C:\\", windows_path
    return bed.prefix / "drive_c" / Path(*windows_path[3:].split("\\"))


class PagePlaces(unittest.TestCase):
    def test_a_folder_where_the_page_goes_is_moved_aside_and_every_carried_file_comes(self):
        with StandinBed("page-folder") as bed:
            app = bed.install_dir / "app"
            (app / "index.html" / "inside").mkdir(parents=True)
            bed.start_tovira()
            self.assertTrue(started(bed), bed.log_text())
            self.assertIn(" assets: folder in the way moved to ", bed.log_text())
            self.assertTrue((app / "index.html.moved" / "inside").is_dir())
            self.assertEqual((app / "index.html").read_bytes(), (WEBAPP / "index.html").read_bytes())
            for name in carried_files():
                self.assertTrue((app / name).is_file(), name)
            self.assertEqual(unix(bed, mapped_folder(bed)), app)

    def test_an_app_folder_that_cannot_be_written_still_gives_the_carried_page_from_the_temporary_folder(self):
        with StandinBed("page-unwritable") as bed:
            # The tests run as root in their own namespace, which no folder
            # permission stops; a file where the app folder goes stops every
            # write below it just as well.
            app = bed.install_dir / "app"
            app.write_bytes(b"not a folder")
            bed.start_tovira()
            self.assertTrue(started(bed), bed.log_text())
            folder = mapped_folder(bed)
            self.assertTrue(folder.endswith("\\Temp\\Tovira\\app"), folder)
            self.assertIn(f" start page served from the temporary folder {folder}: the app folder cannot hold it\r\n",
                          bed.log_text())
            served = unix(bed, folder)
            self.assertEqual((served / "index.html").read_bytes(), (WEBAPP / "index.html").read_bytes())
            for name in carried_files():
                self.assertTrue((served / name).is_file(), name)
            self.assertEqual(app.read_bytes(), b"not a folder")


if __name__ == "__main__":
    unittest.main()
