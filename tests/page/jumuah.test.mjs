// Two Jumu'ah prayers on a Friday, in Chromium: the card shows when each
// begins, the countdown goes to each in turn, and each keeps its own quiet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setup, openPage } from './harness.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { daySchedule } from '../../page/src/schedule.mjs';

const MIN = 60000;
const two = (n) => String(n).padStart(2, '0');
// Riyadh keeps UTC+3 all year.
const riyadh = (ms) => { const d = new Date(ms + 3 * 3600000); return two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()); };

let env;
before(async () => { env = await setup(); });
after(async () => { await env.close(); });

test('two Jumu\'ah prayers on a Friday: both on the card, each counted down to and quiet in its own way', async () => {
  const d = defaultSettings();
  // The first at the Dhuhr adhan, quiet for 40 minutes through its khutbah;
  // the second at 13:45, with a countdown to its iqama and no quiet.
  const s = {
    ...d, clock24: true, digits: 'latn', prayerMinutes: 10, adhkarMinutes: 5,
    jumuah: { ...d.jumuah, quietMinutes: 40, count: 2, second: { start: '13:45', iqamaMinutes: 15, quietMinutes: 0 } },
  };
  const friday = { year: 2026, month: 5, day: 15 };
  const [first, second] = daySchedule(s, friday).entries.filter((e) => e.jumuah);
  assert.equal(riyadh(second.adhan), '13:45');
  assert.ok(first.adhan < second.adhan);
  const page = await openPage(env, { time: first.adhan - 10 * MIN, settings: s, desk: false });
  await page.clock.runFor(1000);
  const card = '.prayer[data-p="dhuhr"]';
  assert.equal(await page.textContent(card + ' .name'), 'الجمعة');
  assert.equal(await page.textContent(card + ' .adhan'), riyadh(first.adhan));
  assert.equal(await page.textContent(card + ' .iqama'), '13:45');
  assert.equal(await page.textContent('#next-label'), 'الجمعة الأولى بعد');
  // Ten minutes ahead: the hour of none is dropped.
  assert.match(await page.textContent('#next-count'), /^(10:00|09:5\d)$/);
  // The first one's khutbah: the quiet screen, no iqama call.
  await page.clock.runFor(10 * MIN);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'jumuah');
  await page.clock.runFor(40 * MIN + 5 * MIN);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'normal');
  // Then the second is next, with its own countdown.
  assert.equal(await page.textContent('#next-label'), 'الجمعة الثانية بعد');
  const left = Math.round((second.adhan - (first.adhan + 45 * MIN)) / MIN);
  assert.match(await page.textContent('#next-count'), new RegExp('^(' + two(left) + ':00|' + two(left - 1) + ':5\\d)$'));
  // At its start, a countdown to its iqama (it has no quiet), and the tone at
  // that iqama.
  await page.clock.runFor(second.adhan - (first.adhan + 45 * MIN + 1000) + 1000);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'iqama');
  assert.equal(await page.textContent('#iqama-title'), 'الإقامة لصلاة الجمعة الثانية بعد');
  assert.match(await page.textContent('#iqama-count'), /^(15:00|14:5\d)$/);
  await page.clock.runFor(15 * MIN);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'prayer');
  const played = (await page.evaluate(() => window.__host.played)).map((p) => p.src);
  assert.deepEqual(played.filter((x) => /iqama/.test(x)), ['iqama_short.m4a'], 'one iqama call: the second\'s');
  assert.deepEqual(played.filter((x) => /adhan/.test(x)), ['adhan.m4a'], 'one adhan: the first\'s');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the Jumu\'ah prayers in the settings: count, times, iqama and quiet of each; one out of order is refused beside it', async () => {
  const page = await openPage(env, { time: Date.UTC(2026, 4, 12, 6), settings: defaultSettings() });
  await page.clock.runFor(1000);
  await page.keyboard.press('F2');
  await page.clock.runFor(10);
  // The second and third prayers can be edited only when counted.
  assert.equal(await page.isDisabled('[name="jumuah2Start"]'), true);
  await page.selectOption('[name="jumuahCount"]', '2');
  assert.equal(await page.isDisabled('[name="jumuah2Start"]'), false);
  assert.equal(await page.isDisabled('[name="jumuah3Start"]'), true);
  await page.selectOption('[name="jumuahStartMode"]', 'fixed');
  await page.fill('[name="jumuahStart"]', '13:00');
  await page.fill('[name="jumuah2Start"]', '12:45');
  await page.fill('[name="jumuah2Iqama"]', '15');
  await page.fill('[name="jumuah2Quiet"]', '0');
  await page.click('#settings-save');
  assert.equal(await page.isVisible('#settings'), true, 'not saved');
  assert.equal(await page.$eval('[name="jumuah2Start"] + .field-error', (e) => e.textContent), 'يجب أن تأتي بعد الصلاة السابقة');
  await page.fill('[name="jumuah2Start"]', '13:45');
  await page.click('#settings-save');
  await page.clock.runFor(10);
  assert.equal(await page.isVisible('#settings'), false, 'saved');
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tovira.settings')).jumuah);
  assert.deepEqual({ count: stored.count, start: stored.start, second: stored.second },
    { count: 2, start: { mode: 'fixed', time: '13:00' }, second: { start: '13:45', iqamaMinutes: 15, quietMinutes: 0 } });
  assert.deepEqual(page.errors, []);
  await page.close();
});
