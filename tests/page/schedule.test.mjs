// Calendar, schedule and settings logic of the display, in Node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hijriDate, addDays, zoneParts, parseOffset, digits, clampAdjust } from '../../page/src/calendar.mjs';
import { daySchedule, displayState, soundsBetween, zoneInstant } from '../../page/src/schedule.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';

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

