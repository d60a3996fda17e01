// A day's schedule (adhan and iqama of each prayer, Jumu'ah on Friday) and
// the state of the display at an instant.

import { prayerDay, PRAYERS, customMethod } from './astro.mjs';
import { zoneParts, addDays, hijriDate, parseOffset } from './calendar.mjs';
import { givenTimes } from './timetable.mjs';
import { refineState, jumuahQuietMs } from './day-modes.mjs';

const MINUTE = 60000;
const HOUR = 3600000;

export const SALAH = ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha'];

// Offset of a zone (ms ahead of UTC) at an instant.
function offsetAt(t, tz) {
  const p = zoneParts(t, tz);
  return Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute, p.second) - Math.floor(t / 1000) * 1000;
}

// Instant of a wall-clock time (h:m) on a civil date in a zone.  A time the
// clocks show twice (when they go back) is the first of the two; a time they
// skip (when they go forward) is read with the offset in force before the
// change, which lands after the gap by as much as it lay inside it (02:30 in
// a gap from 02:00 to 03:00 is 03:30), in every zone alike.
export function zoneInstant(date, hour, minute, tz) {
  const off = parseOffset(tz);
  const guess = Date.UTC(date.year, date.month - 1, date.day, hour, minute);
  if (off !== null) return guess - off * HOUR;
  // The offsets in force a day either side: at most one change lies between.
  const before = guess - offsetAt(guess - 86400000, tz);
  const after = guess - offsetAt(guess + 86400000, tz);
  const shows = (t) => t + offsetAt(t, tz) === guess;
  const found = [before, after].filter(shows);
  if (found.length) return Math.min(...found);
  return before;
}

function parseHM(text) {
  const m = /^\s*(\d{1,2}):(\d{2})\s*$/.exec(String(text || ''));
  if (!m) return null;
  const h = Number(m[1]);
  const mi = Number(m[2]);
  if (h > 23 || mi > 59) return null;
  return { h, mi };
}

function iqamaOf(rule, adhan, date, tz) {
  if (Number.isNaN(adhan)) return NaN;
  if (rule && rule.mode === 'fixed') {
    const hm = parseHM(rule.time);
    if (hm) return Math.max(adhan, zoneInstant(date, hm.h, hm.mi, tz));
  }
  const minutes = rule && Number.isFinite(Number(rule.minutes)) ? Math.max(0, Number(rule.minutes)) : 0;
  return adhan + minutes * MINUTE;
}

// Schedules are computed once per settings object and date: the display
// asks for the same three days every second.
const cache = new WeakMap();

// Schedule of one civil date for the settings' location and rules.
export function daySchedule(settings, date) {
  let byDate = cache.get(settings);
  if (!byDate) {
    byDate = new Map();
    cache.set(settings, byDate);
  }
  const key = date.year + '-' + date.month + '-' + date.day;
  let day = byDate.get(key);
  if (!day) {
    if (byDate.size > 8) byDate.clear();
    day = computeDay(settings, date);
    byDate.set(key, day);
  }
  return day;
}

