// The Linux side of the stand-in web view: a real Chromium (Debian's, driven
// by playwright-core) shows what Tovira.exe asks of its web view under Wine.
//
// The stand-in runtime DLL journals every call the host makes; this driver
// follows that journal and does the same to the browser: the browser
// arguments, the mapping of the virtual host to the app folder, the scripts
// to run at document creation, bounds, navigations, reloads, scripts to
// execute and posted web messages. Each chrome.webview.postMessage of the
// page goes back into the stand-in's control folder, which raises it in the
// host as WebMessageReceived with the posting document's URL as its source.
//
// Chromium's own process deaths become the runtime's process failures, by a
// `*.fail` file in the same folder: the page's renderer crashing is kind 1
// (the host is expected to Reload, which then opens a new page if the crashed
// one cannot be reloaded); the browser process ending without the host having
// asked is kind 0, and the calls the host makes on its dead view are ignored
// until the journal shows it creating a new environment or controller, whose
// view gets a new Chromium. The driver itself carries on.
//
//   node driver.mjs --prefix WINEPREFIX --journal FILE --control DIR
//                   [--headed] [--keep-profile]
//
// --keep-profile keeps the browser's profile (its localStorage with it) in the
// user data folder the host gives, across views and restarts of the host, as
// the runtime keeps its own there; without it each view starts afresh.
//
// Standard output: one JSON object per line, events for whoever runs the
// driver: {"event":"ready"}, {"event":"load","url":...},
// {"event":"post","source":...,"text":...}, {"event":"error","text":...} for
// an uncaught error of the page, {"event":"call-failed","text":...},
// {"event":"host","call":[...]} for each journal line acted on (with
// "ignored":true while the browser is dead), {"event":"pids","browser":N}
// after each launch of Chromium, {"event":"crash"} when the page's renderer
// died, {"event":"browser-exit"} when the browser did (closing a shown
// browser counts), and {"event":"relaunch"} when a new Chromium is launched
// for the host's new view after that.
// Standard input: one JSON request per line, answered with the same "id":
// {"id":1,"eval":"js"} -> {"id":1,"value":...}; {"id":2,"press":"F2"};
// {"id":3,"click":"#sel"}; {"id":4,"fill":["#sel","text"]};
// {"id":5,"screenshot":"/path.png"}; {"id":6,"select":["#sel","value"]}. The driver ends when its input closes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
// playwright-core is installed once, for the page's tests.
const require = createRequire(path.join(here, '..', '..', 'page', 'package.json'));
const { chromium } = require('playwright-core');

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.m4a': 'audio/mp4', '.mp3': 'audio/mpeg', '.ogg': 'audio/ogg', '.wav': 'audio/wav',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
};

function parseArgs(argv) {
  const o = { headed: false, keepProfile: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--headed') o.headed = true;
    else if (a === '--keep-profile') o.keepProfile = true;
    else if (a.startsWith('--')) o[a.slice(2)] = argv[++i];
  }
  for (const k of ['prefix', 'journal', 'control']) if (!o[k]) throw new Error('missing --' + k);
  return o;
}

const opts = parseArgs(process.argv.slice(2));

function emit(o) {
  process.stdout.write(JSON.stringify(o) + '\n');
}

// A Windows path in the prefix, as a Linux path: the drive letter through the
// prefix's dosdevices link, the rest with forward slashes.
function linuxPath(prefix, windowsPath) {
  const m = /^([A-Za-z]):[\\/]?(.*)$/.exec(windowsPath);
  if (!m) throw new Error('not a drive path: ' + windowsPath);
  const drive = fs.realpathSync(path.join(prefix, 'dosdevices', m[1].toLowerCase() + ':'));
  return path.join(drive, ...m[2].split(/[\\/]+/).filter(Boolean));
}

function unescapeField(f) {
  return f.replace(/\\(.)/g, (_, c) => ({ '\\': '\\', t: '\t', n: '\n', r: '\r' }[c] ?? c));
}

// Files for the stand-in's control folder: written under a temporary name
// and renamed, as the stand-in asks; numbered so that they are taken in the
// order written, and named to sort after the tests' own numbered files.
let sent = 0;
function toControl(suffix, content) {
  sent += 1;
  const base = path.join(opts.control, 'zc' + String(sent).padStart(9, '0'));
  fs.writeFileSync(base + '.tmp', content);
  fs.renameSync(base + '.tmp', base + '.' + suffix);
}

function toHost(kind, source, text) {
  toControl(kind, source + '\n' + text);
}

