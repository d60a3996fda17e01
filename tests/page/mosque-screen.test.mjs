// The mosque's own screen in Chromium: its timetable imported from CSV, its
// settings carried to another screen in a file, its recordings, and the
// moments of its day (Ramadan, Jumu'ah, the night, after Isha, announcements)
// under the controlled clock, with screenshots of each state in landscape and
// portrait.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { setup, openPage, until, shootBoth, ARTIFACTS } from './harness.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';
import { daySchedule } from '../../page/src/schedule.mjs';
import { exportText, MAX_FILE_BYTES } from '../../page/src/settings-file.mjs';

const MIN = 60000;
const two = (n) => String(n).padStart(2, '0');
const riyadh = (ms) => { const d = new Date(ms + 3 * 3600000); return two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()); };
const riyadhAt = (y, mo, d, h, mi) => Date.UTC(y, mo - 1, d, h - 3, mi);
const settings = (over = {}) => ({ ...defaultSettings(), clock24: true, digits: 'latn', ...over });
const cardTimes = (page) => page.$$eval('.prayer .adhan', (els) => els.map((e) => e.textContent));
const entry = (s, date, p) => daySchedule(s, date).entries.find((e) => e.prayer === p);

// A small WAV file (a tenth of a second of a 300 Hz sine) as a recording.
function wavBytes(seed) {
  const n = 2205;
  const b = Buffer.alloc(44 + n * 2);
  b.write('RIFF', 0); b.writeUInt32LE(36 + n * 2, 4); b.write('WAVE', 8); b.write('fmt ', 12);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(22050, 24);
  b.writeUInt32LE(44100, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write('data', 36); b.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(8000 * Math.sin(2 * Math.PI * (300 + seed) * i / 22050)), 44 + i * 2);
  return b;
}

const openSettings = async (page) => {
  await page.keyboard.press('s');
  assert.equal(await page.isVisible('#settings'), true);
};
const save = async (page) => {
  await page.click('#settings-save');
  await until(page, () => document.getElementById('settings').hidden, null, 'the settings to close');
  await page.clock.runFor(1000);
};
const textOf = (id) => () => document.getElementById(id).textContent;

let env;
before(async () => { env = await setup(); fs.mkdirSync(ARTIFACTS, { recursive: true }); });
after(async () => { await env.close(); });

const TABLE = [
  'Date,Fajr,Sunrise,Dhuhr,Asr,Maghrib,Isha,Isha_Iqama',
  '12/05/2026,04:01,05:31,12:11,15:31,18:41,20:11,20:41',
  '13/05/2026,04:02,05:32,12:12,15:32,18:42,20:12,20:42',
  '14/05/2026,04:03,05:33,12:13,15:33,18:43,20:13,20:43',
].join('\n');

