// The one check of the settings, over tables of good, careless and hostile
// values, for each way in: what was stored, a settings file, a day of a
// timetable or set by hand. (The form's way in is tried in the browser, in
// settings-panel.test.mjs.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DESCRIPTION, checkSettings, defaultSettings, loadChecked, saveSettings, fault, fixedOffsetZone, refusedText, CITIES,
} from '../../page/src/settings.mjs';
import { METHODS, HIGH_LAT_RULES } from '../../page/src/astro.mjs';
import { displayState } from '../../page/src/schedule.mjs';
import { exportText, importText } from '../../page/src/settings-file.mjs';

const T = Date.UTC(2026, 4, 15, 9, 30); // a Friday morning in Makkah

// The defaults as the build before this check wrote them, literally: a
// stored object of the current build must keep its meaning.
const WRITTEN_BEFORE = {
  cityId: 'makkah',
  location: { name: 'مكة المكرمة', lat: 21.4225, lon: 39.8262, tz: 'Asia/Riyadh' },
  method: 'ummalqura', asr: 'shafi', highLat: 'middle',
  customMethod: { fajr: 18, isha: 17, ishaMinutes: 0, offsets: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 } },
  adjust: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 },
  iqama: {
    fajr: { mode: 'after', minutes: 25, time: '05:00' }, dhuhr: { mode: 'after', minutes: 20, time: '13:00' },
    asr: { mode: 'after', minutes: 20, time: '16:00' }, maghrib: { mode: 'after', minutes: 10, time: '18:30' },
    isha: { mode: 'after', minutes: 20, time: '20:00' },
  },
  jumuah: { enabled: true, iqama: { mode: 'after', minutes: 30, time: '12:45' }, quietMinutes: 60 },
  sound: { fajr: 'full', dhuhr: 'full', asr: 'full', maghrib: 'full', isha: 'full' },
  iqamaSound: true, iqamaSounds: { fajr: true, dhuhr: true, asr: true, maghrib: true, isha: true },
  volume: 100, prayerMinutes: 10, adhkarMinutes: 7, hijriAdjust: 0, hijriAtMaghrib: false, digits: 'arab', clock24: false,
  announcements: [{ text: 'أطفئ هاتفك المحمول عند دخول المسجد', from: '', to: '' }],
  ramadan: { enabled: true, imsakMinutes: 10 }, standby: { enabled: false, afterIshaMinutes: 60, beforeFajrMinutes: 45 },
  timetable: {}, overrides: {}, rotation: -1,
};
// Keys added since, each with the default an object stored without it takes:
// the screen's source from afar, its role and the fleet's heartbeat.
const ADDED_SINCE = {
  remoteKind: 'off', remoteUrls: ['', '', ''], remoteSig: 'none', remoteKeys: ['', ''], remoteMosque: '',
  role: 'main', fleetPing: '', screenId: '',
};

const clone = (o) => JSON.parse(JSON.stringify(o));

// The keys this build added, at their defaults: an object stored before them
// reads as it meant, the first Jumu'ah at the Dhuhr adhan and alone.
const ADDED = {
  jumuah: {
    count: 1, start: { mode: 'adhan', time: '12:30' },
    second: { start: '13:30', iqamaMinutes: 30, quietMinutes: 60 }, third: { start: '14:30', iqamaMinutes: 30, quietMinutes: 60 },
  },
  language2: '', prominent: 'adhan',
  ...ADDED_SINCE,
};
const withAdded = (o) => {
  const out = clone(o);
  for (const [k, v] of Object.entries(ADDED)) {
    out[k] = v && typeof v === 'object' && !Array.isArray(v) ? { ...clone(v), ...out[k] } : (k in out ? out[k] : clone(v));
  }
  return out;
};
const CURRENT = withAdded(WRITTEN_BEFORE);
function set(obj, path, value) {
  const keys = path.split('.');
  let o = obj;
  for (const k of keys.slice(0, -1)) o = o[k];
  o[keys[keys.length - 1]] = value;
  return obj;
}
const get = (obj, path) => path.split('.').reduce((o, k) => (o == null ? undefined : o[k]), obj);

function memoryStorage(text) {
  const store = new Map(text === undefined ? [] : [['tovira.settings', text]]);
  return { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v), store };
}

