// The source from afar on the real page in Chromium: the stand-in host
// answers "remotestate" as the test sets it, and the test serves the files
// the host would have stored under remote/. A change shows within one poll;
// nothing hostile changes the screen; the source's keys are locked; sounds
// never call twice; a long silence of the source shows a mark and nothing
// more.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setup, openPage, hostLog, until } from './harness.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { POLL_MS, STALE_MS, PING_MAX_MS } from '../../page/src/remote.mjs';
import { exportText } from '../../page/src/settings-file.mjs';

// 09:00 in Riyadh on Thursday 10 December 2026 (Dhuhr's adhan about 11:50).
const T0 = Date.UTC(2026, 11, 10, 6, 0);
const riyadh = (h, m) => Date.UTC(2026, 11, 10, h - 3, m);
const URLS = ['https://docs.example/spreadsheets/d/e/X/pub?gid=0&single=true&output=csv', '',
  'https://docs.example/spreadsheets/d/e/X/pub?gid=2&single=true&output=csv'];
const SETTINGS_HEAD = 'key,value\r\nschema,1\r\n';
const NEWS_HEAD = 'text,from,to,roles\r\n';

let env;
// What the host holds under remote/, by name, for every page of the test.
let files = {};
// Called as each file is asked for; what it returns, if anything, is the answer.
let onFetch = null;
async function serveRemote(context) {
  await context.route('**/remote/**', async (route) => {
    const name = new URL(route.request().url()).pathname.split('/').pop();
    const body = onFetch ? await onFetch(name) : undefined;
    if (body !== undefined) return route.fulfill({ status: 200, body, contentType: 'text/plain; charset=utf-8' });
    if (!(name in files)) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({ status: 200, body: files[name], contentType: 'text/plain; charset=utf-8' });
  });
}
before(async () => {
  env = await setup();
  await serveRemote(env.context);
});
after(async () => { await env.close(); });

const screen = (over = {}) => ({ ...defaultSettings(), digits: 'latn', clock24: true, remoteKind: 'sheet', remoteUrls: URLS, ...over });
const sheetState = (rev, over = {}) => ({ checked: T0 - 60000, changed: 1000 + rev, error: '', errorAt: 0, rev, files: ['remote/tab0.csv', 'remote/tab1.csv'], kind: 'sheet', floor: 0, ...over });
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('tovira.settings')));
const setRemote = (page, st) => page.evaluate((x) => window.__host.setRemote(x), st);
const remoteOk = (page) => page.evaluate(() => window.__host.remoteOk);
const status = (page) => page.evaluate(() => window.toviraRemote.status());

