// The mosque's own material, in Node: its CSV timetable and days set by hand,
// the moments of its day (Jumu'ah, the night, tomorrow after Isha, Ramadan),
// announcements in turn, its recordings and the settings file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { parseTimetableCsv, coverage, givenTimes, cleanDays, columnOf } from '../../page/src/timetable.mjs';
import { daySchedule, displayState, soundsBetween, zoneInstant } from '../../page/src/schedule.mjs';
import { standbyWindow } from '../../page/src/day-modes.mjs';
import { activeAnnouncements, announcementAt, cleanAnnouncements, secondsFor, MIN_SECONDS } from '../../page/src/announcements.mjs';
import { sourceFor, volumeOf, checkRecording } from '../../page/src/sounds.mjs';
import { exportText, importText, crc32, toBase64, fromBase64 } from '../../page/src/settings-file.mjs';
import { defaultSettings, fromStored } from '../../page/src/settings.mjs';
import { decodeTable } from '../../page/src/settings-material.mjs';

const MIN = 60000;
const riyadhAt = (y, mo, d, h, mi) => Date.UTC(y, mo - 1, d, h - 3, mi); // UTC+3 all year
const settings = (over = {}) => ({ ...defaultSettings(), ...over });

const GOOD = [
  'date,fajr,sunrise,dhuhr,asr,maghrib,isha',
  '2026-05-12,04:20,05:44,12:16,15:35,18:49,20:19',
  '2026-05-13,4:19,5:44,12:16,15:35,18:50,20:20',
].join('\n');

test('good timetables in the forms spreadsheets write', () => {
  const day12 = { fajr: '04:20', sunrise: '05:44', dhuhr: '12:16', asr: '15:35', maghrib: '18:49', isha: '20:19' };
  const cases = [
    ['comma, ISO dates', GOOD, '2026-05-12', day12],
    // A day over 12 tells the file's dates are day first.
    ['semicolon, day/month/year, CRLF and a BOM', '\uFEFFDate;Fajr;Sunrise;Dhuhr;Asr;Maghrib;Isha\r\n12/05/2026;04:20;05:44;12:16;15:35;18:49;20:19\r\n13/05/2026;04:19;05:44;12:16;15:35;18:50;20:20\r\n', '2026-05-12', day12],
    ['tab, Arabic headers and digits', 'التاريخ\tالفجر\tالشروق\tالظهر\tالعصر\tالمغرب\tالعشاء\n١٢/٠٥/٢٠٢٦\t٠٤:٢٠\t٠٥:٤٤\t١٢:١٦\t١٥:٣٥\t١٨:٤٩\t٢٠:١٩', '2026-05-12', day12],
    ['quoted cells, blank and empty lines, an unknown column', 'day name,date,fajr,sunrise,dhuhr,asr,maghrib,isha\n\n"Tue, 12",2026/5/12,"04:20",05:44,12:16,15:35,18:49,20:19\n,,,,,,,\n', '2026-05-12', day12],
    ['iqama columns, one cell left empty', 'date,fajr,fajr_iqama,sunrise,dhuhr,Dhuhr Jamaat,asr,iqama asr,maghrib,isha\n12.05.2026,04:20,04:45,05:44,12:16,12:45,15:35,,18:49,20:19',
      '2026-05-12', { ...day12, iqama: { fajr: '04:45', dhuhr: '12:45' } }],
    ['Isha past midnight', 'date,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-06-21,01:40,03:50,13:20,17:50,22:50,00:40', '2026-06-21',
      { fajr: '01:40', sunrise: '03:50', dhuhr: '13:20', asr: '17:50', maghrib: '22:50', isha: '00:40' }],
  ];
  for (const [name, text, iso, day] of cases) {
    const r = parseTimetableCsv(text);
    assert.equal(r.ok, true, name + ': ' + r.error);
    assert.deepEqual(r.days[iso], day, name);
  }
  const r = parseTimetableCsv(GOOD);
  assert.deepEqual([r.first, r.last, r.count], ['2026-05-12', '2026-05-13', 2]);
});

