// The display in Chromium: the clock it shows, the sounds it plays, its
// phases, its settings screen and its two layouts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { setup, openPage, hostLog, ARTIFACTS } from './harness.mjs';
import { BUILD_NUMBER } from '../../page/build.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { daySchedule } from '../../page/src/schedule.mjs';
import { GREGORIAN_MONTHS } from '../../page/src/calendar.mjs';
import { BUILT } from '../../page/src/clock.mjs';

const two = (n) => String(n).padStart(2, '0');
// Riyadh keeps UTC+3 all year.
const riyadh = (ms) => { const d = new Date(ms + 3 * 3600000); return two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()); };

function settings(over = {}) {
  return { ...defaultSettings(), clock24: true, digits: 'latn', ...over };
}

let env;
before(async () => { env = await setup(); fs.mkdirSync(ARTIFACTS, { recursive: true }); });
after(async () => { await env.close(); });

const T0 = Date.UTC(2026, 4, 10, 6, 0, 0); // 09:00 in Riyadh

test('the clock follows the host\'s "time" reply, not the PC clock', async () => {
  const offset = 3 * 3600000 + 17 * 60000; // the PC is 3 h 17 min behind
  // A true time comes after the build's date: 09:00 in Riyadh, a few days on.
  const T0 = BUILT + 10 * 86400000 + 6 * 3600000;
  const page = await openPage(env, { time: T0, timeOffset: offset, settings: settings() });
  await page.clock.runFor(2000);
  assert.equal(await page.textContent('#clock-hm'), riyadh(T0 + offset + 2000));
  assert.equal(riyadh(T0 + offset), '12:17');
  // The PC clock jumps back two days: the display carries on, on the host's
  // tick counter ("mono").
  await page.clock.setSystemTime(T0 - 2 * 86400000);
  await page.clock.runFor(61000);
  assert.equal(await page.textContent('#clock-hm'), riyadh(T0 + offset + 63000));
  assert.ok((await hostLog(page)).some((m) => m.endsWith('|mono')));
  await page.close();
});

test('without a good time reading the PC clock is shown', async () => {
  const page = await openPage(env, { time: T0, timeOffset: 5 * 3600000, timeOk: false, settings: settings() });
  await page.clock.runFor(2000);
  assert.equal(await page.textContent('#clock-hm'), riyadh(T0 + 2000));
  await page.close();
});

test('the Hijri and Gregorian dates are shown, the Hijri one adjustable', async () => {
  const day = Date.UTC(2025, 2, 1, 9, 0, 0); // 1 Ramadan 1446 by Umm al-Qura
  const texts = [];
  for (const adj of [0, 1, -1]) {
    const page = await openPage(env, { time: day, settings: settings({ hijriAdjust: adj }) });
    await page.clock.runFor(1000);
    texts.push(await page.textContent('#date-hijri'));
    if (adj === 0) assert.match(await page.textContent('#date-greg'), /السبت 1 مارس 2025م/);
    await page.close();
  }
  assert.deepEqual(texts, ['1 رمضان 1446هـ', '2 رمضان 1446هـ', '29 شعبان 1446هـ']);
});

test('the Hijri date turns at Maghrib when chosen; beyond the table it is marked as computed', async () => {
  const s = settings({ hijriAtMaghrib: true });
  const maghrib = daySchedule(s, { year: 2025, month: 2, day: 28, weekday: 5 }).entries.find((e) => e.prayer === 'maghrib').adhan;
  const page = await openPage(env, { time: maghrib - 1500, settings: s, desk: false });
  await page.clock.runFor(500);
  assert.equal(await page.textContent('#date-hijri'), '29 شعبان 1446هـ');
  await page.clock.runFor(2000);
  assert.equal(await page.textContent('#date-hijri'), '1 رمضان 1446هـ');
  await page.close();
  const later = await openPage(env, { time: Date.UTC(2078, 0, 1, 9), settings: settings(), desk: false });
  await later.clock.runFor(1000);
  assert.match(await later.textContent('#date-hijri'), /^\d+ \S+( \S+)? 150\dهـ \(حسابي\)$/);
  await later.close();
});

