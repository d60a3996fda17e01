// The settings panel in Chromium: the form goes through the settings' one
// check, errors stand beside their fields, a city fills its fields, and what
// a newer build stored is shown, not applied.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setup, openPage, hostLog, until } from './harness.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { BUILT } from '../../page/src/clock.mjs';
import { exportText } from '../../page/src/settings-file.mjs';

const T0 = BUILT + 10 * 86400000 + 6 * 3600000; // 09:00 in Riyadh
let env;
before(async () => { env = await setup(); });
after(async () => { await env.close(); });

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('tovira.settings')));
const base = () => ({ ...defaultSettings(), digits: 'latn', clock24: true });

async function openPanel(page) {
  await page.clock.runFor(1000);
  await page.keyboard.press('s');
  assert.equal(await page.isVisible('#settings'), true);
}

test('careless values in the form are refused beside their field, and nothing is saved', async () => {
  // [field, value typed, words beside it]
  const cases = [
    ['iqmin_dhuhr', '1230', /من 0 إلى 120/],
    ['prayerMinutes', '600', /من 0 إلى 60/],
    ['adj_fajr', '600', /من -30 إلى 30/],
    ['tz', '+33', /لا يتجاوز 14 ساعة/],
    ['tz', 'Mars/Olympus', /غير معروفة/],
    ['lat', '', /أدخل رقمًا/],
    ['standbyAfter', '-1', /من 0 إلى 600/],
  ];
  const page = await openPage(env, { time: T0, settings: base() });
  await openPanel(page);
  const before = await stored(page);
  for (const [field, value, words] of cases) {
    const input = '#settings-form [name="' + field + '"]';
    const old = await page.inputValue(input);
    await page.fill(input, value);
    await page.click('#settings-save');
    assert.equal(await page.isVisible('#settings'), true, field);
    assert.match(await page.$eval(input, (el) => (el.nextElementSibling ? el.nextElementSibling.textContent : 'nothing beside ' + el.name + ': ' + document.getElementById('settings-msg').textContent)), words, field);
    assert.equal(await page.$eval(input, (el) => el === document.activeElement), true, field + ' is scrolled to');
    assert.deepEqual(await stored(page), before, field);
    await page.fill(input, old);
  }
  // Put right, the form saves, and the marks are gone.
  await page.click('#settings-save');
  assert.equal(await page.isVisible('#settings'), false);
  assert.equal(await page.$$eval('.field-error', (els) => els.length), 0);
  await page.close();
});

test('a city fills its fields; what is typed after it stays; a fixed offset is warned about', async () => {
  const page = await openPage(env, { time: T0, settings: base() });
  await openPanel(page);
  await page.selectOption('select[name="city"]', 'oslo');
  assert.equal(await page.inputValue('[name="lat"]'), '59.9139');
  assert.equal(await page.inputValue('[name="tz"]'), 'Europe/Oslo');
  assert.equal(await page.inputValue('[name="placeName"]'), 'أوسلو');
  assert.equal(await page.inputValue('select[name="highLat"]'), 'seventh');
  await page.fill('[name="placeName"]', 'مسجد النور');
  await page.selectOption('select[name="method"]', 'isna');
  assert.equal(await page.textContent('#tz-note'), '');
  await page.fill('[name="tz"]', '+1');
  assert.match(await page.textContent('#tz-note'), /التوقيت الصيفي/);
  await page.fill('[name="tz"]', 'Europe/Oslo');
  await page.click('#settings-save');
  const s = await stored(page);
  assert.deepEqual([s.cityId, s.location.name, s.location.lat, s.method, s.highLat], ['oslo', 'مسجد النور', 59.9139, 'isna', 'seventh']);
  await page.close();
});

test('only the iqama field its mode uses can be edited', async () => {
  const page = await openPage(env, { time: T0, settings: base() });
  await openPanel(page);
  const disabled = () => page.$$eval('[name="iqmin_asr"], [name="iqtime_asr"]', (els) => els.map((e) => e.disabled));
  assert.deepEqual(await disabled(), [false, true]);
  await page.selectOption('select[name="iqmode_asr"]', 'fixed');
  assert.deepEqual(await disabled(), [true, false]);
  // A fixed iqama before today's adhan is held at the adhan, and the panel
  // says so where it is typed (Riyadh's Asr falls between 14:50 and 15:25).
  const iqamaNote = () => page.textContent('#iqama-note');
  await page.fill('[name="iqtime_asr"]', '15:30');
  assert.equal(await iqamaNote(), '');
  await page.fill('[name="iqtime_asr"]', '12:30');
  assert.match(await iqamaNote(), /^العصر: الإقامة 12:30 قبل أذان اليوم \d\d:\d\d، فتُقام عند الأذان$/);
  await page.selectOption('select[name="iqmode_asr"]', 'after');
  assert.equal(await iqamaNote(), '');
  await page.close();
});

