// Reading a source from afar: the spreadsheet template's own tabs read
// cleanly, and every hostile or careless document is refused whole with a
// reason in words.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT } from './harness.mjs';
import { DESCRIPTION, PER_SCREEN, defaultSettings, checkSettings } from '../../page/src/settings.mjs';
import {
  readSettingsTab, readAnnouncementsTab, readTimetableTab, readSource, mergeRemote, remoteConfig, tabsOf,
  pingQuery, hostErrorText, getPath, TABS,
} from '../../page/src/remote.mjs';
import { parseTimetableCsv } from '../../page/src/timetable.mjs';

const template = (tab) => fs.readFileSync(path.join(ROOT, 'docs', 'template', tab + '.csv'), 'utf8');
const NOW = Date.UTC(2027, 0, 4, 9, 0);

// A screen following every tab of a sheet.
const sheetScreen = () => ({ ...defaultSettings(), remoteKind: 'sheet', remoteUrls: ['https://d.example/s', 'https://d.example/t', 'https://d.example/a'] });
const jsonScreen = (extra = {}) => ({ ...defaultSettings(), remoteKind: 'json', remoteUrls: ['https://d.example/m1.json', '', ''], remoteMosque: 'm1', ...extra });

// The page's whole judgement of a body set: read, then merged and checked.
function judge(s, texts, opts = {}) {
  const read = readSource(s, tabsOf(s), texts, { now: NOW, ...opts });
  return { read, ...mergeRemote(s, read) };
}

test('the template\'s tabs read cleanly, name every key a source may set, and give the defaults they hold', () => {
  const values = readSettingsTab(template('settings'));
  const rows = template('settings').split(/\r\n/).slice(1).filter(Boolean).map((l) => l.split(',')[0]);
  const settable = Object.keys(DESCRIPTION).filter((k) => !PER_SCREEN.includes(k) && !['announcements', 'timetable', 'overrides'].includes(k));
  assert.deepEqual(rows.filter((k) => k !== 'schema').sort(), settable.sort(), 'the template lists exactly the keys a source may set');
  const def = defaultSettings();
  assert.ok(Object.keys(values).length >= 10);
  for (const [k, v] of Object.entries(values)) assert.deepEqual(v, getPath(def, k), k);

  const days = readTimetableTab(template('timetable'));
  // The same text through the CSV import of the settings screen.
  const direct = parseTimetableCsv(template('timetable'));
  assert.equal(direct.ok, true);
  assert.deepEqual(days, direct.days);
  assert.equal(Object.keys(days).length, 3);
  assert.ok(days['2026-01-01'].iqama.isha);

  const news = readAnnouncementsTab(template('announcements'));
  assert.deepEqual(news.map((a) => a.roles || null), [null, ['women']]);

  const texts = TABS.map(template);
  const { settings, locked } = judge(sheetScreen(), texts);
  assert.deepEqual(checkSettings(settings).refused, []);
  assert.ok(locked.includes('timetable') && locked.includes('announcements') && locked.includes('iqama.fajr.minutes'));
  assert.ok(!locked.includes('volume'), 'a key left empty stays the screen\'s');
});

test('the organisation\'s example document reads cleanly for its mosque', () => {
  const text = fs.readFileSync(path.join(ROOT, 'docs', 'template', 'mosque.json'), 'utf8');
  const { settings, locked, read } = judge(jsonScreen({ remoteMosque: 'example-mosque-1' }), [text]);
  assert.equal(read.serial, 1);
  assert.deepEqual(settings.iqama.isha, { mode: 'fixed', minutes: 20, time: '20:00' });
  assert.deepEqual(settings.announcements[1].roles, ['women']);
  assert.ok(locked.includes('jumuah.iqama.time') && !locked.includes('iqama.isha.minutes'));
});

const SETTINGS_HEAD = 'key,value\r\nschema,1\r\n';
const NEWS_HEAD = 'text,from,to,roles\r\n';
const TABLE = template('timetable');