// The high-latitude note, where it comes among the announcements within a
// minute and a half, else ''.
async function noteShown(page) {
  for (let t = 0; t < 90; t += 2) {
    const text = await page.textContent('#news-text');
    if (/^تقدير خطوط العرض العليا — /.test(text)) return text;
    await page.clock.runFor(2000);
  }
  return '';
}

test('beyond the polar circle every prayer has a time, and the screen names the rule', async () => {
  const tromso = { name: 'ترومسو', lat: 69.6492, lon: 18.9553, tz: 'Europe/Oslo' };
  const cases = [
    ['lat48', Date.UTC(2026, 5, 21, 10), /أقرب خط عرض \(48\.5 درجة\)/, /الفجر، الشروق، المغرب، العشاء/],
    ['lastday', Date.UTC(2026, 11, 21, 10), /آخر يوم اكتملت فيه الأوقات \(\d+ (نوفمبر|أكتوبر)\)/, /الشروق/],
  ];
  for (const [highLat, time, ruleText, prayers] of cases) {
    const page = await openPage(env, { time, settings: settings({ location: tromso, cityId: 'tromso', method: 'mwl', highLat }), desk: false });
    await page.clock.runFor(1000);
    const shown = await page.$$eval('.prayer .adhan', (els) => els.map((e) => e.textContent));
    assert.equal(shown.length, 6);
    assert.ok(shown.every((x) => /^\d\d:\d\d$/.test(x)), shown.join(' '));
    // The note comes in turn with the announcements, at their size.
    const note = await noteShown(page);
    assert.match(note, ruleText);
    assert.match(note, prayers);
    if (highLat === 'lat48') await page.screenshot({ path: path.join(ARTIFACTS, 'polar-day.png') });
    await page.close();
  }
  // Where the sun gives every time, nothing is said.
  const page = await openPage(env, { time: T0, settings: settings(), desk: false });
  await page.clock.runFor(1000);
  assert.equal(await noteShown(page), '');
  await page.close();
});

// The sounds and phases around one prayer, computed in Node by the page's own
// schedule for the same settings.
const soundCases = [
  { prayer: 'dhuhr', choice: 'full', file: 'adhan.m4a', date: { year: 2026, month: 5, day: 12 } },
  { prayer: 'maghrib', choice: 'short', file: 'adhan_short.m4a', date: { year: 2026, month: 5, day: 12 } },
  { prayer: 'fajr', choice: 'none', file: null, date: { year: 2026, month: 5, day: 12 } },
];

