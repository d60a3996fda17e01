// The display's notion of "now".  With the host, the true time comes from a
// "time" reply, which ties it to the host's tick counter; later "mono" replies
// carry it forward on that counter, so a wrong or jumping PC clock does not
// move the display.  Between replies the page's own monotonic clock fills in.
// Without the host (or before the first good reply) the PC's clock is used.

import { parseReply } from './bridge.mjs';

export const TIME_SYNC_MS = 3 * 3600000;
export const TIME_RETRY_MS = 5 * 60000;
export const MONO_MS = 60000;
// No true reading can come before this build was made, nor after the last
// year the page's calendar knows.
export const BUILT = Date.UTC(2026, 11, 1);
export const LATEST = Date.UTC(2200, 0, 1);
const DAY = 86400000;

// Whether a host's reading `t` may be the true time, seen from the PC's
// clock `pc`: after the build's date, and within a day of the PC's clock
// unless that clock itself cannot be right (before the build, or past the
// calendar's end).
export function plausibleTime(t, pc) {
  if (typeof t !== 'number' || !Number.isFinite(t) || t < BUILT || t >= LATEST) return false;
  const pcRight = Number.isFinite(pc) && pc >= BUILT && pc < LATEST;
  return !pcRight || Math.abs(t - pc) <= DAY;
}

export function createClock(win, bridge) {
  const perf = () => win.performance.now();
  let anchor = null; // { t, mono }: true time t when the tick counter read mono
  let base = null; // { trueMs, perf }
  let source = 'pc';
  // When (the page's monotonic clock) a "time" reply was last taken.
  let lastTimeOk = null;

  function now() {
    if (!base) return win.Date.now();
    return base.trueMs + (perf() - base.perf);
  }

  // A reply that cannot be right is refused, and says so in the console.
  function refuse(what, value) {
    win.console.warn('clock: "' + what + '" reply refused: ' + String(value).slice(0, 120));
    return false;
  }

  function acceptTime(value) {
    const r = parseReply(value);
    // "ok": 0 is the host's word that it has no reading yet.
    if (!r || r.ok !== 1) return false;
    if (!plausibleTime(r.t, win.Date.now()) || typeof r.mono !== 'number' || !Number.isFinite(r.mono)) return refuse('time', value);
    anchor = { t: r.t, mono: r.mono };
    base = { trueMs: r.t, perf: perf() };
    source = r.src === 'http' ? 'http' : 'ntp';
    lastTimeOk = perf();
    return true;
  }

  function acceptMono(value) {
    const r = parseReply(value);
    if (!anchor || !r || typeof r.mono !== 'number') return false;
    // The host's tick counter never runs back, and carries the time forward
    // within a day of where the page's own monotonic clock puts it.
    const t = anchor.t + (r.mono - anchor.mono);
    if (!(r.mono >= anchor.mono) || !(t >= BUILT && t < LATEST) || Math.abs(t - now()) > DAY) return refuse('mono', value);
    base = { trueMs: t, perf: perf() };
    return true;
  }

  async function syncTime() {
    const ok = acceptTime(await bridge.call('time'));
    win.setTimeout(syncTime, ok ? TIME_SYNC_MS : TIME_RETRY_MS);
    return ok;
  }

  async function syncMono() {
    acceptMono(await bridge.call('mono'));
  }

  function start() {
    if (!bridge.enabled) return;
    syncTime();
    win.setInterval(syncMono, MONO_MS);
  }

  // Whether the time shown rests on the PC's clock alone: no "time" reply
  // taken within the last day (the host's counter carries a true time
  // forward, but a day without a query is a day of no check on it).
  const pcAlone = () => lastTimeOk === null || perf() - lastTimeOk > DAY;

  return { now, start, acceptTime, acceptMono, source: () => source, pcAlone };
}
