// The Hijri date: the page's Umm al-Qura table against the published
// calendar as two npm packages carry it (moment-hijri, the table's source,
// and hijri-converter), the arithmetic calendar beyond the table against the
// browser engine's own (ICU's islamic-civil), and the adjustment.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { hijriDate, addDays } from '../../page/src/calendar.mjs';
import { UMM_AL_QURA } from '../../page/src/hijri-table.mjs';
import { readSource, tableText, CORRECTIONS, FIRST_YEAR, LAST_YEAR } from '../../page/make-hijri-table.mjs';

const require = createRequire(import.meta.url);
const moment = require('moment-hijri');
const converter = require('hijri-converter');
moment.locale('en');

const DAY = 86400000;
const civil = (ms) => { const d = new Date(ms); return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() }; };
const isoOf = (d) => d.year + '-' + String(d.month).padStart(2, '0') + '-' + String(d.day).padStart(2, '0');
const corrected = (y, m) => CORRECTIONS.some((c) => c.year === y && c.month === m);

test('the table the page carries is the one its generator writes from the source', async () => {
  const { readFile } = await import('node:fs/promises');
  const carried = await readFile(new URL('../../page/src/hijri-table.mjs', import.meta.url), 'utf8');
  assert.equal(carried, tableText(readSource()));
  assert.equal(UMM_AL_QURA.months.length, (LAST_YEAR - FIRST_YEAR + 1) * 3);
});

test('every day of 2000 to 2076, month boundaries and every adjustment included, as moment-hijri gives it', () => {
  const from = Date.UTC(1999, 11, 29);
  const to = Date.UTC(2077, 0, 3);
  const oracle = new Map();
  for (let t = from; t <= to; t += DAY) {
    const [y, m, d] = moment(isoOf(civil(t)), 'YYYY-MM-DD').format('iYYYY iM iD').split(' ').map(Number);
    oracle.set(t, [y, m, d]);
  }
  const failures = [];
  for (let t = Date.UTC(2000, 0, 1); t < Date.UTC(2077, 0, 1); t += DAY) {
    for (let adj = -2; adj <= 2; adj++) {
      const h = hijriDate(civil(t), adj);
      const want = oracle.get(t + adj * DAY);
      // Months the generator corrects differ from the source by design.
      if (corrected(h.year, h.month) || corrected(want[0], want[1])) continue;
      if (h.arithmetic || h.year !== want[0] || h.month !== want[1] || h.day !== want[2]) {
        failures.push(`${isoOf(civil(t))} ${adj}: ${h.year}/${h.month}/${h.day} vs ${want.join('/')}`);
      }
    }
  }
  assert.deepEqual(failures.slice(0, 20), []);
});

test('every month of 1356 to 1500: start and length as moment-hijri gives them, start as hijri-converter does', () => {
  const failures = [];
  for (let y = FIRST_YEAR; y <= LAST_YEAR; y++) {
    for (let m = 1; m <= 12; m++) {
      const start = civil(Date.parse(moment(`${y}/${m}/1`, 'iYYYY/iM/iD').format('YYYY-MM-DD') + 'T00:00Z'));
      const length = moment.iDaysInMonth(y, m - 1);
      const first = hijriDate(start, 0);
      const last = hijriDate(addDays(start, length - 1), 0);
      const next = hijriDate(addDays(start, length), 0);
      if (!corrected(y, m) && !(first.year === y && first.month === m && first.day === 1
        && last.month === m && last.day === length && next.day === 1)) {
        failures.push(`${y}/${m} from ${isoOf(start)}, ${length} days: ${first.day}, ${last.day}, ${next.day}`);
      }
      // hijri-converter predates two corrections of the calendar that
      // moment-hijri 3 carries (1446 and 1485: a day moved between two
      // months), and shares the source's 28-day Sha'ban 1364.
      const g = converter.toGregorian(y, m, 1);
      const h = hijriDate({ year: g.gy, month: g.gm, day: g.gd }, 0);
      const known = (y === 1446 && m === 6) || (y === 1485 && m === 10) || (y === 1364 && m === 9) || (y === 1427 && m === 6);
      const agrees = h.year === y && h.month === m && h.day === 1;
      if (agrees === known) failures.push(`${y}/${m} by hijri-converter on ${g.gy}-${g.gm}-${g.gd}: ${h.year}/${h.month}/${h.day}`);
    }
  }
  assert.deepEqual(failures, []);
});