test('a bad line refuses the whole file and is named', () => {
  const head = 'date,fajr,sunrise,dhuhr,asr,maghrib,isha\n';
  const ok = '2026-05-12,04:20,05:44,12:16,15:35,18:49,20:19\n';
  const cases = [
    ['an hour past 23', head + ok + '2026-05-13,04:19,05:44,12:16,15:35,25:50,20:20', 3, /وقت المغرب "25:50" غير مقروء/],
    ['a 12-hour file', head + ok + ok.replace('2026-05-12', '2026-05-13').replace('15:35', '3:35'), 3, /ليست مرتبة.*العصر 03:35/],
    ['a day that does not exist', head + '31/02/2026,04:20,05:44,12:16,15:35,18:49,20:19', 2, /التاريخ "31\/02\/2026" غير مقروء/],
    ['a date without its year', head + '12/05,04:20,05:44,12:16,15:35,18:49,20:19', 2, /التاريخ "12\/05"/],
    ['a date twice', head + ok + '\n' + ok, 4, /2026-05-12 مكرر \(ورد في السطر 2\)/],
    ['a missing column', 'date,fajr,sunrise,dhuhr,asr,isha\n' + ok, 1, /لا يوجد عمود "maghrib"/],
    ['a short line', head + ok + '2026-05-13,04:19,05:44', 3, /عدد الأعمدة 3 والمطلوب 7/],
    ['an iqama before its adhan', 'date,fajr,sunrise,dhuhr,asr,asr_iqama,maghrib,isha\n2026-05-12,04:20,05:44,12:16,15:35,15:20,18:49,20:19', 2, /إقامة العصر 15:20 قبل أذانها 15:35/],
    ['minutes without two digits', head + '2026-05-12,04:2,05:44,12:16,15:35,18:49,20:19', 2, /وقت الفجر "04:2"/],
  ];
  for (const [name, text, line, message] of cases) {
    const r = parseTimetableCsv(text);
    assert.equal(r.ok, false, name);
    assert.equal(r.line, line, name);
    assert.match(r.error, new RegExp('^السطر ' + line + ': '), name);
    assert.match(r.error, message, name);
    assert.equal(r.days, undefined, name + ': nothing half-read');
  }
  for (const text of ['', '\n\n', 'date,fajr,sunrise,dhuhr,asr,maghrib,isha\n']) assert.equal(parseTimetableCsv(text).ok, false);
});

test('header words', () => {
  const table = [['Date', 'date'], ['SHURUQ', 'sunrise'], ['zuhr', 'dhuhr'], ['isha_iqama', 'iqama:isha'], ['Iqamah-Fajr', 'iqama:fajr'],
    ['إقامة العصر', 'iqama:asr'], ['اقامة المغرب', 'iqama:maghrib'], ['sunrise_iqama', null], ['hijri', null]];
  for (const [h, col] of table) assert.equal(columnOf(h), col, h);
});

