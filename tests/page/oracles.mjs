// Two reference models of the sun for the page's rules to run on, in place
// of the page's own: astronomy-engine (high-precision ephemeris, its own
// searches for altitude crossings and transits) and PrayTimes.org's praytime
// (its own low-precision sun and hour-angle formulas).  Test dependencies
// only; nothing of them reaches the page.

import * as Astronomy from 'astronomy-engine';
import { PrayTime } from 'praytime';

const HOUR = 3600000;
const MINUTE = 60000;
const DAY = 86400000;
// Sunrise and sunset as the page defines them: the sun's centre 50' below
// the horizon (upper limb, standard refraction).
const HORIZON = -50 / 60;

const key = (lat, lon, d) => lat + ',' + lon + ',' + d.year + '-' + d.month + '-' + d.day;
const meanNoon = (d, lon) => Date.UTC(d.year, d.month - 1, d.day, 12) - (lon / 15) * HOUR;

// astronomy-engine: transits by its hour-angle search, each event by its
// altitude search between solar midnight and noon or noon and the next
// midnight, Asr from the sun's own altitude at that noon.  Every day it
// also notes how clearly the sun passes each altitude it was asked about
// (`margin`, degrees), and gives the rate at which its altitude changes at
// an instant, so that a test can tell an event the sun only grazes.
export function astronomyEngineSun() {
  const days = new Map();
  function dayOf(lat, lon, date) {
    const k = key(lat, lon, date);
    let d = days.get(k);
    if (d) return d;
    const obs = new Astronomy.Observer(lat, lon, 0);
    const mean = meanNoon(date, lon);
    const noon = Astronomy.SearchHourAngle(Astronomy.Body.Sun, obs, 0, new Date(mean - 6 * HOUR)).time;
    const before = Astronomy.SearchHourAngle(Astronomy.Body.Sun, obs, 12, new Date(mean - 18 * HOUR)).time;
    const after = Astronomy.SearchHourAngle(Astronomy.Body.Sun, obs, 12, noon.date).time;
    const alt = (t) => {
      const eq = Astronomy.Equator(Astronomy.Body.Sun, t, obs, true, true);
      return Astronomy.Horizon(t, obs, eq.ra, eq.dec).altitude;
    };
    d = {
      obs, noon, before, after, alt, crossings: new Map(),
      high: alt(noon), lowBefore: alt(before), lowAfter: alt(after),
    };
    days.set(k, d);
    return d;
  }
  function cross(d, direction, altitude) {
    if (!Number.isFinite(altitude)) return NaN;
    const k = direction + ':' + altitude;
    if (!d.crossings.has(k)) {
      const [from, to] = direction > 0 ? [d.before, d.noon] : [d.noon, d.after];
      const r = Astronomy.SearchAltitude(Astronomy.Body.Sun, d.obs, direction, from, to.ut - from.ut, altitude);
      d.crossings.set(k, r ? r.date.getTime() : NaN);
    }
    return d.crossings.get(k);
  }
  // Degrees by which the sun passes (or misses) an altitude on one side of
  // noon: small where the event only just exists or only just does not.
  function margin(d, direction, altitude) {
    const low = direction > 0 ? d.lowBefore : d.lowAfter;
    return Math.min(Math.abs(altitude - low), Math.abs(d.high - altitude));
  }
  const sun = {
    events(lat, lon, date, method, shadow) {
      const d = dayOf(lat, lon, date);
      const z = 90 - d.high;
      const asrAlt = z < 90 ? Math.atan(1 / (shadow + Math.tan((z * Math.PI) / 180))) * (180 / Math.PI) : NaN;
      const targets = {
        fajr: [+1, -method.fajr], sunrise: [+1, HORIZON], asr: [-1, asrAlt], sunset: [-1, HORIZON],
        isha: [-1, method.isha ? -method.isha : NaN], maghribAngle: [-1, method.maghribAngle ? -method.maghribAngle : NaN],
      };
      const out = { noon: d.noon.date.getTime(), margin: {}, target: {} };
      for (const [name, [dir, alt]] of Object.entries(targets)) {
        out[name] = cross(d, dir, alt);
        out.margin[name] = Number.isFinite(alt) ? margin(d, dir, alt) : Infinity;
        out.target[name] = alt;
      }
      return out;
    },
    sunrise(lat, lon, date) {
      return cross(dayOf(lat, lon, date), +1, HORIZON);
    },
    // Degrees per minute at instant t.
    rate(lat, lon, t) {
      const obs = new Astronomy.Observer(lat, lon, 0);
      const at = (ms) => {
        const eq = Astronomy.Equator(Astronomy.Body.Sun, new Date(ms), obs, true, true);
        return Astronomy.Horizon(new Date(ms), obs, eq.ra, eq.dec).altitude;
      };
      return Math.abs(at(t + MINUTE / 2) - at(t - MINUTE / 2));
    },
  };
  return sun;
}

// praytime: its times of a day with no high-latitude adjustment, no minute
// offsets and no rounding, the method's angles set one by one, iterated until
// each event's declination is that of the event itself.
export function praytimeSun() {
  const cache = new Map();
  const value = (x) => (typeof x === 'number' ? x : NaN);
  function run(lat, date, fajr, isha, maghrib, shadow, iterations) {
    const pt = new PrayTime('MWL');
    pt.adjust({
      fajr, isha, maghrib, dhuhr: '0 min', asr: shadow === 2 ? 'Hanafi' : 'Standard',
      highLats: 'None', iterations, rounding: 'none', format: 'x', midnight: 'Standard',
    });
    pt.location([lat, date.lon]);
    const r = pt.times([date.year, date.month, date.day]);
    const t = Object.fromEntries(Object.entries(r).map(([n, v]) => [n, value(v)]));
    // With the sun below the horizon at noon there is no shadow to
    // lengthen, and no Asr; praytime's formula would still give a number.
    if (Math.abs(lat - pt.sunPosition(12).declination) >= 90) t.asr = NaN;
    return t;
  }
  function times(lat, lon, date, fajr, isha, maghrib, shadow) {
    const k = key(lat, lon, date) + [fajr, isha, maghrib, shadow].join(',');
    let t = cache.get(k);
    if (!t) {
      // praytime refines each time from its previous estimate; where the sun
      // misses the angle its estimates swing between a number and none.  A
      // time counts only where two successive rounds agree.
      const d = { ...date, lon };
      const a = run(lat, d, fajr, isha, maghrib, shadow, 6);
      const b = run(lat, d, fajr, isha, maghrib, shadow, 7);
      t = {};
      for (const n of Object.keys(a)) t[n] = Math.abs(a[n] - b[n]) < 1000 ? b[n] : NaN;
      cache.set(k, t);
    }
    return t;
  }
  return {
    events(lat, lon, date, method, shadow) {
      const t = times(lat, lon, date, method.fajr, method.isha || 18, '0 min', shadow);
      const m = method.maghribAngle ? times(lat, lon, date, method.fajr, method.isha || 18, method.maghribAngle, shadow).maghrib : NaN;
      return {
        noon: t.dhuhr, fajr: t.fajr, sunrise: t.sunrise, asr: t.asr, sunset: t.sunset,
        isha: method.isha ? t.isha : NaN, maghribAngle: m,
      };
    },
    sunrise(lat, lon, date) {
      return times(lat, lon, date, 18, 18, '0 min', 1).sunrise;
    },
  };
}

export const addDays = (date, k) => {
  const d = new Date(Date.UTC(date.year, date.month - 1, date.day + k));
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() };
};

export const DAY_MS = DAY;
