// The high-latitude rules: what each promises, and that beyond the polar
// circle every prayer has a time every day, in order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prayerDay, METHODS, PRAYERS, HIGH_LAT_RULES, REFERENCE_LAT, PAGE_SUN } from '../../page/src/astro.mjs';
import { addDays, astronomyEngineSun } from './oracles.mjs';
import { zoneInstant } from '../../page/src/schedule.mjs';
import { zoneParts } from '../../page/src/calendar.mjs';

const MIN = 60000;
const TROMSO = { lat: 69.6492, lon: 18.9553 };
const hm = (ms) => (Number.isFinite(ms) ? new Date(ms).toISOString().slice(5, 16) : '--:--');
const dayOf = (place, date, method, highLat, asr = 'shafi') => prayerDay({ ...place, ...date, method, highLat, asr });
const iso = (d) => d && d.year + '-' + d.month + '-' + d.day;

// One method of each kind: two twilight angles, a fixed Isha, an angle for
// Maghrib with a low Isha, the seasonal curve, the steepest angle (20), the
// method minutes of Turkey, Dubai and Morocco, a steep Fajr with a fixed Isha.
const KINDS = ['mwl', 'ummalqura', 'tehran', 'moonsighting', 'singapore', 'turkey', 'dubai', 'morocco', 'gulf'];

// Over a whole year at one place, by one model of the sun: every prayer has
// a time, the six are in order, each night's Fajr comes a minute or more
// after that night's Isha, and sunrise and Maghrib are the sun's own
// wherever it rises and sets.  A place with a zone (`tz`) is reckoned by
// its local dates, as the schedule does: each time then falls on its own
// local date (Maghrib and Isha may pass midnight).  Returns the failures, and
// counts in `seen` the days on which a rule gave any time.
function yearFailures(place, method, highLat, asr, sun, seen) {
  const failures = [];
  const m = METHODS[method];
  const shadow = asr === 'hanafi' ? 2 : 1;
  let prev = null;
  for (let i = -1; i < 365; i++) {
    const date = addDays({ year: 2026, month: 1, day: 1 }, i);
    const localNoon = place.tz ? zoneInstant(date, 12, 0, place.tz) : undefined;
    const d = prayerDay({ lat: place.lat, lon: place.lon, ...date, method, highLat, asr, localNoon }, sun);
    const label = `${place.lat},${place.lon} ${method} ${highLat} ${iso(date)}`;
    if (prev && !(d.times.fajr - prev.times.isha >= MIN)) failures.push(`${label}: Fajr ${hm(d.times.fajr)} after Isha ${hm(prev.times.isha)}`);
    prev = d;
    if (i < 0) continue;
    if (place.tz) {
      const next = iso(addDays(date, 1));
      for (const p of PRAYERS) {
        const on = iso(zoneParts(d.times[p], place.tz));
        if (!(on === iso(date) || (on === next && (p === 'maghrib' || p === 'isha')))) failures.push(`${label}: ${p} on the local date ${on}`);
      }
    }
    const t = PRAYERS.map((p) => d.times[p]);
    if (!(t.every(Number.isFinite) && t.every((x, j) => j === 0 || x > t[j - 1]))) {
      failures.push(`${label}: ${PRAYERS.map((p) => p + ' ' + hm(d.times[p])).join(' ')}`);
    }
    const e = sun.events(place.lat, place.lon, date, m, shadow);
    for (const [p, sky] of [['sunrise', e.sunrise], ['maghrib', e.sunset]]) {
      if (Number.isFinite(sky) && d.rule[p] !== null) failures.push(`${label}: ${p} ${hm(d.exact[p])} by ${d.rule[p]}, the sun's ${hm(sky)}`);
    }
    if (PRAYERS.some((p) => d.rule[p])) seen.ruled++;
  }
  return failures;
}

test('50 to 72 degrees, north and south: every day in order, each night\'s Fajr after its Isha, the sun\'s sunrise and Maghrib kept', (t) => {
  const failures = [];
  const seen = { ruled: 0 };
  for (const lat of [52.52, 59.91, 66, 69.65, 72, -69]) {
    for (const highLat of HIGH_LAT_RULES) {
      KINDS.forEach((method, k) => {
        failures.push(...yearFailures({ lat, lon: 18.9553 }, method, highLat, k % 2 ? 'hanafi' : 'shafi', PAGE_SUN, seen));
      });
    }
  }
  t.diagnostic(`days on which a rule gave a time: ${seen.ruled}`);
  assert.deepEqual(failures.slice(0, 20), []);
});

