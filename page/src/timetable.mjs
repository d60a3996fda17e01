// The mosque's own timetable: days read from a CSV file, and days whose times
// were set by hand. Both are kept in the settings as maps from an ISO date
// ("2026-05-12") to the wall-clock times of that day ("04:12"); a day found
// there wins over the calculation.

export const TIME_COLUMNS = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];
export const IQAMA_PRAYERS = ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha'];
// About ten years of days: a table is kept in localStorage with the settings.
export const MAX_DAYS = 3700;
// The settings warn this many days before the imported table runs out.
export const WARN_DAYS = 14;

const NAMES = { fajr: 'الفجر', sunrise: 'الشروق', dhuhr: 'الظهر', asr: 'العصر', maghrib: 'المغرب', isha: 'العشاء' };

// Header words for each column, compared after folding (lower case, no
// spaces, underscores or hyphens, Arabic alef forms and ta marbuta unified).
const COLUMN_WORDS = {
  date: ['date', 'day', 'التاريخ', 'تاريخ', 'اليوم'],
  fajr: ['fajr', 'subh', 'الفجر', 'فجر'],
  sunrise: ['sunrise', 'shuruq', 'shurooq', 'shuruk', 'الشروق', 'شروق'],
  dhuhr: ['dhuhr', 'zuhr', 'duhr', 'thuhr', 'الظهر', 'ظهر'],
  asr: ['asr', 'العصر', 'عصر'],
  maghrib: ['maghrib', 'magrib', 'المغرب', 'مغرب'],
  isha: ['isha', 'ishaa', 'العشاء', 'عشاء'],
};
const IQAMA_WORDS = ['iqama', 'iqamah', 'jamaah', 'jamaat', 'jamat', 'jamah', 'اقامه', 'الاقامه'];
// Words after a prayer's name that still mean its adhan ("Fajr Begins").
const ADHAN_WORDS = ['begins', 'start', 'starts', 'adhan', 'azan', 'athan', 'اذان', 'الاذان'];

// Direction marks and embeddings, which spreadsheets on right-to-left
// systems put around dates and times.
const MARKS = /[\u200e\u200f\u061c\u202a-\u202e\u2066-\u2069\ufeff]/g;
const unmarked = (text) => String(text).replace(MARKS, '');

function fold(text) {
  return unmarked(text).trim().toLowerCase()
    .replace(/[\s_\-.'’`]+/g, '')
    .replace(/[إأآٱ]/g, 'ا')
    .replace(/ة/g, 'ه');
}

// The column a header cell names: 'date', a prayer, or 'iqama:<prayer>'.
export function columnOf(header) {
  const f = fold(header);
  for (const [col, words] of Object.entries(COLUMN_WORDS)) if (words.some((w) => fold(w) === f)) return col;
  for (const p of TIME_COLUMNS) {
    for (const w of COLUMN_WORDS[p]) for (const b of ADHAN_WORDS) if (f === fold(w) + fold(b) || f === fold(b) + fold(w)) return p;
  }
  for (const p of IQAMA_PRAYERS) {
    for (const w of COLUMN_WORDS[p]) {
      for (const q of IQAMA_WORDS) {
        const a = fold(w);
        const b = fold(q);
        if (f === a + b || f === b + a) return 'iqama:' + p;
      }
    }
  }
  return null;
}

// Arabic-Indic and Persian digits. Escapes: Persian digits are read here but
// never shown, and the page's font keeps only the glyphs the page shows.
const ARABIC_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/g;
function westernDigits(text) {
  return String(text).replace(ARABIC_DIGITS, (d) => String((d.charCodeAt(0) & 0xf) % 10));
}

export function two(n) {
  return String(n).padStart(2, '0');
}

export function isoDate(date) {
  return date.year + '-' + two(date.month) + '-' + two(date.day);
}

export function dateOfIso(iso) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(iso));
  if (!m) return null;
  const date = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  return realDate(date) ? date : null;
}

function realDate({ year, month, day }) {
  if (year < 1900 || year > 2200 || month < 1 || month > 12 || day < 1) return false;
  const d = new Date(Date.UTC(year, month - 1, day));
  return d.getUTCMonth() === month - 1 && d.getUTCDate() === day;
}

// ISO (2026-05-12, 2026/05/12) or day/month/year (12/5/2026, 12-05-2026,
// 12.05.2026). A date without its year is refused: the day it means is unknown.
export function parseDate(text, order = 'dmy') {
  const t = westernDigits(unmarked(text)).trim();
  let m = /^(\d{4})[-/](\d{1,2})[-/](\d{1,2})$/.exec(t);
  let date = null;
  if (m) date = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  m = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})$/.exec(t);
  if (m) {
    const [a, b] = [Number(m[1]), Number(m[2])];
    date = order === 'mdy' ? { year: Number(m[3]), month: a, day: b } : { year: Number(m[3]), month: b, day: a };
  }
  return date && realDate(date) ? date : null;
}

