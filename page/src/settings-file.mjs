// All of a screen's settings in one file (with the imported timetable, the
// days set by hand and the mosque's recordings), so that the other screens
// of a mosque can be set up alike. The file is JSON; a CRC-32 of its payload
// tells a damaged or altered file from a good one, and nothing of a refused
// file is taken.

import { checkSettings, fault } from './settings.mjs';
import { cleanDays } from './timetable.mjs';
import { SLOTS, checkRecording, MAX_BYTES } from './sounds.mjs';

export const FILE_FORMAT = 'tovira-settings';
export const FILE_VERSION = 1;
export const FILE_NAME = 'tovira-settings.json';
// The largest file an export can write: every recording at its largest, in
// base64, and room for the settings and ten years of a timetable. A bigger
// file is refused before it is read.
export const MAX_FILE_BYTES = SLOTS.length * Math.ceil(MAX_BYTES / 3) * 4 + 8 * 1024 * 1024;

let crcTable = null;

export function crc32(bytes) {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const hex8 = (n) => n.toString(16).padStart(8, '0');
const textCrc = (text) => hex8(crc32(new TextEncoder().encode(text)));

export function toBase64(buffer) {
  const bytes = new Uint8Array(buffer);
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

// The bytes of a base64 text, or null when it is not one.
export function fromBase64(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) return null;
  let bin;
  try {
    bin = atob(text);
  } catch (e) {
    return null;
  }
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out.buffer;
}

// The file's text for settings and recordings ({ slot: { name, type, data } }).
export function exportText(settings, recordings, build) {
  const recs = {};
  for (const slot of SLOTS) {
    const r = recordings[slot];
    if (r) recs[slot] = { name: r.name, type: r.type, size: r.data.byteLength, data: toBase64(r.data) };
  }
  const payload = { build, settings, recordings: recs };
  const body = JSON.stringify(payload);
  return '{"format":"' + FILE_FORMAT + '","version":' + FILE_VERSION + ',"crc32":"' + textCrc(body) + '","payload":' + body + '}\n';
}

const refuse = (error) => ({ ok: false, error });
const DAMAGED = 'الملف تالف أو عُدّل بعد تصديره، ولم يُستورد منه شيء';

// Reads a settings file: { ok: true, settings, recordings, refused } or
// { ok: false, error } with the reason in words.
export function importText(text) {
  let file;
  try {
    file = JSON.parse(text);
  } catch (e) {
    return refuse('الملف ليس ملف إعدادات سليمًا (تعذرت قراءته)، ولم يُستورد منه شيء');
  }
  if (!file || file.format !== FILE_FORMAT) return refuse('هذا الملف ليس ملف إعدادات لشاشة المواقيت');
  if (file.version !== FILE_VERSION) return refuse('ملف الإعدادات من إصدار آخر (' + file.version + ') لا تقرؤه هذه الصفحة');
  if (!file.payload || typeof file.payload !== 'object' || typeof file.crc32 !== 'string') return refuse(DAMAGED);
  if (textCrc(JSON.stringify(file.payload)) !== file.crc32) return refuse(DAMAGED);

  const stored = file.payload.settings;
  if (!stored || typeof stored !== 'object') return refuse(DAMAGED);
  // The place is taken whole or the file not at all: a file's name over
  // another place's coordinates would show wrong times under the right name.
  if (['location.lat', 'location.lon', 'location.tz'].some((k) => fault(k, (stored.location || {})[k.slice(9)]))) {
    return refuse('الموقع في ملف الإعدادات غير صحيح، ولم يُستورد منه شيء');
  }
  for (const [key, complete, what] of [['timetable', true, 'الجدول'], ['overrides', false, 'الأيام المعدلة']]) {
    const bad = [];
    cleanDays(stored[key], complete, bad);
    if (bad.length) return refuse('في ' + what + ' بملف الإعدادات يوم غير صحيح (' + bad[0] + ')، ولم يُستورد منه شيء');
  }
  // Any other value this build does not take (a newer build's method, a
  // careless number) keeps its default and is reported, not fatal.
  const { settings, refused } = checkSettings(stored);

  const recordings = {};
  const recs = file.payload.recordings || {};
  for (const slot of Object.keys(recs)) {
    const r = recs[slot];
    const data = r && fromBase64(r.data);
    if (!SLOTS.includes(slot) || !data || data.byteLength !== r.size) return refuse(DAMAGED);
    const checked = checkRecording(String(r.name), String(r.type), data);
    if (!checked.ok) return refuse(checked.error);
    recordings[slot] = checked.rec;
  }
  return { ok: true, settings, recordings, refused };
}