test('the same by astronomy-engine\'s sun, at a handful of places and rules, and in the far Pacific by its local dates', (t) => {
  const ae = astronomyEngineSun();
  const failures = [];
  const seen = { ruled: 0 };
  for (const [lat, lon, method, highLat, asr, tz] of [
    [52.52, 13.405, 'mwl', 'middle', 'shafi'], // Berlin
    [59.9139, 10.7522, 'ummalqura', 'seventh', 'hanafi'], // Oslo
    [64.1466, -21.9426, 'mwl', 'lastday', 'shafi'], // Reykjavik
    [69.6492, 18.9553, 'qatar', 'lat48', 'shafi'], // Tromsø
    [69.6492, 18.9553, 'moonsighting', 'angle', 'hanafi'],
    [69.6492, 18.9553, 'isna', 'lastday', 'shafi'],
    // Zones more than twelve hours ahead of the sun, by their local dates.
    [1.8721, -157.4278, 'mwl', 'middle', 'shafi', 'Pacific/Kiritimati'],
    [-21.1394, -175.2049, 'ummalqura', 'middle', 'hanafi', 'Pacific/Tongatapu'],
    [-13.8333, -171.7667, 'isna', 'middle', 'shafi', 'Pacific/Apia'],
  ]) {
    failures.push(...yearFailures({ lat, lon, tz }, method, highLat, asr, ae, seen));
  }
  t.diagnostic(`days on which a rule gave a time: ${seen.ruled}`);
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
    const prev = dayOf(place, addDays(date, -1), method, rule);
    const refPlace = { ...place, lat: REFERENCE_LAT[rule] };
    const there = dayOf(refPlace, date, method, 'middle');
    const thereNext = dayOf(refPlace, addDays(date, 1), method, 'middle');
    const therePrev = dayOf(refPlace, addDays(date, -1), method, 'middle');
    // Fajr's share of the night that ends at it, Isha's of the night that
    // begins at Maghrib, here and there.
    const nightBefore = here.exact.sunrise - prev.exact.maghrib;
    const nightAfter = next.exact.sunrise - here.exact.maghrib;
    const refBefore = there.exact.sunrise - therePrev.exact.maghrib;
    const refAfter = thereNext.exact.sunrise - there.exact.maghrib;
    assert.equal(here.rule.fajr, rule);
    assert.equal(here.rule.isha, rule);
    assert.equal(here.rule.maghrib, null);
    const fajrShare = (here.exact.sunrise - here.exact.fajr) / nightBefore;
    const ishaShare = (here.exact.isha - here.exact.maghrib) / nightAfter;
    assert.ok(Math.abs(fajrShare - (there.exact.sunrise - there.exact.fajr) / refBefore) < 1e-9, `${rule} fajr share ${fajrShare}`);
    assert.ok(Math.abs(ishaShare - (there.exact.isha - there.exact.maghrib) / refAfter) < 1e-9, `${rule} isha share ${ishaShare}`);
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
    // What the sky does not give is carried: where the sun rises and sets
    // (15 April), only Fajr and Isha, as long before sunrise and after
    // Maghrib as on that day; where it does not (the solstices), sunrise and
    // Maghrib with them, every time by its distance from solar noon.
    const polar = date.month !== 4;
    assert.deepEqual(['sunrise', 'maghrib', 'fajr', 'isha'].map((p) => here.rule[p]),
      polar ? ['lastday', 'lastday', 'lastday', 'lastday'] : [null, null, 'lastday', 'lastday'], iso(date));
    for (const p of PRAYERS) {
      if (here.rule[p] === null) continue;
      assert.equal(here.rule[p], 'lastday', `${iso(date)} ${p}`);
      let expected = here.exact.dhuhr + (then.exact[p] - then.exact.dhuhr);
      if (!polar && p === 'fajr') expected = here.exact.sunrise - (then.exact.sunrise - then.exact.fajr);
      if (!polar && p === 'isha') expected = here.exact.maghrib + (then.exact.isha - then.exact.maghrib);
      // Unless the night is too short for both: then the Isha before and
      // the Fajr after take the minutes either side of its middle.
      const squeezed = (p === 'fajr' && here.times.fajr - dayOf(TROMSO, addDays(date, -1), method, 'lastday').times.isha === MIN)
        || (p === 'isha' && dayOf(TROMSO, addDays(date, 1), method, 'lastday').times.fajr - here.times.isha === MIN);
      assert.ok(Math.abs(here.exact[p] - expected) < 1 || (!polar && squeezed), `${iso(date)} ${p}`);
    }
    // The sun gives Asr at midsummer, and it is kept.
    if (date.month === 6) assert.equal(here.rule.asr, null);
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
    const prev = dayOf(oslo, addDays(date, -1), 'mwl', rule);
    // Fajr ends the night before, Isha begins the night after.
    const nightBefore = d.exact.sunrise - prev.exact.maghrib;
    const nightAfter = next.exact.sunrise - d.exact.maghrib;
    // The middle of the night is both bounds: Isha takes the half minute
    // before it, Fajr the half minute after.
    const half = rule === 'middle' ? MIN / 2 : 0;
    assert.equal(d.rule.fajr, rule);
    assert.ok(Math.abs(d.exact.fajr - (d.exact.sunrise - share(METHODS.mwl.fajr) * nightBefore + half)) < 1, rule);
    assert.ok(Math.abs(d.exact.isha - (d.exact.maghrib + share(METHODS.mwl.isha) * nightAfter - half)) < 1, rule);
    assert.ok(next.times.fajr - d.times.isha >= MIN, rule);
  }
  // Without a night the three borrow from 48.5 degrees, and say so.
  const polar = dayOf(TROMSO, { year: 2026, month: 6, day: 21 }, 'mwl', 'seventh');
  const ref = dayOf({ ...TROMSO, lat: 48.5 }, { year: 2026, month: 6, day: 21 }, 'mwl', 'middle');
  assert.equal(polar.rule.maghrib, 'lat48');
  assert.equal(polar.times.maghrib, ref.times.maghrib);
});