test('imported days win over the calculation for their dates only; a day set by hand wins over both', () => {
  const table = parseTimetableCsv('date,fajr,sunrise,dhuhr,asr,maghrib,isha,isha_iqama\n'
    + '2026-05-12,04:00,05:30,12:00,15:00,18:30,20:00,20:30\n2026-05-13,04:01,05:31,12:01,15:01,18:31,23:59,00:20').days;
  const s = settings({ timetable: table, overrides: { '2026-05-13': { asr: '15:30', iqama: { asr: '15:50' } } } });
  const calc = settings();
  const at = (date, p) => daySchedule(s, date).entries.find((e) => e.prayer === p);
  const d12 = { year: 2026, month: 5, day: 12 };
  const d13 = { year: 2026, month: 5, day: 13 };
  const d14 = { year: 2026, month: 5, day: 14 };
  assert.equal(at(d12, 'fajr').adhan, riyadhAt(2026, 5, 12, 4, 0));
  assert.equal(at(d12, 'isha').iqama, riyadhAt(2026, 5, 12, 20, 30), 'the iqama column');
  assert.equal(at(d12, 'asr').iqama, riyadhAt(2026, 5, 12, 15, 20), 'no column: the settings\' 20 minutes');
  assert.equal(at(d12, 'fajr').rule, undefined);
  assert.equal(at(d13, 'asr').adhan, riyadhAt(2026, 5, 13, 15, 30), 'set by hand');
  assert.equal(at(d13, 'asr').iqama, riyadhAt(2026, 5, 13, 15, 50));
  assert.equal(at(d13, 'dhuhr').adhan, riyadhAt(2026, 5, 13, 12, 1), 'the rest of the day from the table');
  assert.equal(at(d13, 'isha').iqama, riyadhAt(2026, 5, 14, 0, 20), 'an iqama past midnight');
  assert.deepEqual(daySchedule(s, d14).entries, daySchedule(calc, d14).entries, 'after the table: the calculation');
  assert.equal(daySchedule(s, d14).source, 'calc');
  // A day set by hand with only Maghrib: the rest is calculated.
  const hand = settings({ overrides: { '2026-05-14': { maghrib: '19:00' } } });
  const e = daySchedule(hand, d14).entries;
  assert.equal(e.find((x) => x.prayer === 'maghrib').adhan, riyadhAt(2026, 5, 14, 19, 0));
  assert.equal(e.find((x) => x.prayer === 'fajr').adhan, daySchedule(calc, d14).entries[0].adhan);
  // Isha written before Maghrib belongs to the night after midnight.
  const late = settings({ timetable: parseTimetableCsv('date,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-06-21,01:40,03:50,13:20,17:50,22:50,00:40').days });
  assert.equal(daySchedule(late, { year: 2026, month: 6, day: 21 }).entries[5].adhan, riyadhAt(2026, 6, 22, 0, 40));
  // Friday keeps Jumu'ah's own iqama.
  const fri = settings({ timetable: parseTimetableCsv('date,fajr,sunrise,dhuhr,dhuhr_iqama,asr,maghrib,isha\n2026-05-15,04:00,05:30,12:00,12:10,15:00,18:30,20:00').days });
  const j = daySchedule(fri, { year: 2026, month: 5, day: 15 }).entries[2];
  assert.equal(j.jumuah, true);
  assert.equal(j.iqama, j.adhan + 30 * MIN);
  assert.equal(givenTimes(s, { year: 2026, month: 5, day: 20 }), null);
});

test('what the table covers, and the warning before it runs out', () => {
  const days = { '2026-05-01': {}, '2026-05-02': {}, '2026-05-04': {}, '2026-05-31': {} };
  const cases = [
    ['2026-04-01', { daysLeft: 60, warn: false, over: false }],
    ['2026-05-10', { daysLeft: 21, warn: false, over: false }],
    ['2026-05-18', { daysLeft: 13, warn: true, over: false }],
    ['2026-05-31', { daysLeft: 0, warn: true, over: false }],
    ['2026-06-01', { daysLeft: -1, warn: false, over: true }],
  ];
  for (const [today, want] of cases) {
    const c = coverage(days, today);
    assert.deepEqual({ daysLeft: c.daysLeft, warn: c.warn, over: c.over }, want, today);
    assert.deepEqual([c.first, c.last, c.count, c.missing], ['2026-05-01', '2026-05-31', 4, 27]);
  }
  assert.equal(coverage({}, '2026-05-01'), null);
});

