// Calendar, schedule and settings logic of the display, in Node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hijriDate, addDays, zoneParts, parseOffset, digits, clampAdjust } from '../../page/src/calendar.mjs';
import { daySchedule, displayState, soundsBetween, soundsDue, zoneInstant } from '../../page/src/schedule.mjs';
import { defaultSettings, CITIES } from '../../page/src/settings.mjs';

const MIN = 60000;

test('known Umm al-Qura dates', () => {
  const table = [
    [{ year: 2025, month: 3, day: 1 }, 0, [1446, 9, 1]],
    [{ year: 2025, month: 3, day: 1 }, 1, [1446, 9, 2]],
    [{ year: 2025, month: 3, day: 1 }, -1, [1446, 8, 29]],
    [{ year: 2025, month: 3, day: 30 }, 0, [1446, 10, 1]],
  ];
  for (const [date, adj, [y, m, d]] of table) {
    const h = hijriDate(date, adj);
    assert.deepEqual([h.year, h.month, h.day], [y, m, d], JSON.stringify([date, adj]));
  }
  assert.equal(hijriDate({ year: 2025, month: 3, day: 1 }, 0).monthName, 'رمضان');
});

test('for every adjustment the Hijri date never skips or repeats a day', () => {
  for (let adj = -2; adj <= 2; adj++) {
    let date = { year: 2025, month: 1, day: 1 };
    let prev = hijriDate(date, adj);
    for (let i = 0; i < 800; i++) {
      date = addDays(date, 1);
      const h = hijriDate(date, adj);
      const nextDay = h.day === prev.day + 1 && h.month === prev.month && h.year === prev.year;
      const nextMonth = h.day === 1 && prev.day >= 29 && (h.month === prev.month + 1 || (prev.month === 12 && h.month === 1 && h.year === prev.year + 1));
      assert.ok(nextDay || nextMonth, `adjust ${adj}: ${JSON.stringify(prev)} -> ${JSON.stringify(h)}`);
      prev = h;
    }
  }
});

test('adjustments outside -2..+2 are held at the limits', () => {
  assert.deepEqual([5, -9, 1.4, 'x', -2].map(clampAdjust), [2, -2, 1, 0, -2]);
});

test('time zones: IANA names and fixed offsets', () => {
  assert.deepEqual([parseOffset('+3'), parseOffset('-4.5'), parseOffset('+05:30'), parseOffset('UTC-2'), parseOffset('Asia/Riyadh')], [3, -4.5, 5.5, -2, null]);
  const t = Date.UTC(2026, 6, 1, 23, 30);
  assert.equal(zoneParts(t, 'Asia/Riyadh').day, 2);
  assert.equal(zoneParts(t, 'Asia/Riyadh').hour, 2);
  assert.equal(zoneParts(t, '+3').hour, 2);
  assert.equal(zoneParts(t, 'America/New_York').hour, 19); // daylight saving
  assert.equal(zoneInstant({ year: 2026, month: 7, day: 1 }, 19, 30, 'America/New_York'), t);
  assert.equal(zoneInstant({ year: 2026, month: 1, day: 15 }, 19, 30, 'America/New_York'), Date.UTC(2026, 0, 16, 0, 30));
  assert.equal(digits('12:05', 'arab'), '١٢:٠٥');
  assert.equal(digits('12:05', 'latn'), '12:05');
});

function settings(over = {}) {
  return { ...defaultSettings(), ...over };
}

test('iqama after the adhan, at a fixed time, never before the adhan', () => {
  const s = settings({
    iqama: {
      fajr: { mode: 'after', minutes: 25, time: '' },
      dhuhr: { mode: 'fixed', minutes: 0, time: '13:00' },
      asr: { mode: 'fixed', minutes: 0, time: '06:00' },
      maghrib: { mode: 'after', minutes: 0, time: '' },
      isha: { mode: 'fixed', minutes: 0, time: 'bad' },
    },
  });
  const date = { year: 2026, month: 5, day: 12 };
  const e = Object.fromEntries(daySchedule(s, date).entries.map((x) => [x.prayer, x]));
  assert.equal(e.fajr.iqama - e.fajr.adhan, 25 * MIN);
  assert.equal(e.dhuhr.iqama, zoneInstant(date, 13, 0, 'Asia/Riyadh'));
  assert.equal(e.asr.iqama, e.asr.adhan, 'a fixed time before the adhan falls back to the adhan');
  assert.equal(e.maghrib.iqama, e.maghrib.adhan);
  assert.equal(e.isha.iqama, e.isha.adhan, 'an unreadable time gives no wait');
  assert.ok(Number.isNaN(e.sunrise.iqama));
});

