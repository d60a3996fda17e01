#!/usr/bin/env python3
"""Packs the web application into the asset archive that Tovira.exe carries.

    pack_assets.py WEBAPP_DIR OUT_ZIP

The archive is deflate only, with no folder entries and no comment, entries
in the fixed order below (the start page first), and fixed times and
attributes, so that the same inputs always give the same bytes. The page
carries its fonts itself; the archive holds their licence beside it.
"""
import sys
import zipfile
from pathlib import Path

FIXED_TIME = (1980, 1, 1, 0, 0, 0)
UNIX = 3
FILE_MODE = 0o100644


def entries(webapp):
    """(entry name, bytes) in archive order."""
    return [(name, (webapp / name).read_bytes()) for name in (
        "index.html",
        "fonts/amiri-OFL.txt",
        "adhan.m4a",
        "adhan_short.m4a",
        "iqama_short.m4a",
    )]


def main(webapp, out):
    out.parent.mkdir(parents=True, exist_ok=True)
    tmp = out.with_name(out.name + ".tmp")
    with zipfile.ZipFile(tmp, "w") as z:
        for name, data in entries(webapp):
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = UNIX
            info.external_attr = FILE_MODE << 16
            z.writestr(info, data, compresslevel=9)
    tmp.replace(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(Path(sys.argv[1]), Path(sys.argv[2]))