test("the mosque's own minutes never put a night's Fajr before its Isha", () => {
  // Berlin's shortest nights under MWL leave Isha and the next Fajr minutes
  // apart: an Isha moved later (or a Fajr moved earlier) by the mosque's
  // adjustment must still leave the Fajr a minute or more after that Isha.
  const BERLIN = { lat: 52.52, lon: 13.405 };
  const cases = [
    { isha: 5 }, { isha: 30 }, { fajr: -30 }, { isha: 30, fajr: -30 }, { isha: -30, fajr: 30 },
  ];
  for (const highLat of HIGH_LAT_RULES) {
    for (const adjust of cases) {
      let prev = null;
      for (let i = 0; i < 20; i++) {
        const date = addDays({ year: 2026, month: 6, day: 12 }, i);
        const d = prayerDay({ ...BERLIN, ...date, method: 'mwl', highLat, asr: 'shafi', adjust });
        const label = `${highLat} ${JSON.stringify(adjust)} ${iso(date)}`;
        if (prev) assert.ok(d.times.fajr - prev.times.isha >= MIN, `${label}: Fajr ${hm(d.times.fajr)}, Isha before it ${hm(prev.times.isha)}`);
        const t = PRAYERS.map((p) => d.times[p]);
        assert.ok(t.every((x, j) => j === 0 || x > t[j - 1]), `${label}: ${t.map(hm).join(' ')}`);
        prev = d;
      }
    }
  }
  // Where the night has room, the adjustment is the mosque's minutes exactly.
  const plain = prayerDay({ ...BERLIN, year: 2026, month: 1, day: 15, method: 'mwl', highLat: 'middle', asr: 'shafi' });
  const moved = prayerDay({ ...BERLIN, year: 2026, month: 1, day: 15, method: 'mwl', highLat: 'middle', asr: 'shafi', adjust: { isha: 5, fajr: -3 } });
  assert.equal(moved.times.isha - plain.times.isha, 5 * MIN);
  assert.equal(moved.times.fajr - plain.times.fajr, -3 * MIN);
});
