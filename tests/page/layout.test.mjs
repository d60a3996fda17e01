// Legible from the back of the hall: at four screen sizes in both
// orientations, with the longest texts the settings allow, every text a
// worshipper reads is drawn at least 20 minutes of arc high seen from 8 m on
// a 55-inch screen, whole, on the screen and clear of every other text; and
// every text stands out from its background by at least 4.5:1.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setup, openPage } from './harness.mjs';
import { defaultSettings, MAX_NAME, MAX_ANNOUNCEMENT } from '../../page/src/settings.mjs';
import { daySchedule } from '../../page/src/schedule.mjs';
import { hijriDate, addDays } from '../../page/src/calendar.mjs';

// A 55-inch 16:9 panel is 1217.7 mm wide; 20 arc minutes at 8 m is
// 8000 * tan(20') = 46.5 mm of letter height.
const PANEL_MM = 1217.7;
const LETTER_MM = 8000 * Math.tan((20 / 60) * (Math.PI / 180));
// 1920x1080, 1366x768 and 3840x2160, each in both orientations (1080x1920
// among them); the same 55-inch panel, so a pixel is the panel's width over
// the screen's longer side.
const VIEWPORTS = [];
for (const [w, h] of [[1920, 1080], [1366, 768], [3840, 2160]]) VIEWPORTS.push([w, h], [h, w]);
const mmPerPx = (w, h) => PANEL_MM / Math.max(w, h);
const arcmin = (mm) => (Math.atan(mm / 8000) * 180 / Math.PI) * 60;

const READER = [
  '#clock-hm', '#clock-s', '#clock-ampm', '#place', '#date-hijri', '#date-greg', '#imsak-word', '#imsak', '#iftar-word', '#iftar',
  '#cards-day', '.prayer .name', '.prayer .adhan', '.prayer .iqama', '#next-label', '#next-count', '#news-text',
  '#iqama-title', '#iqama-count', '#iqama-clock', '#quiet-clock', '#prayer-note', '#jumuah-title', '#jumuah-note', '#jumuah-clock',
  '#standby-clock', '#standby-next', '#adhkar-title', '#adhkar-text',
  // Small by design, for the mosque's volunteers: clear of the others, on
  // the screen, but of no size to read from the hall.
  '#clock-source',
];
const SMALL_BY_DESIGN = ['clock-source'];

// In the page: each visible reader-facing text's letter height, its ink
// boxes line by line, and what clips it. The letter height of a text is the
// least, over the scripts it is written in, of the height of that script's
// tallest plain letter drawn in the text's own font, weight and size: the
// capital H for Latin letters, the alef for Arabic ones, the one for digits
// (1 or ١). As a capital's height is a Latin font's letter height, so
// these are the heights the eye reads each script by, whatever letters a
// given word happens to hold.
function measure(selectors) {
  const ctx = document.createElement('canvas').getContext('2d');
  const SCRIPTS = [[/[\u0600-\u065F\u066E-\u06D5\u06FA-\u06FF]/, '\u0627'], [/[A-Za-z\u00C0-\u024F]/, 'H'], [/[0-9]/, '1'], [/[\u0660-\u0669]/, '\u0661']];
  const runs = (text) => SCRIPTS.filter(([re]) => re.test(text)).map(([, ref]) => ref);
  const items = [];
  // A full-screen phase covers the screen with its own background: what is
  // under it is not seen.
  const cover = [...document.querySelectorAll('.overlay')].find((o) => getComputedStyle(o).display !== 'none');
  for (const sel of selectors) {
    for (const el of document.querySelectorAll(sel)) {
      if (cover && !cover.contains(el)) continue;
      const text = el.textContent.trim();
      if (!text) continue;
      const cs = getComputedStyle(el);
      if (el.getClientRects().length === 0 || cs.visibility === 'hidden') continue;
      // Texts of child elements are measured as their own.
      const own = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.data).join('').trim();
      if (!own) continue;
      ctx.font = cs.fontWeight + ' ' + cs.fontSize + ' ' + cs.fontFamily;
      let least = Infinity;
      let asc = 0;
      let desc = 0;
      for (const r of runs(own)) {
        const m = ctx.measureText(r);
        least = Math.min(least, m.actualBoundingBoxAscent + m.actualBoundingBoxDescent);
      }
      const whole = ctx.measureText(own);
      asc = whole.actualBoundingBoxAscent;
      desc = whole.actualBoundingBoxDescent;
      const fontAsc = whole.fontBoundingBoxAscent;
      const range = document.createRange();
      range.selectNodeContents(el);
      // Ink boxes of the lines: from each line box's top (the font's ascent
      // above its baseline) up and down by the text's own ink.
      const lines = [...range.getClientRects()].filter((r) => r.width > 0).map((r) => ({
        left: r.left, right: r.right, top: r.top + fontAsc - asc, bottom: r.top + fontAsc + desc,
      }));
      // A name cut by design (one line, an ellipsis) is seen as far as its box.
      if (el.id === 'place') {
        const box = el.getBoundingClientRect();
        for (const r of lines) { r.left = Math.max(r.left, box.left); r.right = Math.min(r.right, box.right); }
      }
      const clips = [];
      for (let a = el; a && a !== document.documentElement; a = a.parentElement) {
        const s = getComputedStyle(a);
        if (s.overflowX !== 'visible' || s.overflowY !== 'visible') clips.push(a.getBoundingClientRect().toJSON());
      }
      items.push({ sel, id: el.id || el.className, text: own.slice(0, 40), least, lines, clips, paged: el.id === 'news-text', cutByDesign: el.id === 'place' });
    }
  }
  return { items, w: innerWidth, h: innerHeight };
}