test('a CSV timetable: imported whole, shown on its dates, the calculation after them; a bad file refused with its line', async () => {
  const page = await openPage(env, { time: riyadhAt(2026, 5, 12, 9, 0), settings: settings(), desk: false });
  await page.clock.runFor(1000);
  await openSettings(page);
  await page.setInputFiles('input[name="tableFile"]', { name: 'table.csv', mimeType: 'text/csv', buffer: Buffer.from(TABLE) });
  const status = await until(page, () => /قُرئ/.test(document.getElementById('table-status').textContent) && document.getElementById('table-status').textContent, null, 'the table');
  assert.match(status, /من 2026-05-12 إلى 2026-05-14 \(3 يومًا\)/);
  assert.match(status, /ينتهي الجدول بعد 2 يومًا/, 'the warning before it runs out');
  await save(page);
  assert.deepEqual(await cardTimes(page), ['04:01', '05:31', '12:11', '15:31', '18:41', '20:11']);
  assert.equal(await page.textContent('.prayer[data-p="isha"] .iqama'), '20:41', 'the iqama column');

  // A file with one bad line: refused whole, the line named, the table kept.
  await openSettings(page);
  const bad = TABLE.replace('12/05/2026,04:01', '15/05/2026,04:04').replace('13/05/2026,04:02,05:32,12:12,15:32', '16/05/2026,04:02,05:32,12:12,3:32');
  await page.setInputFiles('input[name="tableFile"]', { name: 'bad.csv', mimeType: 'text/csv', buffer: Buffer.from(bad) });
  const refused = await until(page, () => /لم يُستورد/.test(document.getElementById('table-status').textContent) && document.getElementById('table-status').textContent, null, 'the refusal');
  assert.match(refused, /^لم يُستورد الجدول: السطر 3: الأوقات ليست مرتبة/);
  // The same files as Excel saves them on an Arabic Windows (Windows-1256,
  // Arabic headers): every message says how the file was read.
  const cp1256 = new Map([...Array(256).keys()].map((b) => [new TextDecoder('windows-1256').decode(Uint8Array.of(b)), b]));
  const in1256 = (text) => Buffer.from([...text].map((c) => cp1256.get(c)));
  const arabic = (text) => text.replace(/^.*\n/, 'التاريخ,الفجر,الشروق,الظهر,العصر,المغرب,العشاء,إقامة العشاء\n');
  const READ_AS = ' (قُرئ الملف بترميز Windows-1256 لا UTF-8)';
  // [file, the status's words]
  for (const [text, words] of [[arabic(bad), /^لم يُستورد الجدول: السطر 3: الأوقات ليست مرتبة.*\)$/], [arabic(TABLE), /^قُرئ الجدول كاملًا، ويُعتمد عند الحفظ \(/]]) {
    await page.setInputFiles('input[name="tableFile"]', { name: 'excel.csv', mimeType: 'text/csv', buffer: in1256(text) });
    const said = await until(page, (w) => new RegExp(w).test(document.getElementById('table-status').textContent) && document.getElementById('table-status').textContent, words.source, 'the status');
    assert.ok(said.includes(READ_AS), said);
  }
  await page.$eval('#fs-table', (e) => e.scrollIntoView());
  await page.screenshot({ path: ARTIFACTS + '/timetable-refused.png' });
  // A day set by hand, after the table's range: only Asr.
  await page.fill('input[name="ov_date"]', '2026-05-15');
  await page.dispatchEvent('input[name="ov_date"]', 'change');
  await page.fill('input[name="ov_asr"]', '15:55');
  await page.click('#ov-set');
  assert.match(await page.textContent('#ov-list'), /2026-05-15: العصر 15:55/);
  await save(page);
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('tovira.settings')));
  assert.deepEqual(Object.keys(stored.timetable), ['2026-05-12', '2026-05-13', '2026-05-14'], 'nothing of the bad file');
  assert.equal(stored.timetable['2026-05-12'].fajr, '04:01');
  await page.close();

  // The same profile on the 14th (the table) and the 15th (calculated, Asr by hand).
  const calc = settings();
  for (const [day, want] of [[14, (p) => ({ fajr: '04:03', asr: '15:33' })[p]], [15, (p) => (p === 'asr' ? '15:55' : riyadh(entry(calc, { year: 2026, month: 5, day: 15 }, p).adhan))]]) {
    const later = await openPage(env, { time: riyadhAt(2026, 5, day, 9, 0), desk: false });
    await later.clock.runFor(1000);
    for (const p of ['fajr', 'asr']) assert.equal(await later.textContent(`.prayer[data-p="${p}"] .adhan`), want(p), day + ' ' + p);
    await later.close();
  }
});