for (const c of soundCases) {
  test(`${c.prayer} with "${c.choice}": sound at the adhan minute, then iqama countdown, prayer, adhkar`, async () => {
    const s = settings({ sound: { ...defaultSettings().sound, [c.prayer]: c.choice } });
    const entry = daySchedule(s, { ...c.date, weekday: 2 }).entries.find((e) => e.prayer === c.prayer);
    const page = await openPage(env, { time: entry.adhan - 90000, settings: s, desk: false });
    await page.clock.runFor(89000);
    assert.deepEqual(await page.evaluate(() => window.__host.played), []);
    assert.equal(await page.getAttribute('#app', 'data-phase'), 'normal');
    await page.clock.runFor(2000);
    const played = await page.evaluate(() => window.__host.played);
    if (c.file) {
      assert.equal(played.length, 1);
      assert.equal(played[0].src, c.file);
      assert.ok(played[0].at >= entry.adhan && played[0].at < entry.adhan + 1000, 'at the computed minute');
    } else {
      assert.deepEqual(played, []);
    }
    assert.equal(await page.getAttribute('#app', 'data-phase'), 'iqama');
    if (c.prayer === 'dhuhr') await page.screenshot({ path: path.join(ARTIFACTS, 'iqama-countdown.png') });
    // Iqama countdown, then the iqama call.
    await page.clock.runFor(entry.iqama - entry.adhan - 1990);
    // No hour, nor a minute's "00" hour before it.
    assert.equal(await page.textContent('#iqama-count'), '00:01');
    await page.clock.runFor(2000);
    const after = await page.evaluate(() => window.__host.played.map((p) => p.src));
    assert.equal(after[after.length - 1], 'iqama_short.m4a');
    assert.equal(await page.getAttribute('#app', 'data-phase'), 'prayer');
    await page.clock.runFor(s.prayerMinutes * 60000);
    assert.equal(await page.getAttribute('#app', 'data-phase'), 'adhkar');
    assert.ok((await page.textContent('#adhkar-text')).length > 10);
    await page.clock.runFor(s.adhkarMinutes * 60000);
    assert.equal(await page.getAttribute('#app', 'data-phase'), 'normal');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('the next prayer and its countdown', async () => {
  const s = settings();
  const entries = daySchedule(s, { year: 2026, month: 5, day: 12, weekday: 2 }).entries;
  const asr = entries.find((e) => e.prayer === 'asr');
  const page = await openPage(env, { time: asr.adhan - 3723000, settings: s, desk: false });
  await page.clock.runFor(500);
  assert.equal(await page.textContent('#next-label'), 'العصر بعد');
  assert.equal(await page.textContent('#next-count'), '1:02:03');
  assert.equal(await page.textContent('.prayer[data-p="asr"] .adhan'), riyadh(asr.adhan));
  assert.equal(await page.getAttribute('.prayer.next', 'data-p'), 'asr');
  await page.close();
});

test('Friday shows Jumu\'ah with its own iqama', async () => {
  const s = settings({ jumuah: { enabled: true, iqama: { mode: 'fixed', minutes: 0, time: '12:45' } } });
  const page = await openPage(env, { time: Date.UTC(2026, 4, 15, 5, 0, 0), settings: s, desk: false });
  await page.clock.runFor(500);
  assert.equal(await page.textContent('.prayer[data-p="dhuhr"] .name'), 'الجمعة');
  assert.equal(await page.textContent('.prayer[data-p="dhuhr"] .iqama'), '12:45');
  await page.close();
});

test('settings open from the keyboard, show "info", set the rotation and are kept', async () => {
  const page = await openPage(env, { time: T0, settings: settings() });
  await page.clock.runFor(1000);
  assert.equal(await page.isVisible('#settings'), false);
  await page.keyboard.press('s');
  assert.equal(await page.isVisible('#settings'), true);
  await page.clock.runFor(10);
  assert.ok((await page.textContent('#host-info')).includes('win 1.0 — WebView2 120.0.1 — الصفحة ' + BUILD_NUMBER));
  await page.screenshot({ path: path.join(ARTIFACTS, 'settings.png') });
  let log = await hostLog(page);
  assert.ok(log.some((m) => /^d\d+\|info$/.test(m)) && log.some((m) => /^d\d+\|getrot$/.test(m)));
  // The high-latitude rules, each explained under the choice.
  const rules = await page.$$eval('select[name="highLat"] option', (os) => os.map((o) => o.value));
  assert.deepEqual(rules, ['middle', 'seventh', 'angle', 'lat48', 'lat45', 'lastday']);
  await page.selectOption('select[name="highLat"]', 'lat45');
  assert.match(await page.textContent('#highlat-help'), /45 درجة/);
  await page.selectOption('select[name="highLat"]', 'lastday');
  assert.match(await page.textContent('#highlat-help'), /آخر يوم/);
  await page.check('input[name="hijriAtMaghrib"]');
  await page.selectOption('select[name="city"]', 'cairo');
  await page.selectOption('select[name="rotation"]', '1');
  await page.click('#settings-save');
  assert.equal(await page.isVisible('#settings'), false);
  log = await hostLog(page);
  assert.match(log[log.length - 1], /^d\d+\|rot:1$/);
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('tovira.settings')));
  assert.equal(stored.cityId, 'cairo');
  assert.equal(stored.method, 'egypt');
  assert.equal(stored.hijriAtMaghrib, true);
  await page.reload();
  await page.clock.runFor(1000);
  assert.equal(await page.textContent('#place'), 'القاهرة');
  // The custom method's angles and minutes, shown while it is chosen.
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#custom-method'), false);
  await page.selectOption('select[name="method"]', 'custom');
  assert.equal(await page.isVisible('#custom-method'), true);
  await page.fill('input[name="cmFajr"]', '15.5');
  await page.fill('input[name="cmIshaMinutes"]', '75');
  await page.click('#settings-save');
  const custom = JSON.parse(await page.evaluate(() => localStorage.getItem('tovira.settings')));
  assert.equal(custom.method, 'custom');
  assert.deepEqual([custom.customMethod.fajr, custom.customMethod.isha, custom.customMethod.ishaMinutes], [15.5, 17, 75]);
  // "exit" from the settings screen, once confirmed.
  await page.keyboard.press('Enter');
  await page.click('#settings-exit');
  await page.click('#ask-yes');
  log = await hostLog(page);
  assert.match(log[log.length - 1], /^d\d+\|exit$/);
  await page.close();
});

test('the settings screen is made at its first opening, once', async () => {
  const page = await openPage(env, { time: T0, settings: settings() });
  await page.clock.runFor(1000);
  const controls = () => page.evaluate(() => [document.querySelectorAll('#settings').length,
    document.querySelectorAll('input, select, button').length]);
  // A load does not pay for the screen's controls.
  assert.deepEqual(await controls(), [0, 0]);
  await page.keyboard.press('s');
  assert.equal(await page.isVisible('#settings'), true);
  const made = await controls();
  assert.equal(made[0], 1);
  assert.ok(made[1] > 50, made[1] + ' controls');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#settings'), false);
  // Opened again: the same screen, its handlers wired once (one save sends
  // the rotation once).
  await page.keyboard.press('s');
  assert.deepEqual(await controls(), made);
  await page.selectOption('select[name="rotation"]', '2');
  const before = (await hostLog(page)).length;
  await page.click('#settings-save');
  assert.equal(await page.isVisible('#settings'), false);
  const sent = (await hostLog(page)).slice(before).filter((m) => /\|rot:/.test(m));
  assert.equal(sent.length, 1, sent.join(', '));
  await page.close();
});

test('a long press opens the settings; a short one does not', async () => {
  const page = await openPage(env, { time: T0, settings: settings(), desk: false });
  await page.clock.runFor(1000);
  await page.mouse.move(500, 500);
  await page.mouse.down();
  await page.clock.runFor(500);
  await page.mouse.up();
  await page.clock.runFor(2000);
  assert.equal(await page.isVisible('#settings'), false);
  await page.mouse.down();
  await page.clock.runFor(1600);
  assert.equal(await page.isVisible('#settings'), true);
  await page.mouse.up();
  await page.close();
});

for (const [name, viewport] of [['landscape', { width: 1920, height: 1080 }], ['portrait', { width: 1080, height: 1920 }]]) {
  test(`${name} layout with the Arabic font, screenshot`, async () => {
    const page = await openPage(env, { time: T0, settings: settings({ digits: 'arab' }), viewport, desk: false });
    await page.clock.runFor(1000);
    await page.evaluate(() => document.fonts.ready);
    const fonts = await page.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family + ' ' + f.weight));
    assert.ok(fonts.includes('Amiri 400') && fonts.includes('Amiri 700'), fonts.join(','));
    // The card names are drawn with Amiri, not a fallback.
    const family = await page.evaluate(() => getComputedStyle(document.querySelector('.prayer .name')).fontFamily);
    assert.match(family, /Amiri/);
    const boxes = await page.$$eval('.prayer', (els) => els.map((e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height, p: e.dataset.p }; }));
    assert.equal(boxes.length, 6);
    if (name === 'landscape') {
      assert.ok(boxes.every((b) => Math.abs(b.y - boxes[0].y) < 1), 'one row');
      assert.ok(boxes[0].x > boxes[5].x, 'right to left: Fajr on the right');
    } else {
      assert.ok(boxes.every((b) => Math.abs(b.x - boxes[0].x) < 1), 'one column');
      assert.ok(boxes[0].y < boxes[5].y, 'Fajr on top');
    }
    for (const b of boxes) assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= viewport.width + 1 && b.y + b.h <= viewport.height + 1, 'inside the screen');
    const parts = await page.$$eval('#top, #prayers, #next, #news', (els) => els.map((e) => { const r = e.getBoundingClientRect(); return [e.id, r.top, r.bottom]; }));
    for (const [id, top, bottom] of parts) assert.ok(top >= 0 && bottom <= viewport.height + 1, id + ' inside the screen');
    for (let i = 1; i < parts.length; i++) assert.ok(parts[i][1] >= parts[i - 1][2] - 1, parts[i][0] + ' below ' + parts[i - 1][0]);
    // Nothing of the card text overflows its card.
    const overflow = await page.$$eval('.prayer > div', (els) => els.filter((e) => e.scrollWidth > e.clientWidth + 1).length);
    assert.equal(overflow, 0);
    assert.equal(await page.textContent('.prayer[data-p="fajr"] .name'), 'الفجر');
    await page.screenshot({ path: path.join(ARTIFACTS, name + '.png') });
    await page.close();
  });
}