test('a careless or hostile sheet is refused whole, with the reason', () => {
  // [what, settings tab, timetable tab, announcements tab, words of the refusal]
  const cases = [
    ['an HTML error page in place of CSV', '<!DOCTYPE html><html><body>Sign in</body></html>', TABLE, NEWS_HEAD, /صفحة ويب/],
    ['an HTML page for the timetable', SETTINGS_HEAD, '\n  <html><head></head></html>', NEWS_HEAD, /ورقة الجدول: وصلت صفحة ويب/],
    ['the value column missing', 'key\r\nschema\r\n', TABLE, NEWS_HEAD, /ينقصها العمود "value"/],
    ['the roles column missing', SETTINGS_HEAD, TABLE, 'text,from,to\r\nx,,\r\n', /ينقصها العمود "roles"/],
    ['the timetable without Isha', SETTINGS_HEAD, 'date,fajr,sunrise,dhuhr,asr,maghrib\r\n2026-01-01,05:38,06:58,12:22,15:25,17:46\r\n', NEWS_HEAD, /ورقة الجدول/],
    ['a formula', SETTINGS_HEAD + 'volume,=1+1\r\n', TABLE, NEWS_HEAD, /صيغة/],
    ['a spreadsheet error value', SETTINGS_HEAD + 'volume,#REF!\r\n', TABLE, NEWS_HEAD, /صيغة أو خطأ/],
    ['a formula in an announcement', SETTINGS_HEAD, TABLE, NEWS_HEAD + '"=HYPERLINK(""http://x"")",,,\r\n', /صيغة/],
    ['a stray quote', SETTINGS_HEAD + 'location.name,Masjid "Nur"\r\n', TABLE, NEWS_HEAD, /علامة تنصيص في غير موضعها/],
    ['an unclosed quote', SETTINGS_HEAD + 'location.name,"Masjid\r\n', TABLE, NEWS_HEAD, /لم تُغلق/],
    ['a stray quote in the timetable', SETTINGS_HEAD, TABLE.replace('05:38', '"05:38'), NEWS_HEAD, /ورقة الجدول.*تنصيص/],
    ['__proto__ as a key', SETTINGS_HEAD + '__proto__,1\r\n', TABLE, NEWS_HEAD, /لا تعرفه/],
    ['a key below __proto__', SETTINGS_HEAD + 'iqama.__proto__.x,1\r\n', TABLE, NEWS_HEAD, /لا تعرفه/],
    ['an unknown key', SETTINGS_HEAD + 'colour,green\r\n', TABLE, NEWS_HEAD, /colour.*لا تعرفه/],
    ['a screen\'s own key', SETTINGS_HEAD + 'role,women\r\n', TABLE, NEWS_HEAD, /على كل شاشة بنفسها/],
    ['its own source', SETTINGS_HEAD + 'remoteKind,off\r\n', TABLE, NEWS_HEAD, /على كل شاشة بنفسها/],
    ['a key twice', SETTINGS_HEAD + 'volume,50\r\nvolume,60\r\n', TABLE, NEWS_HEAD, /مكرر/],
    ['no schema row', 'key,value\r\nvolume,50\r\n', TABLE, NEWS_HEAD, /schema مفقود/],
    ['another schema', 'key,value\r\nschema,2\r\n', TABLE, NEWS_HEAD, /schema 2/],
    ['a word for a number', SETTINGS_HEAD + 'iqama.dhuhr.minutes,twenty\r\n', TABLE, NEWS_HEAD, /أدخل رقمًا/],
    ['a decimal comma', SETTINGS_HEAD + 'prayerMinutes,"7,5"\r\n', TABLE, NEWS_HEAD, /أدخل رقمًا/],
    ['out of range', SETTINGS_HEAD + 'iqama.dhuhr.minutes,500\r\n', TABLE, NEWS_HEAD, /من 0 إلى 120/],
    ['a method this build lacks', SETTINGS_HEAD + 'method,martian\r\n', TABLE, NEWS_HEAD, /لا تعرفها/],
    ['half a place', SETTINGS_HEAD + 'location.lat,30\r\n', TABLE, NEWS_HEAD, /الموقع ناقص/],
    ['a city that is not the place given', SETTINGS_HEAD + 'cityId,cairo\r\nlocation.lat,30\r\nlocation.lon,31\r\nlocation.tz,Africa/Cairo\r\n', TABLE, NEWS_HEAD, /لا توافق الموقع/],
    ['a city this build lacks', SETTINGS_HEAD + 'cityId,atlantis\r\n', TABLE, NEWS_HEAD, /cityId = atlantis/],
    ['an unknown screen', SETTINGS_HEAD, TABLE, NEWS_HEAD + 'x,,,kitchen\r\n', /شاشة غير معروفة "kitchen"/],
    ['a date that is none', SETTINGS_HEAD, TABLE, NEWS_HEAD + 'x,31/02/2027,,\r\n', /تاريخ غير مفهوم/],
    ['an announcement ending before it starts', SETTINGS_HEAD, TABLE, NEWS_HEAD + 'x,2027-02-01,2027-01-01,\r\n', /ينتهي قبل أن يبدأ/],
    ['a line as long as a body', SETTINGS_HEAD + 'location.name,' + 'x'.repeat(5000) + '\r\n', TABLE, NEWS_HEAD, /أطول من 4000/],
  ];
  for (const [what, st, tt, at, words] of cases) {
    assert.throws(() => judge(sheetScreen(), [st, tt, at]), words, what);
  }
});