// The runtime's COREWEBVIEW2_PROCESS_FAILED_KIND values the driver raises.
const BROWSER_PROCESS_EXITED = 0;
const RENDER_PROCESS_EXITED = 1;

function processFailed(kind) {
  toControl('fail', String(kind));
}

// Chromium's browser process for a profile: the child of this process that
// was started with that profile (renderers and helpers are its descendants).
function browserPid(profile) {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (parent !== process.pid) continue;
      const args = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (args.includes('--user-data-dir=' + profile)) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  return null;
}

// chrome.webview as the runtime gives it to a top-level document, before any
// script of the page (and before the host's own document scripts).
function webviewShim() {
  if (window !== window.top) return;
  const post = window.__toviraStandinPost;
  delete window.__toviraStandinPost;
  const listeners = new Set();
  const webview = {
    postMessage(message) {
      if (typeof message === 'string') post('msg', message);
      else post('json', JSON.stringify(message === undefined ? null : message));
    },
    addEventListener(type, fn) { if (type === 'message' && typeof fn === 'function') listeners.add(fn); },
    removeEventListener(type, fn) { if (type === 'message') listeners.delete(fn); },
  };
  Object.defineProperty(window, '__toviraStandinDeliver', {
    value: (data) => { for (const fn of listeners) fn({ data, source: webview }); },
  });
  window.chrome = window.chrome || {};
  window.chrome.webview = webview;
}

const state = {
  args: [], mappings: new Map(), scripts: [], bounds: null,
  userData: '',     // the user data folder the host gave its environment
  context: null, page: null, profile: null,
  url: null,        // the page's last main-frame URL, for a page that replaces a crashed one
  crashed: false,   // the page's renderer died and nothing has replaced the page yet
  dead: false,      // the browser died: the host's calls go to a closed view until it makes a new one
  relaunch: false,  // the next launch replaces a browser that died
};

async function fulfilFromFolder(route) {
  const url = new URL(route.request().url());
  const folder = state.mappings.get(url.hostname.toLowerCase());
  if (!folder) return route.abort('namenotresolved');
  let name;
  try {
    name = decodeURIComponent(url.pathname);
  } catch {
    return route.fulfill({ status: 400, body: '' });
  }
  const file = path.resolve(folder, '.' + path.posix.normalize('/' + name));
  const rel = path.relative(folder, file);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return route.fulfill({ status: 403, body: '' });
  let body;
  try {
    body = fs.readFileSync(file);
  } catch {
    return route.fulfill({ status: 404, body: '' });
  }
  return route.fulfill({
    status: 200, body,
    headers: { 'content-type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream' },
  });
}

async function openView() {
  if (state.page) return state.page;
  state.profile = keptProfile() || fs.mkdtempSync(path.join(os.tmpdir(), 'tovira-view-'));
  // Chromium offers to translate the Arabic page whatever its feature flags
  // say; the runtime the host asks for shows no such offer.
  if (state.args.some((a) => a.startsWith('--disable-features=') && a.split(/[=,]/).includes('Translate'))) {
    // A kept profile has its preferences from its first launch on.
    const prefs = path.join(state.profile, 'Default', 'Preferences');
    if (!fs.existsSync(prefs)) {
      fs.mkdirSync(path.dirname(prefs), { recursive: true });
      fs.writeFileSync(prefs, JSON.stringify({ translate: { enabled: false } }));
    }
  }
  const size = state.bounds || { width: 1280, height: 720 };
  const args = [...CHROMIUM_ARGS, ...state.args];
  if (opts.headed) args.push('--window-position=0,0', `--window-size=${size.width},${size.height}`, '--kiosk');
  state.context = await chromium.launchPersistentContext(state.profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: !opts.headed,
    args,
    viewport: opts.headed ? null : size,
  });
  const context = state.context;
  // Closing on the host's behalf forgets the context first; a context that
  // closes while still current went with its browser process.
  context.on('close', () => browserGone(context));
  context.browser()?.on('disconnected', () => browserGone(context));
  if (state.relaunch) {
    state.relaunch = false;
    emit({ event: 'relaunch' });
  }
  emit({ event: 'pids', browser: browserPid(state.profile) });
  await state.context.exposeBinding('__toviraStandinPost', ({ frame }, kind, text) => {
    if (frame !== frame.page().mainFrame()) return;
    const source = frame.url();
    emit({ event: 'post', source, text, kind });
    toHost(kind === 'json' ? 'json' : 'msg', source, String(text));
  });
  // The context's binding, scripts and routes serve every page of it, also
  // one that replaces a crashed page.
  await state.context.addInitScript(webviewShim);
  for (const s of state.scripts) await state.context.addInitScript(s);
  await state.context.route(() => true, (route) => {
    const host = new URL(route.request().url()).hostname.toLowerCase();
    return state.mappings.has(host) ? fulfilFromFolder(route) : route.continue();
  });
  const page = state.context.pages()[0] || (await state.context.newPage());
  watchPage(page);
  state.page = page;
  state.crashed = false;
  return page;
}