// At rest the page writes to the document only what changed: within a minute
// that is the seconds of the clock and of the countdown, each text changed in
// place; at the turn of a minute the clock's hours and minutes as well.
test('a second\'s render changes only what changed on the screen', async () => {
  const cases = [
    // [start, seconds watched, the nodes expected to change and how often]
    [T0 + 5000, 6, { 'clock-s': 6, 'next-count': 6 }],
    [T0 + 57000, 6, { 'clock-s': 6, 'next-count': 6, 'clock-hm': 1 }],
  ];
  for (const [start, seconds, expected] of cases) {
    const page = await openPage(env, { time: start, settings: settings(), desk: false });
    await page.clock.runFor(1000);
    assert.equal(await page.getAttribute('#app', 'data-phase'), 'normal');
    await page.evaluate(() => {
      window.__changes = [];
      new MutationObserver((records) => {
        for (const r of records) {
          const node = r.type === 'characterData' ? r.target.parentNode : r.target;
          window.__changes.push(r.type + ' ' + (node.id || node.className || node.nodeName));
        }
      }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    });
    await page.clock.runFor(seconds * 1000);
    const changes = await page.evaluate(() => window.__changes);
    const counted = {};
    for (const c of changes) counted[c] = (counted[c] || 0) + 1;
    assert.deepEqual(counted, Object.fromEntries(Object.entries(expected).map(([id, n]) => ['characterData ' + id, n])));
    await page.close();
  }
});

// What the screen shows, as far as its phase shows it.
function screenNow(page) {
  return page.evaluate(() => {
    const el = (id) => document.getElementById(id);
    const phase = el('app').dataset.phase;
    const ids = ['clock-hm', 'clock-s', 'clock-ampm', 'date-hijri', 'date-greg', 'place', 'next-label', 'next-count'];
    if (phase === 'iqama') ids.push('iqama-title', 'iqama-count');
    if (phase === 'standby') ids.push('standby-clock', 'standby-next');
    const out = { phase, cardsDay: el('cards-day').hidden ? null : el('cards-day').textContent };
    for (const id of ids) out[id] = el(id).textContent;
    out.next = [...document.querySelectorAll('.prayer.next')].map((c) => c.dataset.p);
    out.news = el('news').hidden ? null : [el('news-text').textContent, el('news-text').style.fontSize];
    return out;
  });
}

// Between the turns of a minute the display may write only the seconds and
// the countdown. Checked against the display itself, loaded afresh at the
// same instant (its first second is always rendered whole): a page that has
// run for a while must show what a new one shows, across the turn of a
// minute, an adhan on the minute and one half-way through it, a standby that
// starts half-way through a minute, a turn of the announcements and a change
// of the window's size. The fresh pages open in a browser profile of their
// own: a profile has one clock, and setting it for a new page would move the
// running page's clock too.
test('a display that has run for a while shows what one loaded at that instant shows', async () => {
  const other = await env.freshProfile();
  const date = { year: 2026, month: 5, day: 12, weekday: 2 };
  const base = settings({ clock24: false, digits: 'arab' });
  const dhuhr = daySchedule(base, date).entries.find((e) => e.prayer === 'dhuhr').adhan;
  const standby = settings({ standby: { enabled: true, afterIshaMinutes: 60.5, beforeFajrMinutes: 30 } });
  const isha = daySchedule(standby, date).entries.find((e) => e.prayer === 'isha').adhan;
  const twoNews = settings({ announcements: [{ text: 'الأولى', from: '', to: '' }, { text: 'الثانية', from: '', to: '' }] });
  // An adjustment of half a minute puts the adhan half-way through one.
  const halfway = settings({ adjust: { ...defaultSettings().adjust, dhuhr: 0.5 } });
  const late = daySchedule(halfway, date).entries.find((e) => e.prayer === 'dhuhr').adhan;
  const cases = [
    // name, settings, first instant, seconds run, the seconds compared
    ['the adhan', base, dhuhr - 95000, 100, [5, 34, 35, 36, 94, 95, 96]],
    ['a standby from half a minute', standby, isha + 3600000, 40, [29, 30, 31]],
    ['an adhan half-way through a minute', halfway, late - 50000, 52, [49, 50, 51]],
    ['two announcements in turn', twoNews, dhuhr - 600000 + 20000, 40, [2, 3, 4, 14, 15, 16, 27, 28]],
  ];
  for (const [name, s, first, seconds, compared] of cases) {
    // Ticks fall 5 ms after each second; the page that runs starts on one.
    const start = first - (first % 1000) + 5;
    const page = await openPage(env, { time: start, settings: s, desk: false });
    for (let k = 1; k <= seconds; k++) {
      await page.clock.runFor(1000);
      if (!compared.includes(k)) continue;
      const ran = await screenNow(page);
      const fresh = await openPage(other, { time: start + k * 1000, settings: s, desk: false });
      assert.deepEqual(ran, await screenNow(fresh), name + ', second ' + k);
      await fresh.close();
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  // The window turned to portrait half-way through a minute: the
  // announcement is fitted to the new size within the second.
  const long = settings({ announcements: [{ text: 'نرجو من الإخوة المصلين إغلاق الهواتف المحمولة قبل الدخول إلى المسجد، والمحافظة على نظافة المسجد وهدوئه، وإفساح الطريق للقادمين إلى الصلاة', from: '', to: '' }] });
  const start = dhuhr - 600000 + 20005;
  const page = await openPage(env, { time: start, settings: long, desk: false });
  await page.clock.runFor(3000);
  await page.setViewportSize({ width: 600, height: 1000 });
  await page.clock.runFor(1000);
  const ran = await screenNow(page);
  const fresh = await openPage(other, { time: start + 4000, settings: long, desk: false, viewport: { width: 600, height: 1000 } });
  const loaded = await screenNow(fresh);
  assert.notEqual(loaded.news[1], '', 'the text is made smaller on the narrow window');
  assert.deepEqual(ran, loaded);
  await fresh.close();
  await page.close();
});

// What changes once a day is written again when the day turns.
test('at midnight the dates and the cards turn to the new day', async () => {
  const s = settings();
  const midnight = Date.UTC(2026, 4, 12, 21, 0, 0); // 13 May 00:00 in Riyadh
  const page = await openPage(env, { time: midnight - 2000, settings: s, desk: false });
  const shown = () => page.$$eval('.prayer .adhan', (els) => els.map((e) => e.textContent));
  const expected = (day) => daySchedule(s, { year: 2026, month: 5, day, weekday: day === 12 ? 2 : 3 }).entries.map((e) => riyadh(e.adhan));
  await page.clock.runFor(1000);
  assert.match(await page.textContent('#date-greg'), /^الثلاثاء 12 مايو 2026م$/);
  // Once Isha is over the cards already show the next day's times.
  assert.deepEqual(await shown(), expected(13));
  await page.clock.runFor(2000);
  assert.match(await page.textContent('#date-greg'), /^الأربعاء 13 مايو 2026م$/);
  assert.deepEqual(await shown(), expected(13));
  assert.notDeepEqual(expected(12), expected(13));
  // And from the day's first seconds until its Isha, its own.
  await page.clock.runFor(12 * 3600 * 1000);
  assert.deepEqual(await shown(), expected(13));
  await page.close();
});

// The wall clock of a zone, as Node's own Intl reads it: an oracle apart from
// whatever the page's browser uses.
function wallClock(ms, tz) {
  const f = new Intl.DateTimeFormat('en-US', { timeZone: tz, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: '2-digit', minute: '2-digit' });
  const p = Object.fromEntries(f.formatToParts(new Date(ms)).map((x) => [x.type, x.value]));
  return { hm: p.hour + ':' + p.minute, date: p.day + ' ' + GREGORIAN_MONTHS[Number(p.month) - 1] + ' ' + p.year };
}

test('the clock and date follow the zone\'s rules across its clock changes', async () => {
  const cases = [
    // zone, lat, lon, an instant a second before the zone's clock moves (or a plain one)
    ['Europe/Oslo', 59.91, 10.75, Date.UTC(2026, 2, 29, 0, 59, 59)],
    ['Europe/Oslo', 59.91, 10.75, Date.UTC(2026, 9, 25, 0, 59, 59)],
    ['America/New_York', 40.71, -74.01, Date.UTC(2026, 10, 1, 5, 59, 59)],
    ['Australia/Lord_Howe', -31.55, 159.08, Date.UTC(2026, 3, 4, 14, 59, 59)],
    ['Asia/Kathmandu', 27.71, 85.32, Date.UTC(2026, 11, 31, 18, 14, 59)],
  ];
  for (const [tz, lat, lon, at] of cases) {
    const s = settings({ cityId: 'custom', location: { name: tz, lat, lon, tz } });
    const page = await openPage(env, { time: at - 1000, settings: s, desk: false });
    for (const t of [at, at + 2000]) {
      await page.clock.runFor(t === at ? 500 : 2000);
      const want = wallClock(t, tz);
      assert.equal(await page.textContent('#clock-hm'), want.hm, tz + ' at ' + new Date(t).toISOString());
      assert.match(await page.textContent('#date-greg'), new RegExp(' ' + want.date + 'م$'), tz + ' at ' + new Date(t).toISOString());
    }
    await page.close();
  }
});

test('a long announcement or an unbroken name never takes the prayer cards\' room; long announcements turn their pages', async () => {
  const cardsHeight = async (over) => {
    const page = await openPage(env, { time: T0, settings: settings(over) });
    await page.clock.runFor(1000);
    await page.evaluate(() => document.fonts.ready);
    await page.clock.runFor(1000);
    const h = await page.$eval('#prayers', (el) => el.getBoundingClientRect().height);
    const news = await page.$eval('#news-text', (el) => el.getBoundingClientRect().height);
    return { page, h, news };
  };
  const plain = await cardsHeight({ announcements: [{ text: 'درس بعد العشاء', from: '', to: '' }] });
  // The screen's size for Arabic words (the style sheet's --w-arab).
  const word = 1080 * 0.095;
  await plain.page.close();
  const words = 'أطفئ هاتفك المحمول عند دخول المسجد وحافظ على نظافته ';
  // [what, settings]
  const cases = [
    ['an announcement of 600 letters', { announcements: [{ text: words.repeat(12).slice(0, 600), from: '', to: '' }] }],
    ['a name of 120 unbroken letters', { location: { ...defaultSettings().location, name: 'https://example.org/'.padEnd(120, 'x') } }],
    ['an unbroken announcement', { announcements: [{ text: 'x'.repeat(600), from: '', to: '' }] }],
  ];
  for (const [what, over] of cases) {
    const { page, h, news } = await cardsHeight(over);
    // One line at a time, as a short one: a line of Latin letters (larger
    // than Arabic ones at the same height) at the most.
    // (--w-latn, 10.6vmin, in lines of 1.8.)
    const latinLine = Math.ceil(1080 * 0.106 * 1.8);
    assert.ok(news <= Math.max(plain.news, latinLine) + 1, what + ': announcement box ' + news + ' px against ' + plain.news);
    assert.ok(h >= plain.h - (latinLine - plain.news) - 1, what + ': cards ' + h + ' px against ' + plain.h);
    if (over.announcements) {
      const tops = new Set();
      for (let i = 0; i < 8; i++) {
        tops.add(await page.$eval('#news-text', (el) => el.scrollTop));
        await page.clock.runFor(10000);
      }
      assert.ok(tops.size > 1, what + ': its pages turn');
      const size = await page.$eval('#news-text', (el) => parseFloat(getComputedStyle(el).fontSize));
      assert.ok(size >= word - 0.5, what + ': never smaller than the screen\'s words: ' + size);
    }
    await page.close();
  }
});