// Whether a file's two-number dates are day first ('dmy') or month first
// ('mdy', as American spreadsheets write them): the one order under which
// every date of the file is a real date, or, where both are, the one under
// which the days follow each other as a timetable's do. null when the file
// does not tell: it is refused rather than read on a guess.
export function dateOrder(texts) {
  // Only slashes and Western digits may be American: dotted and dashed
  // dates, and dates in Arabic-Indic digits, are day first.
  const short = texts.map((t) => unmarked(t).trim()).filter((t) => /^\d{1,2}\/\d{1,2}\/\d{4}$/.test(t));
  if (!short.length) return 'dmy';
  const read = (order) => short.map((t) => parseDate(t, order));
  const fits = ['dmy', 'mdy'].filter((o) => read(o).every(Boolean));
  if (fits.length < 2) return fits[0] || 'dmy';
  // Both read: the order whose dates lie close together.
  const spread = (o) => {
    const days = read(o).map((d) => Date.UTC(d.year, d.month - 1, d.day) / 86400000).sort((x, y) => x - y);
    let gap = 0;
    for (let i = 1; i < days.length; i++) gap = Math.max(gap, days[i] - days[i - 1]);
    return days.length > 1 ? gap : Infinity;
  };
  const close = ['dmy', 'mdy'].filter((o) => spread(o) <= 7);
  return close.length === 1 ? close[0] : null;
}

// A cell quoted in a message: a few dozen characters at most.
function quote(text) {
  const t = String(text);
  return t.length > 40 ? t.slice(0, 40) + '…' : t;
}

// "4:05", "04:05" or "4:05:00" (as Excel writes it), 24-hour, or with AM/PM
// ("5:14 AM", "5:14 م"); the result is always "HH:MM".
export function parseTime(text) {
  const t = westernDigits(unmarked(text)).trim();
  const m = /^(\d{1,2}):(\d{2})(?::00)?\s*(am|pm|a\.m\.|p\.m\.|ص|م)?$/i.exec(t);
  if (!m) return null;
  let h = Number(m[1]);
  const mi = Number(m[2]);
  if (m[3]) {
    const pm = /^(pm|p\.m\.|م)$/i.test(m[3]);
    if (h < 1 || h > 12) return null;
    h = (h % 12) + (pm ? 12 : 0);
  }
  if (h > 23 || mi > 59) return null;
  return two(h) + ':' + two(mi);
}

const minutesOf = (hm) => Number(hm.slice(0, 2)) * 60 + Number(hm.slice(3));

// Cells of one line; double quotes may enclose a cell ("" is a quote).
function splitLine(line, sep) {
  const out = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (quoted) {
      if (c === '"' && line[i + 1] === '"') { cell += '"'; i++; }
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"' && cell.trim() === '') { quoted = true; cell = ''; }
    else if (c === sep) { out.push(cell.trim()); cell = ''; }
    else cell += c;
  }
  out.push(cell.trim());
  return out;
}

// Spreadsheets in many locales write ";" or a tab instead of ",".
function separatorOf(header) {
  let best = ',';
  let most = 0;
  for (const sep of [',', ';', '\t']) {
    const n = header.split(sep).length - 1;
    if (n > most) { most = n; best = sep; }
  }
  return best;
}

class LineError extends Error {
  constructor(line, message) {
    super('السطر ' + line + ': ' + message);
    this.line = line;
  }
}

// The times of one day in order: Fajr to Maghrib rising, Isha after Maghrib or
// past midnight (before Fajr). Of a day set by hand only the times given are
// compared. Returns the first fault in words, or ''.
export function orderFault(times) {
  const seq = TIME_COLUMNS.slice(0, 5).filter((p) => times[p]);
  for (let i = 1; i < seq.length; i++) {
    if (minutesOf(times[seq[i]]) <= minutesOf(times[seq[i - 1]])) {
      return 'الأوقات ليست مرتبة (' + NAMES[seq[i]] + ' ' + times[seq[i]] + ' لا يأتي بعد ' + NAMES[seq[i - 1]] + ' ' + times[seq[i - 1]] + ')، والمطلوب نظام 24 ساعة';
    }
  }
  if (!times.isha || !times.maghrib || !times.fajr) return '';
  const isha = minutesOf(times.isha);
  if (isha <= minutesOf(times.maghrib) && isha >= minutesOf(times.fajr)) {
    return 'العشاء ' + times.isha + ' لا يأتي بعد المغرب ' + times.maghrib + '، والمطلوب نظام 24 ساعة';
  }
  return '';
}