function computeDay(settings, date) {
  const loc = settings.location;
  const inRamadan = (k) => hijriDate(addDays(date, k), settings.hijriAdjust).month === 9;
  const ramadan = inRamadan(0);
  // Times from the mosque's table or set by hand win; the calculation fills
  // in whatever they leave open.
  const given = givenTimes(settings, date);
  let times = {};
  let rules = {};
  let carried = null;
  if (!given || PRAYERS.some((p) => !given.times[p])) {
    const solved = prayerDay({
      lat: loc.lat, lon: loc.lon, year: date.year, month: date.month, day: date.day,
      method: settings.method === 'custom' ? customMethod(settings.customMethod) : settings.method,
      asr: settings.asr, highLat: settings.highLat,
      adjust: settings.adjust, ramadan, ramadanBefore: inRamadan(-1), ramadanAfter: inRamadan(1),
      localNoon: zoneInstant(date, 12, 0, loc.tz),
    });
    times = { ...solved.times };
    rules = { ...solved.rule };
    carried = solved.carried;
  }
  if (given) {
    for (const p of PRAYERS) {
      if (!given.times[p]) continue;
      times[p] = wallInstant(date, given.times[p], loc.tz);
      delete rules[p];
    }
    // An Isha written before Maghrib is past midnight.
    if (given.times.isha && times.isha < times.maghrib) times.isha = wallInstant(addDays(date, 1), given.times.isha, loc.tz);
  }
  const friday = addDays(date, 0).weekday === 5;
  const entries = PRAYERS.map((p) => {
    const entry = { prayer: p, adhan: times[p], iqama: NaN, jumuah: false, rule: rules[p] };
    if (p === 'sunrise') return entry;
    if (p === 'dhuhr' && friday && settings.jumuah && settings.jumuah.enabled) {
      const j = settings.jumuah;
      entry.jumuah = true;
      entry.n = 1;
      // The first prayer at the Dhuhr adhan or at its own fixed time.
      if (j.start && j.start.mode === 'fixed' && parseHM(j.start.time)) entry.adhan = wallInstant(date, j.start.time, loc.tz);
      entry.iqama = iqamaOf(j.iqama, entry.adhan, date, loc.tz);
      entry.quiet = minutesMs(j.quietMinutes);
    } else if (given && given.iqama[p]) {
      entry.iqama = iqamaOf({ mode: 'fixed', time: given.iqama[p] }, times[p], date, loc.tz);
      // An Isha iqama past midnight belongs to the next civil day.
      if (entry.iqama === times[p] && given.iqama[p] < given.times[p]) {
        entry.iqama = Math.max(times[p], wallInstant(addDays(date, 1), given.iqama[p], loc.tz));
      }
    } else {
      entry.iqama = iqamaOf(settings.iqama[p], times[p], date, loc.tz);
    }
    return entry;
  });
  const first = entries.find((e) => e.jumuah);
  if (first) entries.splice(entries.indexOf(first) + 1, 0, ...moreJumuah(settings, date, first));
  return { date, ramadan, friday, entries, carried, source: given ? given.source : 'calc' };
}

const minutesMs = (v) => Math.max(0, Number(v) || 0) * MINUTE;

// A Friday's second and third Jumu'ah prayers, each at its fixed time with
// its own iqama and quiet; one that would not come after the one before is
// left out. They call no adhan of their own (entry.extra).
function moreJumuah(settings, date, first) {
  const j = settings.jumuah;
  const out = [];
  let last = first.adhan;
  for (const [n, k] of [[2, 'second'], [3, 'third']]) {
    if (!(Number(j.count) >= n) || !j[k] || !parseHM(j[k].start)) break;
    const adhan = wallInstant(date, j[k].start, settings.location.tz);
    if (!(adhan > last)) break;
    out.push({ prayer: 'dhuhr', adhan, iqama: adhan + minutesMs(j[k].iqamaMinutes), jumuah: true, n, extra: true, quiet: minutesMs(j[k].quietMinutes) });
    last = adhan;
  }
  return out;
}

function wallInstant(date, hm, tz) {
  return zoneInstant(date, Number(hm.slice(0, 2)), Number(hm.slice(3)), tz);
}

// What the screen shows at `now`:
//   phase 'iqama'  between an adhan and its iqama (countdown to the iqama),
//   phase 'prayer' from the iqama for the length of the prayer (quiet screen),
//   phase 'adhkar' after that, for the remembrance texts,
//   phase 'normal' otherwise, with the next prayer and its countdown.
export function displayState(settings, now) {
  const tz = settings.location.tz;
  const p = zoneParts(now, tz);
  const today = { year: p.year, month: p.month, day: p.day };
  const days = [-1, 0, 1].map((k) => daySchedule(settings, addDays(today, k)));
  const prayerMs = Math.max(0, Number(settings.prayerMinutes) || 0) * MINUTE;
  const adhkarMs = Math.max(0, Number(settings.adhkarMinutes) || 0) * MINUTE;

  let phase = 'normal';
  let current = null;
  for (const day of days) {
    for (const e of day.entries) {
      if (e.prayer === 'sunrise' || Number.isNaN(e.adhan)) continue;
      if (now >= e.adhan && now < e.iqama) { phase = 'iqama'; current = e; }
      else if (now >= e.iqama && now < e.iqama + prayerMs) { phase = 'prayer'; current = e; }
      else if (now >= e.iqama + prayerMs && now < e.iqama + prayerMs + adhkarMs) { phase = 'adhkar'; current = e; }
    }
  }
  let next = null;
  for (const day of days) {
    for (const e of day.entries) {
      if (!Number.isNaN(e.adhan) && e.adhan > now && (!next || e.adhan < next.adhan)) next = e;
    }
  }
  const base = { now, parts: p, days, today: days[1], phase, current, next, hijri: hijriShown(settings, now, today, days[1]) };
  return refineState(settings, base);
}

