// The mosque's own recordings (one adhan for Fajr, one for the other prayers,
// one call for the iqama), kept in the browser's IndexedDB so that they stay
// across restarts and page updates, and the choice of what plays when a
// sound is due.

export const SLOTS = ['fajr', 'adhan', 'iqama'];
export const SLOT_NAMES = { fajr: 'أذان الفجر', adhan: 'أذان بقية الصلوات', iqama: 'الإقامة' };
// The shipped tone each slot stands in for.
export const SLOT_TONES = { fajr: 'adhan.m4a', adhan: 'adhan.m4a', iqama: 'iqama_short.m4a' };
// A recording above this size is refused (a long WAV file would fill the
// store and the settings file).
export const MAX_BYTES = 16 * 1024 * 1024;

const DB_NAME = 'tovira';
const STORE = 'recordings';

// The recording that takes the place of a due sound's tone, or null. Fajr's
// adhan differs from the others, so Fajr never borrows the other recording;
// a prayer set to the short tone keeps it.
export function slotFor(due) {
  if (due.kind === 'iqama') return 'iqama';
  if (due.choice !== 'full') return null;
  return due.prayer === 'fajr' ? 'fajr' : 'adhan';
}

// What to play for a due sound: { slot } for a loaded recording, else
// { file } for the shipped tone. `loaded` holds the slots present.
export function sourceFor(due, loaded) {
  const slot = slotFor(due);
  return slot && loaded[slot] ? { slot } : { file: due.file };
}

// The browser's volume (0..1) for a setting in percent.
export function volumeOf(percent) {
  const v = Number(percent);
  return Number.isFinite(v) ? Math.min(1, Math.max(0, v / 100)) : 1;
}

// A file chosen in the settings, checked before it is kept:
//   { ok: true, rec: { name, type, data } } or { ok: false, error }.
export function checkRecording(name, type, data) {
  const audioName = /\.(m4a|mp4|aac|mp3|wav|ogg|oga|opus|weba|webm|flac)$/i.test(name);
  if (!(String(type).startsWith('audio/') || audioName)) return { ok: false, error: 'الملف "' + name + '" ليس ملفًا صوتيًا' };
  if (!data.byteLength) return { ok: false, error: 'الملف "' + name + '" فارغ' };
  if (data.byteLength > MAX_BYTES) return { ok: false, error: 'الملف "' + name + '" أكبر من 16 ميغابايت' };
  return { ok: true, rec: { name: String(name), type: String(type) || 'audio/mp4', data } };
}

// Whether the browser can decode the bytes as audio: a file that is not
// audio, or whose audio is damaged, is refused when chosen rather than found
// silent at the adhan. Where the browser has no AudioContext, the name and
// type checks above are all there is.
export async function decodes(win, data) {
  const Ctx = win.AudioContext || win.webkitAudioContext;
  if (!Ctx) return true;
  let ctx;
  try {
    ctx = new Ctx();
  } catch (e) {
    return true;
  }
  try {
    const buffer = await ctx.decodeAudioData(data.slice(0));
    return !!buffer && buffer.duration > 0;
  } catch (e) {
    return false;
  } finally {
    if (ctx.close) ctx.close().catch(() => {});
  }
}

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

export function openStore(idb) {
  const r = idb.open(DB_NAME, 1);
  r.onupgradeneeded = () => r.result.createObjectStore(STORE);
  return request(r);
}

// Every kept recording: { slot: { name, type, data } }.
export async function readRecordings(db) {
  const tx = db.transaction(STORE, 'readonly');
  const store = tx.objectStore(STORE);
  const recs = await Promise.all(SLOTS.map((slot) => request(store.get(slot))));
  const out = {};
  SLOTS.forEach((slot, i) => { if (recs[i] && recs[i].data) out[slot] = recs[i]; });
  return out;
}

// Writes the changes (slot: recording, or null to remove) in one
// transaction: all of them are kept, or none.
export function writeRecordings(db, changes) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(STORE, 'readwrite');
    const store = tx.objectStore(STORE);
    for (const slot of Object.keys(changes)) {
      if (!SLOTS.includes(slot)) continue;
      if (changes[slot]) store.put(changes[slot], slot);
      else store.delete(slot);
    }
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  });
}

// Plays the due sounds, the mosque's recordings where loaded, at the chosen
// volume. A missing or unplayable file never stops the display.
export function createPlayer(win) {
  let audio = null;
  let recs = {};
  let urls = {};
  let trial = null;

  function urlOf(rec) {
    return win.URL.createObjectURL(new win.Blob([rec.data], { type: rec.type }));
  }

  function setRecordings(r) {
    for (const u of Object.values(urls)) win.URL.revokeObjectURL(u);
    recs = { ...r };
    urls = {};
    for (const slot of Object.keys(recs)) urls[slot] = urlOf(recs[slot]);
  }

  // Recordings that failed to play, newest last: { slot, name, at }.
  const failures = [];

  // Plays src; when it cannot be played (not decodable, gone), plays
  // `fallback` instead, once, and notes the failure.
  function play(src, percent, fallback = null) {
    try {
      if (!audio) audio = new win.Audio();
      audio.pause();
      audio.onerror = null;
      audio.volume = volumeOf(percent);
      let fellBack = false;
      const fall = () => {
        if (fellBack || !fallback || audio.getAttribute('src') !== src) return;
        fellBack = true;
        failures.push({ slot: fallback.slot, name: fallback.name, at: win.Date.now() });
        if (failures.length > 10) failures.shift();
        play(fallback.file, percent);
      };
      audio.onerror = fall;
      audio.setAttribute('src', src);
      const r = audio.play();
      // A refusal to autoplay is no fault of the recording: the tone would
      // be refused alike.
      if (r && r.catch) r.catch((e) => { if (!e || e.name !== 'NotAllowedError') fall(); });
    } catch (e) {
      // The screen goes on without the sound.
    }
  }

  function playDue(due, percent) {
    const s = sourceFor(due, recs);
    if (s.slot) play(urls[s.slot], percent, { file: due.file, slot: s.slot, name: recs[s.slot].name });
    else play(s.file, percent);
    return s;
  }

  // The settings' test button: a recording just chosen (rec), one about to be
  // removed (null: the tone), or the kept one (undefined).
  function playSlot(slot, rec, percent) {
    if (trial) { win.URL.revokeObjectURL(trial); trial = null; }
    if (rec) {
      trial = urlOf(rec);
      play(trial, percent);
    } else if (rec === undefined && urls[slot]) play(urls[slot], percent);
    else play(SLOT_TONES[slot], percent);
  }

  function stop() {
    if (audio) audio.pause();
  }

  return { setRecordings, recordings: () => recs, loaded: () => Object.keys(recs), playDue, playSlot, stop, failures: () => failures.slice() };
}