test('what the current build stores keeps its meaning, and every key has a default that passes its own check', () => {
  assert.deepEqual(defaultSettings(), CURRENT);
  const custom = clone(WRITTEN_BEFORE);
  Object.assign(custom, { cityId: 'custom', method: 'isna', highLat: 'angle', volume: 35, prayerMinutes: 12.5, digits: 'latn' });
  custom.location = { name: 'مسجد النور', lat: 51.5, lon: -0.12, tz: 'Europe/London' };
  custom.iqama.isha = { mode: 'fixed', minutes: 0, time: '21:15' };
  custom.adjust.fajr = -30;
  custom.timetable = { '2026-05-12': { fajr: '04:20', sunrise: '05:44', dhuhr: '12:16', asr: '15:35', maghrib: '18:49', isha: '20:19' } };
  custom.overrides = { '2026-05-13': { isha: '21:00', iqama: { isha: '21:10' } } };
  for (const stored of [WRITTEN_BEFORE, custom]) {
    const r = checkSettings(clone(stored));
    assert.deepEqual(r.refused, []);
    assert.deepEqual(r.settings, withAdded(stored));
    const storage = memoryStorage();
    assert.equal(saveSettings(storage, r.settings), true);
    assert.deepEqual(loadChecked(storage), { settings: withAdded(stored), refused: [] });
  }
  for (const [path, d] of Object.entries(DESCRIPTION)) assert.equal(fault(path, get(defaultSettings(), path)), '', path);
});

test('the allowed methods and high-latitude rules are the calculation\'s own', () => {
  for (const m of Object.keys(METHODS)) assert.equal(fault('method', m), '', m);
  for (const r of HIGH_LAT_RULES) assert.equal(fault('highLat', r), '', r);
  for (const c of CITIES) assert.equal(fault('cityId', c.id), '', c.id);
});

// [path, value, taken]: good values are taken, careless and hostile ones
// refused (the key keeps its default).
const VALUES = [
  ['iqama.dhuhr.minutes', 20, true], ['iqama.dhuhr.minutes', 0, true], ['iqama.dhuhr.minutes', 120, true],
  ['iqama.dhuhr.minutes', 1230, false], ['iqama.dhuhr.minutes', -5, false], ['iqama.dhuhr.minutes', 2.5, false], ['iqama.dhuhr.minutes', '20', false],
  ['iqama.fajr.time', '05:30', true], ['iqama.fajr.time', '5:30', false], ['iqama.fajr.time', '25:00', false], ['iqama.fajr.mode', 'sometimes', false],
  ['prayerMinutes', 60, true], ['prayerMinutes', 7.5, true], ['prayerMinutes', 600, false], ['prayerMinutes', 1e308, false], ['prayerMinutes', null, false],
  ['adhkarMinutes', 61, false],
  ['adjust.fajr', 30, true], ['adjust.fajr', -30, true], ['adjust.fajr', 600, false], ['adjust.isha', -31, false],
  ['location.tz', 'Europe/Oslo', true], ['location.tz', '+3', true], ['location.tz', '-4.5', true], ['location.tz', '+05:30', true], ['location.tz', '+14', true],
  ['location.tz', '+05:45', true], ['location.tz', '+33', false], ['location.tz', '+3:75', false], ['location.tz', 'Mars/Olympus', false], ['location.tz', '', false], ['location.tz', 3, false],
  ['location.lat', 59.9, true], ['location.lat', 91, false], ['location.lat', '21.4', false], ['location.lat', null, false], ['location.lon', -180, true], ['location.lon', 181, false],
  ['location.name', 'x'.repeat(120), true], ['location.name', 'x'.repeat(121), false],
  ['method', 'egypt', true], ['method', 'newer-build-method', false], ['method', '__proto__', false], ['highLat', 'twilight', false],
  ['sound.asr', 'short', true], ['sound.asr', 'loud', false], ['volume', 0, true], ['volume', 101, false],
  ['hijriAdjust', 2, true], ['hijriAdjust', 3, false], ['digits', 'latn', true], ['digits', 5, false], ['clock24', 'yes', false],
  ['jumuah.quietMinutes', 240, true], ['jumuah.quietMinutes', 241, false], ['ramadan.imsakMinutes', 121, false],
  ['jumuah.count', 3, true], ['jumuah.count', 4, false], ['jumuah.count', 0, false], ['jumuah.start.mode', 'fixed', true],
  ['jumuah.start.mode', 'later', false], ['jumuah.start.time', '12:5', false], ['jumuah.second.start', '13:45', true], ['jumuah.second.start', '1:30', false],
  ['jumuah.second.iqamaMinutes', 120, true], ['jumuah.second.iqamaMinutes', 121, false], ['jumuah.third.quietMinutes', 240, true],
  ['jumuah.third.quietMinutes', 241, false], ['language2', 'en', true], ['language2', 'xx', false], ['prominent', 'iqama', true], ['prominent', 'both', false],
  ['standby.afterIshaMinutes', 600, true], ['standby.beforeFajrMinutes', 601, false], ['rotation', 4, false], ['cityId', 'atlantis', false],
];