test('a change of the source shows within one poll, and the host is told the source and what was applied', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,35\r\n', 'tab1.csv': NEWS_HEAD + 'درس الفقه بعد العشاء,,,\r\n' };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1) });
  await until(page, () => JSON.parse(localStorage.getItem('tovira.settings')).iqama.dhuhr.minutes === 35, null, 'the first body set applied');
  await page.clock.runFor(1000);
  assert.equal(await page.textContent('#news-text'), 'درس الفقه بعد العشاء');
  const sent = (await hostLog(page)).find((m) => /\|remote:/.test(m));
  assert.deepEqual(JSON.parse(sent.slice(sent.indexOf(':') + 1)), { kind: 'sheet', urls: [URLS[0], URLS[2]], sig: 'none', keys: [], ping: '' });
  assert.deepEqual(await remoteOk(page), ['1:0']);

  files = { 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,40\r\n', 'tab1.csv': NEWS_HEAD + 'صلاة الاستسقاء غدًا,,,\r\n' };
  await setRemote(page, sheetState(2));
  await page.clock.runFor(POLL_MS);
  await until(page, () => JSON.parse(localStorage.getItem('tovira.settings')).iqama.dhuhr.minutes === 40, null, 'the second body set applied');
  await page.clock.runFor(1000);
  assert.equal(await page.textContent('#news-text'), 'صلاة الاستسقاء غدًا');
  assert.deepEqual(await remoteOk(page), ['1:0', '2:0']);
  // Files of another kind than this screen's source (the host's set from
  // before a change of source) are not read as this source's.
  files = { ...files, 'doc.json': JSON.stringify({ mosque: 'm1', serial: 9, issued: '2026-12-10T05:00:00Z', settings: { volume: 5 } }) };
  await setRemote(page, sheetState(3, { kind: 'json', files: ['remote/doc.json', 'remote/tab1.csv'] }));
  const asked = (await hostLog(page)).filter((m) => /\|remotestate$/.test(m)).length;
  await page.clock.runFor(POLL_MS);
  await until(page, (n) => window.__host.log.filter((e) => /\|remotestate$/.test(e.msg)).length > n, asked, 'the next poll');
  await page.clock.runFor(1000);
  assert.deepEqual(await remoteOk(page), ['1:0', '2:0']);
  assert.equal((await stored(page)).volume, 100);
  assert.equal((await status(page)).error, null);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a hostile or careless body set changes nothing on the screen, and the settings say why in Arabic', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,35\r\n', 'tab1.csv': NEWS_HEAD + 'درس الفقه بعد العشاء,,,\r\n' };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'the good body set applied');
  await page.clock.runFor(1000);
  const before = await stored(page);
  // What the screen shows but the clock: the times, iqamas, dates, news.
  const screenText = () => page.evaluate(() => ['#prayers', '#dates', '#news'].map((q) => document.querySelector(q).textContent).join('|'));
  const shown = await screenText();
  const good = { ...files };
  // [what, files that differ from the good ones, host state over, words in the settings]
  const cases = [
    ['an HTML sign-in page for a tab', { 'tab0.csv': '<!DOCTYPE html><html><body>Sign in</body></html>' }, {}, /صفحة ويب/],
    ['a formula', { 'tab0.csv': SETTINGS_HEAD + 'volume,=IMPORTRANGE("x")\r\n' }, {}, /صيغة/],
    ['a column missing', { 'tab1.csv': 'text,from,to\r\nx,,\r\n' }, {}, /ينقصها العمود "roles"/],
    ['__proto__', { 'tab0.csv': SETTINGS_HEAD + '__proto__,1\r\n' }, {}, /لا تعرفه/],
    ['a value out of range', { 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,900\r\n' }, {}, /من 0 إلى 120/],
    ['a file the host names but the folder lacks', { 'tab1.csv': undefined }, {}, /تعذرت قراءة/],
    ['a file name outside remote/', {}, { files: ['remote/tab0.csv', '../tovira.log'] }, /اسم ملف غير صحيح/],
    ['the host\'s own refusal of the source', {}, { error: 'http-404', errorAt: T0 + 3600000 }, /الرمز 404/],
    ['the host\'s signature check', {}, { error: 'signature', errorAt: T0 + 7200000 }, /توقيع المستند/],
  ];
  let rev = 1;
  for (const [what, over, stateOver, words] of cases) {
    files = { ...good, ...over };
    for (const k of Object.keys(files)) if (files[k] === undefined) delete files[k];
    // The host's own errors come with no new body set.
    if (!stateOver.error) rev++;
    await setRemote(page, sheetState(rev, stateOver));
    await page.clock.runFor(POLL_MS);
    const st = await until(page, (w) => { const s = window.toviraRemote.status(); return s.error && new RegExp(w).test(s.error.text) && s; }, words.source, what);
    assert.match(st.error.text, /[\u0600-\u06ff]/, what);
    assert.deepEqual(await stored(page), before, what);
    assert.equal(await screenText(), shown, what);
    assert.deepEqual(await remoteOk(page), ['1:0'], what);
  }
  // The last error stands in the settings, in words.
  await page.keyboard.press('s');
  assert.match(await page.textContent('#remote-status'), /آخر خطأ: توقيع المستند غير صحيح/);
  // The open settings follow the host's news.
  await setRemote(page, sheetState(rev, { error: 'tls', errorAt: T0 + 3 * 3600000 }));
  await page.clock.runFor(POLL_MS);
  await until(page, () => /آخر خطأ: تعذر الاتصال الآمن/.test(document.getElementById('remote-status').textContent), null, 'the new error shown');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('across a restart with the source down the last good copy stays, locked, and the settings say why', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,35\r\n', 'tab1.csv': NEWS_HEAD + 'درس الفقه بعد العشاء,,,\r\n' };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'applied');
  // The host restarts and cannot reach the source: its set and rev stay.
  await setRemote(page, sheetState(1, { error: 'net', errorAt: T0 + 5000 }));
  await page.reload();
  await page.clock.runFor(POLL_MS);
  await until(page, () => { const s = window.toviraRemote.status(); return s.error && /تعذر الوصول/.test(s.error.text); }, null, 'the host\'s error');
  assert.equal(await page.textContent('#news-text'), 'درس الفقه بعد العشاء');
  assert.equal((await stored(page)).iqama.dhuhr.minutes, 35);
  assert.deepEqual(await remoteOk(page), [], 'nothing applied again');
  await page.keyboard.press('s');
  assert.equal(await page.$eval('[name="iqmin_dhuhr"]', (el) => el.disabled), true);
  await page.close();
});

test('a set the host replaces while the page reads it is read again whole, never mixed', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD + 'volume,10\r\n', 'tab1.csv': NEWS_HEAD + 'القديم,,,\r\n' };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'the first set');
  files = { ...files, 'tab0.csv': SETTINGS_HEAD + 'volume,20\r\n' };
  // The host stores set 3 while the page reads set 2: the page gets set 2's
  // first file and set 3's second.
  onFetch = async (name) => {
    if (name !== 'tab0.csv') return undefined;
    onFetch = null;
    const old = files['tab0.csv'];
    files = { 'tab0.csv': SETTINGS_HEAD + 'volume,30\r\n', 'tab1.csv': NEWS_HEAD + 'الجديد,,,\r\n' };
    await setRemote(page, sheetState(3));
    return old;
  };
  await setRemote(page, sheetState(2));
  const asks = () => page.evaluate(() => window.__host.log.filter((e) => /\|remotestate$/.test(e.msg)).length);
  const before = await asks();
  await page.clock.runFor(POLL_MS);
  // The poll, and its question again after reading the files.
  await until(page, (n) => window.__host.log.filter((e) => /\|remotestate$/.test(e.msg)).length >= n + 2, before, 'the check after reading');
  await page.clock.runFor(POLL_MS);
  await until(page, () => window.__host.remoteOk.length === 2, null, 'the whole new set');
  assert.deepEqual(await remoteOk(page), ['1:0', '3:0']);
  const s = await stored(page);
  assert.deepEqual([s.volume, s.announcements[0].text], [30, 'الجديد']);
  await page.close();
});