test('Friday: Jumu\'ah replaces Dhuhr with its own iqama; other days do not', () => {
  const s = settings({ jumuah: { enabled: true, iqama: { mode: 'after', minutes: 40, time: '' } } });
  const fri = daySchedule(s, { year: 2026, month: 5, day: 15 });
  const thu = daySchedule(s, { year: 2026, month: 5, day: 14 });
  const dF = fri.entries.find((x) => x.prayer === 'dhuhr');
  const dT = thu.entries.find((x) => x.prayer === 'dhuhr');
  assert.equal(dF.jumuah, true);
  assert.equal(dF.iqama - dF.adhan, 40 * MIN);
  assert.equal(dT.jumuah, false);
  assert.equal(dT.iqama - dT.adhan, s.iqama.dhuhr.minutes * MIN);
  const off = daySchedule(settings({ jumuah: { enabled: false, iqama: { mode: 'after', minutes: 40, time: '' } } }), { year: 2026, month: 5, day: 15 });
  assert.equal(off.entries.find((x) => x.prayer === 'dhuhr').jumuah, false);
});

test('Umm al-Qura in Ramadan by the Hijri calendar: Isha two hours after Maghrib', () => {
  const s = settings({ method: 'ummalqura' });
  const inRamadan = daySchedule(s, { year: 2025, month: 3, day: 10 });
  const before = daySchedule(s, { year: 2025, month: 2, day: 27 });
  const gap = (d) => (d.entries[5].adhan - d.entries[4].adhan) / MIN;
  assert.equal(inRamadan.ramadan, true);
  assert.equal(gap(inRamadan), 120);
  assert.equal(before.ramadan, false);
  assert.equal(gap(before), 90);
  // The Hijri adjustment moves the start of Ramadan with it.
  const shifted = daySchedule(settings({ method: 'ummalqura', hijriAdjust: 1 }), { year: 2025, month: 2, day: 28 });
  assert.equal(shifted.ramadan, true);
});

test('the Hijri date turns at Maghrib where the mosque chooses so, else at midnight', () => {
  // 28 February 2025 is 29 Sha'ban 1446; Ramadan begins on 1 March.
  const date = { year: 2025, month: 2, day: 28 };
  const atMaghrib = settings({ hijriAtMaghrib: true });
  const maghrib = daySchedule(atMaghrib, date).entries.find((x) => x.prayer === 'maghrib').adhan;
  const shown = (s, t) => { const h = displayState(s, t).hijri; return [h.month, h.day]; };
  const cases = [
    [atMaghrib, maghrib - 1000, [8, 29]],
    [atMaghrib, maghrib, [9, 1]],
    [settings(), maghrib, [8, 29]],
    [settings({ hijriAtMaghrib: true, hijriAdjust: 1 }), maghrib, [9, 2]],
    [atMaghrib, zoneInstant({ year: 2025, month: 3, day: 1 }, 0, 30, 'Asia/Riyadh'), [9, 1]],
    [settings(), zoneInstant({ year: 2025, month: 3, day: 1 }, 0, 30, 'Asia/Riyadh'), [9, 1]],
  ];
  for (const [s, t, want] of cases) assert.deepEqual(shown(s, t), want, new Date(t).toISOString());
});