// ICU's islamic-umalqura calendar (the runtime's own, from a table that
// neither package shares) is the independent source. From Muharram 1420 (the
// calendar's present rule, 1999) to Safar 1451 (2029) the carried table
// agrees with it on every day; before and after, ICU's months follow another
// reckoning and many begin a day or two apart (page/README.md): those are
// counted.
test('every day of the table against ICU\'s Umm al-Qura calendar: the same from 1420 to Safar 1451', (t) => {
  const fmt = new Intl.DateTimeFormat('en-u-ca-islamic-umalqura', { timeZone: 'UTC', year: 'numeric', month: 'numeric', day: 'numeric' });
  const failures = [];
  const apart = new Map();
  for (let ms = Date.UTC(1937, 2, 14); ms <= Date.UTC(2077, 10, 16); ms += DAY) {
    const p = Object.fromEntries(fmt.formatToParts(new Date(ms)).map((x) => [x.type, x.value]));
    const [y, m, d] = [parseInt(p.year, 10), Number(p.month), Number(p.day)];
    const h = hijriDate(civil(ms), 0);
    const same = h.year === y && h.month === m && h.day === d;
    const inside = y * 12 + m >= 1420 * 12 + 1 && y * 12 + m <= 1451 * 12 + 2;
    if (inside && !same) failures.push(`${isoOf(civil(ms))}: ${h.year}/${h.month}/${h.day} vs ICU ${y}/${m}/${d}`);
    if (!same) apart.set(h.year * 12 + h.month, (apart.get(h.year * 12 + h.month) || 0) + 1);
  }
  t.diagnostic(`months of the table with days that ICU dates otherwise: ${apart.size} of ${(LAST_YEAR - FIRST_YEAR + 1) * 12}`);
  assert.deepEqual(failures.slice(0, 20), []);
  // The month that the source had a day off.
  assert.deepEqual(['2006-06-26', '2006-06-27', '2006-07-25', '2006-07-26'].map((x) => {
    const [y, m, d] = x.split('-').map(Number);
    const h = hijriDate({ year: y, month: m, day: d }, 0);
    return [h.month, h.day];
  }), [[5, 30], [6, 1], [6, 29], [7, 1]]);
});

test('dates the Umm al-Qura calendar publishes', () => {
  const table = [
    ['2024-12-02', 0, [1446, 6, 1]], // Jumada al-Akhirah, after the 2024 correction
    ['2025-03-01', 0, [1446, 9, 1]], // Ramadan
    ['2025-03-30', 0, [1446, 10, 1]], // Shawwal
    ['2025-06-26', 0, [1447, 1, 1]], // the Hijri new year
    ['2029-08-11', 0, [1451, 4, 1]], // where the browser's own calendar is a day behind
    ['1945-08-09', 0, [1364, 9, 1]], // Ramadan 1364, after the 28-day Sha'ban of the source
    ['1937-03-14', 0, [1356, 1, 1]], // the table's first day
    ['2077-11-16', 0, [1500, 12, 30]], // and its last
    ['2025-03-01', 2, [1446, 9, 3]],
    ['2025-03-01', -2, [1446, 8, 28]],
  ];
  for (const [day, adj, want] of table) {
    const [y, m, d] = day.split('-').map(Number);
    const h = hijriDate({ year: y, month: m, day: d }, adj);
    assert.deepEqual([h.year, h.month, h.day, h.arithmetic], [...want, false], `${day} ${adj}`);
  }
});

test('beyond the table: the arithmetic calendar, marked, as the browser engine computes it', () => {
  const fmt = new Intl.DateTimeFormat('en-u-ca-islamic-civil', { timeZone: 'UTC', year: 'numeric', month: 'numeric', day: 'numeric' });
  const failures = [];
  const spans = [[Date.UTC(1900, 0, 1), Date.UTC(1937, 2, 14)], [Date.UTC(2077, 10, 17), Date.UTC(2140, 0, 1)]];
  for (const [from, to] of spans) {
    for (let t = from; t < to; t += DAY) {
      const h = hijriDate(civil(t), 0);
      const p = Object.fromEntries(fmt.formatToParts(new Date(t)).map((x) => [x.type, x.value]));
      if (!h.arithmetic || h.year !== parseInt(p.year, 10) || h.month !== Number(p.month) || h.day !== Number(p.day)) {
        failures.push(`${isoOf(civil(t))}: ${h.year}/${h.month}/${h.day} vs ${p.year}/${p.month}/${p.day}`);
      }
    }
  }
  assert.deepEqual(failures.slice(0, 20), []);
  // The adjustment works there too.
  const after = hijriDate({ year: 2080, month: 1, day: 1 }, 1);
  const plain = hijriDate({ year: 2080, month: 1, day: 2 }, 0);
  assert.deepEqual(after, plain);
  assert.equal(after.arithmetic, true);
});
