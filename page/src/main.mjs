// The page's wiring: the services (bridge, clock, sounds), the settings in
// force, the display and the settings panel, and the beat that moves them.

import { createBridge, HEARTBEAT_MS } from './bridge.mjs';
import { createClock } from './clock.mjs';
import { displayState, soundsDue, loadHeard, saveHeard } from './schedule.mjs';
import { loadChecked, saveSettings, STORAGE_KEY } from './settings.mjs';
import { createPlayer, openStore, readRecordings, writeRecordings } from './sounds.mjs';
import { createDisplay } from './display.mjs';
import { createSettingsPanel } from './settings-panel.mjs';
import { createRemote } from './remote.mjs';

const win = window;
const doc = document;

const bridge = createBridge(win);
const clock = createClock(win, bridge);
const loaded = loadChecked(win.localStorage);
let settings = loaded.settings;
// What of the stored settings this build did not take (a newer build's
// values, damaged ones): shown in the settings, never applied.
const refusedAtLoad = loaded.refused;
if (refusedAtLoad.length) win.console.warn('settings: not taken: ' + refusedAtLoad.map((r) => r.key).join(', '));
let lastTick = null;
// The sounds already handed to the player (key to instant): none plays
// twice, a reload included.
const heard = loadHeard(win.localStorage);
const player = createPlayer(win);
let store = null;

const display = createDisplay({ win, doc, getSettings: () => settings, pcClock: () => clock.pcAlone() });

win.toviraBridge = bridge;
win.toviraClock = clock;
win.toviraPlayer = player;

// ---- audio -------------------------------------------------------------

// The mosque's recordings, from IndexedDB; until they are read (or where the
// store cannot be opened) the shipped tones play. A store that the browser
// closed (its profile's data cleared) is opened again when next needed.
function openRecordings() {
  if (!win.indexedDB) return Promise.reject(new Error('لا يمكن حفظ التسجيلات في هذا المتصفح'));
  return openStore(win.indexedDB).then((db) => {
    db.onclose = () => { if (store === db) store = null; };
    store = db;
    return db;
  });
}

function loadRecordings() {
  return openRecordings()
    .then((db) => readRecordings(db))
    .then((recs) => player.setRecordings(recs))
    .catch(() => {});
}

async function writeOnce(changes) {
  const db = store || (await openRecordings());
  await writeRecordings(db, changes);
  player.setRecordings(await readRecordings(db));
}

async function keepRecordings(changes) {
  try {
    await writeOnce(changes);
  } catch (e) {
    // Once more on a store opened afresh: a cleared database fails every
    // later write on the old handle.
    store = null;
    try {
      await writeOnce(changes);
    } catch (e2) {
      win.console.warn('recordings: write failed: ' + String(e2 && (e2.name || e2.message)));
      throw new Error('تعذر حفظ التسجيلات في مخزن المتصفح، ولم يُحفظ شيء');
    }
  }
}

// Settings saved with their recordings, both or neither: the settings first
// (the previous ones kept), then the recordings; a failure of the recordings
// puts the previous settings back. Throws a message in Arabic.
async function commit(s, recordingChanges) {
  let before = null;
  try {
    before = win.localStorage.getItem(STORAGE_KEY);
  } catch (e) {
    before = null;
  }
  if (!saveSettings(win.localStorage, s)) throw new Error('تعذر حفظ الإعدادات (مساحة التخزين لا تكفي)');
  if (Object.keys(recordingChanges).length) {
    try {
      await keepRecordings(recordingChanges);
    } catch (e) {
      try {
        if (before === null) win.localStorage.removeItem(STORAGE_KEY);
        else win.localStorage.setItem(STORAGE_KEY, before);
      } catch (e2) {
        // The previous text fitted before; nothing more can be done here.
      }
      throw e;
    }
  }
  settings = s;
  lastTick = clock.now();
  // Shown at once; a render that fails is the next tick's to mark.
  try {
    display.show(displayState(settings, lastTick));
  } catch (e) {
    display.stale(true);
  }
}

// The source from afar applies through the same commit; what this screen
// keeps by hand keeps the source's values for the keys it sets.
const remote = createRemote({ win, bridge, clock, getSettings: () => settings, commit: (s) => commit(s, {}), build: win.BUILD_N });
win.toviraRemote = remote;
async function commitHere(s, recordingChanges) {
  await commit(remote.keepLocked(s, settings), recordingChanges);
  remote.settingsChanged();
}

const panel = createSettingsPanel({
  win, doc, bridge, clock, player, remote,
  getSettings: () => settings,
  refusedAtLoad: () => refusedAtLoad,
  commit: commitHere,
  fits: display.fits,
});

// ---- the beat ----------------------------------------------------------

// When the last tick that went through whole ended (the page's monotonic
// clock): the heartbeat tells the host only of a page that really runs.
let lastGood = null;
// A heartbeat goes out only while the ticks succeed: one whose last success
// is older than this says nothing, and the host's watchdog reloads the page.
const GOOD_WITHIN_MS = 5000;
let tickFault = '';

function tick() {
  let now = lastTick;
  try {
    now = clock.now();
    if (!display.second(now, lastTick)) {
      // A clock step of more than two minutes (a time correction) fires no
      // sounds for the skipped stretch.
      if (lastTick !== null && now > lastTick && now - lastTick < 120000) {
        const due = soundsDue(settings, lastTick, now, heard);
        if (due.length) {
          saveHeard(win.localStorage, heard);
          player.playDue(due[due.length - 1], settings.volume);
        }
      }
      display.show(displayState(settings, now));
    }
    lastGood = win.performance.now();
    if (tickFault) {
      tickFault = '';
      display.stale(false);
    }
  } catch (e) {
    // The last good screen stays, with a small mark.
    display.stale(true);
    const text = String(e && e.message);
    if (text !== tickFault) win.console.error('display: tick failed: ' + text);
    tickFault = text;
  }
  lastTick = now;
  const at = Number.isFinite(now) ? now : Date.now();
  win.setTimeout(tick, 1000 - (((at % 1000) + 1000) % 1000) + 5);
}

function tickGood() {
  return lastGood !== null && win.performance.now() - lastGood < GOOD_WITHIN_MS;
}

function heartbeat() {
  if (bridge.enabled && tickGood()) bridge.call('hb');
}

// ---- start ---------------------------------------------------------------

function start() {
  display.buildCards();
  panel.wireOpeners();
  // The first heartbeat follows the first whole tick.
  tick();
  heartbeat();
  if (bridge.enabled) win.setInterval(heartbeat, HEARTBEAT_MS);
  clock.start();
  remote.start();
  loadRecordings();
}

start();