test('display phases around a prayer, and the next prayer across midnight', () => {
  const s = settings({ prayerMinutes: 10, adhkarMinutes: 5 });
  const day = daySchedule(s, { year: 2026, month: 5, day: 12 });
  const asr = day.entries.find((x) => x.prayer === 'asr');
  const cases = [
    [asr.adhan - 1000, 'normal', 'asr'],
    [asr.adhan, 'iqama', 'maghrib'],
    [asr.iqama - 1, 'iqama', 'maghrib'],
    [asr.iqama, 'prayer', 'maghrib'],
    [asr.iqama + 10 * MIN, 'adhkar', 'maghrib'],
    [asr.iqama + 15 * MIN, 'normal', 'maghrib'],
  ];
  for (const [t, phase, next] of cases) {
    const st = displayState(s, t);
    assert.equal(st.phase, phase, new Date(t).toISOString());
    assert.equal(st.next.prayer, next);
  }
  const isha = day.entries.find((x) => x.prayer === 'isha');
  const late = displayState(s, isha.iqama + 60 * MIN);
  const tomorrow = daySchedule(s, { year: 2026, month: 5, day: 13 });
  assert.equal(late.next.prayer, 'fajr');
  assert.equal(late.next.adhan, tomorrow.entries[0].adhan);
});

test('sounds: full, short or none per prayer, and the iqama call', () => {
  const s = settings({ sound: { fajr: 'none', dhuhr: 'short', asr: 'full', maghrib: 'full', isha: 'full' }, iqamaSound: true });
  const day = daySchedule(s, { year: 2026, month: 5, day: 12 });
  const start = day.entries[0].adhan - MIN;
  const end = day.entries[5].iqama + MIN;
  const got = soundsBetween(s, start, end).map((x) => x.prayer + ':' + x.file);
  assert.deepEqual(got, [
    'fajr:iqama_short.m4a', 'dhuhr:adhan_short.m4a', 'dhuhr:iqama_short.m4a', 'asr:adhan.m4a', 'asr:iqama_short.m4a',
    'maghrib:adhan.m4a', 'maghrib:iqama_short.m4a', 'isha:adhan.m4a', 'isha:iqama_short.m4a',
  ]);
  const asr = day.entries[3];
  assert.deepEqual(soundsBetween(s, asr.adhan - 1000, asr.adhan).map((x) => x.at), [asr.adhan]);
  assert.deepEqual(soundsBetween(s, asr.adhan, asr.adhan + 1000), [], 'an interval is open at its start');
  const quiet = settings({ iqamaSound: false });
  assert.ok(soundsBetween(quiet, start, end).every((x) => x.file !== 'iqama_short.m4a'));
});

test('a wall-clock time the clocks skip is read after the gap, one the clocks show twice the first time', () => {
  const cases = [
    // Gaps: 01:00-02:00 in London, 02:00-03:00 in Toronto and Berlin.
    [{ year: 2026, month: 3, day: 29 }, 1, 30, 'Europe/London', Date.UTC(2026, 2, 29, 1, 30)],
    [{ year: 2026, month: 3, day: 8 }, 2, 30, 'America/Toronto', Date.UTC(2026, 2, 8, 7, 30)],
    [{ year: 2026, month: 3, day: 29 }, 2, 0, 'Europe/Berlin', Date.UTC(2026, 2, 29, 1, 0)],
    // Folds: the earlier of the two instants.
    [{ year: 2026, month: 10, day: 25 }, 1, 30, 'Europe/London', Date.UTC(2026, 9, 25, 0, 30)],
    [{ year: 2026, month: 11, day: 1 }, 1, 30, 'America/Toronto', Date.UTC(2026, 10, 1, 5, 30)],
    // Either side of a change, and a zone without one.
    [{ year: 2026, month: 3, day: 29 }, 0, 59, 'Europe/London', Date.UTC(2026, 2, 29, 0, 59)],
    [{ year: 2026, month: 3, day: 29 }, 2, 0, 'Europe/London', Date.UTC(2026, 2, 29, 1, 0)],
    [{ year: 2026, month: 3, day: 29 }, 4, 0, 'Asia/Riyadh', Date.UTC(2026, 2, 29, 1, 0)],
  ];
  for (const [date, h, m, tz, want] of cases) {
    assert.equal(new Date(zoneInstant(date, h, m, tz)).toISOString(), new Date(want).toISOString(), `${tz} ${h}:${m}`);
  }
  // A fixed iqama inside the gap: after it, in both zones.
  for (const [id, date, time, want] of [['london', { year: 2026, month: 3, day: 29 }, '01:30', '02:30'], ['toronto', { year: 2026, month: 3, day: 8 }, '02:30', '03:30']]) {
    const c = CITIES.find((x) => x.id === id);
    const s = settings({
      cityId: id, location: { name: c.name, lat: c.lat, lon: c.lon, tz: c.tz }, method: c.method,
      iqama: { ...defaultSettings().iqama, fajr: { mode: 'fixed', minutes: 0, time } },
    });
    // The adhan moved out of the way so that the fixed time decides.
    s.adjust = { ...s.adjust, fajr: -300 };
    const e = daySchedule(s, date).entries[0];
    const p = zoneParts(e.iqama, c.tz);
    assert.equal(String(p.hour).padStart(2, '0') + ':' + String(p.minute).padStart(2, '0'), want, id);
  }
});