// An iqama at or after its adhan (Isha's may run past midnight).
function iqamaFault(p, adhan, iqama) {
  if (minutesOf(iqama) >= minutesOf(adhan)) return '';
  if (p === 'isha' && minutesOf(adhan) >= 18 * 60 && minutesOf(iqama) < 3 * 60) return '';
  return 'إقامة ' + NAMES[p] + ' ' + iqama + ' قبل أذانها ' + adhan;
}

// Reads a whole CSV timetable. Either every line is read, or the first line
// that cannot be read is named and nothing is taken:
//   { ok: true, days: { iso: day }, first, last, count }
//   { ok: false, line, error }
export function parseTimetableCsv(text) {
  try {
    return { ok: true, ...readCsv(String(text)) };
  } catch (e) {
    if (e instanceof LineError) return { ok: false, line: e.line, error: e.message };
    return { ok: false, line: 0, error: e.message };
  }
}

// No line of a timetable comes near this; a longer one is refused at once,
// before any of it is read.
export const MAX_LINE = 4000;

function readCsv(text) {
  const lines = text.replace(/^\uFEFF/, '').split(/\r\n|\n|\r/);
  const long = lines.findIndex((l) => l.length > MAX_LINE);
  if (long >= 0) throw new LineError(long + 1, 'السطر أطول من ' + MAX_LINE + ' حرف، وليس هذا ملف جدول');
  let at = 0;
  while (at < lines.length && lines[at].trim() === '') at++;
  if (at === lines.length) throw new Error('الملف فارغ');
  const headerLine = at + 1;
  const sep = separatorOf(lines[at]);
  const header = splitLine(lines[at], sep);
  const index = {};
  // "Day" beside a "Date" column is the weekday's name, as UK timetables
  // have it.
  const hasDate = header.some((h) => ['date', 'التاريخ', 'تاريخ'].includes(fold(h)));
  header.forEach((h, i) => {
    const col = columnOf(h);
    if (!col) return;
    if (col === 'date' && hasDate && !['date', 'التاريخ', 'تاريخ'].includes(fold(h))) return;
    if (col in index) throw new LineError(headerLine, 'العمود "' + quote(h) + '" مكرر');
    index[col] = i;
  });
  for (const col of ['date'].concat(TIME_COLUMNS)) {
    if (!(col in index)) {
      throw new LineError(headerLine, 'لا يوجد عمود "' + col + '" في سطر العناوين (المطلوب: date,fajr,sunrise,dhuhr,asr,maghrib,isha)');
    }
  }
  const order = dateOrder(lines.slice(at + 1).map((l) => splitLine(l, sep)[index.date] || ''));
  if (!order) {
    throw new LineError(headerLine + 1, 'التواريخ تحتمل أن يكون اليوم أولًا أو الشهر أولًا (مثل 05/01/2026)، فلم يُقرأ الملف: اكتب التواريخ بصيغة 2026-05-01');
  }
  const days = {};
  const lineOf = {};
  let count = 0;
  for (let i = at + 1; i < lines.length; i++) {
    const n = i + 1;
    const cells = splitLine(lines[i], sep);
    if (cells.every((c) => c === '')) continue;
    const need = Math.max(...Object.values(index)) + 1;
    if (cells.length < need) throw new LineError(n, 'عدد الأعمدة ' + cells.length + ' والمطلوب ' + need);
    const date = parseDate(cells[index.date], order);
    if (!date) throw new LineError(n, 'التاريخ "' + quote(cells[index.date]) + '" غير مقروء (المطلوب 2026-05-12 أو 12/05/2026)');
    const iso = isoDate(date);
    if (days[iso]) throw new LineError(n, 'التاريخ ' + iso + ' مكرر (ورد في السطر ' + lineOf[iso] + ')');
    const day = {};
    for (const p of TIME_COLUMNS) {
      const t = parseTime(cells[index[p]]);
      if (!t) throw new LineError(n, 'وقت ' + NAMES[p] + ' "' + quote(cells[index[p]]) + '" غير مقروء (المطلوب ساعة:دقيقة بنظام 24 ساعة)');
      day[p] = t;
    }
    for (const p of IQAMA_PRAYERS) {
      const col = index['iqama:' + p];
      if (col === undefined || cells[col] === '') continue;
      const t = parseTime(cells[col]);
      if (!t) throw new LineError(n, 'وقت إقامة ' + NAMES[p] + ' "' + quote(cells[col]) + '" غير مقروء (المطلوب ساعة:دقيقة بنظام 24 ساعة)');
      day.iqama = day.iqama || {};
      day.iqama[p] = t;
    }
    // The same check as every other day that comes in.
    const checked = checkDay(day, true);
    if (checked.error) throw new LineError(n, checked.error);
    if (++count > MAX_DAYS) throw new LineError(n, 'الجدول أطول من ' + MAX_DAYS + ' يومًا');
    days[iso] = day;
    lineOf[iso] = n;
  }
  if (!count) throw new Error('لا يحوي الملف أيامًا بعد سطر العناوين');
  const keys = Object.keys(days).sort();
  return { days, first: keys[0], last: keys[keys.length - 1], count };
}

