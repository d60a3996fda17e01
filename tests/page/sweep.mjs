#!/usr/bin/env node
// Sweeps the prayer times over many places, methods, rules and days and
// prints figures (`make sweep`); `make test` keeps the lean checks. Three
// parts:
//   rules   every method and high-latitude rule, every day of the chosen
//           years, from 66 degrees south to 72 north: days out of order,
//           nights whose Fajr is not a minute after their Isha, days on
//           which a rule set aside the sun's own sunrise or Maghrib;
//   sun     the shown minutes against astronomy-engine's sun under the same
//           rules, where both suns give the time: the spread of the
//           difference;
//   sounds  a year of sounds handed out in uneven steps, in zones with and
//           without daylight saving and far from their meridian: sounds
//           missed, repeated or out of their interval.
// SWEEP_YEARS (default 2026) lists the years, e.g. SWEEP_YEARS=2000,2026,2076.
import { prayerDay, METHODS, PRAYERS, HIGH_LAT_RULES, PAGE_SUN } from '../../page/src/astro.mjs';
import { daySchedule, soundsDue, zoneInstant } from '../../page/src/schedule.mjs';
import { addDays as civilAddDays, zoneParts } from '../../page/src/calendar.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { astronomyEngineSun, addDays } from './oracles.mjs';

const MIN = 60000;
const YEARS = (process.env.SWEEP_YEARS || '2026').split(',').map(Number).filter((y) => y >= 1900 && y <= 2200);
const LATS = [];
for (let lat = -66; lat <= 72; lat += 6) LATS.push(lat);
const LON = 18.9553;
const methods = Object.keys(METHODS).filter((m) => m !== 'custom');
const pct = (xs, p) => (xs.length ? xs[Math.min(xs.length - 1, Math.floor((p / 100) * xs.length))] : NaN);

function rulesPart() {
  console.log(`== rules: ${LATS.length} latitudes (${LATS[0]} to ${LATS[LATS.length - 1]}), ${methods.length} methods, ${HIGH_LAT_RULES.length} rules, years ${YEARS.join(', ')}`);
  console.log('rule       days      ruled   disorder  crossed  replaced');
  const started = Date.now();
  for (const highLat of HIGH_LAT_RULES) {
    const c = { days: 0, ruled: 0, disorder: 0, crossed: 0, replaced: 0 };
    for (const lat of LATS) {
      methods.forEach((method, k) => {
        const asr = k % 2 ? 'hanafi' : 'shafi';
        const m = METHODS[method];
        for (const year of YEARS) {
          let prev = null;
          for (let i = -1; i < 365; i++) {
            const d = addDays({ year, month: 1, day: 1 }, i);
            const day = prayerDay({ lat, lon: LON, ...d, method, asr, highLat });
            if (prev && !(day.times.fajr - prev.times.isha >= MIN)) c.crossed++;
            prev = day;
            if (i < 0) continue;
            c.days++;
            const t = PRAYERS.map((p) => day.times[p]);
            if (!(t.every(Number.isFinite) && t.every((x, j) => j === 0 || x > t[j - 1]))) c.disorder++;
            if (PRAYERS.some((p) => day.rule[p])) c.ruled++;
            const e = PAGE_SUN.events(lat, LON, d, m, asr === 'hanafi' ? 2 : 1);
            if ((Number.isFinite(e.sunrise) && day.rule.sunrise) || (Number.isFinite(e.sunset) && day.rule.maghrib)) c.replaced++;
          }
        }
      });
    }
    console.log(`${highLat.padEnd(9)} ${String(c.days).padStart(7)} ${String(c.ruled).padStart(9)} ${String(c.disorder).padStart(9)} ${String(c.crossed).padStart(8)} ${String(c.replaced).padStart(9)}`);
  }
  console.log(`(${((Date.now() - started) / 1000).toFixed(0)} s; ruled: days on which a rule gave a time; crossed: nights whose Fajr is less than a minute after their Isha; replaced: days on which a rule set aside the sun's own sunrise or Maghrib)`);
}

const CITIES = [
  ['Makkah', 21.4225, 39.8262, 'ummalqura', 'middle'], ['Cairo', 30.0444, 31.2357, 'egypt', 'middle'],
  ['Jakarta', -6.2088, 106.8456, 'kemenag', 'middle'], ['Kuala Lumpur', 3.139, 101.6869, 'jakim', 'middle'],
  ['Rabat', 34.0209, -6.8416, 'morocco', 'middle'], ['Algiers', 36.7538, 3.0588, 'algeria', 'middle'],
  ['Qum', 34.6416, 50.8746, 'jafari', 'middle'], ['Paris', 48.8566, 2.3522, 'france', 'middle'],
  ['Kazan', 55.7963, 49.1088, 'russia', 'seventh'], ['Doha', 25.2854, 51.531, 'gulf', 'middle'],
  ['London', 51.5074, -0.1278, 'moonsighting', 'lat48'], ['Oslo', 59.9139, 10.7522, 'mwl', 'seventh'],
  ['Reykjavik', 64.1466, -21.9426, 'isna', 'angle'], ['Tromsø', 69.6492, 18.9553, 'turkey', 'lastday'],
  ['Punta Arenas', -53.1638, -70.9171, 'dubai', 'middle'], ['Istanbul', 41.0082, 28.9784, 'turkey', 'middle'],
];