test('stored values of a newer build: the page runs on its defaults, and the settings open and say what was left', async () => {
  const s = { ...base(), method: 'future-method', location: { name: 'X', lat: 21.4, lon: 39.8, tz: 'Asia/Nowhere' }, remote: { url: 'x' } };
  const page = await openPage(env, { time: T0, settings: s });
  await page.clock.runFor(2000);
  assert.equal(await page.textContent('#place'), 'مكة المكرمة');
  assert.match(await page.textContent('#clock-hm'), /^09:00$/);
  await openPanel(page);
  const msg = await page.textContent('#settings-msg');
  assert.match(msg, /method = future-method/);
  assert.match(msg, /location\.tz = Asia\/Nowhere/);
  assert.match(msg, /remote/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a day set by hand goes through the same check as a day of a timetable', async () => {
  const page = await openPage(env, { time: T0, settings: base() });
  await openPanel(page);
  // [field, typed, accepted]: Maghrib on a 12-hour clock comes before Asr.
  const cases = [['ov_maghrib', '06:49', false], ['ov_maghrib', '18:49', true]];
  for (const [field, value, ok] of cases) {
    await page.fill('[name="' + field + '"]', value);
    await page.click('#ov-set');
    const status = await page.textContent('#table-status');
    const list = await page.textContent('#ov-list');
    if (ok) assert.match(list, new RegExp(value), value);
    else {
      assert.match(status, /لم يُعتمد اليوم.*المغرب 06:49/, value);
      assert.equal(list, '', value);
    }
  }
  await page.close();
});

const IDLE = 5 * 60000;

test('the panel closes itself after five idle minutes; unsaved edits come back at the next opening', async () => {
  // [edited, what the next opening shows]
  const cases = [[false, '20'], [true, '35']];
  for (const [edited, shown] of cases) {
    const page = await openPage(env, { time: T0, settings: base() });
    await openPanel(page);
    if (edited) await page.fill('[name="iqmin_dhuhr"]', '35');
    // A touch at four minutes keeps it open for five more.
    await page.clock.runFor(4 * 60000);
    await page.focus('[name="placeName"]');
    await page.keyboard.press('Shift');
    await page.clock.runFor(IDLE - 1000);
    assert.equal(await page.isVisible('#settings'), true, 'still in use');
    await page.clock.runFor(2000);
    assert.equal(await page.isVisible('#settings'), false, 'closed when idle');
    assert.equal((await stored(page)).iqama.dhuhr.minutes, 20, 'nothing saved by itself');
    await page.keyboard.press('s');
    assert.equal(await page.inputValue('[name="iqmin_dhuhr"]'), shown, 'edited: ' + edited);
    await page.close();
  }
});

test('Escape with unsaved edits asks; "no" keeps them, "yes" drops them', async () => {
  const page = await openPage(env, { time: T0, settings: base() });
  await openPanel(page);
  await page.fill('[name="iqmin_asr"]', '15');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#ask'), true);
  await page.click('#ask-no');
  assert.equal(await page.isVisible('#settings'), true);
  assert.equal(await page.inputValue('[name="iqmin_asr"]'), '15');
  await page.keyboard.press('Escape');
  await page.click('#ask-yes');
  assert.equal(await page.isVisible('#settings'), false);
  await page.keyboard.press('s');
  assert.equal(await page.inputValue('[name="iqmin_asr"]'), '20');
  await page.close();
});

test('reset and "إغلاق البرنامج" ask first; a reset can be taken back once', async () => {
  const mine = { ...base(), cityId: 'cairo', method: 'egypt', location: { name: 'مسجد', lat: 30.0444, lon: 31.2357, tz: 'Africa/Cairo' } };
  const page = await openPage(env, { time: T0, settings: mine });
  await openPanel(page);
  // [button, answer, what is stored after]
  await page.click('#settings-reset');
  await page.click('#ask-no');
  assert.equal((await stored(page)).method, 'egypt', 'not reset without a yes');
  await page.click('#settings-exit');
  await page.click('#ask-no');
  assert.equal((await hostLog(page)).some((m) => /\|exit$/.test(m)), false, 'no exit without a yes');
  assert.equal(await page.isVisible('#settings-undo'), false);
  await page.click('#settings-reset');
  await page.click('#ask-yes');
  assert.equal((await stored(page)).method, 'ummalqura');
  assert.equal(await page.inputValue('[name="placeName"]'), 'مكة المكرمة');
  assert.equal(await page.isVisible('#settings-undo'), true);
  await page.click('#settings-undo');
  await until(page, () => document.getElementById('settings-undo').hidden, null, 'the undo');
  assert.deepEqual(await stored(page), mine);
  assert.equal(await page.inputValue('[name="placeName"]'), 'مسجد');
  await page.close();
});

test('a host that does not answer "info" is told in Arabic, not in the bridge\'s words', async () => {
  const page = await openPage(env, { time: T0, settings: base() });
  await page.evaluate(() => { window.__host.hold.info = []; });
  await openPanel(page);
  await page.clock.runFor(61000);
  const shown = await until(page, () => document.getElementById('host-info').textContent !== '…' && document.getElementById('host-info').textContent, null, 'the answer');
  assert.equal(shown, 'لم يُجب البرنامج المضيف عن معلوماته');
  await page.close();
});

test('a settings-file import asks first and can be taken back once', async () => {
  const mine = { ...base(), cityId: 'cairo', method: 'egypt', location: { name: 'مسجد', lat: 30.0444, lon: 31.2357, tz: 'Africa/Cairo' } };
  const theirs = { ...base(), cityId: 'oslo', method: 'mwl', highLat: 'seventh', location: { name: 'مسجد أوسلو', lat: 59.9139, lon: 10.7522, tz: 'Europe/Oslo' } };
  const file = { name: 'tovira-settings.json', mimeType: 'application/json', buffer: Buffer.from(exportText(theirs, {}, 101)) };
  const page = await openPage(env, { time: T0, settings: mine });
  await openPanel(page);
  // [answer, the outcome's words, what is stored after, the undo shown]
  const cases = [['#ask-no', /^لم يُستورد الملف$/, mine, false], ['#ask-yes', /^استُوردت/, theirs, true]];
  for (const [answer, words, after, undoShown] of cases) {
    await page.setInputFiles('input[name="settingsFile"]', file);
    await until(page, () => !document.getElementById('ask').hidden, null, 'the question');
    await page.click(answer);
    await until(page, (w) => new RegExp(w).test(document.getElementById('file-status').textContent), words.source, 'the outcome');
    assert.deepEqual(await stored(page), after, answer);
    assert.equal(await page.isVisible('#settings-undo'), undoShown, answer);
  }
  assert.equal(await page.inputValue('[name="placeName"]'), 'مسجد أوسلو');
  assert.match(await page.textContent('#settings-undo'), /الاستيراد/);
  await page.click('#settings-undo');
  await until(page, () => document.getElementById('settings-undo').hidden, null, 'the undo');
  assert.deepEqual(await stored(page), mine);
  assert.equal(await page.inputValue('[name="placeName"]'), 'مسجد');
  // Once: nothing is left to take back.
  await page.keyboard.press('Escape');
  await page.keyboard.press('s');
  assert.equal(await page.isVisible('#settings-undo'), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a text too long for its box on this screen is warned about as it is typed and at opening; it still saves', async () => {
  const words = 'أطفئ هاتفك المحمول عند دخول المسجد وحافظ على نظافته ';
  const long = words.repeat(12).slice(0, 600).trim();
  const short = 'درس بعد العشاء';
  const link = 'https://example.org/'.padEnd(120, 'x');
  const news = [{ text: short, from: '', to: '' }, { text: long, from: '', to: '' }];
  const page = await openPage(env, { time: T0, settings: { ...base(), announcements: news } });
  await page.evaluate(() => document.fonts.ready);
  await openPanel(page);
  const notes = () => page.$$eval('#place-note, #news-list .news-row', (els) => els.map((el) => {
    const n = el.id === 'place-note' ? el : el.querySelector('.news-fit');
    return n && !n.hidden ? n.textContent : '';
  }));
  const pagesIn = (text) => (/صفحتين/.test(text) ? 2 : Number((/(\d+) صفح/.exec(text) || [])[1]));
  // At opening: the short name and the short announcement say nothing, the
  // long one its pages.
  let [name, first, second] = await notes();
  assert.deepEqual([name, first], ['', '']);
  const pages = pagesIn(second);
  assert.ok(pages > 1, 'pages named: ' + second);
  // As typed: [field, text, which note, words in it]
  const cases = [
    ['[name="placeName"]', link, 0, /أطول من سطر/],
    ['[name="placeName"]', 'مسجد النور', 0, null],
    ['#news-list .news-row:first-child .news-text', long, 1, new RegExp(second.replace(/[.*+?()]/g, '\\$&'))],
    ['#news-list .news-row:first-child .news-text', short, 1, null],
    ['[name="placeName"]', link, 0, /أطول من سطر/],
  ];
  for (const [field, text, which, words] of cases) {
    await page.fill(field, text);
    const shown = (await notes())[which];
    if (words) assert.match(shown, words, field + ' ' + text.length);
    else assert.equal(shown, '', field + ' ' + text.length);
  }
  // Saved with the warnings shown: a warning refuses nothing.
  await page.click('#settings-save');
  assert.equal(await page.isVisible('#settings'), false);
  const s = await stored(page);
  assert.deepEqual([s.location.name, s.announcements[1].text], [link, long]);
  // The screen turns the long announcement through as many pages as the
  // warning said.
  const tops = new Set();
  for (let t = 0; t < 80; t += 2) {
    if (await page.textContent('#news-text') === long) tops.add(await page.$eval('#news-text', (el) => el.scrollTop));
    await page.clock.runFor(2000);
  }
  assert.equal(tops.size, pages);
  assert.deepEqual(page.errors, []);
  await page.close();
});
