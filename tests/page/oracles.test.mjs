// The page's prayer times against two reference models of the sun:
// astronomy-engine and praytime, each run through the page's method angles
// and high-latitude rules in place of the page's own sun (oracles.mjs).
//
// - Where the sun gives a time, the page's exact (unrounded) instant lies
//   within 0.25 min of astronomy-engine's.
// - Every shown minute lies within 1 min of the minute each reference gives.
//
// One allowance, stated here and nowhere wider: where the sun only grazes an
// altitude, a tiny difference in its computed position moves the time a lot,
// or decides whether the event happens at all.  The page's sun is accurate to
// 0.01 degrees (Meeus' low-precision formulas); so an exact time may differ by
// as long as the sun takes to move 0.01 degrees at that instant, and a
// difference in the shown minute or in the rule that applied is accepted only
// where, on a day the times depend on, the sun passes one of the altitudes
// involved by less than 0.01 degrees (0.05 against praytime, whose sun is
// coarser), or where a night is so short that the prayers come within a
// minute of each other (see crowded).  How often that happened is printed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prayerDay, METHODS, PRAYERS, REFERENCE_LAT, customMethod } from '../../page/src/astro.mjs';
import { astronomyEngineSun, praytimeSun, addDays } from './oracles.mjs';
import { CASES } from './cases.mjs';
import { PrayTime } from 'praytime';

const MIN = 60000;
const EXACT_MIN = 0.25;
const SUN_ACCURACY_DEG = 0.01;
const GRAZE = { ae: 0.01, pt: 0.05 };

const ae = astronomyEngineSun();
const pt = praytimeSun();
const iso = (d) => d.year + '-' + String(d.month).padStart(2, '0') + '-' + String(d.day).padStart(2, '0');
const hm = (ms) => (Number.isFinite(ms) ? new Date(ms).toISOString().slice(5, 16) : 'none');

// Smallest margin (degrees) by which the sun passes any altitude the day's
// times depend on, by astronomy-engine: the place on the day and the next,
// the reference latitude of the rule, and for the lastday rule every day back
// to the one carried over.
function smallestMargin(o, mine, other) {
  const method = METHODS[o.method];
  const shadow = o.asr === 'hanafi' ? 2 : 1;
  const date = { year: o.year, month: o.month, day: o.day };
  const lats = [o.lat];
  const ref = REFERENCE_LAT[o.highLat] || 48.5;
  lats.push(Math.sign(o.lat || 1) * ref);
  let back = 1;
  for (const c of [mine.carried, other.carried]) {
    if (c) back = Math.max(back, Math.round((Date.UTC(o.year, o.month - 1, o.day) - Date.UTC(c.year, c.month - 1, c.day)) / 86400000) + 1);
  }
  let m = Infinity;
  for (const lat of lats) {
    for (let k = -back; k <= 1; k++) {
      if (lat !== o.lat && (k < -1)) continue;
      const e = ae.events(lat, o.lon, addDays(date, k), method, shadow);
      for (const v of Object.values(e.margin)) m = Math.min(m, v);
    }
  }
  return m;
}

// A night too short to keep the shown prayers a minute apart counts as no
// night (the page then borrows the reference latitude's night): a decision
// taken at the minute, so where either side's times come within a minute of
// it, either outcome is right.
function crowded(times) {
  return PRAYERS.some((p, i) => i > 0 && times[p] - times[PRAYERS[i - 1]] <= MIN);
}

// Compares one day; pushes failures, counts what the allowance excused.
function compareDay(o, failures, excused) {
  const mine = prayerDay(o);
  const label = `${o.method} ${o.lat},${o.lon} ${iso(o)} ${o.asr}/${o.highLat}`;
  for (const [name, sun] of [['ae', ae], ['pt', pt]]) {
    const theirs = prayerDay(o, sun);
    let margin = null;
    const grazing = () => {
      if (margin === null) margin = smallestMargin(o, mine, theirs);
      return margin < GRAZE[name];
    };
    for (const p of PRAYERS) {
      const bySun = mine.rule[p] === null && theirs.rule[p] === null;
      if (name === 'ae' && bySun && Number.isFinite(theirs.exact[p])) {
        const diff = Math.abs(mine.exact[p] - theirs.exact[p]) / MIN;
        // A fixed Isha interval moves with Maghrib, and so does its allowance.
        const at = p === 'isha' && METHODS[o.method].ishaInterval ? theirs.exact.maghrib : theirs.exact[p];
        const rate = ae.rate(o.lat, o.lon, at);
        const allowed = Math.max(EXACT_MIN, SUN_ACCURACY_DEG / rate);
        if (!(diff <= allowed)) failures.push(`exact ${label} ${p}: ${hm(mine.exact[p])} vs ${hm(theirs.exact[p])} (${diff.toFixed(2)} min)`);
        else if (diff > EXACT_MIN) excused.ae++;
      }
      // A rule that bounds a twilight time hands over smoothly, so which of
      // the two gave the time matters only through the minute shown.
      const shown = Math.abs(mine.times[p] - theirs.times[p]) / MIN;
      if (!(shown <= 1)) {
        if (grazing() || crowded(mine.times) || crowded(theirs.times)) { excused[name]++; continue; }
        failures.push(`${name} ${label} ${p}: shown ${hm(mine.times[p])} (${mine.rule[p]}) vs ${hm(theirs.times[p])} (${theirs.rule[p]})`);
      }
    }
  }
}

