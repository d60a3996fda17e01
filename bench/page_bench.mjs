#!/usr/bin/env node
// What the display page costs Chromium, against the least a wall clock can
// cost (bench/floor.html: a clock ticking every second), by Chromium's own
// accounting: the DevTools protocol's Performance.getMetrics.
//
//   node bench/page_bench.mjs [--page FILE] [--loads N] [--runs N] [--rest SECONDS]
//
// The pages are served on 127.0.0.1 from one local server, as the host serves
// its folder, and shown without the host's bridge (the page then runs on the
// PC's clock).  Each measurement gets a fresh browser context, one page at a
// time, the pages taking turns (each round in a turned order):
//   load: from the navigation until LOAD_WINDOW_MS after it (parsing, fonts,
//         first layout and paint, and the first ticks), LOADS times each:
//         one load varies by a fifth from the next on a busy machine, so
//         the median wants many;
//   rest: REST seconds, once the page has settled, RUNS times each.
// The page's settings put it in its ordinary display (no iqama countdown,
// prayer or remembrance screen) for the whole measurement.
// Goals: the page at rest at most 1.3 times the floor's task time, its load at
// most 2 times.
//
// A plain competitor (bench/competitor.html: the day's six times in a static
// table, in a web font, Debian's full Amiri, with a clock ticking every
// second) shows what a simple prayer-times screen costs, beside the floor.
// Every figure has the renderer processes' CPU time beside the main thread's
// (RendererCPU, in the browser's 10 ms steps; a load's includes starting the
// fresh context's renderer).
//
// A fourth page tells the picture's cost from the code's: the page's own
// document as it stands once loaded (its fonts, style and filled-in screen),
// with the page's script replaced by the least that keeps it ticking (the
// clock's seconds and the countdown, written in place once a second). It is
// made afresh from the page at each run, so it follows the page.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { displayState } from '../page/src/schedule.mjs';
import { CITIES, defaultSettings } from '../page/src/settings.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const { chromium } = createRequire(path.join(root, 'tests', 'page', 'package.json'))('playwright-core');

const METRICS = ['TaskDuration', 'ScriptDuration', 'LayoutDuration', 'RecalcStyleDuration'];
// Beside the main thread's figures: the CPU time of the page's renderer
// processes, by the browser's own account (SystemInfo.getProcessInfo), which
// also covers the compositor, raster and the other threads a page keeps busy.
const COLUMNS = [...METRICS, 'RendererCPU'];
const LOAD_WINDOW_MS = 3000;
const SETTLE_MS = 2000;
const GOALS = { rest: 1.3, load: 2 };
// The competitor's web font: Debian's full Amiri (fonts-hosny-amiri).
const AMIRI = '/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf';

function parseArgs(argv) {
  const o = { page: path.join(root, 'webapp', 'index.html'), loads: 15, runs: 3, rest: 20 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--page') o.page = path.resolve(argv[++i]);
    else if (a === '--loads') o.loads = Number(argv[++i]);
    else if (a === '--runs') o.runs = Number(argv[++i]);
    else if (a === '--rest') o.rest = Number(argv[++i]);
    else throw new Error('unknown argument ' + a);
  }
  if (!(Number.isInteger(o.runs) && o.runs > 0)) throw new Error('--runs takes a positive whole number');
  if (!(Number.isInteger(o.loads) && o.loads > 0)) throw new Error('--loads takes a positive whole number');
  if (!(o.rest > 0)) throw new Error('--rest takes a positive number of seconds');
  if (!fs.existsSync(o.page)) throw new Error('no page at ' + o.page);
  return o;
}

// A place where the display stays in its ordinary phase from now until the
// benchmark is over.
function restfulSettings(spanMs) {
  const now = Date.now();
  for (const city of CITIES) {
    const s = {
      ...defaultSettings(), cityId: city.id, method: city.method, highLat: city.highLat || 'middle',
      location: { name: city.name, lat: city.lat, lon: city.lon, tz: city.tz },
    };
    let calm = true;
    for (let t = now; t <= now + spanMs && calm; t += 10000) calm = displayState(s, t).phase === 'normal';
    if (calm) return s;
  }
  throw new Error('no city in the list is in its ordinary phase for the next ' + Math.round(spanMs / 60000) + ' minutes');
}

// The least script that keeps the picture's seconds and countdown going, in
// the digits the picture shows.
function tickerFor(nextAdhan) {
  return `
var S = document.getElementById('clock-s').firstChild, C = document.getElementById('next-count').firstChild;
var NEXT = ${nextAdhan}, AR = /[\u0660-\u0669]/.test(S.data);
function dg(t) { return AR ? t.replace(/[0-9]/g, function (d) { return String.fromCharCode(0x660 + Number(d)); }) : t; }
function two(n) { return String(n).padStart(2, '0'); }
function tick() {
  var now = Date.now(), r = Math.max(0, Math.ceil((NEXT - now) / 1000));
  S.data = dg(two(new Date(now).getSeconds()));
  C.data = dg(two(Math.floor(r / 3600)) + ':' + two(Math.floor(r % 3600 / 60)) + ':' + two(r % 60));
  setTimeout(tick, 1000 - (now % 1000) + 5);
}
tick();
`;
}