test('each value is taken or refused by its key\'s bounds; a refused one keeps the default and is reported', () => {
  for (const [path, value, taken] of VALUES) {
    const r = checkSettings(set(clone(CURRENT), path, value));
    const what = path + ' = ' + JSON.stringify(value);
    if (taken) {
      assert.deepEqual(r.refused, [], what);
      assert.deepEqual(get(r.settings, path), value, what);
    } else {
      assert.ok(r.refused.some((x) => x.key === path), what + ': ' + JSON.stringify(r.refused));
      assert.deepEqual(get(r.settings, path), get(CURRENT, path), what);
    }
    // Whatever came in, the display can be made from what was taken.
    displayState(r.settings, T);
  }
});

test('Jumu\'ah prayers out of order are refused, and the count falls back to those in order', () => {
  const j = (over) => ({ ...clone(WRITTEN_BEFORE), jumuah: { ...clone(CURRENT.jumuah), ...over } });
  const cases = [
    [{ count: 2, start: { mode: 'fixed', time: '13:00' }, second: { start: '12:45', iqamaMinutes: 20, quietMinutes: 40 } }, 1, ['jumuah.second.start']],
    [{ count: 3, start: { mode: 'fixed', time: '12:15' }, second: { start: '13:15', iqamaMinutes: 20, quietMinutes: 40 },
      third: { start: '13:15', iqamaMinutes: 20, quietMinutes: 40 } }, 2, ['jumuah.third.start']],
    [{ count: 3, second: { start: '13:15', iqamaMinutes: 20, quietMinutes: 40 } }, 3, []],
  ];
  for (const [over, count, keys] of cases) {
    const r = checkSettings(j(over));
    assert.equal(r.settings.jumuah.count, count, JSON.stringify(over));
    assert.deepEqual(r.refused.map((x) => x.key), keys);
  }
});

test('the place is taken whole: a bad coordinate or zone leaves the default place, not a name over it', () => {
  for (const loc of [{ name: 'Oslo', lat: '59.9', lon: 10.7, tz: 'Europe/Oslo' }, { name: 'Oslo', lat: null, lon: null, tz: 'Europe/Oslo' },
    { name: 'Oslo', lat: 59.9, lon: 10.7, tz: 'Nowhere/City' }, { name: 'Oslo', lat: 59.9, lon: 10.7 }, 'Oslo']) {
    const r = checkSettings({ ...clone(WRITTEN_BEFORE), cityId: 'oslo', location: loc });
    assert.deepEqual(r.settings.location, WRITTEN_BEFORE.location, JSON.stringify(loc));
    assert.equal(r.settings.cityId, 'makkah');
    assert.ok(r.refused.length > 0);
  }
});

test('what a newer build wrote is kept aside and reported, never applied, never fatal', () => {
  const stored = { ...clone(WRITTEN_BEFORE), method: 'newmethod', location: { ...WRITTEN_BEFORE.location, tz: 'Asia/Nowhere' },
    remote: { url: 'https://example.org' }, iqama: { ...clone(WRITTEN_BEFORE.iqama), fajr: { mode: 'after', minutes: 25, time: '05:00', round: 5 } } };
  const { settings, refused } = loadChecked(memoryStorage(JSON.stringify(stored)));
  assert.deepEqual(refused.map((r) => r.key).sort(), ['iqama.fajr.round', 'location.lat', 'location.lon', 'location.name', 'location.tz', 'method', 'remote']);
  assert.equal(settings.method, 'ummalqura');
  assert.equal('remote' in settings, false);
  assert.equal(displayState(settings, T).phase.length > 0, true);
  const text = refusedText(refused);
  assert.match(text, /method = newmethod \(قيمة لا تعرفها هذه النسخة\)/);
  // A huge value is quoted only in part.
  assert.ok(refusedText([{ key: 'location.name', value: 'y'.repeat(2e6), why: 'x' }]).length < 80);
  // Damaged or foreign stored text: the defaults, and a word about it.
  for (const text2 of ['{broken', '[1,2]', '"text"', 'null', '42']) {
    const r = loadChecked(memoryStorage(text2));
    assert.deepEqual(r.settings, CURRENT, text2);
  }
  assert.equal(loadChecked(memoryStorage('{broken')).refused.length, 1);
  assert.deepEqual(loadChecked(memoryStorage()).refused, []);
});

