// Prayer times against the npm package adhan, an independent implementation
// used here as an oracle only.  adhan takes the noon shadow for Asr from the
// sun's declination at 0h UT rather than at the day's solar noon, which
// moves Asr by minutes in the north; Asr is therefore judged by the two
// other oracles (oracles.test.mjs), everything else here as well.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as adhan from 'adhan';
import { prayerTimes, METHODS, PRAYERS } from '../../page/src/astro.mjs';
import { CITIES, CASES } from './cases.mjs';

const ORACLE_METHOD = {
  mwl: 'MuslimWorldLeague', egypt: 'Egyptian', karachi: 'Karachi', ummalqura: 'UmmAlQura',
  isna: 'NorthAmerica', dubai: 'Dubai', kuwait: 'Kuwait', qatar: 'Qatar',
  singapore: 'Singapore', turkey: 'Turkey', tehran: 'Tehran', moonsighting: 'MoonsightingCommittee',
};
const ORACLE_RULE = { middle: 'MiddleOfTheNight', seventh: 'SeventhOfTheNight', angle: 'TwilightAngle' };

function oracle(city, [y, m, d], method, asr, rule) {
  const params = adhan.CalculationMethod[ORACLE_METHOD[method]]();
  params.madhab = asr === 'hanafi' ? adhan.Madhab.Hanafi : adhan.Madhab.Shafi;
  params.highLatitudeRule = adhan.HighLatitudeRule[ORACLE_RULE[rule]];
  // The oracle reads the calendar day from the Date's local fields.
  const pt = new adhan.PrayerTimes(new adhan.Coordinates(city.lat, city.lon), new Date(y, m - 1, d), params);
  return Object.fromEntries(PRAYERS.map((p) => [p, pt[p].getTime()]));
}

const fmt = (ms) => (Number.isNaN(ms) ? 'NaN' : new Date(ms).toISOString().slice(0, 16));

// adhan knows twelve of the page's methods; the others are checked against
// their published definitions in oracles.test.mjs.
const cases = CASES.filter((c) => ORACLE_METHOD[c.method]);

test('the table covers every method, both hemispheres and high latitudes', () => {
  assert.equal(new Set(CASES.map((c) => c.method)).size, Object.keys(METHODS).length);
  assert.equal(new Set(cases.map((c) => c.method)).size, 12);
  assert.ok(cases.some((c) => c.city.lat < -50) && cases.some((c) => c.city.lat > 60));
  assert.ok(cases.length > 400);
});

test('every prayer time but Asr is within one minute of adhan', () => {
  const failures = [];
  for (const c of cases) {
    const [year, month, day] = c.date;
    const mine = prayerTimes({ lat: c.city.lat, lon: c.city.lon, year, month, day, method: c.method, asr: c.asr, highLat: c.rule });
    const theirs = oracle(c.city, c.date, c.method, c.asr, c.rule);
    // Where adhan puts a Fajr before the Isha of the night it ends (a fixed
    // Isha interval longer than half a short night), the page keeps the two
    // a minute apart instead: those times are not compared.
    const shift = (k) => { const d = new Date(Date.UTC(year, month - 1, day + k)); return [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()]; };
    const crossed = {
      fajr: oracle(c.city, shift(-1), c.method, c.asr, c.rule).isha >= theirs.fajr,
      isha: theirs.isha >= oracle(c.city, shift(1), c.method, c.asr, c.rule).fajr,
    };
    for (const p of PRAYERS.filter((x) => x !== 'asr' && !crossed[x])) {
      // Compared as the minutes a screen shows: the oracle's results may
      // carry seconds, ours are whole minutes.
      const diff = Math.abs(Math.floor(mine[p] / 60000) - Math.floor(theirs[p] / 60000));
      if (!(diff <= 1)) {
        failures.push(`${diff} min ${c.method} ${c.city.name} ${c.date.join('-')} ${c.asr}/${c.rule} ${p}: ${fmt(mine[p])} vs ${fmt(theirs[p])}`);
      }
    }
  }
  assert.deepEqual(failures, []);
});

test('Hanafi Asr comes later than Shafi Asr by a plausible margin', () => {
  for (const city of CITIES) {
    const base = { lat: city.lat, lon: city.lon, year: 2026, month: 3, day: 20, method: 'mwl' };
    const shafi = prayerTimes({ ...base, asr: 'shafi' }).asr;
    const hanafi = prayerTimes({ ...base, asr: 'hanafi' }).asr;
    const minutes = (hanafi - shafi) / 60000;
    assert.ok(minutes > 20 && minutes < 120, `${city.name}: ${minutes}`);
  }
});

test('Umm al-Qura: Isha 90 minutes after Maghrib, 120 in Ramadan', () => {
  const base = { lat: 21.4225, lon: 39.8262, year: 2027, month: 2, day: 20, method: 'ummalqura' };
  const normal = prayerTimes(base);
  const ramadan = prayerTimes({ ...base, ramadan: true });
  assert.equal((normal.isha - normal.maghrib) / 60000, 90);
  assert.equal((ramadan.isha - ramadan.maghrib) / 60000, 120);
  assert.equal(ramadan.fajr, normal.fajr);
  // Methods without a fixed interval do not change in Ramadan.
  const mwl = { ...base, method: 'mwl' };
  assert.deepEqual(prayerTimes({ ...mwl, ramadan: true }), prayerTimes(mwl));
});

test('per-prayer adjustments move each time by their minutes', () => {
  const base = { lat: 51.5074, lon: -0.1278, year: 2026, month: 3, day: 20, method: 'mwl' };
  const plain = prayerTimes(base);
  const adjust = { fajr: -3, sunrise: 2, dhuhr: 5, asr: 0, maghrib: 4, isha: -10 };
  const moved = prayerTimes({ ...base, adjust });
  for (const p of PRAYERS) assert.equal((moved[p] - plain[p]) / 60000, adjust[p], p);
});

test('the prayers of a day come in order', () => {
  for (const c of cases.filter((x) => x.rule === 'middle')) {
    const [year, month, day] = c.date;
    const t = prayerTimes({ lat: c.city.lat, lon: c.city.lon, year, month, day, method: c.method });
    for (let i = 1; i < PRAYERS.length; i++) {
      assert.ok(t[PRAYERS[i]] > t[PRAYERS[i - 1]], `${c.method} ${c.city.name} ${PRAYERS[i]}`);
    }
  }
});