test('after a change of source the host\'s old set is not read as the new source\'s; the new one is taken', async () => {
  files = { 'tab0.csv': '<html>old sheet, gone</html>', 'tab1.csv': NEWS_HEAD };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.toviraRemote.status().error, null, 'the old set refused');
  await page.keyboard.press('s');
  await page.fill('[name="remoteUrl0"]', 'https://docs.example/spreadsheets/d/e/NEW/pub?gid=0&single=true&output=csv');
  await page.click('#settings-save');
  await until(page, () => /NEW/.test(window.__host.remoteConfig.urls[0]), null, 'the new source told');
  await page.clock.runFor(POLL_MS);
  await page.clock.runFor(POLL_MS);
  assert.equal((await status(page)).error, null, 'the old set is not judged again');
  files = { 'tab0.csv': SETTINGS_HEAD + 'volume,45\r\n', 'tab1.csv': NEWS_HEAD };
  await setRemote(page, sheetState(2));
  await page.clock.runFor(POLL_MS);
  await until(page, () => window.__host.remoteOk.length === 1, null, 'the new set applied');
  assert.equal((await stored(page)).volume, 45);
  await page.close();
});

test('the keys the source sets are locked in the settings with their source; the others stay the screen\'s', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,35\r\ncityId,riyadh\r\n', 'tab1.csv': NEWS_HEAD + 'درس الفقه بعد العشاء,,,\r\n' };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'applied');
  await page.clock.runFor(1000);
  await page.keyboard.press('s');
  const dhuhr = '[name="iqmin_dhuhr"]';
  assert.equal(await page.$eval(dhuhr, (el) => el.disabled), true);
  assert.equal(await page.$eval(dhuhr, (el) => el.nextElementSibling.textContent), 'يضبطه المصدر: docs.example/spreadsheets/d/e/X/pub');
  assert.equal(await page.$eval('#fs-news textarea', (el) => el.disabled), true);
  // A city brings its place: both locked.
  for (const f of ['city', 'lat', 'lon', 'tz', 'placeName']) assert.equal(await page.$eval('[name="' + f + '"]', (el) => el.disabled), true, f);
  assert.equal(await page.inputValue('[name="placeName"]'), 'الرياض');
  assert.equal(await page.$eval('[name="iqmin_asr"]', (el) => el.disabled), false);
  assert.equal(await page.$eval('[name="tableFile"]', (el) => el.disabled), false, 'the table tab has no address: the table stays the screen\'s');
  const text = await page.textContent('#remote-status');
  assert.match(text, /المصدر: جدول بيانات منشور \(CSV\): docs\.example\/spreadsheets\/d\/e\/X\/pub/);
  assert.match(text, /آخر تحقق ناجح: 2026-12-10 08:59/);
  assert.match(text, /آخر تغيير أُخذ: 2026-12-10 09:00/);
  // A key of the screen's is saved; a locked one keeps the source's value
  // even when its field is forced.
  await page.fill('[name="iqmin_asr"]', '25');
  await page.$eval(dhuhr, (el) => { el.disabled = false; el.value = '99'; });
  await page.click('#settings-save');
  const s = await stored(page);
  assert.equal(s.iqama.asr.minutes, 25);
  assert.equal(s.iqama.dhuhr.minutes, 35);
  assert.deepEqual(s.announcements, [{ text: 'درس الفقه بعد العشاء', from: '', to: '' }]);
  assert.equal(s.location.name, 'الرياض');
  // The next copy of the source leaves the screen's own edit alone.
  files = { ...files, 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,36\r\ncityId,riyadh\r\n' };
  await setRemote(page, sheetState(2));
  await page.clock.runFor(POLL_MS);
  await until(page, () => window.__host.remoteOk.length === 2, null, 'the next copy');
  assert.deepEqual([(await stored(page)).iqama.asr.minutes, (await stored(page)).iqama.dhuhr.minutes], [25, 36]);
  // Another screen's settings file (of a screen without a source): taken but
  // for the source's keys and this screen's own source, role and id.
  const file = exportText({ ...defaultSettings(), volume: 30, role: 'entrance', screenId: 'aaaaaaaaaaaaaaaa', iqama: { ...defaultSettings().iqama, dhuhr: { mode: 'after', minutes: 5, time: '13:00' } } }, {}, 101);
  await page.evaluate(() => {
    const st = JSON.parse(localStorage.getItem('tovira.settings'));
    localStorage.setItem('tovira.settings', JSON.stringify({ ...st, role: 'women', screenId: 'bbbbbbbbbbbbbbbb' }));
  });
  await page.reload();
  await page.keyboard.press('s');
  await page.setInputFiles('input[name="settingsFile"]', { name: 'tovira-settings.json', mimeType: 'application/json', buffer: Buffer.from(file) });
  await until(page, () => !document.getElementById('ask').hidden, null, 'the question');
  await page.click('#ask-yes');
  await until(page, () => /استُوردت/.test(document.getElementById('file-status').textContent), null, 'the import');
  const imported = await stored(page);
  assert.deepEqual([imported.volume, imported.iqama.dhuhr.minutes, imported.location.name, imported.role, imported.screenId, imported.remoteKind, imported.remoteUrls],
    [30, 36, 'الرياض', 'women', 'bbbbbbbbbbbbbbbb', 'sheet', URLS]);
  assert.equal(await page.$eval(dhuhr, (el) => el.disabled), true, 'still locked after the import');
  // Off, nothing is locked any more and the values stay.
  await page.selectOption('[name="remoteKind"]', 'off');
  await page.click('#settings-save');
  await page.keyboard.press('s');
  assert.equal(await page.$eval(dhuhr, (el) => el.disabled), false);
  assert.equal(await page.inputValue(dhuhr), '36');
  const log = await hostLog(page);
  assert.match(log.filter((m) => /\|remote:/.test(m)).pop(), /"kind":"off","urls":\[\]/);
  await page.close();
});