test('what a spreadsheet publishes of good cells is read as the settings mean it', () => {
  const s = sheetScreen();
  const { settings, locked } = judge(s, [
    SETTINGS_HEAD + 'iqama.dhuhr.mode,fixed\r\niqama.dhuhr.time,1:30:00 PM\r\njumuah.enabled,FALSE\r\nlocation.name,"Masjid An-Nur, Leeds"\r\nvolume,\r\niqama.fajr.minutes,٣٠\r\n',
    TABLE,
    NEWS_HEAD + '"Two lines\nin one cell, with a comma",12/01/2027,13/01/2027,women main\r\n',
  ]);
  assert.deepEqual(settings.iqama.dhuhr, { mode: 'fixed', minutes: 20, time: '13:30' });
  assert.equal(settings.jumuah.enabled, false);
  assert.equal(settings.iqama.fajr.minutes, 30);
  assert.equal(settings.location.name, 'Masjid An-Nur, Leeds');
  assert.deepEqual(settings.announcements, [{ text: 'Two lines in one cell, with a comma', from: '2027-01-12', to: '2027-01-13', roles: ['women', 'main'] }]);
  assert.ok(!locked.includes('volume'));
  // A city of the list alone brings its place, and locks it.
  const cairo = judge(s, [SETTINGS_HEAD + 'cityId,cairo\r\n', TABLE, NEWS_HEAD]);
  assert.deepEqual(cairo.settings.location, { name: 'القاهرة', lat: 30.0444, lon: 31.2357, tz: 'Africa/Cairo' });
  assert.ok(['cityId', 'location.lat', 'location.tz', 'location.name'].every((k) => cairo.locked.includes(k)));
  // The sheet's tabs left without an address are neither read nor locked.
  const two = { ...s, remoteUrls: ['https://d.example/s', '', ''] };
  assert.deepEqual(tabsOf(two), ['settings']);
  assert.deepEqual(judge(two, [SETTINGS_HEAD + 'volume,40\r\n']).locked, ['volume']);
});

const doc = (over = {}) => JSON.stringify({ mosque: 'm1', serial: 7, issued: '2027-01-04T08:00:00Z', settings: { iqama: { isha: { minutes: 15 } } }, ...over });