function report(t, excused) {
  t.diagnostic(`differences accepted where the sun grazes an altitude or a night crowds the prayers: astronomy-engine ${excused.ae}, praytime ${excused.pt}`);
}

test('the existing table: exact times by astronomy-engine, shown minutes by both references', (t) => {
  const failures = [];
  const excused = { ae: 0, pt: 0 };
  for (const c of CASES) {
    const [year, month, day] = c.date;
    compareDay({ lat: c.city.lat, lon: c.city.lon, year, month, day, method: c.method, asr: c.asr, highLat: c.rule }, failures, excused);
  }
  report(t, excused);
  assert.deepEqual(failures, []);
});

test('a twilight that only just happens is found, not replaced by the night-portion rule', () => {
  // Days on which the sun barely reaches the angle: the true time lies on
  // the later (Fajr) or earlier (Isha) side of the middle of the night.
  const table = [
    [{ lat: 51.5074, lon: -0.1278 }, { year: 2026, month: 5, day: 20 }, 'ummalqura', 'fajr', '05-20T00:09'],
    [{ lat: 48.8566, lon: 2.3522 }, { year: 2026, month: 6, day: 30 }, 'karachi', 'isha', '06-30T23:45'],
    [{ lat: 64.1466, lon: -21.9426 }, { year: 2026, month: 8, day: 30 }, 'mwl', 'isha', '08-31T01:02'],
  ];
  for (const [place, date, method, prayer, about] of table) {
    const o = { ...place, ...date, method, asr: 'shafi', highLat: 'middle' };
    const mine = prayerDay(o);
    const theirs = prayerDay(o, ae);
    assert.equal(mine.rule[prayer], null, `${method} ${prayer}`);
    assert.ok(Math.abs(mine.exact[prayer] - theirs.exact[prayer]) <= EXACT_MIN * MIN, `${hm(mine.exact[prayer])} vs ${hm(theirs.exact[prayer])}`);
    assert.ok(Math.abs(theirs.exact[prayer] - Date.parse('2026-' + about + 'Z')) < 1.5 * MIN, hm(theirs.exact[prayer]));
  }
});

// Every day of a year: the tropics, a city where twilight never ends in
// summer, two where it barely ends, and one beyond the polar circle where the
// sun neither sets in summer nor rises in winter.  Each with the rule its
// mosques use, a method of each kind (angles, a fixed Isha, an angle for
// Maghrib, the seasonal curve) and both Asr schools.
const YEAR_PLACES = [
  { name: 'Makkah', lat: 21.4225, lon: 39.8262, rules: ['middle'] },
  { name: 'London', lat: 51.5074, lon: -0.1278, rules: ['middle', 'lat48'] },
  { name: 'Oslo', lat: 59.9139, lon: 10.7522, rules: ['seventh', 'lat45'] },
  { name: 'Reykjavik', lat: 64.1466, lon: -21.9426, rules: ['angle', 'lastday'] },
  { name: 'Tromsø', lat: 69.6492, lon: 18.9553, rules: ['middle', 'seventh', 'angle', 'lat48', 'lat45', 'lastday'] },
];
const YEAR_METHODS = [['mwl', 'shafi'], ['ummalqura', 'hanafi'], ['tehran', 'shafi'], ['moonsighting', 'hanafi'], ['egypt', 'shafi']];

for (const place of YEAR_PLACES) {
  test(`every day of 2026 in ${place.name}`, (t) => {
    const failures = [];
    const excused = { ae: 0, pt: 0 };
    for (let i = 0; i < 365; i++) {
      const date = addDays({ year: 2026, month: 1, day: 1 }, i);
      for (const [method, asr] of YEAR_METHODS) {
        // The rules differ only where twilight or the sun's rising fails;
        // the first rule runs with every method, the others with one each.
        place.rules.forEach((highLat, k) => {
          if (k > 0 && method !== YEAR_METHODS[k % YEAR_METHODS.length][0]) return;
          compareDay({ lat: place.lat, lon: place.lon, ...date, method, asr, highLat }, failures, excused);
        });
      }
    }
    report(t, excused);
    assert.deepEqual(failures.slice(0, 40), []);
  });
}