test('stored days are checked again: damaged ones are dropped', () => {
  const good = { fajr: '04:00', sunrise: '05:30', dhuhr: '12:00', asr: '15:00', maghrib: '18:30', isha: '20:00' };
  const bad = [];
  const out = cleanDays({
    '2026-05-12': good,
    '2026-05-13': { ...good, asr: '11:00' },
    '2026-05-14': { ...good, isha: '8pm' },
    '2026-02-30': good,
    '2026-05-15': { ...good, iqama: { sunrise: '06:00' } },
  }, true, bad);
  assert.deepEqual(Object.keys(out), ['2026-05-12']);
  assert.deepEqual(bad.sort(), ['2026-02-30', '2026-05-13', '2026-05-14', '2026-05-15']);
  assert.deepEqual(cleanDays({ '2026-05-12': { asr: '15:10' } }, false), { '2026-05-12': { asr: '15:10' } });
  assert.deepEqual(cleanDays({ '2026-05-12': { asr: '15:10' } }, true), {});
});

// Friday 15 May 2026 in Makkah, Jumu'ah quiet for 45 minutes.
test('Jumu\'ah: quiet from the adhan for the chosen time, then the remembrance; no iqama call', () => {
  const s = settings({ jumuah: { enabled: true, iqama: { mode: 'after', minutes: 30, time: '12:45' }, quietMinutes: 45 } });
  const j = daySchedule(s, { year: 2026, month: 5, day: 15 }).entries[2];
  assert.equal(j.jumuah, true);
  const cases = [
    [j.adhan - 1000, 'normal'],
    [j.adhan, 'jumuah'],
    [j.iqama, 'jumuah'], // the iqama falls inside the quiet: no countdown, no prayer screen
    [j.adhan + 45 * MIN - 1, 'jumuah'],
    [j.adhan + 45 * MIN, 'adhkar'],
    [j.adhan + 52 * MIN, 'normal'],
  ];
  for (const [t, phase] of cases) assert.equal(displayState(s, t).phase, phase, String((t - j.adhan) / MIN));
  const sounds = soundsBetween(s, j.adhan - MIN, j.adhan + 60 * MIN).map((x) => x.kind);
  assert.deepEqual(sounds, ['adhan']);
  // Without the quiet, the usual countdown and the iqama call.
  const plain = settings({ jumuah: { ...s.jumuah, quietMinutes: 0 } });
  assert.equal(displayState(plain, j.adhan + MIN).phase, 'iqama');
  assert.deepEqual(soundsBetween(plain, j.adhan - MIN, j.adhan + 60 * MIN).map((x) => x.kind), ['adhan', 'iqama']);
  // Thursday's Dhuhr is not touched.
  const thu = daySchedule(s, { year: 2026, month: 5, day: 14 }).entries[2];
  assert.equal(displayState(s, thu.adhan + MIN).phase, 'iqama');
});

test('night standby between its times, never over Isha, and tomorrow\'s times once Isha is over', () => {
  const s = settings({ standby: { enabled: true, afterIshaMinutes: 60, beforeFajrMinutes: 30 } });
  const d12 = daySchedule(s, { year: 2026, month: 5, day: 12 });
  const d13 = daySchedule(s, { year: 2026, month: 5, day: 13 });
  const isha = d12.entries[5];
  const fajr = d13.entries[0];
  const cases = [
    [isha.adhan + 59 * MIN, 'normal', true],
    [isha.adhan + 60 * MIN, 'standby', true],
    [Date.UTC(2026, 4, 12, 21, 0), 'standby', false], // past midnight: the civil day is the 13th
    [fajr.adhan - 30 * MIN - 1, 'standby', false],
    [fajr.adhan - 30 * MIN, 'normal', false],
  ];
  for (const [t, phase, tomorrow] of cases) {
    const st = displayState(s, t);
    assert.equal(st.phase, phase, new Date(t).toISOString());
    assert.equal(st.showTomorrow, tomorrow, new Date(t).toISOString());
    assert.equal(st.shown.date.day, 13, 'the cards show the 13th');
  }
  // Standby never starts while Isha's prayer or remembrance is on.
  const early = settings({ standby: { enabled: true, afterIshaMinutes: 5, beforeFajrMinutes: 0 } });
  const end = isha.iqama + (early.prayerMinutes + early.adhkarMinutes) * MIN;
  assert.equal(standbyWindow(early, [d12, d13], isha.adhan + 10 * MIN), null);
  assert.equal(standbyWindow(early, [d12, d13], end).from, end);
  assert.equal(displayState(settings(), isha.adhan + 120 * MIN).phase, 'normal', 'off by default');
  // Before Isha is over the cards show today.
  const st = displayState(s, isha.adhan - MIN);
  assert.equal(st.showTomorrow, false);
  assert.equal(st.shown.date.day, 12);
  assert.equal(displayState(s, end - 1).showTomorrow, false);
  assert.equal(displayState(s, end).showTomorrow, true);
});