test('a recording loaded in the settings is kept across a reload and plays at the computed minute, at its volume', async () => {
  const s = settings({ volume: 40 });
  const dhuhr = entry(s, { year: 2026, month: 5, day: 12 }, 'dhuhr');
  const page = await openPage(env, { time: dhuhr.adhan - 5 * MIN, settings: s, desk: false });
  await page.clock.runFor(1000);
  await openSettings(page);
  const wav = wavBytes(1);
  await page.setInputFiles('input[name="rec_adhan"]', { name: 'adhan-masjid.wav', mimeType: 'audio/wav', buffer: wav });
  await until(page, () => /adhan-masjid\.wav/.test(document.querySelector('tr[data-slot="adhan"] .rec-name').textContent), null, 'the file');
  await page.click('tr[data-slot="adhan"] .rec-test');
  let played = await page.evaluate(() => window.__host.played);
  assert.match(played[0].src, /^blob:/, 'the test button plays the chosen file');
  assert.equal(played[0].volume, 0.4);
  await save(page);

  await page.reload();
  await until(page, () => window.toviraPlayer.loaded().includes('adhan'), null, 'the recordings after the reload');
  await page.clock.runFor(dhuhr.adhan - 1000 - (await page.evaluate(() => Date.now())));
  assert.deepEqual((await page.evaluate(() => window.__host.played)).slice(1), []);
  await page.clock.runFor(2000);
  played = await page.evaluate(() => window.__host.played);
  const due = played[played.length - 1];
  assert.ok(due.at >= dhuhr.adhan && due.at < dhuhr.adhan + 1000, 'at the computed minute');
  assert.match(due.src, /^blob:/);
  assert.equal(due.volume, 0.4);
  const bytes = await page.evaluate(async (src) => Array.from(new Uint8Array(await (await fetch(src)).arrayBuffer())), due.src);
  assert.ok(Buffer.from(bytes).equals(wav), 'the very bytes loaded');
  // No iqama recording: the shipped tone at the iqama.
  await page.clock.runFor(dhuhr.iqama - dhuhr.adhan);
  played = await page.evaluate(() => window.__host.played);
  assert.equal(played[played.length - 1].src, 'iqama_short.m4a');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('settings exported to a file and imported into a fresh profile give the same screen; a damaged file is refused', async () => {
  const T = riyadhAt(2026, 5, 13, 10, 0);
  const s = settings({
    cityId: 'custom', location: { name: 'مسجد النور', lat: 51.5074, lon: -0.1278, tz: 'Europe/London' }, method: 'moonsighting',
    announcements: [{ text: 'درس التفسير بعد العشاء يوم الخميس', from: '', to: '' }], volume: 70,
    overrides: { '2026-05-13': { dhuhr: '13:15', iqama: { dhuhr: '13:30' } } }, digits: 'arab', clock24: false,
  });
  const a = await openPage(env, { time: T, settings: s, desk: false });
  await a.clock.runFor(1000);
  await openSettings(a);
  await a.setInputFiles('input[name="rec_fajr"]', { name: 'fajr.wav', mimeType: 'audio/wav', buffer: wavBytes(2) });
  await until(a, () => /fajr\.wav/.test(document.querySelector('tr[data-slot="fajr"] .rec-name').textContent), null, 'the file');
  await save(a);
  await openSettings(a);
  const download = a.waitForEvent('download');
  await a.click('#file-export');
  const file = await (await download).path();
  const text = fs.readFileSync(file, 'utf8');
  assert.match(await a.textContent('#file-status'), /صُدّرت/);
  await a.keyboard.press('Escape');
  await a.clock.runFor(1000);

  const env2 = await env.freshProfile();
  const b = await openPage(env2, { time: T, desk: false });
  await b.clock.runFor(1000);
  assert.notEqual(await b.textContent('#place'), 'مسجد النور');
  await openSettings(b);
  // A damaged copy first: refused, nothing taken.
  const damaged = text.replace('مسجد النور', 'مسجد الهدى');
  await b.setInputFiles('input[name="settingsFile"]', { name: 'x.json', mimeType: 'application/json', buffer: Buffer.from(damaged) });
  assert.match(await until(b, () => document.getElementById('file-status').textContent, null, 'the refusal'), /تالف أو عُدّل/);
  // One bigger than any export can be: refused by its size, before it is read.
  await b.evaluate((size) => {
    const input = document.querySelector('input[name="settingsFile"]');
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(size)], 'huge.json', { type: 'application/json' }));
    input.files = dt.files;
    input.dispatchEvent(new Event('change'));
  }, MAX_FILE_BYTES + 1);
  assert.match(await until(b, () => /أكبر من/.test(document.getElementById('file-status').textContent) && document.getElementById('file-status').textContent, null, 'the size refusal'), /^الملف أكبر من أن يكون ملف إعدادات/);
  await b.setInputFiles('input[name="settingsFile"]', { name: 'tovira-settings.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  // An import replaces everything: it asks first.
  await until(b, () => !document.getElementById('ask').hidden, null, 'the question');
  await b.click('#ask-yes');
  await until(b, () => /استُوردت/.test(document.getElementById('file-status').textContent), null, 'the import');
  await b.keyboard.press('Escape');
  await b.reload();
  await until(b, () => window.toviraPlayer.loaded().includes('fajr'), null, 'the recording on the second screen');
  await b.clock.runFor(1000);
  // Both screens at the same second.
  const lag = (await a.evaluate(() => Date.now())) - (await b.evaluate(() => Date.now()));
  if (lag > 0) await b.clock.runFor(lag);
  else if (lag < 0) await a.clock.runFor(-lag);
  for (const sel of ['#place', '#date-hijri', '#clock-hm', '#clock-ampm', '#news-text', '#next-label']) assert.equal(await b.textContent(sel), await a.textContent(sel), sel);
  assert.deepEqual(await cardTimes(b), await cardTimes(a));
  assert.equal(await b.textContent('.prayer[data-p="dhuhr"] .adhan'), '٠١:١٥');
  await a.evaluate(() => document.fonts.ready);
  await b.evaluate(() => document.fonts.ready);
  const [shotA, shotB] = [await a.screenshot(), await b.screenshot()];
  fs.writeFileSync(ARTIFACTS + '/imported-screen.png', shotB);
  assert.ok(shotA.equals(shotB), 'the same pixels on both screens');
  await a.close();
  await b.close();
});

test('Ramadan shows imsak and iftar; tomorrow\'s times after Isha', async () => {
  const s = settings({ ramadan: { enabled: true, imsakMinutes: 10 } });
  const day = { year: 2025, month: 3, day: 10 }; // 10 Ramadan 1446
  const page = await openPage(env, { time: riyadhAt(2025, 3, 10, 10, 0), settings: s, desk: false });
  await page.clock.runFor(1000);
  assert.equal(await page.isVisible('#ramadan'), true);
  assert.equal(await page.textContent('#imsak-word'), 'الإمساك');
  assert.equal(await page.textContent('#imsak'), riyadh(entry(s, day, 'fajr').adhan - 10 * MIN));
  assert.equal(await page.textContent('#iftar-word'), 'الإفطار');
  assert.equal(await page.textContent('#iftar'), riyadh(entry(s, day, 'maghrib').adhan));
  await shootBoth(page, 'ramadan');
  await page.close();

  const isha = entry(s, day, 'isha');
  const end = isha.iqama + (s.prayerMinutes + s.adhkarMinutes) * MIN;
  const night = await openPage(env, { time: end - 2000, settings: s, desk: false });
  await night.clock.runFor(1000);
  assert.equal(await night.isVisible('#cards-day'), false);
  await night.clock.runFor(2000);
  assert.equal(await night.isVisible('#cards-day'), true);
  assert.match(await night.textContent('#cards-day'), /^مواقيت الغد: الثلاثاء 11 مارس$/);
  const next = { year: 2025, month: 3, day: 11 };
  assert.equal(await night.textContent('.prayer[data-p="fajr"] .adhan'), riyadh(entry(s, next, 'fajr').adhan));
  assert.equal(await night.textContent('#imsak'), riyadh(entry(s, next, 'fajr').adhan - 10 * MIN));
  assert.equal(await night.getAttribute('.prayer.next', 'data-p'), 'fajr');
  await shootBoth(night, 'tomorrow-after-isha');
  await night.close();
});

test('Jumu\'ah: a quiet screen from the adhan for the chosen time, no countdown over the khutbah', async () => {
  const s = settings({ jumuah: { enabled: true, iqama: { mode: 'after', minutes: 30, time: '12:45' }, quietMinutes: 40 } });
  const j = entry(s, { year: 2026, month: 5, day: 15 }, 'dhuhr');
  const page = await openPage(env, { time: j.adhan - 1500, settings: s, desk: false });
  await page.clock.runFor(1000);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'normal');
  await page.clock.runFor(1000);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'jumuah');
  assert.equal(await page.isVisible('#phase-jumuah'), true);
  assert.equal(await page.isVisible('#phase-iqama'), false);
  assert.equal(await page.textContent('#jumuah-clock'), riyadh(j.adhan));
  await shootBoth(page, 'jumuah-quiet');
  await page.clock.runFor(j.iqama - j.adhan);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'jumuah', 'still quiet at the iqama');
  assert.ok((await page.evaluate(() => window.__host.played)).every((p) => p.src !== 'iqama_short.m4a'), 'no iqama call in the khutbah');
  await page.clock.runFor(10 * MIN);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'adhkar');
  await page.close();
});