// The Hijri date on the screen: the civil day's, or, where the mosque turns
// the Hijri day at sunset, the next day's from that day's Maghrib on.
export function hijriShown(settings, now, today, day) {
  const maghrib = day.entries.find((e) => e.prayer === 'maghrib').adhan;
  const turned = settings.hijriAtMaghrib && now >= maghrib;
  return hijriDate(turned ? addDays(today, 1) : today, settings.hijriAdjust);
}

// Sounds due in the interval (from, to]: the adhan of each prayer (full,
// short or none by the settings) and the iqama call, each switched per prayer.
// Each names the shipped tone; `kind` and `choice` let the mosque's own
// recording take its place; `key` names the sound by its day, prayer and
// kind.  A prayer belongs to the day whose schedule holds it, and an Isha or
// its iqama after midnight to the day before: every schedule that can hold an
// instant of the interval is looked at, from the day before its start to the
// day after its end (a Fajr before midnight where the zone runs behind the
// sun).
export function soundsBetween(settings, from, to) {
  const out = [];
  if (!(to > from)) return out;
  const tz = settings.location.tz;
  const a = zoneParts(from, tz);
  const b = zoneParts(to, tz);
  const last = addDays({ year: b.year, month: b.month, day: b.day }, 1);
  for (let date = addDays({ year: a.year, month: a.month, day: a.day }, -1), n = 0; n < 400; date = addDays(date, 1), n++) {
    const day = daySchedule(settings, date);
    const iso = date.year + '-' + date.month + '-' + date.day;
    for (const e of day.entries) {
      if (e.prayer === 'sunrise') continue;
      const choice = (settings.sound && settings.sound[e.prayer]) || 'full';
      if (choice !== 'none' && !e.extra && e.adhan > from && e.adhan <= to) {
        out.push({ at: e.adhan, prayer: e.prayer, kind: 'adhan', choice, file: choice === 'short' ? 'adhan_short.m4a' : 'adhan.m4a', key: iso + ' ' + e.prayer + ' adhan' });
      }
      const iqamaOn = settings.iqamaSound && !(settings.iqamaSounds && settings.iqamaSounds[e.prayer] === false);
      // Jumu'ah's iqama comes after the khutbah: no call while the screen is quiet.
      const hushed = e.jumuah && jumuahQuietMs(settings, e) > 0;
      if (iqamaOn && !hushed && e.iqama > e.adhan && e.iqama > from && e.iqama <= to) {
        const key = iso + ' ' + e.prayer + (e.n > 1 ? ' ' + e.n : '') + ' iqama';
        out.push({ at: e.iqama, prayer: e.prayer, kind: 'iqama', choice: 'full', file: 'iqama_short.m4a', key });
      }
    }
    if (date.year === last.year && date.month === last.month && date.day === last.day) break;
  }
  return out.sort((x, y) => x.at - y.at);
}

// The sounds due in (from, to] that have not been heard yet, noted in
// `heard` (a Map of key to instant, kept by the caller) as they are handed
// out.  When the settings move a prayer that already called to a later time
// that day, it does not call again.  Keys older than two days are dropped.
export function soundsDue(settings, from, to, heard) {
  const due = soundsBetween(settings, from, to).filter((x) => !heard.has(x.key));
  for (const x of due) heard.set(x.key, x.at);
  for (const [k, at] of heard) if (at < to - 2 * 86400000) heard.delete(k);
  return due;
}

// What has sounded, kept across a reload of the page: a prayer that called
// before the reload and was then moved later does not call again after it.
export const HEARD_KEY = 'tovira.heard';

export function loadHeard(storage) {
  const heard = new Map();
  try {
    const list = JSON.parse(storage.getItem(HEARD_KEY) || '[]');
    if (Array.isArray(list)) for (const e of list) if (Array.isArray(e) && typeof e[0] === 'string' && Number.isFinite(e[1])) heard.set(e[0], e[1]);
  } catch (e) {
    // Nothing kept: what sounds from now on is noted afresh.
  }
  return heard;
}

export function saveHeard(storage, heard) {
  try {
    storage.setItem(HEARD_KEY, JSON.stringify([...heard]));
  } catch (e) {
    // The screen goes on; only a reload could call twice.
  }
}