test('Ramadan: imsak the chosen minutes before Fajr, iftar at Maghrib, on Ramadan days only', () => {
  // 1 Ramadan 1446 was 1 March 2025 by Umm al-Qura; 30 March was 1 Shawwal.
  const s = settings({ ramadan: { enabled: true, imsakMinutes: 15 } });
  const noon = (d, m) => riyadhAt(2025, m, d, 12, 0);
  const cases = [[noon(28, 2), false], [noon(1, 3), true], [noon(29, 3), true], [noon(30, 3), false]];
  for (const [t, ramadan] of cases) {
    const st = displayState(s, t);
    assert.equal(!!st.ramadan, ramadan, new Date(t).toISOString());
    if (!ramadan) continue;
    assert.equal(st.ramadan.imsak, st.shown.entries[0].adhan - 15 * MIN);
    assert.equal(st.ramadan.iftar, st.shown.entries[4].adhan);
  }
  // The night before the first fast, after Isha: tomorrow's imsak.
  const eve = daySchedule(s, { year: 2025, month: 2, day: 28 }).entries[5];
  const st = displayState(s, eve.iqama + 30 * MIN);
  assert.equal(st.showTomorrow, true);
  assert.equal(st.ramadan.imsak, daySchedule(s, { year: 2025, month: 3, day: 1 }).entries[0].adhan - 15 * MIN);
  assert.equal(displayState(settings({ ramadan: { enabled: false, imsakMinutes: 15 } }), noon(1, 3)).ramadan, null);
});

test('iqama calls switched per prayer', () => {
  const s = settings({ iqamaSounds: { fajr: false, dhuhr: true, asr: false, maghrib: true, isha: true } });
  const day = daySchedule(s, { year: 2026, month: 5, day: 12 });
  const got = soundsBetween(s, day.entries[0].adhan - MIN, day.entries[5].iqama + MIN).filter((x) => x.kind === 'iqama').map((x) => x.prayer);
  assert.deepEqual(got, ['dhuhr', 'maghrib', 'isha']);
});

test('announcements: dates, turns long enough to read, and texts of older builds', () => {
  const list = [
    { text: 'always', from: '', to: '' },
    { text: 'from the 10th', from: '2026-05-10', to: '' },
    { text: 'until the 10th', from: '', to: '2026-05-10' },
    { text: 'the 12th only', from: '2026-05-12', to: '2026-05-12' },
    { text: '   ', from: '', to: '' },
  ];
  const cases = [
    ['2026-05-09', ['always', 'until the 10th']],
    ['2026-05-10', ['always', 'from the 10th', 'until the 10th']],
    ['2026-05-12', ['always', 'from the 10th', 'the 12th only']],
    ['2026-05-13', ['always', 'from the 10th']],
  ];
  for (const [day, texts] of cases) assert.deepEqual(activeAnnouncements(list, day).map((a) => a.text), texts, day);

  const long = 'ا'.repeat(200);
  assert.equal(secondsFor('short'), MIN_SECONDS);
  assert.equal(secondsFor(long), 24);
  const active = cleanAnnouncements(['first', long, 'third']);
  const t0 = 1e12 - (1e12 % ((12 + 24 + 12) * 1000)); // the start of a cycle
  const seen = [0, 11999, 12000, 35999, 36000, 47999, 48000].map((dt) => announcementAt(active, t0 + dt).index);
  assert.deepEqual(seen, [0, 0, 1, 1, 2, 2, 0]);
  assert.equal(announcementAt([], t0), null);
  assert.deepEqual(cleanAnnouncements(['x', { text: 'y', from: 'soon', to: '2026-01-02' }, { text: 3 }, null]),
    [{ text: 'x', from: '', to: '' }, { text: 'y', from: '', to: '2026-01-02' }]);
});

