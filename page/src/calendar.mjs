// Calendar arithmetic in the mosque's own time zone, and the Hijri date.

import { UMM_AL_QURA } from './hijri-table.mjs';

const DAY = 86400000;

// A time zone is an IANA name ("Asia/Riyadh") or a fixed offset in hours
// ("+3", "-4.5", "+05:30").
export function parseOffset(tz) {
  const m = /^\s*(?:UTC|GMT)?\s*([+-]?)(\d{1,2})(?:[:.](\d{1,2}))?\s*$/i.exec(String(tz));
  if (!m) return null;
  let hours = Number(m[2]);
  const clock = String(tz).includes(':');
  // Minutes after a colon are a clock's: "+3:75" is no offset at all.
  if (m[3] !== undefined && clock && Number(m[3]) > 59) return null;
  if (m[3] !== undefined) hours += clock ? Number(m[3]) / 60 : Number('0.' + m[3]);
  return (m[1] === '-' ? -1 : 1) * hours;
}

// How each zone's wall clock is read, made once per zone. Temporal, where the
// runtime has it, knows the zones' rules without the cost of the first
// Intl.DateTimeFormat, which takes tens of milliseconds at every page load;
// Intl serves where Temporal is missing or does not know the zone.
const readers = new Map();
const WEEKDAYS = { Sun: 0, Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6 };

// The wall-clock fields of a Date read as UTC.
function utcFields(d) {
  return {
    year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate(),
    hour: d.getUTCHours(), minute: d.getUTCMinutes(), second: d.getUTCSeconds(), weekday: d.getUTCDay(),
  };
}

function temporalReader(tz) {
  const T = globalThis.Temporal;
  if (!T || !T.Instant || typeof T.Instant.fromEpochMilliseconds !== 'function') return null;
  try {
    if (typeof T.Instant.fromEpochMilliseconds(0).toZonedDateTimeISO(tz).getTimeZoneTransition !== 'function') return null;
  } catch (e) {
    return null;
  }
  // The zone's offset holds from the instant last asked until its next
  // transition: a clock read every second asks the zone once per change of
  // offset, not every second. The wall clock is the instant moved by the
  // offset.
  let span = null;
  return (ms) => {
    // Whole milliseconds, cut toward zero as Date cuts them.
    const t = Math.trunc(ms);
    if (!span || t < span.from || t >= span.to) {
      const z = T.Instant.fromEpochMilliseconds(t).toZonedDateTimeISO(tz);
      const next = z.getTimeZoneTransition('next');
      span = { from: t, to: next ? next.epochMilliseconds : Infinity, offset: z.offsetNanoseconds / 1e6 };
    }
    return utcFields(new Date(t + span.offset));
  };
}

function intlReader(tz) {
  const f = new Intl.DateTimeFormat('en-US', {
    timeZone: tz, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric',
    hour: 'numeric', minute: 'numeric', second: 'numeric', weekday: 'short',
  });
  return (ms) => {
    const out = {};
    for (const p of f.formatToParts(new Date(ms))) out[p.type] = p.value;
    return {
      year: Number(out.year), month: Number(out.month), day: Number(out.day),
      hour: Number(out.hour) % 24, minute: Number(out.minute), second: Number(out.second),
      weekday: WEEKDAYS[out.weekday],
    };
  };
}

// Throws a RangeError for a zone that neither knows.
function zoneReader(tz) {
  let read = readers.get(tz);
  if (!read) {
    read = temporalReader(tz) || intlReader(tz);
    readers.set(tz, read);
  }
  return read;
}

export function validZone(tz) {
  if (parseOffset(tz) !== null) return true;
  try {
    zoneReader(tz);
    return true;
  } catch (e) {
    return false;
  }
}

// The display reads the same instant several times a second (the sounds due,
// the state, the clock's half of the day) and the previous second once more:
// the last few readings are kept. They are frozen, since callers share them.
const recent = [];
const RECENT = 4;

// Wall-clock fields of an instant in a zone: year, month (1-12), day, hour,
// minute, second, weekday (0 = Sunday).
export function zoneParts(ms, tz) {
  for (const r of recent) if (r.ms === ms && r.tz === tz) return r.parts;
  const off = parseOffset(tz);
  const parts = Object.freeze(off !== null ? utcFields(new Date(ms + off * 3600000)) : zoneReader(tz)(ms));
  if (recent.length >= RECENT) recent.shift();
  recent.push({ ms, tz, parts });
  return parts;
}

