// The second language in Chromium: the screen's words take turns with the
// Arabic ones, Arabic first; the settings panel says everything in both, so
// that a volunteer who reads only that language can work it; typed texts
// run in their own direction; and the mark of a time from the PC's clock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setup, openPage } from './harness.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { TURN_SECONDS } from '../../page/src/i18n.mjs';
import { BUILT } from '../../page/src/clock.mjs';

let env;
before(async () => { env = await setup(); });
after(async () => { await env.close(); });

// 09:00:00 in Riyadh, a Tuesday.
const T0 = Date.UTC(2026, 4, 12, 6, 0, 0);
const settings = (over = {}) => ({ ...defaultSettings(), clock24: true, ...over });

test('the screen speaks Arabic first, then the second language, in turns of the wall clock', async () => {
  const s = settings({ language2: 'en', announcements: [{ text: 'Tafsir class after Isha, all welcome!', from: '', to: '' }] });
  const page = await openPage(env, { time: T0, settings: s, desk: false });
  await page.clock.runFor(1000);
  const words = () => page.evaluate(() => ({
    lang: document.getElementById('app').dataset.lang,
    fajr: document.querySelector('.prayer[data-p="fajr"] .name').textContent,
    greg: document.getElementById('date-greg').textContent,
    next: document.getElementById('next-label').textContent,
    dir: getComputedStyle(document.getElementById('next-label')).direction,
  }));
  assert.deepEqual(await words(), { lang: 'ar', fajr: 'الفجر', greg: 'الثلاثاء ١٢ مايو ٢٠٢٦م', next: 'الظهر بعد', dir: 'rtl' });
  await page.clock.runFor(TURN_SECONDS * 1000);
  assert.deepEqual(await words(), { lang: 'en', fajr: 'Fajr', greg: 'Tue 12 May 2026', next: 'Dhuhr in', dir: 'ltr' });
  await page.clock.runFor(TURN_SECONDS * 1000);
  assert.equal((await words()).lang, 'ar');
  // An announcement typed in English runs left to right, its "!" at its end.
  assert.equal(await page.getAttribute('#news-text', 'dir'), 'auto');
  assert.equal(await page.$eval('#news-text', (e) => e.matches(':dir(ltr)')), true);
  assert.deepEqual(page.errors, []);
  await page.close();
  // Arabic alone: no turns.
  const plain = await openPage(env, { time: T0, settings: settings(), desk: false });
  for (let i = 0; i < 3; i++) {
    await plain.clock.runFor(TURN_SECONDS * 1000);
    assert.equal(await plain.textContent('.prayer[data-p="fajr"] .name'), 'الفجر');
  }
  await plain.close();
});

// The panel's Arabic texts shown without their second-language wording.
const untranslatedIn = (page) => page.evaluate(() => {
  const out = [];
  const arabic = /[\u0621-\u064A]/;
  const walker = document.createTreeWalker(document.getElementById('settings'), NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    // The mosque's own texts (announcements, the place typed) are not the
    // panel's words.
    if (!arabic.test(n.data) || el.closest('.tr, textarea, #host-info, #ov-list') || el.getClientRects().length === 0) continue;
    // The second language's words after " — ", in an isolate of their own.
    if (el.tagName === 'OPTION') { if (!/ — \u2068[A-Za-z0-9(+][^\u2069]*\u2069$/.test(n.data)) out.push('option: ' + n.data); continue; }
    const next = n.nextSibling;
    const said = (next && next.nodeType === 1 && next.classList.contains('tr')) || / — \u2068[A-Za-z]/.test(n.data);
    if (!said) out.push(n.data.trim());
  }
  return out;
});

test('with English chosen, every text of the settings panel says itself in English too', async () => {
  const page = await openPage(env, { time: T0, settings: settings({ language2: 'en' }) });
  await page.clock.runFor(1000);
  await page.keyboard.press('F2');
  await page.clock.runFor(10);
  const untranslated = () => untranslatedIn(page);
  assert.deepEqual(await untranslated(), []);
  const english = await page.$$eval('#settings .tr', (els) => els.map((e) => e.textContent));
  assert.ok(english.length > 80, String(english.length));
  assert.ok(english.includes('Save') && english.includes('Second language'));
  // A refused value says why in both languages.
  await page.fill('[name="iqmin_dhuhr"]', '500');
  await page.click('#settings-save');
  assert.equal(await page.textContent('.field-error'), 'المسموح من 0 إلى 120 دقيقة — \u2068Allowed: 0 to 120 minutes\u2069');
  // Arabic alone: the panel in Arabic only.
  await page.selectOption('[name="language2"]', '');
  assert.equal(await page.$$eval('#settings .tr', (els) => els.length), 0);
  await page.close();
  // The section of a source from afar, with its fields and its status shown.
  const signed = await openPage(env, { time: T0, settings: settings({ language2: 'en', remoteKind: 'json', remoteSig: 'detached',
    remoteUrls: ['https://example.org/mosque.json', '', ''], remoteKeys: ['04' + 'ab'.repeat(64), ''], remoteMosque: 'm1' }) });
  await signed.clock.runFor(1000);
  await signed.keyboard.press('F2');
  await signed.clock.runFor(10);
  await signed.clock.runFor(50);
  assert.deepEqual(await untranslatedIn(signed), []);
  await signed.close();
});

test('a time from the PC\'s clock alone is marked, on the screen and in the settings', async () => {
  for (const [timeOk, marked] of [[true, false], [false, true]]) {
    // A true time comes after the build's date.
    const page = await openPage(env, { time: BUILT + 10 * 86400000, timeOk, settings: settings() });
    await page.clock.runFor(61000);
    assert.equal(await page.$eval('#app', (e) => e.classList.contains('pc-clock')), marked);
    assert.equal(await page.isVisible('#clock-source'), marked);
    await page.keyboard.press('F2');
    await page.clock.runFor(10);
    assert.match(await page.textContent('#clock-note'), marked ? /ساعة الجهاز وحدها/ : /خادم الوقت/);
    await page.close();
  }
});