// Every adhan and iqama of every day of a year, as each day's schedule
// holds it, against the sounds handed out over the year in consecutive
// intervals of uneven lengths: each exactly once, at its time.  After
// midnight (an Isha of the day before), across the changes of daylight
// saving, and in zones more than twelve hours ahead of the sun.
const YEAR_SOUND_PLACES = [
  { name: 'Paris', lat: 48.8566, lon: 2.3522, tz: 'Europe/Paris', method: 'mwl', highLat: 'middle' },
  { name: 'Berlin', lat: 52.52, lon: 13.405, tz: 'Europe/Berlin', method: 'mwl', highLat: 'middle' },
  { name: 'London', lat: 51.5074, lon: -0.1278, tz: 'Europe/London', method: 'mwl', highLat: 'angle' },
  { name: 'Oslo', lat: 59.9139, lon: 10.7522, tz: 'Europe/Oslo', method: 'mwl', highLat: 'seventh' },
  { name: 'Tromsø', lat: 69.6492, lon: 18.9553, tz: 'Europe/Oslo', method: 'ummalqura', highLat: 'lat48' },
  { name: 'Kiritimati', lat: 1.8721, lon: -157.4278, tz: 'Pacific/Kiritimati', method: 'mwl', highLat: 'middle' },
  { name: 'Tonga', lat: -21.1394, lon: -175.2049, tz: 'Pacific/Tongatapu', method: 'mwl', highLat: 'middle' },
  { name: 'Apia', lat: -13.8333, lon: -171.7667, tz: 'Pacific/Apia', method: 'mwl', highLat: 'middle' },
];

function placeSettings(pl) {
  return settings({ location: { name: pl.name, lat: pl.lat, lon: pl.lon, tz: pl.tz }, method: pl.method, highLat: pl.highLat });
}

