#!/usr/bin/env node
// What the display page costs Chromium, against the least a wall clock can
// cost (bench/floor.html: a clock ticking every second), by Chromium's own
// accounting: the DevTools protocol's Performance.getMetrics.
//
//   node bench/page_bench.mjs [--page FILE] [--loads N] [--runs N] [--rest SECONDS]
//
// Both pages are served on 127.0.0.1 from one local server, as the host serves
// its folder, and shown without the host's bridge (the page then runs on the
// PC's clock).  Each measurement gets a fresh browser context, one page at a
// time, the two pages alternating:
//   load: from the navigation until LOAD_WINDOW_MS after it (parsing, fonts,
//         first layout and paint, and the first ticks), LOADS times each:
//         one load varies by a fifth from the next on a busy machine, so
//         the median wants many;
//   rest: REST seconds, once the page has settled, RUNS times each.
// The page's settings put it in its ordinary display (no iqama countdown,
// prayer or remembrance screen) for the whole measurement.
// Goals: the page at rest at most 1.3 times the floor's task time, its load at
// most 2 times.

import fs from 'node:fs';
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
const LOAD_WINDOW_MS = 3000;
const SETTLE_MS = 2000;
const GOALS = { rest: 1.3, load: 2 };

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

function serve(files) {
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://127.0.0.1').pathname.slice(1);
    const file = files[name];
    if (!file) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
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

const minus = (a, b) => Object.fromEntries(METRICS.map((k) => [k, a[k] - b[k]]));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// One measurement in a fresh context: the load window and, with restMs, the
// rest after the page has settled.
async function measure(browser, url, clockSelector, settings, restMs) {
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
  const m0 = await metrics(cdp);
  const start = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await sleep(Math.max(0, start + LOAD_WINDOW_MS - Date.now()));
  const m1 = await metrics(cdp);
  // Without the host's bridge the page must still show its clock.
  const shown = (await page.textContent(clockSelector)).trim();
  if (!/^[0-9٠-٩]{2}:[0-9٠-٩]{2}/.test(shown)) throw new Error(url + ' shows no clock: "' + shown + '"');
  let rest = null;
  if (restMs) {
    await sleep(SETTLE_MS);
    const m2 = await metrics(cdp);
    await sleep(restMs);
    rest = minus(await metrics(cdp), m2);
  }
  if (errors.length) throw new Error(url + ': ' + errors.join('; '));
  await context.close();
  return { load: minus(m1, m0), rest };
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
  const span = 2 * (o.loads * (LOAD_WINDOW_MS + 1000) + o.runs * (LOAD_WINDOW_MS + SETTLE_MS + restMs + 1000));
  const settings = restfulSettings(span + 120000);
  const server = await serve({ 'index.html': o.page, 'floor.html': path.join(here, 'floor.html') });
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const pageBytes = fs.statSync(o.page).size;
  console.log('page: ' + path.relative(process.cwd(), o.page) + ' (' + pageBytes + ' bytes), at ' + settings.location.name
    + '; floor: bench/floor.html; load = first ' + LOAD_WINDOW_MS + ' ms, ' + o.loads + ' times each; rest = '
    + o.rest + ' s, ' + o.runs + ' times each');
  const results = { load: { floor: [], page: [] }, rest: { floor: [], page: [] } };
  const show = (m) => METRICS.map((k) => k.replace('Duration', '') + fmt(m[k])).join(' ');
  const once = (kind, ms) => (kind === 'page'
    ? measure(browser, base + 'index.html', '#clock-hm', settings, ms)
    : measure(browser, base + 'floor.html', '#clock', null, ms));
  try {
    // Alternate which goes first, so that a drift in the machine's load does
    // not favour one side.
    for (let r = 0; r < o.loads; r++) {
      for (const kind of r % 2 ? ['page', 'floor'] : ['floor', 'page']) {
        const res = await once(kind, 0);
        results.load[kind].push(res.load);
        console.log('load ' + String(r + 1).padStart(2) + ' ' + kind.padEnd(5) + ' ' + show(res.load) + '  (ms)');
      }
    }
    for (let r = 0; r < o.runs; r++) {
      for (const kind of r % 2 ? ['page', 'floor'] : ['floor', 'page']) {
        const res = await once(kind, restMs);
        results.rest[kind].push(res.rest);
        console.log('rest ' + String(r + 1).padStart(2) + ' ' + kind.padEnd(5) + ' ' + show(res.rest) + '  (ms)');
      }
    }
  } finally {
    await browser.close();
    server.close();
  }

  console.log('\nmedians (ms)        ' + METRICS.map((k) => k.replace('Duration', '').padStart(12)).join(''));
  const ratios = {};
  for (const phase of ['load', 'rest']) {
    const med = {};
    for (const kind of ['floor', 'page']) {
      med[kind] = Object.fromEntries(METRICS.map((k) => [k, median(results[phase][kind].map((x) => x[k]))]));
      console.log((phase + ' ' + kind).padEnd(20) + METRICS.map((k) => med[kind][k].toFixed(1).padStart(12)).join(''));
    }
    ratios[phase] = Object.fromEntries(METRICS.map((k) => [k, med.page[k] / med.floor[k]]));
    console.log((phase + ' page/floor').padEnd(20) + METRICS.map((k) => (ratios[phase][k].toFixed(2) + 'x').padStart(12)).join(''));
  }
  for (const phase of ['rest', 'load']) {
    const r = ratios[phase].TaskDuration;
    console.log('page ' + phase + ': ' + r.toFixed(2) + 'x the floor\'s task time (goal at most ' + GOALS[phase] + 'x): '
      + (r <= GOALS[phase] ? 'met' : 'NOT met'));
  }
}

main().catch((e) => {
  console.error('page bench failed: ' + (e && e.stack || e));
  process.exit(1);
});