test('a careless or hostile JSON document is refused whole, with the reason', () => {
  // [what, document text, options, words]
  const cases = [
    ['an HTML page', '<html>502 Bad Gateway</html>', {}, /صفحة ويب/],
    ['not JSON', '{"mosque":', {}, /ليس JSON سليمًا/],
    ['a list', '[1,2]', {}, /ليس كائن/],
    ['__proto__ at the top', '{"__proto__":{"x":1},' + doc().slice(1), {}, /لا تعرفه.*__proto__/],
    ['__proto__ in the settings', doc({ settings: JSON.parse('{"__proto__":{"volume":0}}') }), {}, /__proto__.*لا تعرفه/],
    ['constructor in the settings', doc({ settings: { constructor: 1 } }), {}, /constructor.*لا تعرفه/],
    ['an unknown member', doc({ extra: 1 }), {}, /extra/],
    ['an unknown key', doc({ settings: { iqama: { isha: { seconds: 1 } } } }), {}, /iqama\.isha\.seconds/],
    ['a screen\'s own key', doc({ settings: { rotation: 1 } }), {}, /على كل شاشة بنفسها/],
    ['the source itself', doc({ settings: { remoteUrls: ['https://evil.example/', '', ''] } }), {}, /على كل شاشة بنفسها/],
    ['the timetable inside the settings', doc({ settings: { timetable: {} } }), {}, /له ورقته/],
    ['a string for a number', doc({ settings: { volume: '50' } }), {}, /أدخل رقمًا/],
    ['a number for a yes', doc({ settings: { clock24: 1 } }), {}, /قيمة غير صحيحة/],
    ['out of range', doc({ settings: { hijriAdjust: 9 } }), {}, /من -2 إلى 2/],
    ['another mosque', doc({ mosque: 'm2' }), {}, /لمسجد آخر/],
    ['no mosque', doc({ mosque: undefined }), {}, /mosque/],
    ['no serial', doc({ serial: undefined }), {}, /serial/],
    ['a serial that is not a whole number', doc({ serial: 7.5 }), {}, /serial/],
    ['a serial replayed below the host\'s floor', doc(), { floor: 8 }, /أقدم مما أُخذ/],
    ['the serial already taken', doc(), { own: 7 }, /أقدم مما أُخذ/],
    ['issued in the future', doc({ issued: '2027-01-04T09:06:00Z' }), {}, /في المستقبل/],
    ['issued without a zone', doc({ issued: '2027-01-04T08:00:00' }), {}, /issued/],
    ['a timetable day out of order', doc({ timetable: { '2027-01-05': { fajr: '05:00', sunrise: '04:00', dhuhr: '12:00', asr: '15:00', maghrib: '17:00', isha: '18:30' } } }), {}, /يوم غير صحيح \(2027-01-05\)/],
    ['announcements not a list', doc({ announcements: { text: 'x' } }), {}, /ليست قائمة/],
    ['an announcement with an unknown member', doc({ announcements: [{ text: 'x', colour: 'red' }] }), {}, /colour/],
    ['an announcement for an unknown screen', doc({ announcements: [{ text: 'x', roles: ['roof'] }] }), {}, /شاشات لا تعرفها/],
    ['an announcement without text', doc({ announcements: [{ text: 5 }] }), {}, /بلا نص/],
    ['too many announcements', doc({ announcements: Array.from({ length: 51 }, (_, i) => ({ text: 'a' + i })) }), {}, /أكثر من 50/],
  ];
  for (const [what, text, opts, words] of cases) {
    assert.throws(() => judge(jsonScreen(), [text], opts), words, what);
  }
});

test('a good JSON document sets its keys, its table and its announcements; the rest stays', () => {
  const local = jsonScreen({ volume: 40, role: 'women' });
  const { settings, locked, read } = judge(local, [doc({
    issued: '2027-01-04T09:04:00Z',
    announcements: [{ text: 'للنساء', roles: ['women'] }, { text: 'للجميع', from: '2027-01-01', to: '' }],
    timetable: { '2027-01-05': { fajr: '05:00', sunrise: '06:20', dhuhr: '12:00', asr: '15:00', maghrib: '17:00', isha: '18:30' } },
    settings: { iqama: { isha: { minutes: 15 } }, location: { lat: 51.5, lon: -0.12, tz: 'Europe/London', name: 'London' } },
  })], { floor: 6, own: 3 });
  assert.equal(read.serial, 7);
  assert.equal(settings.iqama.isha.minutes, 15);
  assert.equal(settings.volume, 40);
  assert.equal(settings.role, 'women');
  assert.equal(settings.cityId, 'custom', 'a place from the source is no city of the list');
  assert.deepEqual(locked.sort(), ['announcements', 'cityId', 'iqama.isha.minutes', 'location.lat', 'location.lon', 'location.name', 'location.tz', 'timetable'].sort());
  assert.deepEqual(settings.announcements[0], { text: 'للنساء', from: '', to: '', roles: ['women'] });
});