// What is wrong on the screen as measured: texts below the size, off the
// screen, clipped, or over one another.
function faults({ items, w, h }, need) {
  const bad = [];
  const inside = (r, c) => r.left >= c.left - 1 && r.right <= c.right + 1 && r.top >= c.top - 1 && r.bottom <= c.bottom + 1;
  const shown = [];
  for (const it of items) {
    if (it.least < need && !SMALL_BY_DESIGN.includes(it.id)) bad.push('small ' + it.id + ' "' + it.text + '": ' + it.least.toFixed(1) + ' < ' + need.toFixed(1) + ' px');
    for (const r of it.lines) {
      // A paged announcement shows whole lines in its box; those beyond it
      // wait for their page.
      if (it.paged && it.clips.length) {
        const c = it.clips[0];
        const mid = (r.top + r.bottom) / 2;
        if (mid < c.top || mid > c.bottom) continue;
        if (!inside(r, c)) bad.push('cut ' + it.id + ' "' + it.text + '": a line not whole in its page ' + JSON.stringify([r, c].map((b) => [b.top, b.bottom].map(Math.round))));
      }
      if (r.left < -1 || r.top < -1 || r.right > w + 1 || r.bottom > h + 1) bad.push('off screen ' + it.id + ' "' + it.text + '" ' + JSON.stringify(r));
      if (!it.cutByDesign && !it.paged) {
        for (const c of it.clips) if (!inside(r, c)) { bad.push('cut ' + it.id + ' "' + it.text + '" ' + JSON.stringify([r, c].map((b) => [b.left, b.right, b.top, b.bottom].map(Math.round)))); break; }
      }
      shown.push([it, r]);
    }
  }
  for (let i = 0; i < shown.length; i++) {
    for (let j = i + 1; j < shown.length; j++) {
      const [a, ra] = shown[i];
      const [b, rb] = shown[j];
      if (a === b) continue;
      const dx = Math.min(ra.right, rb.right) - Math.max(ra.left, rb.left);
      const dy = Math.min(ra.bottom, rb.bottom) - Math.max(ra.top, rb.top);
      if (dx > 1 && dy > 1) bad.push('overlap ' + a.id + ' "' + a.text + '" / ' + b.id + ' "' + b.text + '"');
    }
  }
  return [...new Set(bad)];
}

// The longest texts the settings allow: a name of MAX_NAME characters, an
// announcement of MAX_ANNOUNCEMENT in each script, three Jumu'ah prayers.
const LONG_NAME = ('مسجد النور والهدى المركزي ').repeat(10).slice(0, MAX_NAME);
const LONG_AR = ('نرجو من الإخوة المصلين إطفاء الهواتف والحرص على نظافة المسجد وترك الأحذية في أماكنها وصف السيارات بعيدًا عن أبواب الجيران. ').repeat(8).slice(0, MAX_ANNOUNCEMENT);
const LONG_EN = ('Please switch off your phones, keep the mosque clean, leave your shoes on the racks and park away from the neighbours\u2019 gates. ').repeat(6).slice(0, MAX_ANNOUNCEMENT);

function settings(over) {
  const s = defaultSettings();
  return {
    ...s, language2: 'en', location: { ...s.location, name: LONG_NAME },
    announcements: [{ text: LONG_AR, from: '', to: '' }, { text: LONG_EN, from: '', to: '' }],
    jumuah: { ...s.jumuah, count: 3 }, ...over,
  };
}