function watchPage(page) {
  page.on('load', () => emit({ event: 'load', url: page.url() }));
  page.on('pageerror', (e) => emit({ event: 'error', text: String(e && e.message || e) }));
  page.on('framenavigated', (frame) => {
    if (page === state.page && frame === page.mainFrame()) state.url = frame.url();
  });
  page.on('crash', () => {
    if (page !== state.page) return;
    const context = state.context;
    // A renderer that goes down with the whole browser is the browser's exit,
    // reported as that alone: look again once the dust has settled.
    setTimeout(() => {
      if (state.page !== page || state.context !== context || state.dead) return;
      state.crashed = true;
      emit({ event: 'crash' });
      processFailed(RENDER_PROCESS_EXITED);
    }, 100);
  });
}

// A crashed page's renderer is gone for good: Chromium will not reload it.
// A new page of the same context takes its place.
async function replacePage() {
  const old = state.page;
  const page = await state.context.newPage();
  watchPage(page);
  if (state.bounds && !opts.headed) await page.setViewportSize(state.bounds);
  state.page = page;
  state.crashed = false;
  await old.close().catch(() => {});
  return page;
}

// The profile kept in the host's user data folder, where the runtime keeps
// its own, or null for a fresh one.
function keptProfile() {
  if (!opts.keepProfile || !state.userData) return null;
  const folder = path.join(linuxPath(opts.prefix, state.userData), 'EBWebView');
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

// A killed browser's helpers may still be writing into its profile for a
// moment: the folder goes when it can, in the background, and a folder that
// will not go is left to the system's temporary files, never fatal.
function removeProfile(profile) {
  if (profile && profile !== keptProfile()) fs.rm(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 }, () => {});
}

// The browser process ended without the host asking: the runtime's view is
// closed with it, and the host has to make a new one.
function browserGone(context) {
  if (state.context !== context) return;
  const profile = state.profile;
  state.context = null;
  state.page = null;
  state.profile = null;
  state.crashed = false;
  state.dead = true;
  state.relaunch = true;
  emit({ event: 'browser-exit' });
  processFailed(BROWSER_PROCESS_EXITED);
  removeProfile(profile);
}

async function closeView() {
  const { context, profile } = state;
  state.context = null;
  state.page = null;
  state.profile = null;
  state.crashed = false;
  if (context) await context.close().catch(() => {});
  removeProfile(profile);
}

// A call that fails in the browser (a script that throws, a document going
// away under it) fails there as in the runtime: reported, never fatal.
async function inPage(what, fn) {
  try {
    await fn();
  } catch (e) {
    emit({ event: 'call-failed', text: what + ': ' + String(e && e.message || e).split('\n')[0] });
  }
}

async function onCall(call) {
  const [name, ...a] = call;
  switch (name) {
    case 'CreateEnvironment':
      state.userData = a[0] || '';
      return;
    case 'BrowserArguments':
      state.args = (a[0] || '').split(/\s+/).filter(Boolean);
      return;
    case 'CreateCoreWebView2Controller':
      await closeView();
      state.scripts = [];
      state.mappings.clear();
      return;
    case 'SetVirtualHostNameToFolderMapping':
      state.mappings.set(a[0].toLowerCase(), linuxPath(opts.prefix, a[1]));
      return;
    case 'ClearVirtualHostNameToFolderMapping':
      state.mappings.delete(a[0].toLowerCase());
      return;
    case 'AddScriptToExecuteOnDocumentCreated':
      state.scripts.push(a[0]);
      if (state.context) await state.context.addInitScript(a[0]);
      return;
    case 'put_Bounds': {
      const [l, t, r, b] = a.map(Number);
      if (r - l > 0 && b - t > 0) {
        state.bounds = { width: r - l, height: b - t };
        if (state.page && !opts.headed) await state.page.setViewportSize(state.bounds);
      }
      return;
    }
    case 'Navigate':
      await openView();
      await inPage('Navigate', async () => {
        if (state.crashed) await replacePage();
        await state.page.goto(a[0], { waitUntil: 'commit' });
      });
      return;
    case 'Reload':
      if (!state.page) return;
      await inPage('Reload', async () => {
        try {
          await state.page.reload({ waitUntil: 'commit' });
        } catch (e) {
          if (!state.crashed || !state.url) throw e;
          await replacePage();
          await state.page.goto(state.url, { waitUntil: 'commit' });
        }
      });
      return;
    case 'ExecuteScript':
      if (state.page) await inPage('ExecuteScript', () => state.page.evaluate(a[0]));
      return;
    case 'PostWebMessageAsString':
    case 'PostWebMessageAsJson': {
      if (!state.page) return;
      const data = name === 'PostWebMessageAsJson' ? JSON.parse(a[0]) : a[0];
      await inPage(name, () => state.page.evaluate((d) => window.__toviraStandinDeliver?.(d), data));
      return;
    }
    case 'Close':
      await closeView();
      return;
    default:
  }
}

