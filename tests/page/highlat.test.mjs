// The high-latitude rules: what each promises, and that beyond the polar
// circle every prayer has a time every day, in order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prayerDay, METHODS, PRAYERS, HIGH_LAT_RULES, REFERENCE_LAT } from '../../page/src/astro.mjs';
import { addDays } from './oracles.mjs';

const MIN = 60000;
const TROMSO = { lat: 69.6492, lon: 18.9553 };
const hm = (ms) => (Number.isFinite(ms) ? new Date(ms).toISOString().slice(5, 16) : '--:--');
const dayOf = (place, date, method, highLat, asr = 'shafi') => prayerDay({ ...place, ...date, method, highLat, asr });
const iso = (d) => d && d.year + '-' + d.month + '-' + d.day;

// One method of each kind: two twilight angles, a fixed Isha, an angle for
// Maghrib with a low Isha, the seasonal curve, the steepest angle (20).
const KINDS = ['mwl', 'ummalqura', 'tehran', 'moonsighting', 'singapore', 'turkey', 'dubai'];

test('66 to 72 degrees, north and south: every prayer has a time every day, in order', () => {
  const failures = [];
  for (const lat of [66, 68, 70, 72, -69]) {
    for (const highLat of HIGH_LAT_RULES) {
      KINDS.forEach((method, k) => {
        const asr = k % 2 ? 'hanafi' : 'shafi';
        for (let i = 0; i < 365; i++) {
          const date = addDays({ year: 2026, month: 1, day: 1 }, i);
          const d = dayOf({ lat, lon: 18.9553 }, date, method, highLat, asr);
          const t = PRAYERS.map((p) => d.times[p]);
          const ok = t.every(Number.isFinite) && t.every((x, j) => j === 0 || x > t[j - 1]);
          if (!ok) failures.push(`${lat} ${method} ${highLat} ${iso(date)}: ${PRAYERS.map((p) => p + ' ' + hm(d.times[p])).join(' ')}`);
        }
      });
    }
  }
  assert.deepEqual(failures.slice(0, 20), []);
});

test('the nearest latitude: without a night, the times of 48.5 or 45 degrees on the same meridian', () => {
  const cases = [
    [{ year: 2026, month: 6, day: 21 }, 'lat48', 'mwl'], // midnight sun
    [{ year: 2026, month: 6, day: 21 }, 'lat45', 'isna'],
    [{ year: 2026, month: 12, day: 21 }, 'lat48', 'karachi'], // polar night
    [{ year: 2026, month: 12, day: 21 }, 'lat45', 'mwl'],
    [{ year: 2026, month: 1, day: 10 }, 'lat45', 'ummalqura'],
  ];
  for (const [date, rule, method] of cases) {
    const here = dayOf(TROMSO, date, method, rule);
    const there = dayOf({ ...TROMSO, lat: REFERENCE_LAT[rule] }, date, method, 'middle');
    for (const p of ['fajr', 'sunrise', 'maghrib', 'isha']) {
      assert.equal(here.rule[p], rule, `${iso(date)} ${p}`);
      assert.equal(here.times[p], there.times[p], `${iso(date)} ${rule} ${p}: ${hm(here.times[p])} vs ${hm(there.times[p])}`);
    }
    assert.equal(here.times.dhuhr, there.times.dhuhr);
    // Asr is the place's own where the sun gives one before that Maghrib.
    if (date.month === 6) assert.equal(here.rule.asr, null);
    else assert.equal(here.times.asr, there.times.asr);
  }
  // The southern hemisphere borrows from its own side of the equator.
  const south = dayOf({ lat: -70, lon: 0 }, { year: 2026, month: 12, day: 21 }, 'mwl', 'lat48');
  const ref = dayOf({ lat: -48.5, lon: 0 }, { year: 2026, month: 12, day: 21 }, 'mwl', 'middle');
  assert.equal(south.times.maghrib, ref.times.maghrib);
});