const KEY = '04' + '6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296' + '4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5';
const jsonScreen = () => screen({ remoteKind: 'json', remoteUrls: ['https://org.example/mosques/m1.json', '', ''], remoteSig: 'detached', remoteKeys: [KEY, ''], remoteMosque: 'm1' });
const jsonState = (rev, over = {}) => ({ checked: T0 - 60000, changed: 5000 + rev, error: '', errorAt: 0, rev, files: ['remote/doc.json'], kind: 'json', floor: 0, ...over });
const mosqueDoc = (serial, over = {}) => JSON.stringify({ mosque: 'm1', serial, issued: '2026-12-10T05:00:00Z', settings: { iqama: { isha: { minutes: serial } } }, ...over });

test('a replayed serial and another mosque\'s document are refused, even by a screen whose web profile was cleared', async () => {
  files = { 'doc.json': mosqueDoc(5) };
  const page = await openPage(env, { time: T0, settings: jsonScreen(), remoteState: jsonState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'serial 5 applied');
  assert.deepEqual(await remoteOk(page), ['1:5']);
  assert.equal((await stored(page)).iqama.isha.minutes, 5);
  await page.keyboard.press('s');
  // The first 16 hex digits of the key's SHA-256, as a second tool computes them.
  const { createHash } = await import('node:crypto');
  const fp = createHash('sha256').update(Buffer.from(KEY, 'hex')).digest('hex').slice(0, 16);
  await until(page, (f) => document.getElementById('remote-status').textContent.includes(f), fp, 'the key\'s fingerprint');
  await page.keyboard.press('Escape');

  // [what, document, words]
  const cases = [
    ['an older serial', mosqueDoc(4), /أقدم مما أُخذ/],
    ['the same serial again', mosqueDoc(5, { settings: { volume: 0 } }), /أقدم مما أُخذ/],
    ['another mosque', mosqueDoc(9, { mosque: 'm2' }), /لمسجد آخر/],
    ['issued an hour ahead', mosqueDoc(9, { issued: '2026-12-10T07:00:00Z' }), /في المستقبل/],
  ];
  let rev = 1;
  for (const [what, text, words] of cases) {
    files = { 'doc.json': text };
    await setRemote(page, jsonState(++rev, { floor: 5 }));
    await page.clock.runFor(POLL_MS);
    await until(page, (w) => { const s = window.toviraRemote.status(); return s.error && new RegExp(w).test(s.error.text); }, words.source, what);
    assert.equal((await stored(page)).iqama.isha.minutes, 5, what);
  }
  await page.close();

  // Another profile: the page keeps no serial, the host's floor still holds.
  const other = await env.freshProfile();
  await serveRemote(other.context);
  files = { 'doc.json': mosqueDoc(5, { settings: { iqama: { isha: { minutes: 50 } } } }) };
  const fresh = await openPage(other, { time: T0, settings: jsonScreen(), remoteState: jsonState(1, { floor: 5 }) });
  await until(fresh, () => { const s = window.toviraRemote.status(); return s.error && /أقدم/.test(s.error.text); }, null, 'the floor holds');
  assert.equal((await stored(fresh)).iqama.isha.minutes, 20);
  files = { 'doc.json': mosqueDoc(6) };
  await setRemote(fresh, jsonState(2, { floor: 5 }));
  await fresh.clock.runFor(POLL_MS);
  await until(fresh, () => window.__host.remoteOk.length === 1, null, 'serial 6 applied');
  assert.deepEqual(await remoteOk(fresh), ['2:6']);
  await fresh.close();
});

test('a document refused for this screen\'s mosque id is taken once the id is put right in the settings', async () => {
  files = { 'doc.json': mosqueDoc(3, { mosque: 'm2' }) };
  const page = await openPage(env, { time: T0, settings: jsonScreen(), remoteState: jsonState(1) });
  await until(page, () => { const s = window.toviraRemote.status(); return s.error && /لمسجد آخر/.test(s.error.text); }, null, 'refused');
  await page.keyboard.press('s');
  assert.match(await page.textContent('#remote-status'), /آخر خطأ: المستند لمسجد آخر \(m2\)/);
  await page.fill('[name="remoteMosque"]', 'm2');
  await page.click('#settings-save');
  await until(page, () => window.__host.remoteOk.length === 1, null, 'applied');
  assert.deepEqual(await remoteOk(page), ['1:3']);
  const sent = (await hostLog(page)).filter((m) => /\|remote:/.test(m));
  assert.equal(sent.length, 1, 'a new mosque id is nothing the host fetches by');
  assert.deepEqual(JSON.parse(sent[0].slice(sent[0].indexOf(':') + 1)), { kind: 'json', urls: ['https://org.example/mosques/m1.json'], sig: 'detached', keys: [KEY], ping: '' });
  await page.close();
});

const played = (page, file) => page.evaluate((f) => window.__host.played.filter((p) => p.src === f).length, file);
const iqamaAt = (time) => SETTINGS_HEAD + 'iqama.dhuhr.mode,fixed\r\niqama.dhuhr.time,' + time + '\r\n';

test('an iqama moved later after it sounded never sounds again, a reload between included', async () => {
  files = { 'tab0.csv': iqamaAt('12:30'), 'tab1.csv': NEWS_HEAD };
  const page = await openPage(env, { time: riyadh(12, 29), settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'applied');
  await page.clock.runFor(90000);
  assert.equal(await played(page, 'iqama_short.m4a'), 1, 'the iqama sounds at 12:30');
  await page.reload();
  assert.ok(await page.evaluate(() => Date.now()) >= riyadh(12, 30));
  files = { 'tab0.csv': iqamaAt('12:40'), 'tab1.csv': NEWS_HEAD };
  await setRemote(page, sheetState(2));
  await page.clock.runFor(POLL_MS);
  await until(page, () => JSON.parse(localStorage.getItem('tovira.settings')).iqama.dhuhr.time === '12:40', null, 'moved to 12:40');
  await page.clock.runFor(11 * 60000);
  assert.equal(await played(page, 'iqama_short.m4a'), 0, 'not again at 12:40');
  await page.close();
});

test('an iqama moved to before now does not sound late; moved later again, it sounds once at its time', async () => {
  files = { 'tab0.csv': iqamaAt('12:30'), 'tab1.csv': NEWS_HEAD };
  const page = await openPage(env, { time: riyadh(12, 20), settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'applied');
  await page.clock.runFor(60000);
  files = { 'tab0.csv': iqamaAt('12:15'), 'tab1.csv': NEWS_HEAD };
  await setRemote(page, sheetState(2));
  await page.clock.runFor(POLL_MS);
  await until(page, () => window.__host.remoteOk.length === 2, null, 'moved to 12:15');
  await page.clock.runFor(15 * 60000);
  assert.equal(await played(page, 'iqama_short.m4a'), 0, 'no late iqama');
  // It never sounded: moved to 12:45, it calls then, once.
  files = { 'tab0.csv': iqamaAt('12:45'), 'tab1.csv': NEWS_HEAD };
  await setRemote(page, sheetState(3));
  await page.clock.runFor(POLL_MS);
  await until(page, () => window.__host.remoteOk.length === 3, null, 'moved to 12:45');
  await page.clock.runFor(10 * 60000);
  assert.equal(await played(page, 'iqama_short.m4a'), 1);
  await page.close();
});

test('after 48 hours without a successful check the screen shows a small mark, and still its times', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD, 'tab1.csv': NEWS_HEAD };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1, { checked: T0 - STALE_MS + 60000, error: 'net', errorAt: T0 }) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'applied');
  assert.equal(await page.isVisible('#remote-mark'), false);
  await page.clock.runFor(2 * 60000);
  assert.equal(await page.isVisible('#remote-mark'), true);
  assert.notEqual(await page.textContent('#clock-hm'), '--:--');
  assert.equal(await page.$$eval('#prayers .card, #prayers > *', (els) => els.length > 0), true);
  await page.keyboard.press('s');
  assert.match(await page.textContent('#remote-status'), /منذ أكثر من 48 ساعة/);
  assert.match(await page.textContent('#remote-status'), /تعذر الوصول إلى المصدر/);
  await page.keyboard.press('Escape');
  // A check that succeeds takes it away at the next poll.
  await setRemote(page, sheetState(1, { checked: T0 + 2 * 60000 }));
  await page.clock.runFor(POLL_MS);
  await until(page, () => document.getElementById('remote-mark').hidden, null, 'the mark gone');
  await page.close();
});