test('the mosque\'s recordings take the place of the tones where they fit', () => {
  const all = { fajr: {}, adhan: {}, iqama: {} };
  const cases = [
    [{ kind: 'adhan', prayer: 'fajr', choice: 'full', file: 'adhan.m4a' }, all, { slot: 'fajr' }],
    [{ kind: 'adhan', prayer: 'asr', choice: 'full', file: 'adhan.m4a' }, all, { slot: 'adhan' }],
    [{ kind: 'adhan', prayer: 'asr', choice: 'short', file: 'adhan_short.m4a' }, all, { file: 'adhan_short.m4a' }],
    [{ kind: 'adhan', prayer: 'fajr', choice: 'full', file: 'adhan.m4a' }, { adhan: {} }, { file: 'adhan.m4a' }],
    [{ kind: 'iqama', prayer: 'isha', choice: 'full', file: 'iqama_short.m4a' }, all, { slot: 'iqama' }],
    [{ kind: 'iqama', prayer: 'isha', choice: 'full', file: 'iqama_short.m4a' }, { fajr: {} }, { file: 'iqama_short.m4a' }],
  ];
  for (const [due, loaded, want] of cases) assert.deepEqual(sourceFor(due, loaded), want, JSON.stringify([due, Object.keys(loaded)]));
  assert.deepEqual([0, 35, 100, 140, -5, 'x'].map(volumeOf), [0, 0.35, 1, 1, 0, 1]);
  const bytes = new ArrayBuffer(10);
  assert.equal(checkRecording('adhan.mp3', '', bytes).ok, true);
  assert.equal(checkRecording('x.bin', 'audio/ogg', bytes).ok, true);
  assert.match(checkRecording('notes.txt', 'text/plain', bytes).error, /ليس ملفًا صوتيًا/);
  assert.match(checkRecording('a.wav', 'audio/wav', new ArrayBuffer(0)).error, /فارغ/);
  assert.match(checkRecording('a.wav', 'audio/wav', new ArrayBuffer(17 * 1024 * 1024)).error, /16 ميغابايت/);
});

// A settings file with a timetable, a day set by hand and a recording.
function sample() {
  const s = fromStored({
    ...defaultSettings(), cityId: 'cairo', method: 'egypt', volume: 40,
    location: { name: 'القاهرة', lat: 30.0444, lon: 31.2357, tz: 'Africa/Cairo' },
    timetable: parseTimetableCsv(GOOD).days, overrides: { '2026-06-01': { isha: '21:00' } },
    announcements: [{ text: 'درس', from: '2026-05-01', to: '2026-05-31' }],
  });
  const data = new Uint8Array(3000).map((_, i) => (i * 7) & 0xff).buffer;
  return { s, recs: { adhan: { name: 'adhan.m4a', type: 'audio/mp4', data } } };
}

test('settings file: what is exported is imported whole', () => {
  const { s, recs } = sample();
  const text = exportText(s, recs, 100);
  const r = importText(text);
  assert.equal(r.ok, true, r.error);
  assert.deepEqual(r.settings, s);
  assert.deepEqual(Object.keys(r.recordings), ['adhan']);
  assert.deepEqual(Buffer.from(r.recordings.adhan.data), Buffer.from(recs.adhan.data));
  // The same checks as zlib's CRC-32 and Node's base64.
  for (const b of [Buffer.from(''), Buffer.from('123456789'), Buffer.from(text)]) assert.equal(crc32(b), zlib.crc32(b));
  const bytes = Buffer.from(recs.adhan.data);
  for (const n of [0, 1, 2, 3, 100, 3000]) {
    assert.equal(toBase64(bytes.subarray(0, n)), bytes.subarray(0, n).toString('base64'));
    assert.deepEqual(Buffer.from(fromBase64(bytes.subarray(0, n).toString('base64'))), bytes.subarray(0, n));
  }
});