test('night standby dims the screen to a clock between its times', async () => {
  const s = settings({ clock24: false, standby: { enabled: true, afterIshaMinutes: 60, beforeFajrMinutes: 30 } });
  const isha = entry(s, { year: 2026, month: 5, day: 12 }, 'isha');
  const page = await openPage(env, { time: isha.adhan + 60 * MIN - 1500, settings: s, desk: false });
  await page.clock.runFor(1000);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'normal');
  await page.clock.runFor(1000);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'standby');
  assert.equal(await page.isVisible('#standby-clock'), true);
  assert.match(await page.textContent('#standby-clock'), /^(09|10):\d\d م$/);
  assert.match(await page.textContent('#standby-next'), /^الفجر 0\d:\d\d ص$/);
  // Dim, yet readable: no glare on black, and 4.5:1 against it.
  const color = await page.$eval('#standby-clock', (e) => getComputedStyle(e).color);
  const ratio = contrast(color, 'rgb(0, 0, 0)');
  assert.ok(ratio >= 4.5 && ratio < 8, color + ': ' + ratio);
  await shootBoth(page, 'standby');
  await page.close();
});

test('announcements in turn by their dates; a long one wraps, whole, inside the screen', async () => {
  const long = 'يقام درس في تفسير سورة الكهف بعد صلاة العشاء كل يوم خميس في المصلى الكبير، ويتبعه لقاء مفتوح للأسئلة، والدعوة عامة للرجال والنساء، مع توفير مكان مخصص للأطفال، ونرجو من الإخوة المحافظة على نظافة المسجد وهدوئه';
  const s = settings({
    announcements: [
      { text: 'الأول', from: '', to: '' },
      { text: 'منتهٍ', from: '2026-01-01', to: '2026-05-01' },
      { text: long, from: '2026-05-10', to: '2026-05-20' },
    ],
  });
  const cycle = (12 + Math.ceil(long.length / 10) + 4) * 1000;
  const t0 = riyadhAt(2026, 5, 12, 9, 0);
  const start = t0 - (t0 % cycle) + cycle; // the first turn after t0
  const page = await openPage(env, { time: start - 500, settings: s, desk: false });
  await page.clock.runFor(1000);
  assert.equal(await page.textContent('#news-text'), 'الأول');
  await page.clock.runFor(12000);
  assert.equal(await page.textContent('#news-text'), long, 'the whole text');
  for (const [name, vp] of [['landscape', { width: 1920, height: 1080 }], ['portrait', { width: 1080, height: 1920 }]]) {
    await page.setViewportSize(vp);
    await page.clock.runFor(1000);
    const box = await page.$eval('#news-text', (e) => { const r = e.getBoundingClientRect(); return { h: r.height, sh: e.scrollHeight, bottom: r.bottom, sw: e.scrollWidth, cw: e.clientWidth, fs: parseFloat(getComputedStyle(e).fontSize) }; });
    assert.ok(box.sh > box.h * 1.5, name + ': wrapped onto several lines, shown a page at a time');
    assert.ok(box.sw <= box.cw + 1 && box.bottom <= vp.height, name + ': inside the screen');
    const cards = await page.$eval('#prayers', (e) => e.getBoundingClientRect().height);
    assert.ok(cards > vp.height * 0.3, name + ': the cards keep their room');
  }
  await shootBoth(page, 'announcement-long');
  await page.clock.runFor(cycle - 12000 - 3000);
  assert.equal(await page.textContent('#news-text'), 'الأول', 'back to the first; the past one never shows');
  await page.close();
});