function sunPart() {
  const ae = astronomyEngineSun();
  console.log(`== sun: ${CITIES.length} places, each with its method and rule, both Asr schools, years ${YEARS.join(', ')}, against astronomy-engine`);
  const diffs = [];
  let differentRule = 0;
  const started = Date.now();
  for (const [, lat, lon, method, highLat] of CITIES) {
    for (const asr of ['shafi', 'hanafi']) {
      for (const year of YEARS) {
        for (let i = 0; i < 365; i++) {
          const d = addDays({ year, month: 1, day: 1 }, i);
          const o = { lat, lon, ...d, method, asr, highLat };
          const mine = prayerDay(o);
          const theirs = prayerDay(o, ae);
          for (const p of PRAYERS) {
            if (mine.rule[p] !== theirs.rule[p]) { differentRule++; continue; }
            diffs.push(Math.abs(mine.times[p] - theirs.times[p]) / MIN);
          }
        }
      }
    }
  }
  diffs.sort((a, b) => a - b);
  const over = diffs.filter((x) => x > 1).length;
  console.log(`times ${diffs.length}: shown minute differs by 0: ${diffs.filter((x) => x === 0).length}, by 1: ${diffs.filter((x) => x === 1).length}, by more: ${over}; p99 ${pct(diffs, 99)} min, max ${diffs[diffs.length - 1]} min; given by different rules (the sun grazing an angle): ${differentRule}`);
  console.log(`(${((Date.now() - started) / 1000).toFixed(0)} s)`);
}

const ZONES = [
  ['Paris', 48.8566, 2.3522, 'Europe/Paris', 'mwl', 'middle'], ['Berlin', 52.52, 13.405, 'Europe/Berlin', 'mwl', 'middle'],
  ['London', 51.5074, -0.1278, 'Europe/London', 'mwl', 'angle'], ['Oslo', 59.9139, 10.7522, 'Europe/Oslo', 'mwl', 'seventh'],
  ['Tromsø', 69.6492, 18.9553, 'Europe/Oslo', 'mwl', 'lat48'], ['Tromsø', 69.6492, 18.9553, 'Europe/Oslo', 'qatar', 'middle'],
  ['Reykjavik', 64.1466, -21.9426, 'Atlantic/Reykjavik', 'ummalqura', 'lastday'], ['Toronto', 43.6532, -79.3832, 'America/Toronto', 'isna', 'middle'],
  ['Santiago', -33.4489, -70.6693, 'America/Santiago', 'mwl', 'middle'], ['Kiritimati', 1.8721, -157.4278, 'Pacific/Kiritimati', 'mwl', 'middle'],
  ['Tongatapu', -21.1394, -175.2049, 'Pacific/Tongatapu', 'mwl', 'middle'], ['Apia', -13.8333, -171.7667, 'Pacific/Apia', 'mwl', 'middle'],
  ['Chatham', -43.9535, -176.5597, 'Pacific/Chatham', 'mwl', 'middle'], ['Kashgar', 39.4704, 75.9898, 'Asia/Shanghai', 'karachi', 'middle'],
];

function soundsPart() {
  console.log(`== sounds: ${ZONES.length} places, years ${YEARS.join(', ')}, handed out in steps of 7 s to 71 min`);
  const started = Date.now();
  for (const [name, lat, lon, tz, method, highLat] of ZONES) {
    const s = { ...defaultSettings(), location: { name, lat, lon, tz }, method, highLat };
    let expected = 0;
    let missed = 0;
    let repeated = 0;
    let outside = 0;
    let afterMidnight = 0;
    for (const year of YEARS) {
      const want = new Map();
      for (let d = { year, month: 1, day: 1 }; d.year === year; d = civilAddDays(d, 1)) {
        const iso = d.year + '-' + d.month + '-' + d.day;
        for (const e of daySchedule(s, d).entries) {
          if (e.prayer === 'sunrise') continue;
          want.set(iso + ' ' + e.prayer + ' adhan', e.adhan);
          if (e.iqama > e.adhan && !(e.jumuah && s.jumuah.quietMinutes > 0)) want.set(iso + ' ' + e.prayer + ' iqama', e.iqama);
          const p = zoneParts(e.adhan, tz);
          if (p.day !== d.day) afterMidnight++;
        }
      }
      expected += want.size;
      const from = zoneInstant({ year, month: 1, day: 1 }, 0, 0, tz);
      const to = zoneInstant({ year: year + 1, month: 1, day: 1 }, 0, 0, tz);
      const got = new Map();
      const heard = new Map();
      for (let t = from, i = 0; t < to; i++) {
        const next = Math.min(to, t + [61000, 7000, 3600000 - 13000, 4260000, 60000][i % 5]);
        for (const x of soundsDue(s, t, next, heard)) {
          if (!(x.at > t && x.at <= next)) outside++;
          got.set(x.key, (got.get(x.key) || 0) + 1);
        }
        t = next;
      }
      for (const [k, at] of want) if (!got.has(k) && at >= from && at < to) missed++;
      for (const n of got.values()) if (n > 1) repeated += n - 1;
    }
    console.log(`${(name + ' ' + method + '/' + highLat).padEnd(32)} sounds ${String(expected).padStart(5)}  missed ${missed}  repeated ${repeated}  out of interval ${outside}  adhans after midnight ${afterMidnight}`);
  }
  console.log(`(${((Date.now() - started) / 1000).toFixed(0)} s; a sound whose instant lies outside the swept year counts neither way)`);
}

rulesPart();
sunPart();
soundsPart();