test('two screens of one source show its times and iqamas, and the announcements named for their role', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD + 'iqama.dhuhr.minutes,33\r\nmethod,mwl\r\n', 'tab1.csv': NEWS_HEAD + 'درس للرجال,,,main\r\nدرس للنساء,,,women\r\n' };
  const other = await env.freshProfile();
  await serveRemote(other.context);
  const main = await openPage(env, { time: T0, settings: screen({ role: 'main' }), remoteState: sheetState(1) });
  const women = await openPage(other, { time: T0, settings: screen({ role: 'women', method: 'egypt', iqama: { ...defaultSettings().iqama, dhuhr: { mode: 'after', minutes: 5, time: '13:00' } } }), remoteState: sheetState(1) });
  for (const p of [main, women]) {
    await until(p, () => window.__host.remoteOk.length === 1, null, 'applied');
    await p.clock.runFor(1000);
  }
  // The same times and iqamas on both, the source's.
  assert.equal(await women.textContent('#prayers'), await main.textContent('#prayers'));
  assert.equal((await stored(women)).method, 'mwl');
  assert.equal(await main.textContent('#news-text'), 'درس للرجال');
  assert.equal(await women.textContent('#news-text'), 'درس للنساء');
  // Both keep the whole list; only what shows differs.
  assert.deepEqual(await stored(main).then((s) => s.announcements), await stored(women).then((s) => s.announcements));
  await main.close();
  await women.close();
});

