// The page's wall clock in Chromium, where the zone is read through Temporal
// and its offset kept until the zone's next transition, checked against
// Chromium's Intl.DateTimeFormat: another reader of the zone rules, with its
// own code. Node has no Temporal; the schedule tests cover the Intl reader.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import http from 'node:http';
import { chromium } from 'playwright-core';
import { ROOT, CHROMIUM_ARGS } from './harness.mjs';

const SRC = path.join(ROOT, 'page', 'src');

let browser = null;
let server = null;

async function pageWithModules() {
  server = http.createServer((req, res) => {
    const name = path.basename(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.join(SRC, name);
    if (name === '') { res.writeHead(200, { 'content-type': 'text/html' }); res.end('<!doctype html><title>zones</title>'); return; }
    if (!name.endsWith('.mjs') || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': 'text/javascript' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  const page = await browser.newPage();
  await page.goto('http://127.0.0.1:' + server.address().port + '/');
  return page;
}

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Runs in Chromium: walks each zone's year forward (the way a display asks),
// then every transition the oracle sees, to the second, from both sides, and
// some jumps back. Returns the first disagreements.
function walk({ zones, from, to, step }) {
  return import('/calendar.mjs').then(({ zoneParts }) => {
    const WEEKDAYS = { Sun: 0, Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6 };
    const bad = [];
    let checked = 0;
    let transitions = 0;
    for (const tz of zones) {
      const f = new Intl.DateTimeFormat('en-US', {
        timeZone: tz, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric',
        hour: 'numeric', minute: 'numeric', second: 'numeric', weekday: 'short',
      });
      const oracle = (ms) => {
        const o = {};
        for (const p of f.formatToParts(new Date(ms))) o[p.type] = p.value;
        return { year: +o.year, month: +o.month, day: +o.day, hour: +o.hour % 24, minute: +o.minute, second: +o.second, weekday: WEEKDAYS[o.weekday] };
      };
      const offset = (ms) => {
        const p = oracle(ms);
        return Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute, p.second) - Math.floor(ms / 1000) * 1000;
      };
      const check = (ms) => {
        checked++;
        const want = oracle(ms);
        const got = zoneParts(ms, tz);
        if (JSON.stringify(got) !== JSON.stringify(want) && bad.length < 10) bad.push({ tz, at: new Date(ms).toISOString(), got, want });
      };
      let prev = from;
      for (let t = from; t < to; t += step) {
        check(t);
        if (offset(t) !== offset(prev)) {
          // The transition to the second, between prev and t.
          let lo = prev;
          let hi = t;
          while (hi - lo > 1000) {
            const mid = lo + Math.floor((hi - lo) / 2000) * 1000;
            if (offset(mid) === offset(lo)) lo = mid;
            else hi = mid;
          }
          transitions++;
          for (const u of [hi - 60000, hi - 1000, hi - 1, hi, hi + 1000, hi + 3600000]) check(u);
          // A display whose clock is set back across the change.
          for (const u of [hi + 1000, hi - 1000, hi + 1000]) check(u);
        }
        prev = t;
      }
    }
    return { bad, checked, transitions };
  });
}

test('the wall clock through Temporal agrees with Intl across zones and their transitions', async () => {
  const page = await pageWithModules();
  const zones = [
    'Asia/Riyadh', 'Europe/Oslo', 'America/New_York', 'Australia/Lord_Howe', 'Asia/Kathmandu',
    'Pacific/Chatham', 'America/St_Johns', 'Africa/Casablanca', 'Europe/Dublin', 'Asia/Tehran', 'America/Sao_Paulo',
  ];
  const hasTemporal = await page.evaluate(() => typeof globalThis.Temporal === 'object');
  assert.ok(hasTemporal, 'this Chromium has no Temporal: the test would only repeat the Intl reader');
  // 2018 to 2027: Casablanca's Ramadan changes, Tehran's and Sao Paulo's
  // last summer times; the step is no divisor of an hour, so the seconds vary.
  const r = await page.evaluate(walk, { zones, from: Date.UTC(2018, 0, 1), to: Date.UTC(2028, 0, 1), step: 5 * 3600000 + 37 * 60000 + 13000 });
  assert.deepEqual(r.bad, []);
  assert.ok(r.transitions > 100, 'the walk met ' + r.transitions + ' transitions');
  // The last readings are kept per zone: the same instant in two zones.
  const same = await page.evaluate(() => import('/calendar.mjs').then(({ zoneParts }) => {
    const t = Date.UTC(2026, 5, 1, 22, 30);
    return [zoneParts(t, 'Asia/Riyadh').day, zoneParts(t, '+5').day, zoneParts(t, 'America/New_York').day, zoneParts(t, 'Asia/Riyadh').day];
  }));
  assert.deepEqual(same, [2, 2, 1, 2]);
});