test('the nearest latitude with a night: Fajr and Isha take the share of the night they have there', () => {
  for (const [rule, date, method] of [['lat48', { year: 2026, month: 5, day: 10 }, 'mwl'], ['lat45', { year: 2026, month: 8, day: 1 }, 'egypt'], ['lat48', { year: 2026, month: 6, day: 10 }, 'mwl']]) {
    const place = date.month === 6 ? { lat: 60, lon: 10 } : TROMSO;
    const here = dayOf(place, date, method, rule);
    const next = dayOf(place, addDays(date, 1), method, rule);
    const refPlace = { ...place, lat: REFERENCE_LAT[rule] };
    const there = dayOf(refPlace, date, method, 'middle');
    const thereNext = dayOf(refPlace, addDays(date, 1), method, 'middle');
    const night = next.exact.sunrise - here.exact.maghrib;
    const refNight = thereNext.exact.sunrise - there.exact.maghrib;
    assert.equal(here.rule.fajr, rule);
    assert.equal(here.rule.isha, rule);
    assert.equal(here.rule.maghrib, null);
    const fajrShare = (here.exact.sunrise - here.exact.fajr) / night;
    const ishaShare = (here.exact.isha - here.exact.maghrib) / night;
    assert.ok(Math.abs(fajrShare - (there.exact.sunrise - there.exact.fajr) / refNight) < 1e-9, `${rule} fajr share ${fajrShare}`);
    assert.ok(Math.abs(ishaShare - (there.exact.isha - there.exact.maghrib) / refNight) < 1e-9, `${rule} isha share ${ishaShare}`);
  }
  // Where the sun reaches the angle, the rule leaves the time alone.
  const london = dayOf({ lat: 51.5074, lon: -0.1278 }, { year: 2026, month: 5, day: 20 }, 'ummalqura', 'lat48');
  assert.equal(london.rule.fajr, null);
});

test('the last day: the times of the last complete day, by their distance from solar noon', () => {
  for (const [date, method] of [[{ year: 2026, month: 6, day: 21 }, 'mwl'], [{ year: 2026, month: 12, day: 21 }, 'ummalqura'], [{ year: 2026, month: 4, day: 15 }, 'isna']]) {
    const here = dayOf(TROMSO, date, method, 'lastday');
    const from = here.carried;
    assert.ok(from, iso(date));
    const then = dayOf(TROMSO, from, method, 'lastday');
    assert.equal(then.carried, null, 'the carried day is complete');
    assert.ok(PRAYERS.every((p) => then.rule[p] === null), 'the sun gave every time that day');
    // Every day after it, up to this one, lacked a time.
    for (let d = addDays(from, 1); iso(d) !== iso(addDays(date, 1)); d = addDays(d, 1)) {
      assert.deepEqual(dayOf(TROMSO, d, method, 'lastday').carried, from, iso(d));
    }
    for (const p of PRAYERS) {
      const expected = here.exact.dhuhr + (then.exact[p] - then.exact.dhuhr);
      assert.ok(Math.abs(here.exact[p] - expected) < 1, `${iso(date)} ${p}`);
      assert.equal(here.rule[p], p === 'dhuhr' ? null : 'lastday');
    }
  }
  // A complete day keeps its own times.
  const march = dayOf(TROMSO, { year: 2026, month: 3, day: 1 }, 'mwl', 'lastday');
  assert.equal(march.carried, null);
  assert.deepEqual(march.times, dayOf(TROMSO, { year: 2026, month: 3, day: 1 }, 'mwl', 'middle').times);
});

test('middle, seventh and angle: a share of the night bounds Fajr and Isha', () => {
  const oslo = { lat: 59.9139, lon: 10.7522 };
  const date = { year: 2026, month: 6, day: 10 };
  for (const [rule, share] of [['middle', () => 1 / 2], ['seventh', () => 1 / 7], ['angle', (a) => a / 60]]) {
    const d = dayOf(oslo, date, 'mwl', rule);
    const next = dayOf(oslo, addDays(date, 1), 'mwl', rule);
    const night = next.exact.sunrise - d.exact.maghrib;
    assert.equal(d.rule.fajr, rule);
    assert.ok(Math.abs(d.exact.fajr - (d.exact.sunrise - share(METHODS.mwl.fajr) * night)) < 1, rule);
    assert.ok(Math.abs(d.exact.isha - (d.exact.maghrib + share(METHODS.mwl.isha) * night)) < 1, rule);
  }
  // Without a night the three borrow from 48.5 degrees, and say so.
  const polar = dayOf(TROMSO, { year: 2026, month: 6, day: 21 }, 'mwl', 'seventh');
  const ref = dayOf({ ...TROMSO, lat: 48.5 }, { year: 2026, month: 6, day: 21 }, 'mwl', 'middle');
  assert.equal(polar.rule.maghrib, 'lat48');
  assert.equal(polar.times.maghrib, ref.times.maghrib);
});