test('settings file: a damaged or foreign file is refused with the reason', () => {
  const { s, recs } = sample();
  const text = exportText(s, recs, 100);
  const file = JSON.parse(text);
  // A file altered and given a matching checksum again, so that the content
  // checks behind the checksum are reached.
  const resealed = (change) => {
    const f = JSON.parse(text);
    change(f.payload);
    f.crc32 = crc32(new TextEncoder().encode(JSON.stringify(f.payload))).toString(16).padStart(8, '0');
    return JSON.stringify(f);
  };
  const cases = [
    ['cut short', text.slice(0, Math.floor(text.length / 2)), /تعذرت قراءته/],
    ['a time changed by hand', text.replace('"04:20"', '"04:25"'), /تالف أو عُدّل/],
    ['a flipped byte in the recording', text.replace(/"data":"(.)/, (m, c) => '"data":"' + (c === 'A' ? 'B' : 'A')), /تالف أو عُدّل/],
    ['not a settings file', JSON.stringify({ hello: 1 }), /ليس ملف إعدادات/],
    ['a later version', JSON.stringify({ ...file, version: 2 }), /إصدار آخر \(2\)/],
    ['recording size does not match', resealed((p) => { p.recordings.adhan.size = 1; }), /تالف/],
    ['recording not base64', resealed((p) => { p.recordings.adhan.data = '@@@@'; }), /تالف/],
    ['a damaged table day', resealed((p) => { p.settings.timetable['2026-05-12'].asr = '11:00'; }), /يوم غير صحيح \(2026-05-12\)/],
    ['a place off the earth', resealed((p) => { p.settings.location.lat = 123; }), /الموقع/],
    ['an unknown time zone', resealed((p) => { p.settings.location.tz = 'Mars/Olympus'; }), /الموقع/],
  ];
  for (const [name, t, message] of cases) {
    const r = importText(t);
    assert.equal(r.ok, false, name);
    assert.match(r.error, message, name);
    assert.equal(r.settings, undefined, name);
  }
  assert.equal(importText(resealed(() => {})).ok, true, 'resealing alone changes nothing');
});

test('the wall-clock instants of imported times follow daylight saving', () => {
  const s = settings({ location: { name: 'London', lat: 51.5, lon: -0.13, tz: 'Europe/London' },
    timetable: parseTimetableCsv('date,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-15,06:10,07:59,12:14,14:10,16:20,17:55\n2026-07-15,02:50,04:58,13:09,17:25,21:14,23:00').days });
  assert.equal(daySchedule(s, { year: 2026, month: 1, day: 15 }).entries[0].adhan, Date.UTC(2026, 0, 15, 6, 10));
  assert.equal(daySchedule(s, { year: 2026, month: 7, day: 15 }).entries[0].adhan, Date.UTC(2026, 6, 15, 1, 50));
  assert.equal(zoneInstant({ year: 2026, month: 7, day: 15 }, 2, 50, 'Europe/London'), Date.UTC(2026, 6, 15, 1, 50));
});

test('timetables as spreadsheets export them: US and UK, Excel, Arabic Windows', () => {
  const d = { fajr: '04:20', sunrise: '05:44', dhuhr: '12:16', asr: '15:35', maghrib: '18:49', isha: '20:19' };
  const H = 'date,fajr,sunrise,dhuhr,asr,maghrib,isha\n';
  // [what, text, iso of the first day, its times] or [what, text, null, words of the refusal]
  const cases = [
    ['US dates, the days in a row', H + '05/01/2026,4:20,5:44,12:16,15:35,18:49,20:19\n05/02/2026,4:20,5:44,12:16,15:35,18:49,20:19\n05/03/2026,4:20,5:44,12:16,15:35,18:49,20:19', '2026-05-01', d],
    ['US dates with a day over 12', H + '05/13/2026,4:20,5:44,12:16,15:35,18:49,20:19', '2026-05-13', d],
    ['day-first dates, the days in a row', H + '01/05/2026,4:20,5:44,12:16,15:35,18:49,20:19\n02/05/2026,4:20,5:44,12:16,15:35,18:49,20:19', '2026-05-01', d],
    ['one date that tells nothing', H + '05/01/2026,4:20,5:44,12:16,15:35,18:49,20:19', null, /2026-05-01/],
    ['Excel h:mm:ss cells', H + '2026-05-12,4:20:00,5:44:00,12:16:00,15:35:00,18:49:00,20:19:00', '2026-05-12', d],
    ['AM/PM times', H + '2026-05-12,4:20 AM,5:44 AM,12:16 PM,3:35 PM,6:49 PM,8:19 pm', '2026-05-12', d],
    ['UK headers: Day and Date, Begins and Jamaat',
      "Day,Date,Fajr Begins,Fajr Jama'ah,Sunrise,Zuhr Begins,Zuhr Jamaat,Asr Begins,Asr Jamaat,Maghrib,Isha Begins,Isha Jamaat\n"
      + 'Tue,12/05/2026,04:20,04:45,05:44,12:16,13:00,15:35,16:00,18:49,20:19,20:45\nWed,13/05/2026,04:19,04:45,05:44,12:16,13:00,15:35,16:00,18:50,20:20,20:45',
      '2026-05-12', { ...d, iqama: { fajr: '04:45', dhuhr: '13:00', asr: '16:00', isha: '20:45' } }],
    ['direction marks around dates and times', H + '\u200f2026-05-12\u200f,\u200e04:20\u200e,05:44,12:16,15:35,18:49,\u200e20:19', '2026-05-12', d],
    ['a 12-hour clock without AM/PM', H + '2026-05-12,4:20,5:44,12:16,3:35,6:49,8:19', null, /ليست مرتبة/],
    ['a line longer than a line can be', H + '2026-05-12,' + 'x'.repeat(2e6), null, /أطول من 4000/],
  ];
  for (const [what, text, iso, expect] of cases) {
    const r = parseTimetableCsv(text);
    if (iso) {
      assert.equal(r.ok, true, what + ': ' + r.error);
      assert.deepEqual(r.days[iso], expect, what);
    } else {
      assert.equal(r.ok, false, what);
      assert.match(r.error, expect, what);
      assert.ok(r.error.length < 200, what + ': the refusal quotes only a little');
    }
  }
  const bad = parseTimetableCsv(H + '2026-05-12,' + 'y'.repeat(3000) + ',5:44,12:16,15:35,18:49,20:19');
  assert.ok(bad.error.length < 200, 'a long bad cell is quoted in part: ' + bad.error.length);
});

test('a timetable saved by Excel on an Arabic Windows (Windows-1256) is read, and says so', () => {
  // "التاريخ,الفجر,..." in Windows-1256, written by Python's own codec.
  const header = Buffer.from('c7e1cac7d1edce2cc7e1ddccd12cc7e1d4d1e6de2cc7e1d9e5d12cc7e1dad5d12cc7e1e3dbd1c82cc7e1dad4c7c1', 'hex');
  const bytes = Buffer.concat([header, Buffer.from('\n2026-05-12,04:20,05:44,12:16,15:35,18:49,20:19\n')]);
  const { text, encoding } = decodeTable(new Uint8Array(bytes));
  assert.equal(encoding, 'windows-1256');
  assert.equal(text.split('\n')[0], 'التاريخ,الفجر,الشروق,الظهر,العصر,المغرب,العشاء');
  assert.equal(parseTimetableCsv(text).ok, true);
  assert.equal(decodeTable(new Uint8Array(Buffer.from(GOOD))).encoding, 'utf-8');
});