test('keys a newer build wrote stay in storage through this build\'s saves; its values of known keys do not', () => {
  // A page rolled back to this build must hand them back to the newer one.
  const stored = { ...clone(WRITTEN_BEFORE), method: 'newmethod', screenTheme: { name: 'night', hue: 220 },
    iqama: { ...clone(WRITTEN_BEFORE.iqama), fajr: { mode: 'after', minutes: 25, time: '05:00', round: 5 } } };
  const storage = memoryStorage(JSON.stringify(stored));
  const { settings } = loadChecked(storage);
  settings.volume = 40;  // an edit made with this build
  assert.equal(saveSettings(storage, settings), true);
  const saved = JSON.parse(storage.store.get('tovira.settings'));
  assert.deepEqual(saved.screenTheme, { name: 'night', hue: 220 });
  assert.equal(saved.iqama.fajr.round, 5);
  assert.equal(saved.iqama.fajr.minutes, 25);
  assert.equal(saved.volume, 40);
  assert.equal(saved.method, 'ummalqura', 'a known key keeps what this build saved');
  // Loaded again, they are still set aside, never applied.
  const again = loadChecked(storage);
  assert.deepEqual(again.refused.map((r) => r.key).sort(), ['iqama.fajr.round', 'screenTheme']);
  assert.deepEqual(again.settings, settings);
  // A key named like the object's own machinery is never written back.
  const hostile = memoryStorage('{"__proto__": {"polluted": 1}, "constructor": {"x": 1}}');
  assert.equal(saveSettings(hostile, defaultSettings()), true);
  assert.equal({}.polluted, undefined);
  assert.equal(Object.keys(JSON.parse(hostile.store.get('tovira.settings'))).includes('constructor'), false);
});

test('texts of older builds and announcements out of bounds', () => {
  const cases = [
    [['a', 2], [{ text: 'a', from: '', to: '' }, { text: '2', from: '', to: '' }], 0],
    [[{ text: 'x'.repeat(600) }], [{ text: 'x'.repeat(600), from: '', to: '' }], 0],
    [[{ text: 'x'.repeat(601) }, { text: 'b' }], [{ text: 'b', from: '', to: '' }], 1],
    [[{ text: 'c', from: '2026-05-10', to: '2026-05-01' }], [], 1],
    ['not a list', WRITTEN_BEFORE.announcements, 1],
  ];
  for (const [list, kept, refusedCount] of cases) {
    const r = checkSettings({ ...clone(WRITTEN_BEFORE), announcements: list });
    assert.deepEqual(r.settings.announcements, kept, JSON.stringify(list).slice(0, 60));
    assert.equal(r.refused.length, refusedCount);
  }
});

test('a settings file: a bad place refuses it, a newer build\'s value is reported and left at its default', () => {
  const good = exportText(clone(WRITTEN_BEFORE), {}, 100);
  assert.deepEqual(importText(good).refused, []);
  // A file of a build before several Jumu'ah prayers: its one Jumu'ah is the
  // first, alone, at the Dhuhr adhan, with its own iqama and quiet.
  assert.deepEqual(importText(good).settings.jumuah, { ...CURRENT.jumuah, ...WRITTEN_BEFORE.jumuah });
  assert.deepEqual([importText(good).settings.jumuah.count, importText(good).settings.jumuah.start.mode], [1, 'adhan']);
  for (const loc of [{ name: 'X', lat: '21', lon: '39', tz: 'Asia/Riyadh' }, { name: 'X', lat: null, lon: null, tz: 'Asia/Riyadh' }, { name: 'X', lat: 21, lon: 39, tz: '+33' }]) {
    const r = importText(exportText({ ...clone(WRITTEN_BEFORE), location: loc }, {}, 100));
    assert.equal(r.ok, false, JSON.stringify(loc));
    assert.match(r.error, /الموقع/);
  }
  const r = importText(exportText({ ...clone(WRITTEN_BEFORE), method: 'future', prayerMinutes: 600 }, {}, 100));
  assert.equal(r.ok, true);
  assert.deepEqual(r.refused.map((x) => x.key), ['method', 'prayerMinutes']);
  assert.equal(r.settings.method, 'ummalqura');
  assert.equal(r.settings.prayerMinutes, 10);
});

test('zones given as a fixed offset are told apart (they keep no summer time)', () => {
  for (const [tz, fixed] of [['+3', true], ['GMT', true], ['UTC', true], ['Etc/GMT-3', true], ['-04:30', true], ['Europe/London', false], ['Asia/Riyadh', false]]) {
    assert.equal(fixedOffsetZone(tz), fixed, tz);
  }
});

test('keys named like the object machinery ("__proto__", "constructor") are refused and reported, never taken', () => {
  for (const text of ['{"__proto__":{"volume":0}}', '{"constructor":{"volume":0}}', '{"iqama":{"__proto__":{"minutes":1}}}', '{"toString":1}']) {
    const stored = { ...clone(WRITTEN_BEFORE), ...JSON.parse(text) };
    if (text.includes('iqama')) stored.iqama = { ...clone(WRITTEN_BEFORE.iqama), ...JSON.parse(text).iqama };
    const r = checkSettings(stored);
    assert.equal(r.refused.length, 1, text);
    assert.match(r.refused[0].key, /__proto__|constructor|toString/, text);
    assert.equal(r.settings.volume, 100, text);
    assert.equal(Object.getPrototypeOf(r.settings), Object.prototype, text);
  }
});