test('the host is told only the addresses and keys given; the heartbeat carries only plain characters', () => {
  const key = '04' + 'ab'.repeat(64);
  assert.deepEqual(remoteConfig({ ...sheetScreen(), remoteUrls: ['https://a.example/1', '', 'https://a.example/3'], remoteKeys: [key, ''] }),
    { kind: 'sheet', urls: ['https://a.example/1', 'https://a.example/3'], sig: 'none', keys: [], ping: '' });
  assert.deepEqual(remoteConfig(jsonScreen({ remoteSig: 'embedded', remoteKeys: ['', key], fleetPing: 'https://hc.example/ping/x' })),
    { kind: 'json', urls: ['https://d.example/m1.json'], sig: 'embedded', keys: [key], ping: 'https://hc.example/ping/x' });
  const qs = pingQuery({ id: '0123abcd', role: 'women', build: 101, serial: 7, age: 301, offset: -1250 });
  assert.equal(qs, 'id=0123abcd&role=women&build=101&serial=7&age=301&offset=-1250');
  assert.match(pingQuery({ id: "a b!'()*", role: 'x&y=z', build: 1, serial: 0, age: -1, offset: 0 }), /^[A-Za-z0-9._~%=&-]+$/);
});

test('the screen\'s own source is whole or off', () => {
  const key = '04' + '0f'.repeat(64);
  // [settings over a json screen, words of the refusal or '' when taken]
  const cases = [
    [{}, ''],
    [{ remoteSig: 'detached', remoteKeys: [key, ''] }, ''],
    [{ remoteSig: 'detached' }, /المفتاح العام/],
    [{ remoteSig: 'embedded', remoteKeys: [key, ''], remoteMosque: '' }, /رقم المسجد/],
    [{ remoteKind: 'sheet', remoteSig: 'detached', remoteKeys: [key, ''] }, /JSON فقط/],
    [{ remoteUrls: ['', '', ''] }, /رابط المصدر/],
    [{ remoteUrls: ['http://d.example/m.json', '', ''] }, /https/],
    [{ remoteUrls: ['https://d.example/m.json#top', '', ''] }, /حرف لا يصح/],
    [{ remoteUrls: ['https://d.example/a b', '', ''] }, /https/],
    [{ remoteUrls: ['https://user:pw@d.example/m.json', '', ''] }, /كلمة مرور/],
    [{ remoteUrls: ['https://d.example/' + 'x'.repeat(2040), '', ''] }, /أطول من 2048/],
    [{ fleetPing: 'https://hc.example/ping/5f3a?x=1' }, ''],
    [{ remoteKeys: ['04abc', ''] }, /128/],
    [{ remoteMosque: 'm 1' }, /لاتينية/],
    [{ fleetPing: 'javascript:alert(1)' }, /https/],
    [{ role: 'roof' }, /لا تعرفها/],
  ];
  for (const [over, words] of cases) {
    const { settings, refused } = checkSettings(jsonScreen(over));
    if (!words) assert.deepEqual(refused, [], JSON.stringify(over));
    else {
      assert.match(refused.map((r) => r.why).join(' '), words, JSON.stringify(over));
      // A source refused as a whole is off, never half taken.
      if (refused.some((r) => r.key === 'remoteKind')) assert.equal(settings.remoteKind, 'off');
    }
  }
});

test('the host\'s codes read as Arabic lines', () => {
  for (const code of ['net', 'timeout', 'too-big', 'redirect', 'tls', 'signature', 'envelope', 'config', 'store', 'content', 'http-404', 'http-503']) {
    assert.match(hostErrorText(code), /[\u0600-\u06ff]/, code);
    assert.doesNotMatch(hostErrorText(code), /خطأ من البرنامج المضيف/, code + ' has words of its own');
  }
  assert.match(hostErrorText('http-404'), /404/);
  assert.equal(hostErrorText(''), '');
  assert.doesNotMatch(hostErrorText('<script>'), /</);
});
