// Which characters a font maps to a glyph, read from its cmap table: a plain
// TrueType/OpenType file or a WOFF2 one.  Written from the OpenType and WOFF2
// specifications, independent of the fontTools that makes the page's fonts.

import zlib from 'node:zlib';

const tag = (b, at) => b.toString('latin1', at, at + 4);

// WOFF2's known table tags, by their index in a table directory entry.
const KNOWN_TAGS = [
  'cmap', 'head', 'hhea', 'hmtx', 'maxp', 'name', 'OS/2', 'post', 'cvt ', 'fpgm', 'glyf', 'loca', 'prep', 'CFF ',
  'VORG', 'EBDT', 'EBLC', 'gasp', 'hdmx', 'kern', 'LTSH', 'PCLT', 'VDMX', 'vhea', 'vmtx', 'BASE', 'GDEF', 'GPOS',
  'GSUB', 'EBSC', 'JSTF', 'MATH', 'CBDT', 'CBLC', 'COLR', 'CPAL', 'SVG ', 'sbix', 'acnt', 'avar', 'bdat', 'bloc',
  'bsln', 'cvar', 'fdsc', 'feat', 'fmtx', 'fvar', 'gvar', 'hsty', 'just', 'lcar', 'mort', 'morx', 'opbd', 'prop',
  'trak', 'Zapf', 'Silf', 'Glat', 'Gloc', 'Feat', 'Sill',
];

function base128(b, pos) {
  let value = 0;
  for (let i = 0; i < 5; i++) {
    const byte = b[pos.at++];
    if (i === 0 && byte === 0x80) throw new Error('WOFF2: UIntBase128 with a leading zero');
    value = value * 128 + (byte & 0x7f);
    if (!(byte & 0x80)) return value;
  }
  throw new Error('WOFF2: UIntBase128 longer than 5 bytes');
}

// The tables of a WOFF2 file, by tag (glyf and loca as stored, possibly
// transformed; cmap never is).
function woff2Tables(b) {
  const numTables = b.readUInt16BE(12);
  const compressed = b.readUInt32BE(20);
  if (tag(b, 4) === 'ttcf') throw new Error('WOFF2 collections are not read here');
  const pos = { at: 48 };
  const dir = [];
  for (let i = 0; i < numTables; i++) {
    const flags = b[pos.at++];
    let t;
    if ((flags & 0x3f) === 0x3f) { t = tag(b, pos.at); pos.at += 4; } else t = KNOWN_TAGS[flags & 0x3f];
    const version = flags >> 6;
    const origLength = base128(b, pos);
    // glyf and loca are transformed unless their version is 3; other tables
    // are transformed unless it is 0.
    const transformed = (t === 'glyf' || t === 'loca') ? version !== 3 : version !== 0;
    const length = transformed ? base128(b, pos) : origLength;
    dir.push({ tag: t, length });
  }
  const data = zlib.brotliDecompressSync(b.subarray(pos.at, pos.at + compressed));
  const tables = {};
  let at = 0;
  for (const d of dir) {
    tables[d.tag] = data.subarray(at, at + d.length);
    at += d.length;
  }
  if (at !== data.length) throw new Error('WOFF2: the tables do not fill the decompressed data');
  return tables;
}

function sfntTables(b) {
  const tables = {};
  const n = b.readUInt16BE(4);
  for (let i = 0; i < n; i++) {
    const rec = 12 + 16 * i;
    tables[tag(b, rec)] = b.subarray(b.readUInt32BE(rec + 8), b.readUInt32BE(rec + 8) + b.readUInt32BE(rec + 12));
  }
  return tables;
}

export function fontTables(bytes) {
  const b = Buffer.from(bytes);
  const sig = tag(b, 0);
  if (sig === 'wOF2') return woff2Tables(b);
  if (sig === '\0\x01\0\0' || sig === 'OTTO' || sig === 'true') return sfntTables(b);
  throw new Error('not a font file this reader knows: ' + JSON.stringify(sig));
}

function format4(t, out) {
  const segX2 = t.readUInt16BE(6);
  const ends = 14;
  const starts = ends + segX2 + 2;
  const deltas = starts + segX2;
  const ranges = deltas + segX2;
  for (let s = 0; s < segX2; s += 2) {
    const end = t.readUInt16BE(ends + s);
    const start = t.readUInt16BE(starts + s);
    const delta = t.readUInt16BE(deltas + s);
    const ro = t.readUInt16BE(ranges + s);
    for (let c = start; c <= end && c !== 0xffff; c++) {
      let g;
      if (ro === 0) g = (c + delta) & 0xffff;
      else {
        g = t.readUInt16BE(ranges + s + ro + 2 * (c - start));
        if (g !== 0) g = (g + delta) & 0xffff;
      }
      if (g !== 0) out.add(c);
    }
  }
}

function format12(t, out) {
  const groups = t.readUInt32BE(12);
  for (let i = 0; i < groups; i++) {
    const g = 16 + 12 * i;
    const first = t.readUInt32BE(g);
    const last = t.readUInt32BE(g + 4);
    const glyph = t.readUInt32BE(g + 8);
    for (let c = first; c <= last; c++) if (glyph + (c - first) !== 0) out.add(c);
  }
}

// The set of code points that the font maps to a glyph other than .notdef,
// from its Unicode subtables (platform 0, or 3 with encoding 1 or 10).
export function mappedCodePoints(bytes) {
  const cmap = fontTables(bytes).cmap;
  if (!cmap) throw new Error('the font has no cmap table');
  const out = new Set();
  const n = cmap.readUInt16BE(2);
  for (let i = 0; i < n; i++) {
    const platform = cmap.readUInt16BE(4 + 8 * i);
    const encoding = cmap.readUInt16BE(6 + 8 * i);
    if (!(platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10)))) continue;
    const sub = cmap.subarray(cmap.readUInt32BE(8 + 8 * i));
    const format = sub.readUInt16BE(0);
    if (format === 4) format4(sub, out);
    else if (format === 12) format12(sub, out);
  }
  return out;
}