const ACTED_ON = new Set([
  'CreateEnvironment', 'EntryPoint',
  'BrowserArguments', 'CreateCoreWebView2Controller', 'SetVirtualHostNameToFolderMapping',
  'ClearVirtualHostNameToFolderMapping', 'AddScriptToExecuteOnDocumentCreated', 'put_Bounds', 'Navigate', 'Reload',
  'ExecuteScript', 'PostWebMessageAsString', 'PostWebMessageAsJson', 'Close',
]);

// The lines that start a view on a new browser.
const NEW_VIEW = new Set(['CreateEnvironment', 'EntryPoint', 'CreateCoreWebView2Controller']);

// Follows the journal: whole lines only, in order, one call at a time.
async function followJournal() {
  let offset = 0;
  let rest = Buffer.alloc(0);
  for (;;) {
    let chunk = Buffer.alloc(0);
    try {
      const fd = fs.openSync(opts.journal, 'r');
      try {
        const size = fs.fstatSync(fd).size;
        if (size < offset) offset = 0;  // a new journal
        if (size > offset) {
          chunk = Buffer.alloc(size - offset);
          fs.readSync(fd, chunk, 0, chunk.length, offset);
          offset = size;
        }
      } finally {
        fs.closeSync(fd);
      }
    } catch (e) {
      if (e.code !== 'ENOENT') throw e;
    }
    if (chunk.length) {
      rest = Buffer.concat([rest, chunk]);
      let nl;
      while ((nl = rest.indexOf(0x0a)) >= 0) {
        const line = rest.subarray(0, nl).toString('utf8');
        rest = rest.subarray(nl + 1);
        const call = line.split('\t').map(unescapeField);
        if (!ACTED_ON.has(call[0])) continue;
        // After the browser died, the host's calls go to its closed view
        // until it starts a new one.
        if (state.dead && NEW_VIEW.has(call[0])) state.dead = false;
        const shown = call[0] === 'ExecuteScript' || call[0].startsWith('Add') ? [call[0]] : call;
        if (state.dead) {
          emit({ event: 'host', call: shown, ignored: true });
          continue;
        }
        emit({ event: 'host', call: shown });
        await onCall(call);
      }
    } else {
      await new Promise((r) => setTimeout(r, 25));
    }
  }
}

async function answer(req) {
  const page = state.page;
  if (!page) throw new Error('no view yet');
  if ('eval' in req) return page.evaluate(req.eval);
  if ('press' in req) return page.keyboard.press(req.press);
  if ('click' in req) return page.click(req.click);
  if ('fill' in req) return page.fill(req.fill[0], req.fill[1]);
  if ('select' in req) return page.selectOption(req.select[0], req.select[1]);
  if ('screenshot' in req) return void (await page.screenshot({ path: req.screenshot }));
  throw new Error('unknown request');
}

function serveRequests() {
  const rl = readline.createInterface({ input: process.stdin });
  rl.on('line', async (line) => {
    if (!line.trim()) return;
    let req;
    try {
      req = JSON.parse(line);
    } catch {
      emit({ id: null, error: 'not JSON' });
      return;
    }
    try {
      emit({ id: req.id, value: (await answer(req)) ?? null });
    } catch (e) {
      emit({ id: req.id, error: String(e && e.message || e).split('\n')[0] });
    }
  });
  rl.on('close', async () => {
    await closeView();
    process.exit(0);
  });
}

for (const sig of ['SIGTERM', 'SIGINT']) process.on(sig, async () => { await closeView(); process.exit(0); });
serveRequests();
emit({ event: 'ready' });
followJournal().catch(async (e) => {
  emit({ event: 'error', text: 'driver: ' + String(e && e.stack || e) });
  await closeView();
  process.exit(1);
});