// Days whose dates are long: a Ramadan Friday (imsak and iftar, three
// Jumu'ah prayers), and Wednesdays in Jumada II and Dhu al-Qa'dah.
function findDay(test) {
  for (let k = 0; k < 800; k++) {
    const d = addDays({ year: 2026, month: 1, day: 1 }, k);
    if (test(d, hijriDate(d, 0))) return d;
  }
  throw new Error('no such day');
}
const DAYS = [
  ['ramadan-friday', findDay((d, h) => d.weekday === 5 && h.month === 9)],
  ['jumada-wednesday', findDay((d, h) => d.weekday === 3 && h.month === 6 && h.day >= 10 && d.day >= 10)],
  ['dhulqadah-wednesday', findDay((d, h) => d.weekday === 3 && h.month === 11 && h.day >= 10 && d.day >= 10)],
];
// Riyadh keeps UTC+3: 09:00:05 there, in the Arabic turn of the words.
const morning = (d) => Date.UTC(d.year, d.month - 1, d.day, 6, 0, 5);
// After Isha on the Thursday before a Ramadan Friday: the cards show
// tomorrow, under a line that says so.
const THURSDAY = addDays(DAYS[0][1], -1);
function afterIsha(s) {
  const isha = daySchedule(s, THURSDAY).entries.find((e) => e.prayer === 'isha');
  const end = isha.iqama + (s.prayerMinutes + s.adhkarMinutes) * 60000;
  return end + 60000 - (end % 60000) + 5000;
}

let env;
before(async () => { env = await setup(); });
after(async () => { await env.close(); });

const smallest = new Map();
function note(vp, m) {
  for (const it of m.items) {
    if (SMALL_BY_DESIGN.includes(it.id)) continue;
    const key = vp.join('x');
    const was = smallest.get(key);
    if (!was || it.least < was.least) smallest.set(key, { least: it.least, id: it.id, text: it.text, vp });
  }
}

async function check(page, vp, what, least = 10) {
  await page.setViewportSize({ width: vp[0], height: vp[1] });
  await page.clock.runFor(1000);
  const m = await page.evaluate(measure, READER);
  assert.ok(m.items.length >= least, what + ': ' + m.items.length + ' texts');
  // The turn of the words the test means to measure.
  assert.equal(await page.getAttribute('#app', 'data-lang'), what.slice(-2), what);
  note(vp, m);
  return faults(m, LETTER_MM / mmPerPx(vp[0], vp[1])).map((f) => what + ' ' + vp.join('x') + ': ' + f);
}