test('the fleet\'s heartbeat is off by default; set, it goes every 10 to 15 minutes with plain figures only', async () => {
  files = { 'tab0.csv': SETTINGS_HEAD, 'tab1.csv': NEWS_HEAD };
  const page = await openPage(env, { time: T0, settings: screen(), remoteState: sheetState(1) });
  await until(page, () => window.__host.remoteOk.length === 1, null, 'applied');
  await page.clock.runFor(PING_MAX_MS + 1000);
  assert.deepEqual(await page.evaluate(() => window.__host.pings), []);
  await page.keyboard.press('s');
  await page.selectOption('[name="role"]', 'entrance');
  await page.fill('[name="fleetPing"]', 'https://hc.example/ping/5f3a');
  await page.click('#settings-save');
  assert.equal(await page.evaluate(() => window.__host.remoteConfig.ping), 'https://hc.example/ping/5f3a');
  await page.clock.runFor(PING_MAX_MS + 1000);
  const pings = await page.evaluate(() => window.__host.pings);
  assert.ok(pings.length >= 1);
  const id = (await stored(page)).screenId;
  assert.match(id, /^[0-9a-f]{16}$/);
  for (const q of pings) assert.match(q, new RegExp('^id=' + id + '&role=entrance&build=\\d+&serial=0&age=\\d+&offset=-?\\d+$'));
  await page.close();
});