// A day checked, whichever way it came (a stored table or settings file, a
// day set by hand): complete days for the table, any subset of the times for
// a day set by hand, in order among themselves and, where `base` (the day's
// times without it, "HH:MM" by prayer) is given, among the day's others;
// every iqama at or after its adhan. Returns { day } or { error } in words.
export function checkDay(day, complete, base = null) {
  if (!day || typeof day !== 'object') return { error: 'يوم غير صحيح' };
  const out = {};
  for (const p of TIME_COLUMNS) {
    if (day[p] === undefined || day[p] === '') continue;
    const t = parseTime(day[p]);
    if (!t || t !== day[p]) return { error: 'وقت ' + NAMES[p] + ' "' + String(day[p]).slice(0, 20) + '" غير مقروء' };
    out[p] = t;
  }
  if (complete && TIME_COLUMNS.some((p) => !out[p])) return { error: 'تنقص اليوم أوقات' };
  const all = { ...(base || {}), ...out };
  const order = orderFault(all);
  if (order) return { error: order };
  if (day.iqama !== undefined) {
    if (!day.iqama || typeof day.iqama !== 'object') return { error: 'إقامة غير صحيحة' };
    for (const p of Object.keys(day.iqama)) {
      const t = parseTime(day.iqama[p]);
      if (!IQAMA_PRAYERS.includes(p) || !t || t !== day.iqama[p]) return { error: 'إقامة غير صحيحة' };
      const bad = all[p] ? iqamaFault(p, all[p], t) : '';
      if (bad) return { error: bad };
      out.iqama = out.iqama || {};
      out.iqama[p] = t;
    }
  }
  return Object.keys(out).length ? { day: out } : { error: 'لا وقت في اليوم' };
}

// A stored day checked again (stored settings and settings files may be
// damaged or edited): the clean day or null.
export function cleanDay(day, complete) {
  return checkDay(day, complete).day || null;
}

// The days of a stored map that are sound; `bad` collects the dates that were not.
export function cleanDays(map, complete, bad = []) {
  const out = {};
  if (!map || typeof map !== 'object' || Array.isArray(map)) return out;
  for (const iso of Object.keys(map).sort()) {
    const day = dateOfIso(iso) ? cleanDay(map[iso], complete) : null;
    if (day) out[iso] = day;
    else bad.push(iso);
  }
  return out;
}

// The times given for a civil date, a day set by hand over the imported one:
//   { times: { prayer: "HH:MM" }, iqama: { prayer: "HH:MM" }, source } or null.
export function givenTimes(settings, date) {
  const iso = isoDate(date);
  const table = settings.timetable && settings.timetable[iso];
  const hand = settings.overrides && settings.overrides[iso];
  if (!table && !hand) return null;
  const times = {};
  const iqama = {};
  for (const day of [table, hand]) {
    if (!day) continue;
    for (const p of TIME_COLUMNS) if (day[p]) times[p] = day[p];
    if (day.iqama) Object.assign(iqama, day.iqama);
  }
  return { times, iqama, source: hand ? 'override' : 'table' };
}

function dayNumber(iso) {
  const d = dateOfIso(iso);
  return Date.UTC(d.year, d.month - 1, d.day) / 86400000;
}

// What the imported table covers, seen from `today` (an ISO date):
//   { first, last, count, missing, daysLeft, warn, over } or null.
// daysLeft counts the days after today still in the table; warn is set from
// WARN_DAYS before its end, over once its last day has passed.
export function coverage(days, today) {
  const keys = Object.keys(days || {}).sort();
  if (!keys.length) return null;
  const first = keys[0];
  const last = keys[keys.length - 1];
  const span = dayNumber(last) - dayNumber(first) + 1;
  const daysLeft = dayNumber(last) - dayNumber(today);
  return {
    first, last, count: keys.length, missing: span - keys.length, daysLeft,
    warn: daysLeft >= 0 && daysLeft < WARN_DAYS && dayNumber(today) >= dayNumber(first) - WARN_DAYS,
    over: daysLeft < 0,
  };
}