// The civil date `days` after the given one.
export function addDays(date, days) {
  const d = new Date(Date.UTC(date.year, date.month - 1, date.day + days));
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate(), weekday: d.getUTCDay() };
}

export function clampAdjust(n) {
  const v = Math.round(Number(n) || 0);
  return Math.max(-2, Math.min(2, v));
}

export const HIJRI_MONTHS = [
  'محرم', 'صفر', 'ربيع الأول', 'ربيع الآخر', 'جمادى الأولى', 'جمادى الآخرة',
  'رجب', 'شعبان', 'رمضان', 'شوال', 'ذو القعدة', 'ذو الحجة',
];

// Day number (days since 1970-01-01) of the first day of every month the
// table holds, and one more: the day after its last month.
const MONTH_STARTS = (() => {
  const starts = [UMM_AL_QURA.firstDay];
  const { months } = UMM_AL_QURA;
  for (let y = 0; y * 3 < months.length; y++) {
    const bits = parseInt(months.slice(y * 3, y * 3 + 3), 16);
    for (let m = 0; m < 12; m++) starts.push(starts[starts.length - 1] + ((bits >> m) & 1 ? 30 : 29));
  }
  return starts;
})();

// The arithmetic (tabular) Islamic calendar: 30-year cycles of 10631 days,
// 11 leap years each (2, 5, 7, 10, 13, 16, 18, 21, 24, 26, 29), months of 30
// and 29 days in turn, the twelfth of 30 in a leap year; 1 Muharram 1 AH is
// 16 July 622 (Julian), day -492148.
const ARITHMETIC_EPOCH = -492148;

function arithmeticDate(dayNum) {
  const days = dayNum - ARITHMETIC_EPOCH;
  const year = Math.floor((30 * days + 10646) / 10631);
  const yearStart = (year - 1) * 354 + Math.floor((3 + 11 * year) / 30);
  const dayOfYear = days - yearStart;
  const month = Math.min(12, Math.ceil((dayOfYear - 29) / 29.5) + 1);
  const day = dayOfYear - Math.ceil(29.5 * (month - 1)) + 1;
  return { year, month, day };
}

// Hijri date of a civil date.  The Umm al-Qura calendar from the table
// (1356 to 1500 AH, 1937-03-14 to 2077-11-16); outside it the arithmetic
// calendar, marked `arithmetic` so that the screen can say so, since it may
// differ from the announced date by a day or two.  The adjustment moves the
// civil date by whole days before the lookup, so consecutive civil days
// always give consecutive Hijri days: a change of the adjustment never skips
// or repeats a day within the running calendar.
export function hijriDate(date, adjust) {
  const dayNum = Math.round(Date.UTC(date.year, date.month - 1, date.day + clampAdjust(adjust)) / DAY);
  let out;
  if (dayNum >= MONTH_STARTS[0] && dayNum < MONTH_STARTS[MONTH_STARTS.length - 1]) {
    let lo = 0;
    let hi = MONTH_STARTS.length - 1;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (MONTH_STARTS[mid] <= dayNum) lo = mid;
      else hi = mid;
    }
    out = { year: UMM_AL_QURA.firstYear + Math.floor(lo / 12), month: (lo % 12) + 1, day: dayNum - MONTH_STARTS[lo] + 1, arithmetic: false };
  } else {
    out = { ...arithmeticDate(dayNum), arithmetic: true };
  }
  out.monthName = HIJRI_MONTHS[out.month - 1];
  return out;
}

export const GREGORIAN_MONTHS = [
  'يناير', 'فبراير', 'مارس', 'أبريل', 'مايو', 'يونيو',
  'يوليو', 'أغسطس', 'سبتمبر', 'أكتوبر', 'نوفمبر', 'ديسمبر',
];
export const WEEKDAY_NAMES = ['الأحد', 'الاثنين', 'الثلاثاء', 'الأربعاء', 'الخميس', 'الجمعة', 'السبت'];

// Digits as a mosque chooses them: Arabic-Indic or Western.
export function digits(text, style) {
  const s = String(text);
  if (style !== 'arab') return s;
  return s.replace(/[0-9]/g, (c) => String.fromCharCode(0x0660 + Number(c)));
}

export function dayNumber(date) {
  return Math.round(Date.UTC(date.year, date.month - 1, date.day) / DAY);
}