for (const pl of YEAR_SOUND_PLACES) {
  test(`every sound of 2026 in ${pl.name} plays once, at its time`, () => {
    const s = placeSettings(pl);
    const want = [];
    let afterMidnight = 0;
    for (let d = { year: 2026, month: 1, day: 1 }; d.year === 2026; d = addDays(d, 1)) {
      const day = daySchedule(s, d);
      const iso = d.year + '-' + d.month + '-' + d.day;
      for (const e of day.entries) {
        if (e.prayer === 'sunrise') continue;
        assert.ok(Number.isFinite(e.adhan), `${iso} ${e.prayer}`);
        const p = zoneParts(e.adhan, pl.tz);
        // Each on its own day; Maghrib and Isha may pass midnight.
        const own = p.year === d.year && p.month === d.month && p.day === d.day;
        const next = addDays(d, 1);
        const nextDay = p.year === next.year && p.month === next.month && p.day === next.day;
        assert.ok(own || (nextDay && (e.prayer === 'isha' || e.prayer === 'maghrib')), `${iso} ${e.prayer} on ${p.month}-${p.day}`);
        if (!own) afterMidnight++;
        want.push(iso + ' ' + e.prayer + ' adhan@' + e.adhan);
        if (e.iqama > e.adhan && !(e.jumuah && s.jumuah.quietMinutes > 0)) want.push(iso + ' ' + e.prayer + ' iqama@' + e.iqama);
      }
    }
    const from = zoneInstant({ year: 2026, month: 1, day: 1 }, 0, 0, pl.tz);
    const to = zoneInstant({ year: 2027, month: 1, day: 1 }, 0, 0, pl.tz);
    const got = [];
    const heard = new Map();
    // Steps of 7 s to 71 min, some ending on a whole minute.
    for (let t = from, i = 0; t < to; i++) {
      const next = Math.min(to, t + [61000, 7000, 3600000 - 13000, 4260000, 60000][i % 5]);
      for (const x of soundsDue(s, t, next, heard)) {
        assert.ok(x.at > t && x.at <= next);
        got.push(x.key + '@' + x.at);
      }
      t = next;
    }
    want.sort();
    got.sort();
    assert.deepEqual(got, want);
    if (pl.name === 'Paris' || pl.name === 'Berlin') assert.ok(afterMidnight > 30, `Isha after midnight on ${afterMidnight} days`);
  });
}

test('Umm al-Qura in a short night: each Isha before the next Fajr, also where Ramadan begins or ends', () => {
  // Ramadan 1437: 6 June to 5 July 2016; Reykjavik's nights then last about
  // three hours, shorter than Isha's 120 minutes and Fajr's share.
  const s = settings({ location: { name: 'Reykjavik', lat: 64.1466, lon: -21.9426, tz: 'Atlantic/Reykjavik' }, method: 'ummalqura', highLat: 'middle' });
  const bad = [];
  let squeezed = 0;
  for (let d = { year: 2016, month: 5, day: 30 }; !(d.month === 7 && d.day === 12); d = addDays(d, 1)) {
    const today = daySchedule(s, d);
    const next = daySchedule(s, addDays(d, 1));
    const gap = next.entries[0].adhan - today.entries[5].adhan;
    if (!(gap >= MIN)) bad.push(`${d.month}-${d.day}: Fajr ${(gap / MIN).toFixed(1)} min after Isha`);
    if (gap === MIN) squeezed++;
  }
  assert.deepEqual(bad, []);
  assert.ok(squeezed > 20, `${squeezed} nights kept apart by a minute`);
  assert.equal(daySchedule(s, { year: 2016, month: 6, day: 6 }).ramadan, true);
  assert.equal(daySchedule(s, { year: 2016, month: 6, day: 5 }).ramadan, false);
});

test('settings that move the day\'s times: a prayer that has called does not call again', () => {
  const s = placeSettings(YEAR_SOUND_PLACES[0]);
  const date = { year: 2026, month: 6, day: 10 };
  const isha = daySchedule(s, date).entries[5];
  const heard = new Map();
  assert.deepEqual(soundsDue(s, isha.adhan - MIN, isha.adhan, heard).map((x) => x.kind), ['adhan']);
  // Ten minutes on, the mosque moves Isha half an hour later.
  const later = { ...s, adjust: { ...s.adjust, isha: 30 } };
  const moved = daySchedule(later, date).entries[5];
  assert.equal(moved.adhan, isha.adhan + 30 * MIN);
  const due = soundsDue(later, isha.adhan + 10 * MIN, moved.iqama + MIN, heard);
  assert.deepEqual(due.map((x) => x.kind + '@' + x.at), ['iqama@' + moved.iqama]);
  // The same interval without the memory would call the adhan twice.
  assert.deepEqual(soundsBetween(later, isha.adhan + 10 * MIN, moved.iqama + MIN).map((x) => x.kind), ['adhan', 'iqama']);
  // The next day's Isha calls again.
  const tomorrow = daySchedule(later, addDays(date, 1)).entries[5];
  assert.deepEqual(soundsDue(later, tomorrow.adhan - MIN, tomorrow.adhan, heard).map((x) => x.prayer), ['isha']);
});