// WCAG's contrast ratio of two "rgb(r, g, b)" colours.
function contrast(c1, c2) {
  const lum = (c) => {
    const [r, g, b] = c.match(/\d+/g).slice(0, 3).map((v) => { const x = Number(v) / 255; return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [a, b] = [lum(c1), lum(c2)].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
}

test('legible from the back: larger times that fit their cards, calm readable text in prayer, ص/م on the 12-hour clock', async () => {
  // The times were 7.6vmin in landscape and 9vmin in portrait; now never
  // less than 9.8vmin (tests/page/layout.test.mjs measures their letters).
  for (const [name, vp, before] of [['landscape', { width: 1920, height: 1080 }, 7.6], ['portrait', { width: 1080, height: 1920 }, 9]]) {
    for (const digits of ['arab', 'latn']) {
      const page = await openPage(env, { time: riyadhAt(2026, 5, 12, 9, 0), settings: settings({ digits, clock24: false }), viewport: vp, desk: false });
      await page.clock.runFor(1000);
      await page.evaluate(() => document.fonts.ready);
      const m = await page.$$eval('.prayer .adhan', (els) => els.map((e) => {
        const range = document.createRange();
        range.selectNodeContents(e);
        const t = range.getBoundingClientRect();
        const line = e.getBoundingClientRect();
        const c = e.parentElement.getBoundingClientRect();
        // The text's width, and its line's height (the font's own box is
        // taller than its digits).
        return { fs: parseFloat(getComputedStyle(e).fontSize), inside: t.left >= c.left && t.right <= c.right && line.top >= c.top && line.bottom <= c.bottom };
      }));
      const old = before * Math.min(vp.width, vp.height) / 100;
      for (const x of m) {
        // Larger than then, and never below the hall's letter size.
        assert.ok(x.fs >= 1.15 * old && x.fs >= 0.098 * Math.min(vp.width, vp.height) - 0.5, `${name}: ${x.fs}px against ${old}px`);
        assert.ok(x.inside, name + ' ' + digits + ': the time inside its card');
      }
      assert.equal(await page.textContent('#clock-ampm'), 'ص');
      await page.close();
    }
  }
  const afternoon = await openPage(env, { time: riyadhAt(2026, 5, 12, 15, 0), settings: settings({ clock24: false }), desk: false });
  await afternoon.clock.runFor(1000);
  assert.equal(await afternoon.textContent('#clock-ampm'), 'م');
  assert.equal(await afternoon.textContent('#clock-hm'), '03:00');
  await afternoon.close();
  const h24 = await openPage(env, { time: riyadhAt(2026, 5, 12, 15, 0), settings: settings(), desk: false });
  await h24.clock.runFor(1000);
  assert.equal(await h24.textContent('#clock-ampm'), '');
  await h24.close();

  // During the prayer: readable (WCAG AA, 4.5:1) but calm (far below white's 21:1).
  const s = settings({ clock24: false });
  const asr = entry(s, { year: 2026, month: 5, day: 12 }, 'asr');
  const page = await openPage(env, { time: asr.iqama + 1000, settings: s, desk: false });
  await page.clock.runFor(1000);
  assert.equal(await page.getAttribute('#app', 'data-phase'), 'prayer');
  const bg = await page.$eval('#phase-prayer', (e) => getComputedStyle(e).backgroundColor);
  for (const sel of ['#phase-prayer .quiet-note', '#quiet-clock']) {
    const color = await page.$eval(sel, (e) => getComputedStyle(e).color);
    const ratio = contrast(color, bg);
    assert.ok(ratio >= 4.5 && ratio <= 10, `${sel}: ${color} on ${bg} is ${ratio.toFixed(1)}:1`);
  }
  assert.match(await page.textContent('#quiet-clock'), / م$/);
  await shootBoth(page, 'prayer-quiet');
  await page.close();
});

test('a recording that does not play is refused when chosen, with the reason', async () => {
  const page = await openPage(env, { time: riyadhAt(2026, 5, 12, 9, 0), settings: settings(), desk: false });
  await page.clock.runFor(1000);
  await openSettings(page);
  // The shipped tone cut short: its container is broken off in its header.
  const tone = fs.readFileSync(new URL('../../webapp/adhan.m4a', import.meta.url));
  const damaged = tone.subarray(0, 300);
  // [file name, type, bytes, taken]
  const cases = [
    ['notes.wav', 'audio/wav', Buffer.from('these are words, not sound\n'.repeat(50)), false],
    ['adhan-damaged.m4a', 'audio/mp4', damaged, false],
    ['adhan-tone.m4a', 'audio/mp4', tone, true],
    ['adhan-good.wav', 'audio/wav', wavBytes(3), true],
  ];
  for (const [name, mimeType, buffer, taken] of cases) {
    await page.evaluate(() => { document.getElementById('settings-msg').textContent = ''; });
    await page.setInputFiles('input[name="rec_adhan"]', { name, mimeType, buffer });
    const shown = await until(page, (n) => {
      const row = document.querySelector('tr[data-slot="adhan"] .rec-name').textContent;
      const msg = document.getElementById('settings-msg').textContent;
      return row.includes(n) || msg ? { row, msg } : null;
    }, name, name);
    if (taken) assert.match(shown.row, new RegExp(name.replace('.', '\\.')), name + ': ' + shown.msg);
    else assert.match(shown.msg, new RegExp('لا يمكن تشغيل الملف "' + name.replace('.', '\\.') + '"'), name);
  }
  // Nor is one that comes in a settings file: the file is refused before
  // the question, and nothing of it is taken.
  const before = await page.evaluate(() => localStorage.getItem('tovira.settings'));
  const file = exportText(settings({ prayerMinutes: 15 }), { fajr: { name: 'words.wav', type: 'audio/wav', data: Buffer.from('these are words, not sound\n'.repeat(50)) } }, 101);
  await page.setInputFiles('input[name="settingsFile"]', { name: 'tovira-settings.json', mimeType: 'application/json', buffer: Buffer.from(file) });
  const refused = await until(page, () => document.getElementById('file-status').textContent, null, 'the refusal');
  assert.equal(refused, 'لا يمكن تشغيل التسجيل "words.wav" في الملف: ليس صوتًا أو صوته تالف، فلم يُستورد منه شيء');
  assert.equal(await page.isVisible('#ask'), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('tovira.settings')), before);
  await page.close();
});

test('a kept recording that fails at the adhan gives way to the tone, and the settings say so', async () => {
  const s = settings();
  const dhuhr = entry(s, { year: 2026, month: 5, day: 12 }, 'dhuhr');
  const page = await openPage(env, { time: dhuhr.adhan - 2 * MIN, settings: s, desk: false });
  await page.clock.runFor(1000);
  // A recording kept before recordings were checked, whose bytes are no sound.
  await page.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('tovira', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('recordings');
    r.onsuccess = () => {
      const tx = r.result.transaction('recordings', 'readwrite');
      tx.objectStore('recordings').put({ name: 'old.mp3', type: 'audio/mpeg', data: new TextEncoder().encode('no sound here'.repeat(20)).buffer }, 'adhan');
      tx.oncomplete = () => { r.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }));
  await page.reload();
  await until(page, () => window.toviraPlayer.loaded().includes('adhan'), null, 'the kept recording');
  await page.clock.runFor(dhuhr.adhan + 500 - (await page.evaluate(() => Date.now())));
  const played = await until(page, () => (window.__host.played.length >= 2 ? window.__host.played : null), null, 'the tone after the failure');
  assert.match(played[0].src, /^blob:/, 'the recording was tried first');
  assert.equal(played[1].src, 'adhan.m4a');
  await openSettings(page);
  assert.match(await page.textContent('#rec-status'), /تعذر تشغيل أذان بقية الصلوات "old\.mp3"، فشُغّلت النغمة/);
  await page.close();
});

test('storage: a recording is written only with a save that succeeds; a cleared database is opened again', async () => {
  const page = await openPage(env, { time: riyadhAt(2026, 5, 12, 9, 0), settings: settings(), desk: false });
  await page.clock.runFor(1000);
  const kept = () => page.evaluate(() => new Promise((resolve) => {
    const r = indexedDB.open('tovira', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('recordings');
    r.onsuccess = () => {
      const g = r.result.transaction('recordings').objectStore('recordings').getAllKeys();
      g.onsuccess = () => { r.result.close(); resolve(g.result); };
    };
  }));
  // The profile is shared with the tests before: its store starts empty here.
  await page.evaluate(() => new Promise((resolve) => {
    const r = indexedDB.open('tovira', 1);
    r.onupgradeneeded = () => r.result.createObjectStore('recordings');
    r.onsuccess = () => {
      const tx = r.result.transaction('recordings', 'readwrite');
      tx.objectStore('recordings').clear();
      tx.oncomplete = () => { r.result.close(); resolve(); };
    };
  }));
  await page.reload();
  await page.clock.runFor(1000);
  assert.deepEqual(await kept(), []);
  await openSettings(page);
  await page.setInputFiles('input[name="rec_iqama"]', { name: 'iqama.wav', mimeType: 'audio/wav', buffer: wavBytes(5) });
  await until(page, () => /iqama\.wav/.test(document.querySelector('tr[data-slot="iqama"] .rec-name').textContent), null, 'the file');
  await page.evaluate(() => { window.__setItem = Storage.prototype.setItem; Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; });
  await page.click('#settings-save');
  assert.match(await page.textContent('#settings-msg'), /^تعذر حفظ الإعدادات \(مساحة التخزين لا تكفي\)$/);
  assert.deepEqual(await kept(), [], 'no recording written by a save that failed');
  await page.evaluate(() => { Storage.prototype.setItem = window.__setItem; });
  // The store refusing the recording, in the browser's English: the settings
  // saved first are put back, and the words shown are Arabic.
  const settingsBefore = await page.evaluate(() => localStorage.getItem('tovira.settings'));
  await page.fill('[name="iqmin_asr"]', '15');
  await page.evaluate(() => {
    window.__put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = () => { throw new DOMException('Failed to write blobs (IOError)', 'UnknownError'); };
  });
  await page.click('#settings-save');
  const said = await until(page, () => /التسجيلات/.test(document.getElementById('settings-msg').textContent) && document.getElementById('settings-msg').textContent, null, 'the refusal');
  assert.equal(said, 'تعذر حفظ التسجيلات في مخزن المتصفح، ولم يُحفظ شيء');
  assert.equal(await page.evaluate(() => localStorage.getItem('tovira.settings')), settingsBefore, 'the settings of a failed save are put back');
  assert.deepEqual(await kept(), []);
  assert.equal(await page.isVisible('#settings'), true);
  await page.evaluate(() => { IDBObjectStore.prototype.put = window.__put; });
  // The profile's database cleared under the page: the next save opens it again.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Storage.clearDataForOrigin', { origin: new URL(page.url()).origin, storageTypes: 'indexeddb' });
  await page.click('#settings-save');
  await until(page, () => document.getElementById('settings').hidden, null, 'the save');
  assert.deepEqual(await kept(), ['iqama']);
  await page.close();
});
