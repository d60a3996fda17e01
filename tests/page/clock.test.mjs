// The display's clock takes the host's "time" and "mono" replies only where
// they can be right; the page in Chromium stops beating while its tick fails.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createClock, BUILT } from '../../page/src/clock.mjs';
import { setup, openPage, hostLog } from './harness.mjs';
import { defaultSettings } from '../../page/src/settings.mjs';

const DAY = 86400000;
const H = 3600000;

// A window with a PC clock at `pc` and a monotonic clock standing still.
function fakeWindow(pc) {
  const warned = [];
  return {
    warned,
    Date: { now: () => pc },
    performance: { now: () => 1000 },
    console: { warn: (t) => warned.push(t) },
  };
}
const timeReply = (t, mono = 5000) => JSON.stringify({ mono, ok: 1, rtt: 12, src: 'ntp', sys: 0, t });

test('"time" replies: after the build\'s date and within a day of the PC clock, unless that clock is wrong itself', () => {
  const now = BUILT + 40 * DAY;
  const cases = [
    ['the PC clock, a few hours apart', now, now + 3 * H, true],
    ['a day apart', now, now - DAY, true],
    ['more than a day apart', now, now + DAY + 1000, false],
    ['before the build', BUILT - 5 * DAY, BUILT - 5 * DAY, false],
    ['absurdly late', now, 1e20, false],
    ['not a number', now, 'soon', false],
    ['infinite', now, Infinity, false],
    ['a PC clock reset to 2000, a true time now', Date.UTC(2000, 0, 1), now, true],
    ['a PC clock beyond the calendar, a true time now', Date.UTC(2300, 0, 1), now, true],
    ['a PC clock reset to 2000, a reply before the build', Date.UTC(2000, 0, 1), BUILT - DAY, false],
  ];
  for (const [name, pc, t, ok] of cases) {
    const win = fakeWindow(pc);
    const clock = createClock(win, { enabled: false });
    const reply = typeof t === 'number' && !Number.isFinite(t) ? '{"mono":5,"ok":1,"t":1e999}' : timeReply(t);
    assert.equal(clock.acceptTime(reply), ok, name);
    assert.equal(clock.now(), ok ? t : pc, name);
    assert.equal(win.warned.length, ok ? 0 : 1, name + ': one log line for a refusal');
    if (!ok) assert.match(win.warned[0], /^clock: "time" reply refused: /);
  }
});

test('"mono" replies carry the time forward only as a monotonic counter can', () => {
  const t0 = BUILT + 40 * DAY;
  const cases = [
    ['a minute on', 5000 + 60000, t0 + 60000],
    ['a PC clock that jumped does not matter', 5000 + 120000, t0 + 120000],
    ['the counter ran back', 4000, null],
    ['two days on, while the page saw no time pass', 5000 + 2 * DAY, null],
    ['not a number', 'x', null],
  ];
  for (const [name, mono, expect] of cases) {
    const win = fakeWindow(t0 - 3 * DAY);
    const clock = createClock(win, { enabled: false });
    // The PC was right when the time came, and jumped afterwards.
    win.Date.now = () => t0;
    assert.equal(clock.acceptTime(timeReply(t0, 5000)), true);
    win.Date.now = () => t0 - 3 * DAY;
    const ok = clock.acceptMono(JSON.stringify({ mono, sys: 0 }));
    assert.equal(ok, expect !== null, name);
    assert.equal(clock.now(), expect === null ? t0 : expect, name);
    if (expect === null && typeof mono === 'number') assert.match(win.warned[0], /^clock: "mono" reply refused: /);
  }
});

let env;
before(async () => { env = await setup(); });
after(async () => { await env.close(); });

const T0 = BUILT + 10 * DAY + 6 * H;
const beats = (page) => page.evaluate(() => window.__host.log.filter((e) => /\|hb$/.test(e.msg)).length);

test('a tick that fails keeps the last good screen with a mark, and no heartbeat goes out until ticks succeed again', async () => {
  const page = await openPage(env, { time: T0, settings: { ...defaultSettings(), digits: 'latn', clock24: true } });
  await page.clock.runFor(21000);
  assert.equal(await beats(page), 2);
  const shown = await page.textContent('#prayers');
  // Every tick now throws: the seconds' node is gone.
  await page.evaluate(() => { window.__seconds = document.getElementById('clock-s'); window.__seconds.remove(); });
  await page.clock.runFor(60000);
  assert.equal(await beats(page), 2, 'a page whose tick throws is silent, so the host reloads it');
  assert.equal(await page.getAttribute('#app', 'class'), 'stale');
  assert.equal(await page.textContent('#prayers'), shown);
  assert.doesNotMatch(await page.textContent('#screen'), /--:--|خطأ/);
  await page.evaluate(() => document.getElementById('clock').insertBefore(window.__seconds, document.getElementById('clock-ampm')));
  await page.clock.runFor(20000);
  assert.equal(await beats(page), 3);
  assert.equal(await page.getAttribute('#app', 'class'), '');
  assert.ok((await hostLog(page)).some((m) => m.endsWith('|mono')));
  await page.close();
});

test('a host time beyond the plausible window is refused: the PC clock stays on the screen', async () => {
  const page = await openPage(env, { time: T0, timeOffset: 5 * DAY, settings: { ...defaultSettings(), digits: 'latn', clock24: true } });
  await page.clock.runFor(2000);
  // 09:00:02 in Riyadh, the PC's own time.
  assert.equal(await page.textContent('#clock-hm'), '09:00');
  await page.close();
});