// The page's document once it has loaded and settled, its script swapped for
// the ticker (a script that has run is not run again by a new text).
async function pictureOf(browser, url, settings, file) {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  await context.addInitScript((s) => localStorage.setItem('tovira.settings', s), JSON.stringify(settings));
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await sleep(SETTLE_MS);
  const html = await page.evaluate((ticker) => {
    const main = [...document.scripts].find((s) => s.textContent.includes('var BUILD_N'));
    if (!main) throw new Error('the page\'s script was not found');
    main.textContent = ticker;
    return '<!doctype html>\n' + document.documentElement.outerHTML;
  }, tickerFor(displayState(settings, Date.now()).next.adhan));
  await context.close();
  fs.writeFileSync(file, html);
}

function serve(files) {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://127.0.0.1').pathname.slice(1);
    const file = files[name];
    if (!file) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': name.endsWith('.ttf') ? 'font/ttf' : 'text/html; charset=utf-8' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  const out = {};
  for (const m of list) if (METRICS.includes(m.name)) out[m.name] = m.value * 1000;
  return out;
}

// CPU seconds of every renderer process now, by process id.
async function rendererTimes(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.filter((p) => p.type === 'renderer').map((p) => [p.id, p.cpuTime]));
}

// Renderer CPU in ms from a to b: what every renderer alive at b spent since a
// (a renderer started meanwhile, all of its time).
const rendererMs = (a, b) => 1000 * [...b].reduce((sum, [id, t]) => sum + t - (a.get(id) ?? 0), 0);

