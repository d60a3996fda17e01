// Shared set-up of the browser tests: the page built from page/src into a
// temporary folder, served on 127.0.0.1, Debian's Chromium driven by
// playwright-core, and a stand-in host behind chrome.webview.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { buildPage, BUILD_NUMBER } from '../../page/build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(here, '..', '..');
export const ARTIFACTS = path.join(ROOT, 'build', 'test-artifacts', 'page');

// playwright adds --headless itself (headless: true).
export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

let shared = null;

// One browser and one server for a test file.
export async function setup() {
  if (shared) return shared;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovira-page-'));
  fs.writeFileSync(path.join(dir, 'index.html'), buildPage(BUILD_NUMBER));
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '');
    const file = path.join(dir, path.basename(name || 'index.html'));
    if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': file.endsWith('.html') ? 'text/html; charset=utf-8' : 'audio/mp4' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tovira-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1920, height: 1080 },
  });
  const url = 'http://127.0.0.1:' + server.address().port + '/index.html';
  const others = [];
  shared = {
    url, context,
    // Another browser profile on the same page: a second screen of the mosque.
    async freshProfile() {
      const dir2 = fs.mkdtempSync(path.join(os.tmpdir(), 'tovira-chromium-'));
      const ctx = await chromium.launchPersistentContext(dir2, {
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS,
        viewport: { width: 1920, height: 1080 },
      });
      others.push([ctx, dir2]);
      return { url, context: ctx };
    },
    async close() {
      for (const [ctx, d] of others) { await ctx.close(); fs.rmSync(d, { recursive: true, force: true }); }
      await context.close();
      server.close();
      fs.rmSync(dir, { recursive: true, force: true });
      fs.rmSync(profile, { recursive: true, force: true });
      shared = null;
    },
  };
  return shared;
}

// Runs in the page before its own script: the stand-in host and a recorder of
// audio playback.  cfg: { desk: boolean, webview: boolean, timeOffset: ms,
// timeOk: boolean, settings: object|null, remoteState: object|null }.
function standIn(cfg) {
  const host = {
    log: [], played: [], hold: {}, throwOnPost: false, monoBase: 5000000,
    timeOffset: cfg.timeOffset || 0, timeOk: cfg.timeOk !== false, rot: 0,
    // The source from afar: what "remotestate" answers (null: no answer, as
    // a host without it), and what the page told and confirmed.
    // It is kept in the tab's session, so that a reload finds the host as it was.
    remoteState: JSON.parse(sessionStorage.getItem('remoteState') || 'null') || cfg.remoteState || null,
    remoteConfig: null, remoteOk: [], pings: [],
    setRemote(st) { host.remoteState = st; sessionStorage.setItem('remoteState', JSON.stringify(st)); },
  };
  window.__host = host;
  // Seeded once per tab, so that a reload finds what the page saved.
  if (cfg.settings && !sessionStorage.getItem('seeded')) {
    localStorage.setItem('tovira.settings', JSON.stringify(cfg.settings));
    // A screen set up afresh: no source applied, nothing sounded yet.
    localStorage.removeItem('tovira.remote');
    localStorage.removeItem('tovira.heard');
    sessionStorage.setItem('seeded', '1');
  }
  if (cfg.desk) window.__DESK_WIN = 1;
  if (cfg.webview) {
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage(s) {
        if (host.throwOnPost) throw new Error('posting failed');
        host.log.push({ msg: s, at: Date.now() });
        const bar = s.indexOf('|');
        const id = bar > 0 ? s.slice(0, bar) : '';
        const rest = bar > 0 ? s.slice(bar + 1) : s;
        const colon = rest.indexOf(':');
        const cmd = colon > 0 ? rest.slice(0, colon) : rest;
        const arg = colon > 0 ? rest.slice(colon + 1) : '';
        const mono = Math.floor(performance.now()) + host.monoBase;
        let reply = null;
        if (cmd === 'mono') reply = JSON.stringify({ mono, sys: Date.now() });
        else if (cmd === 'time') {
          reply = host.timeOk
            ? '{"mono":' + mono + ',"ok":1,"rtt":12,"src":"ntp","sys":' + Date.now() + ',"t":' + (Date.now() + host.timeOffset) + '}'
            : '{"mono":' + mono + ',"ok":0,"sys":' + Date.now() + '}';
        } else if (cmd === 'info') reply = '{"kind":"win","ver":"1.0","wv2":"120.0.1"}';
        else if (cmd === 'getrot') reply = String(host.rot);
        else if (cmd === 'rot') { host.rot = Number(arg); reply = 'ok'; }
        else if (cmd === 'update') reply = 'busy';
        else if (cmd === 'remote') { host.remoteConfig = JSON.parse(arg); reply = 'ok'; }
        else if (cmd === 'remotestate' && host.remoteState) {
          const st = host.remoteState;
          reply = JSON.stringify(Object.fromEntries(Object.keys(st).sort().map((k) => [k, st[k]])));
        } else if (cmd === 'remoteok') {
          host.remoteOk.push(arg);
          if (host.remoteState) host.setRemote({ ...host.remoteState, floor: Math.max(host.remoteState.floor || 0, Number(arg.split(':')[1])) });
          reply = 'ok';
        } else if (cmd === 'ping') { host.pings.push(arg); reply = 'ok'; }
        if (reply === null) return;
        if (host.hold[cmd]) { host.hold[cmd].push([id, reply]); return; }
        // The real host answers through a script run later; a microtask
        // keeps that asynchronous without depending on the page's timers.
        queueMicrotask(() => window.__deskCb && window.__deskCb(id, reply));
      },
    };
  }
  HTMLMediaElement.prototype.play = function () {
    host.played.push({ src: this.getAttribute('src') || this.src, at: Date.now(), volume: this.volume });
    return Promise.resolve();
  };
}

// A fresh page with a controlled clock starting at `time` (ms since 1970).
export async function openPage(env, { time, desk = true, webview = true, timeOffset = 0, timeOk = true, settings = null, remoteState = null, viewport } = {}) {
  const page = await env.context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  // The clock stands still between the test's own steps: time moves only
  // through page.clock.runFor.
  await page.clock.install({ time: time - 1000 });
  await page.clock.pauseAt(time);
  await page.addInitScript(standIn, { desk, webview, timeOffset, timeOk, settings, remoteState });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(env.url);
  page.errors = errors;
  return page;
}

export const hostLog = (page) => page.evaluate(() => window.__host.log.map((e) => e.msg));

// Waits (on the real clock: the page's own stands still) until fn(arg) in
// the page is truthy; for work the page does without timers (files, IndexedDB).
export async function until(page, fn, arg, what = 'condition') {
  for (let i = 0; i < 100; i++) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('timed out waiting for ' + what);
}

// A screenshot of the page as it is, in landscape and in portrait (the
// display reflows on its next beat), kept as a test artefact.
export async function shootBoth(page, name) {
  const size = page.viewportSize();
  for (const [orient, vp] of [['landscape', { width: 1920, height: 1080 }], ['portrait', { width: 1080, height: 1920 }]]) {
    await page.setViewportSize(vp);
    await page.clock.runFor(1000);
    await page.screenshot({ path: path.join(ARTIFACTS, name + '-' + orient + '.png') });
  }
  await page.setViewportSize(size);
}