test('every text of the screen is legible from 8 m, whole, on the screen and clear of the others', { timeout: 600000 }, async () => {
  const bad = [];
  for (const [name, day] of [...DAYS, ['thursday-night', null]]) {
    for (const over of [{ digits: 'arab' }, { digits: 'latn', prominent: 'iqama', clock24: false }]) {
      const s = settings(over);
      const page = await openPage(env, { time: day ? morning(day) : afterIsha(s), settings: s, desk: false });
      if (!day) {
        await page.clock.runFor(1000);
        assert.equal(await page.isVisible('#cards-day'), true, 'tomorrow\'s line');
      }
      for (const vp of VIEWPORTS) {
        // The Arabic turn of the words, then the second language's.
        bad.push(...await check(page, vp, name + ' ' + over.digits + ' ar'));
        await page.clock.runFor(9000);
        bad.push(...await check(page, vp, name + ' ' + over.digits + ' en'));
        await page.clock.runFor(9000);
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  }
  for (const [k, v] of smallest) {
    const mm = v.least * mmPerPx(...v.vp);
    console.log('smallest text at ' + k + ': ' + v.id + ' "' + v.text + '" ' + v.least.toFixed(1) + ' px = ' + mm.toFixed(1) + ' mm = ' + arcmin(mm).toFixed(1) + ' arcmin at 8 m');
  }
  assert.deepEqual(bad, []);
});

// The screens of the day's moments: the iqama countdown with the clock
// beside it, the prayer, the Jumu'ah quiet, the remembrance, the night.
test('the full-screen phases are legible and fit the width in both orientations', { timeout: 600000 }, async () => {
  const day = DAYS[0][1];
  const s = settings({ standby: { enabled: true, afterIshaMinutes: 60, beforeFajrMinutes: 45 } });
  const entries = daySchedule(s, day).entries;
  const at = (p) => entries.find((e) => e.prayer === p && !e.extra);
  const moments = [
    ['iqama', at('asr').adhan + 5000],
    ['prayer', at('asr').iqama + 5000],
    ['adhkar', at('asr').iqama + s.prayerMinutes * 60000 + 5000],
    ['jumuah', at('dhuhr').adhan + 5000],
    ['standby', at('isha').adhan + 3 * 3600000 + 5000],
  ];
  const bad = [];
  for (const [phase, t] of moments) {
    const page = await openPage(env, { time: t, settings: s, desk: false });
    for (const vp of VIEWPORTS) {
      bad.push(...await check(page, vp, phase + ' ar', 1));
      assert.equal(await page.getAttribute('#app', 'data-phase'), phase);
      await page.clock.runFor(9000);
      bad.push(...await check(page, vp, phase + ' en', 1));
      await page.clock.runFor(9000);
    }
    if (phase === 'iqama') {
      // The countdown drops an hour of none, and the clock stands beside it.
      assert.match(await page.textContent('#iqama-count'), /^[٠-٩]{2}:[٠-٩]{2}$/);
      assert.match(await page.textContent('#iqama-clock'), /^[٠-٩]{2}:[٠-٩]{2} (ص|م|AM|PM)$/);
    }
    await page.close();
  }
  assert.deepEqual(bad, []);
});

// The contrast of every text against what is behind it, from the computed
// styles: WCAG's relative luminance of sRGB colours.
function contrasts() {
  const parse = (c) => {
    const m = /rgba?\(([^)]+)\)/.exec(c);
    if (!m) return null;
    const v = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return { r: v[0], g: v[1], b: v[2], a: v.length > 3 ? v[3] : 1 };
  };
  const over = (top, under) => ({
    r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a), b: top.b * top.a + under.b * (1 - top.a), a: 1,
  });
  // What is drawn behind an element: the backgrounds of its ancestors,
  // and for an absolutely placed layer the layers under it are hidden by its
  // own background, which the page gives every overlay.
  const backdrop = (el) => {
    const layers = [];
    for (let a = el; a; a = a.parentElement) {
      const bg = parse(getComputedStyle(a).backgroundColor);
      if (bg && bg.a > 0) {
        layers.push(bg);
        if (bg.a >= 1) break;
      }
    }
    let c = { r: 255, g: 255, b: 255, a: 1 };
    for (const l of layers.reverse()) c = over(l, c);
    return c;
  };
  const lum = (c) => {
    const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
  };
  const out = [];
  for (const el of document.querySelectorAll('body *')) {
    const own = [...el.childNodes].some((n) => n.nodeType === 3 && n.data.trim());
    if (!own || el.getClientRects().length === 0 || ['SCRIPT', 'STYLE', 'OPTION'].includes(el.tagName)) continue;
    const cs = getComputedStyle(el);
    let opacity = 1;
    for (let a = el; a; a = a.parentElement) opacity *= Number(getComputedStyle(a).opacity);
    const bg = backdrop(el);
    const fg = over({ ...parse(cs.color), a: parse(cs.color).a * opacity }, bg);
    const [l1, l2] = [lum(fg), lum(bg)].sort((x, y) => y - x);
    out.push({ id: el.id || el.className || el.tagName, text: el.textContent.trim().slice(0, 30), ratio: (l1 + 0.05) / (l2 + 0.05) });
  }
  return out;
}

test('every text, the night standby\'s among them, has a contrast of at least 4.5:1', { timeout: 300000 }, async () => {
  const day = DAYS[0][1];
  const s = settings({ standby: { enabled: true, afterIshaMinutes: 60, beforeFajrMinutes: 45 } });
  const entries = daySchedule(s, day).entries;
  const at = (p) => entries.find((e) => e.prayer === p && !e.extra);
  const low = [];
  let seen = 0;
  for (const [what, t] of [['normal', morning(day)], ['iqama', at('asr').adhan + 5000], ['prayer', at('asr').iqama + 5000],
    ['jumuah', at('dhuhr').adhan + 5000], ['adhkar', at('asr').iqama + s.prayerMinutes * 60000 + 5000], ['standby', at('isha').adhan + 3 * 3600000]]) {
    const page = await openPage(env, { time: t, settings: s, desk: false });
    await page.clock.runFor(1000);
    const found = await page.evaluate(contrasts);
    seen += found.length;
    low.push(...found.filter((c) => c.ratio < 4.5).map((c) => what + ' ' + c.id + ' "' + c.text + '" ' + c.ratio.toFixed(2)));
    if (what === 'standby') assert.ok(found.some((c) => c.id === 'standby-clock'), 'the standby clock was measured');
    if (what === 'normal') {
      // The settings panel too, in both of its languages.
      await page.keyboard.press('F2');
      await page.clock.runFor(10);
      const panel = await page.evaluate(contrasts);
      assert.ok(panel.length > 80, String(panel.length));
      low.push(...panel.filter((c) => c.ratio < 4.5).map((c) => 'settings ' + c.id + ' "' + c.text + '" ' + c.ratio.toFixed(2)));
    }
    await page.close();
  }
  assert.ok(seen > 40, String(seen));
  assert.deepEqual(low, []);
});