const minus = (a, b) => Object.fromEntries(METRICS.map((k) => [k, a[k] - b[k]]));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One measurement in a fresh context: the load window and, with restMs, the
// rest after the page has settled.
async function measure(browser, browserCdp, url, clockSelector, settings, restMs) {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  if (settings) {
    await context.addInitScript((s) => {
      if (!localStorage.getItem('tovira.settings')) localStorage.setItem('tovira.settings', s);
    }, JSON.stringify(settings));
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const r0 = await rendererTimes(browserCdp);
  const m0 = await metrics(cdp);
  const start = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await sleep(Math.max(0, start + LOAD_WINDOW_MS - Date.now()));
  const m1 = await metrics(cdp);
  const r1 = await rendererTimes(browserCdp);
  // Without the host's bridge the page must still show its clock.
  const shown = (await page.textContent(clockSelector)).trim();
  if (!/^[0-9٠-٩]{2}:[0-9٠-٩]{2}/.test(shown)) throw new Error(url + ' shows no clock: "' + shown + '"');
  let rest = null;
  if (restMs) {
    await sleep(SETTLE_MS);
    const r2 = await rendererTimes(browserCdp);
    const m2 = await metrics(cdp);
    await sleep(restMs);
    rest = minus(await metrics(cdp), m2);
    rest.RendererCPU = rendererMs(r2, await rendererTimes(browserCdp));
  }
  if (errors.length) throw new Error(url + ': ' + errors.join('; '));
  await context.close();
  return { load: { ...minus(m1, m0), RendererCPU: rendererMs(r0, r1) }, rest };
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const fmt = (ms) => ms.toFixed(1).padStart(8);

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const restMs = o.rest * 1000;
  const span = 4 * (o.loads * (LOAD_WINDOW_MS + 1000) + o.runs * (LOAD_WINDOW_MS + SETTLE_MS + restMs + 1000));
  const settings = restfulSettings(span + 120000);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'page-bench-'));
  const picture = path.join(scratch, 'picture.html');
  const server = await serve({
    'index.html': o.page, 'floor.html': path.join(here, 'floor.html'), 'picture.html': picture,
    'competitor.html': path.join(here, 'competitor.html'), 'amiri.ttf': AMIRI,
  });
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const pageBytes = fs.statSync(o.page).size;
  console.log('page: ' + path.relative(process.cwd(), o.page) + ' (' + pageBytes + ' bytes), at ' + settings.location.name
    + '; floor: bench/floor.html; competitor: bench/competitor.html; picture: the page as loaded, ticking without its script; load = first '
    + LOAD_WINDOW_MS + ' ms, ' + o.loads + ' times each; rest = ' + o.rest + ' s, ' + o.runs + ' times each');
  const KINDS = ['floor', 'competitor', 'picture', 'page'];
  const results = { load: {}, rest: {} };
  for (const phase of ['load', 'rest']) for (const kind of KINDS) results[phase][kind] = [];
  const show = (m) => COLUMNS.map((k) => k.replace('Duration', '') + fmt(m[k])).join(' ');
  const browserCdp = await browser.newBrowserCDPSession();
  const once = (kind, ms) => {
    if (kind === 'page') return measure(browser, browserCdp, base + 'index.html', '#clock-hm', settings, ms);
    if (kind === 'picture') return measure(browser, browserCdp, base + 'picture.html', '#clock-hm', null, ms);
    if (kind === 'competitor') return measure(browser, browserCdp, base + 'competitor.html', '#clock', null, ms);
    return measure(browser, browserCdp, base + 'floor.html', '#clock', null, ms);
  };
  // Each round takes the four in a turned order, so that a drift in the
  // machine's load favours none of them.
  const turned = (r) => KINDS.map((_, i) => KINDS[(i + r) % KINDS.length]);
  try {
    await pictureOf(browser, base + 'index.html', settings, picture);
    for (let r = 0; r < o.loads; r++) {
      for (const kind of turned(r)) {
        const res = await once(kind, 0);
        results.load[kind].push(res.load);
        console.log('load ' + String(r + 1).padStart(2) + ' ' + kind.padEnd(10) + ' ' + show(res.load) + '  (ms)');
      }
    }
    for (let r = 0; r < o.runs; r++) {
      for (const kind of turned(r)) {
        const res = await once(kind, restMs);
        results.rest[kind].push(res.rest);
        console.log('rest ' + String(r + 1).padStart(2) + ' ' + kind.padEnd(10) + ' ' + show(res.rest) + '  (ms)');
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }

  const label = (text) => text.padEnd(22);
  console.log('\n' + label('medians (ms)') + COLUMNS.map((k) => k.replace('Duration', '').padStart(12)).join(''));
  const ratios = {};
  for (const phase of ['load', 'rest']) {
    const med = {};
    for (const kind of KINDS) {
      med[kind] = Object.fromEntries(COLUMNS.map((k) => [k, median(results[phase][kind].map((x) => x[k]))]));
      console.log(label(phase + ' ' + kind) + COLUMNS.map((k) => med[kind][k].toFixed(1).padStart(12)).join(''));
    }
    ratios[phase] = {};
    for (const [a, b] of [['page', 'floor'], ['competitor', 'floor'], ['page', 'competitor'], ['picture', 'floor'],
      ['page', 'picture']]) {
      const r = Object.fromEntries(COLUMNS.map((k) => [k, med[a][k] / med[b][k]]));
      ratios[phase][a + '/' + b] = r;
      const x = (v) => (Number.isFinite(v) ? v.toFixed(2) + 'x' : '-');
      console.log(label(phase + ' ' + a + '/' + b) + COLUMNS.map((k) => x(r[k]).padStart(12)).join(''));
    }
  }
  // Each round measured the four back to back: the spread of the rounds'
  // ratios shows how far one run can be trusted.
  const rounds = (phase, a, b) => {
    const xs = results[phase][a].map((m, i) => m.TaskDuration / results[phase][b][i].TaskDuration);
    return 'rounds ' + Math.min(...xs).toFixed(2) + '-' + Math.max(...xs).toFixed(2) + 'x, median ' + median(xs).toFixed(2) + 'x';
  };
  // A verdict only when every round falls on the same side of the goal: with
  // rounds on both sides, one more run could turn it.
  const verdict = (phase) => {
    const xs = results[phase].page.map((m, i) => m.TaskDuration / results[phase].floor[i].TaskDuration);
    if (xs.length < 2) return 'not judged: one round shows no spread (BENCH_ROUNDS, --runs or --loads for more)';
    if (xs.every((x) => x <= GOALS[phase])) return 'met';
    if (xs.every((x) => x > GOALS[phase])) return 'NOT met';
    return 'not judged: the rounds fall on both sides of the goal';
  };
  console.log('');
  for (const phase of ['rest', 'load']) {
    const r = ratios[phase]['page/floor'].TaskDuration;
    console.log('page ' + phase + ': ' + r.toFixed(2) + 'x the floor\'s task time (goal at most ' + GOALS[phase] + 'x): '
      + verdict(phase) + '; ' + rounds(phase, 'page', 'floor'));
    console.log('  against a plain competitor (a six-row table in a web font, ticking): '
      + ratios[phase]['page/competitor'].TaskDuration.toFixed(2) + 'x its task time ('
      + rounds(phase, 'page', 'competitor') + '), ' + ratios[phase]['page/competitor'].RendererCPU.toFixed(2)
      + 'x its renderer CPU; the competitor ' + ratios[phase]['competitor/floor'].TaskDuration.toFixed(2)
      + 'x the floor\'s');
    console.log('  the page\'s renderer CPU: ' + ratios[phase]['page/floor'].RendererCPU.toFixed(2)
      + 'x the floor\'s');
    console.log('  the picture alone: ' + ratios[phase]['picture/floor'].TaskDuration.toFixed(2) + 'x the floor\'s ('
      + rounds(phase, 'picture', 'floor') + '); the page ' + ratios[phase]['page/picture'].TaskDuration.toFixed(2)
      + 'x the picture\'s (' + rounds(phase, 'page', 'picture') + ')');
  }
}

main().catch((e) => {
  console.error('page bench failed: ' + (e && e.stack || e));
  process.exit(1);
});