// The methods added for the communities that expect them, each against its
// own published definition as praytime computes it: praytime's named methods
// where it has one (Jafari, France, Russia), else its angles and Isha minutes
// set to the definition, the method's minutes added by praytime's own
// `tune`.  Places and days where the sun gives every time; every shown
// minute within one of praytime's.
const DEFINITIONS = {
  jafari: { named: 'Jafari', places: [[34.6416, 50.8746], [33.3152, 44.3661], [-33.8688, 151.2093]] }, // Qum, Baghdad, Sydney
  france: { named: 'France', adjust: { maghrib: '0 min' }, places: [[48.8566, 2.3522], [43.2965, 5.3698], [45.764, 4.8357]] }, // Paris, Marseille, Lyon
  russia: { named: 'Russia', adjust: { maghrib: '0 min' }, places: [[55.7963, 49.1088], [43.0367, 44.6678], [55.7558, 37.6173]] }, // Kazan, Vladikavkaz, Moscow
  gulf: { adjust: { fajr: 19.5, isha: '90 min', maghrib: '0 min' }, places: [[25.2854, 51.531], [26.2285, 50.586], [23.588, 58.3829]] },
  morocco: { adjust: { fajr: 19, isha: 17, maghrib: '0 min' }, tune: { sunrise: -3, dhuhr: 5, maghrib: 5 }, places: [[34.0209, -6.8416], [33.5731, -7.5898], [31.6295, -7.9811]] },
  algeria: { adjust: { fajr: 18, isha: 17, maghrib: '0 min' }, tune: { maghrib: 3 }, places: [[36.7538, 3.0588], [35.6971, -0.6308], [22.785, 5.5228]] },
  kemenag: { adjust: { fajr: 20, isha: 18, maghrib: '0 min' }, tune: { dhuhr: 1 }, places: [[-6.2088, 106.8456], [-7.2575, 112.7521], [3.5952, 98.6722]] },
  jakim: { adjust: { fajr: 20, isha: 18, maghrib: '0 min' }, tune: { dhuhr: 1 }, places: [[3.139, 101.6869], [5.4141, 100.3288], [1.4927, 103.7414]] },
};

test('each added method against its published definition, by praytime', () => {
  const failures = [];
  let compared = 0;
  for (const [method, def] of Object.entries(DEFINITIONS)) {
    for (const [lat, lon] of def.places) {
      for (const [year, month, day] of [[2026, 3, 20], [2026, 6, 21], [2026, 9, 23], [2026, 12, 21]]) {
        const pt = new PrayTime(def.named || 'MWL');
        pt.adjust({ ...(def.adjust || {}), highLats: 'None', format: 'x', rounding: 'none', iterations: 7 });
        if (def.tune) pt.tune(def.tune);
        pt.location([lat, lon]).timezone('UTC');
        const theirs = pt.times([year, month, day]);
        const mine = prayerDay({ lat, lon, year, month, day, method, asr: 'shafi', highLat: 'middle' });
        const keys = { fajr: 'fajr', sunrise: 'sunrise', dhuhr: 'dhuhr', asr: 'asr', maghrib: 'maghrib', isha: 'isha' };
        for (const [p, k] of Object.entries(keys)) {
          if (mine.rule[p] !== null || typeof theirs[k] !== 'number') continue;
          compared++;
          const d = Math.abs(mine.times[p] - theirs[k]) / MIN;
          if (!(d <= 1)) failures.push(`${method} ${lat},${lon} ${year}-${month}-${day} ${p}: ${hm(mine.times[p])} vs ${hm(theirs[k])}`);
        }
      }
    }
  }
  assert.ok(compared > 500, `${compared} times compared`);
  assert.deepEqual(failures, []);
});

test('the custom method: its angles or Isha minutes and its minutes, held within their limits', () => {
  const base = { lat: 48.8566, lon: 2.3522, year: 2026, month: 3, day: 20, asr: 'shafi', highLat: 'middle' };
  const custom = (c) => prayerDay({ ...base, method: customMethod(c) });
  // The same angles as a listed method give its times.
  assert.deepEqual(custom({ fajr: 12, isha: 12 }).times, prayerDay({ ...base, method: 'france' }).times);
  const byMinutes = custom({ fajr: 19.5, ishaMinutes: 90 });
  assert.deepEqual(byMinutes.times, prayerDay({ ...base, method: 'gulf' }).times);
  const moved = custom({ fajr: 18, isha: 17, offsets: { fajr: -5, dhuhr: 3, maghrib: 2, isha: 10 } });
  const plain = custom({ fajr: 18, isha: 17 });
  assert.deepEqual(PRAYERS.map((p) => (moved.times[p] - plain.times[p]) / MIN), [-5, 0, 3, 0, 2, 10]);
  // Outside the limits, the nearest limit; unreadable values, the defaults.
  assert.deepEqual(customMethod({ fajr: 40, isha: 2, ishaMinutes: -5, offsets: { asr: 99 } }),
    { name: METHODS.custom.name, fajr: 25, isha: 10, offsets: { asr: 30 }, custom: true });
  assert.deepEqual(customMethod({ fajr: 'x', isha: null, ishaMinutes: 'y' }),
    { name: METHODS.custom.name, fajr: 18, isha: 17, offsets: {}, custom: true });
  // Every listed method names its source.
  for (const [k, m] of Object.entries(METHODS)) assert.ok(typeof m.source === 'string' && m.source.length > 10, k);
});
