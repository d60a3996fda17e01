#!/usr/bin/env python3
"""What Tovira.exe is made of, by section, read from its own PE headers: the
bytes each section takes in the file, then the same bytes by kind (code,
read-only data, unwind tables, writable data and imports, the asset archive
apart from the other resources, relocations, headers, and whatever an
unstripped or signed build adds), with the asset archive's entries. Prints
figures; judges nothing.

    exe_size.py [EXE]       EXE: default dist/Tovira.exe
"""
import io
import struct
import sys
import zipfile
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
RT_RCDATA = 10
ASSET_ARCHIVE_ID = 1  # the web application's ZIP (resources/tovira.rc.in)

KINDS = [  # (kind, sections by name); sections named nowhere fall under "other sections"
    ("code", {".text"}),
    ("read-only data", {".rdata"}),
    ("unwind tables", {".pdata", ".xdata"}),
    ("writable data and imports", {".data", ".bss", ".idata", ".CRT", ".tls"}),
    ("relocations", {".reloc"}),
]


class Section:
    def __init__(self, name, virtual_address, virtual_size, raw_offset, raw_size):
        self.name = name
        self.virtual_address = virtual_address
        self.virtual_size = virtual_size
        self.raw_offset = raw_offset
        self.raw_size = raw_size


class Layout:
    """The parts of one PE file: headers, sections, symbol table, signature."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a PE file: no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file: no PE signature")
        (_, count, _, self.symbols_offset, self.symbol_count, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise ValueError("not a 64-bit (PE32+) executable")
        self.headers_size = struct.unpack_from("<I", data, optional + 60)[0]
        directories = struct.unpack_from("<I", data, optional + 108)[0]
        self.directory = [struct.unpack_from("<II", data, optional + 112 + 8 * i) for i in range(directories)]
        table = optional + optional_size
        self.sections = []
        for i in range(count):
            raw_name, vsize, vaddr, rsize, roffset = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append(Section(self._name(raw_name), vaddr, vsize, roffset, rsize))

    def _name(self, raw):
        name = raw.rstrip(b"\0").decode("ascii")
        if name.startswith("/"):  # a long name: an offset into the string table after the symbols
            strings = self.symbols_offset + 18 * self.symbol_count
            start = strings + int(name[1:])
            name = self.data[start:self.data.index(b"\0", start)].decode("ascii")
        return name

    def symbol_table_size(self):
        if not self.symbols_offset:
            return 0
        strings = self.symbols_offset + 18 * self.symbol_count
        return 18 * self.symbol_count + struct.unpack_from("<I", self.data, strings)[0]

    def signature_size(self):
        return self.directory[4][1] if len(self.directory) > 4 else 0  # its "RVA" is a file offset

    def _file_offset(self, rva):
        for s in self.sections:
            if s.virtual_address <= rva < s.virtual_address + max(s.virtual_size, s.raw_size):
                return s.raw_offset + rva - s.virtual_address
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def resources(self):
        """{(type, id): (file offset, size)} for every resource with a numeric type and id."""
        if len(self.directory) <= 2 or not self.directory[2][0]:
            return {}
        base = self._file_offset(self.directory[2][0])

        def entries(offset):
            named, numbered = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)
                yield name, target

        found = {}
        for type_id, types in entries(0):
            for res_id, ids in entries(types & 0x7FFFFFFF):
                for _, leaf in entries(ids & 0x7FFFFFFF):  # one leaf per language
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    if not (type_id | res_id) & 0x80000000:
                        found[(type_id, res_id)] = (self._file_offset(rva), size)
        return found

    def asset_archive(self):
        where = self.resources().get((RT_RCDATA, ASSET_ARCHIVE_ID))
        return self.data[where[0]:where[0] + where[1]] if where else b""

    def parts(self):
        """[(kind, bytes)] covering the file, in a fixed order; kinds with no
        bytes are left out, and bytes no part accounts for are "unaccounted"."""
        sizes = {kind: 0 for kind, _ in KINDS}
        sizes.update({"headers": self.headers_size, "asset archive": 0, "other resources": 0,
                      "debug sections": 0, "other sections": 0})
        for s in self.sections:
            kind = next((k for k, names in KINDS if s.name in names), None)
            if s.name == ".rsrc":
                archive = len(self.asset_archive())
                sizes["asset archive"] += archive
                sizes["other resources"] += s.raw_size - archive
            elif s.name.startswith(".debug"):
                sizes["debug sections"] += s.raw_size
            else:
                sizes[kind or "other sections"] += s.raw_size
        sizes["symbol table"] = self.symbol_table_size()
        sizes["signature"] = self.signature_size()
        sizes["unaccounted"] = len(self.data) - sum(sizes.values())
        order = ["code", "read-only data", "unwind tables", "writable data and imports", "asset archive",
                 "other resources", "relocations", "headers", "other sections", "debug sections", "symbol table",
                 "signature", "unaccounted"]
        return [(k, sizes[k]) for k in order if sizes[k]]


def share(n, total):
    return f"{n:>12,} {100 * n / total:5.1f} %"


def report(path):
    data = Path(path).read_bytes()
    layout = Layout(data)
    total = len(data)
    lines = [f"{path}: {total:,} bytes", "  by section (bytes in the file)"]
    lines.append(f"    {'headers':<28}{share(layout.headers_size, total)}")
    for s in layout.sections:
        lines.append(f"    {s.name:<28}{share(s.raw_size, total)}")
    if layout.symbol_table_size():
        lines.append(f"    {'symbol table':<28}{share(layout.symbol_table_size(), total)}")
    if layout.signature_size():
        lines.append(f"    {'signature':<28}{share(layout.signature_size(), total)}")
    lines.append("  by kind")
    for kind, n in layout.parts():
        lines.append(f"    {kind:<28}{share(n, total)}")
    archive = layout.asset_archive()
    if archive:
        lines.append("  the asset archive's entries (bytes in the archive, and unpacked)")
        with zipfile.ZipFile(io.BytesIO(archive)) as z:
            for e in z.infolist():
                lines.append(f"    {e.filename:<28}{e.compress_size:>12,} {e.file_size:>12,}")
    return "\n".join(lines)


def main():
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else REPO / "dist/Tovira.exe"
    if not path.is_file():
        sys.exit(f"{path}: no such file (make builds dist/Tovira.exe)")
    print(report(path))


if __name__ == "__main__":
    main()
