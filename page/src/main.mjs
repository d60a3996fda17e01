// The display: wiring of clock, bridge, schedule, audio, layout and settings.

import { createBridge, parseReply, HEARTBEAT_MS } from './bridge.mjs';
import { createClock } from './clock.mjs';
import { METHODS } from './astro.mjs';
import { zoneParts, digits, GREGORIAN_MONTHS, WEEKDAY_NAMES } from './calendar.mjs';
import { displayState, soundsBetween, daySchedule } from './schedule.mjs';
import { CITIES, loadChecked, saveSettings, defaultSettings, checkSettings, refusedText, fixedOffsetZone } from './settings.mjs';
import { createPlayer, openStore, readRecordings, writeRecordings, SLOTS } from './sounds.mjs';
import { activeAnnouncements, announcementAt, fitText } from './announcements.mjs';
import { isoDate } from './timetable.mjs';
import { createMoreSettings } from './settings-more.mjs';

const NAMES = { fajr: 'الفجر', sunrise: 'الشروق', dhuhr: 'الظهر', asr: 'العصر', maghrib: 'المغرب', isha: 'العشاء' };
const JUMUAH = 'الجمعة';
const HIGHLAT = {
  middle: 'منتصف الليل',
  seventh: 'سُبع الليل',
  angle: 'زاوية الشفق',
  lat48: 'أقرب خط عرض (48.5 درجة)',
  lat45: 'أقرب خط عرض (45 درجة)',
  lastday: 'آخر يوم اكتملت فيه الأوقات',
};
// What each rule does, shown under the choice in the settings.
const HIGHLAT_HELP = {
  middle: 'لا يتأخر الفجر ولا العشاء عن منتصف الليل. وحيث لا تغرب الشمس أو لا تشرق تؤخذ أوقات خط العرض 48.5 درجة.',
  seventh: 'لا يبعد الفجر عن الشروق ولا العشاء عن المغرب أكثر من سُبع الليل. وحيث لا تغرب الشمس أو لا تشرق تؤخذ أوقات خط العرض 48.5 درجة.',
  angle: 'حصة الفجر والعشاء من الليل بنسبة زاوية الشفق إلى ستين. وحيث لا تغرب الشمس أو لا تشرق تؤخذ أوقات خط العرض 48.5 درجة.',
  lat48: 'إذا لم يغب الشفق أخذ الفجر والعشاء حصتهما من الليل عند خط العرض 48.5 درجة، وإذا لم تغرب الشمس أو لم تشرق أُخذت أوقاته كاملة.',
  lat45: 'إذا لم يغب الشفق أخذ الفجر والعشاء حصتهما من الليل عند خط العرض 45 درجة، وإذا لم تغرب الشمس أو لم تشرق أُخذت أوقاته كاملة.',
  lastday: 'في كل يوم تنقص فيه الأوقات تُعتمد أوقات آخر يوم اكتملت فيه، بحسب بعدها عن الزوال.',
};
// "full": the mosque's recording where one is loaded, else the tone.
const SOUND = { full: 'الأذان (التسجيل أو النغمة)', short: 'نغمة قصيرة', none: 'بلا صوت' };
const ROTATIONS = ['0° أفقي', '90° عمودي', '180° أفقي مقلوب', '270° عمودي مقلوب'];

const ADHKAR = [
  'أستغفر الله، أستغفر الله، أستغفر الله',
  'اللهم أنت السلام ومنك السلام، تباركت يا ذا الجلال والإكرام',
  'لا إله إلا الله وحده لا شريك له، له الملك وله الحمد وهو على كل شيء قدير',
  'اللهم لا مانع لما أعطيت، ولا معطي لما منعت، ولا ينفع ذا الجد منك الجد',
  'سبحان الله ثلاثًا وثلاثين، والحمد لله ثلاثًا وثلاثين، والله أكبر ثلاثًا وثلاثين',
  'اللهم أعنّي على ذكرك وشكرك وحسن عبادتك',
  'اللَّهُ لَا إِلَٰهَ إِلَّا هُوَ الْحَيُّ الْقَيُّومُ ۚ لَا تَأْخُذُهُ سِنَةٌ وَلَا نَوْمٌ',
];
const ADHKAR_SECONDS = 20;
const LONG_PRESS_MS = 1500;

const win = window;
const doc = document;
const $ = (id) => doc.getElementById(id);

const bridge = createBridge(win);
const clock = createClock(win, bridge);
const loaded = loadChecked(win.localStorage);
let settings = loaded.settings;
// What of the stored settings this build did not take (a newer build's
// values, damaged ones): shown in the settings, never applied.
let refusedAtLoad = loaded.refused;
if (refusedAtLoad.length) win.console.warn('settings: not taken: ' + refusedAtLoad.map((r) => r.key).join(', '));
let lastTick = null;
const player = createPlayer(win);
let store = null;

win.toviraBridge = bridge;
win.toviraClock = clock;
win.toviraPlayer = player;

function two(n) {
  return String(n).padStart(2, '0');
}

function fmtTime(ms) {
  if (Number.isNaN(ms) || ms == null) return '--:--';
  return fmtParts(zoneParts(ms, settings.location.tz));
}

// Hours and minutes of wall-clock fields (as zoneParts gives them).
function fmtParts(p) {
  let h = p.hour;
  if (!settings.clock24) h = ((h + 11) % 12) + 1;
  const text = two(h) + ':' + two(p.minute);
  return digits(text, settings.digits);
}

function fmtCountdown(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  const text = two(Math.floor(s / 3600)) + ':' + two(Math.floor((s % 3600) / 60)) + ':' + two(s % 60);
  return digits(text, settings.digits);
}

function nameOf(entry) {
  return entry.jumuah ? JUMUAH : NAMES[entry.prayer];
}

// ---- the screen -------------------------------------------------------

// render() runs at every turn of a minute, and every second while more than
// the seconds may change (see tick), but most of what it shows changes once
// a minute or once a day.  Every write to the screen goes through these
// helpers, which keep what they last wrote to each node and skip a write that
// would change nothing: a text written again, even the same one, replaces the
// node's text and costs the renderer a new layout of the screen.
const written = new WeakMap();

function lastWritten(node) {
  let last = written.get(node);
  if (!last) {
    last = {};
    written.set(node, last);
  }
  return last;
}

function setText(node, text) {
  const last = lastWritten(node);
  if (last.text === text) return;
  last.text = text;
  const t = node.firstChild;
  // A text node changed in place keeps its place in the layout; a new one
  // would be laid out from scratch.
  if (t && t.nodeType === 3 && !t.nextSibling && text !== '') t.data = text;
  else node.textContent = text;
}

function setHidden(node, hidden) {
  const last = lastWritten(node);
  if (last.hidden === hidden) return;
  last.hidden = hidden;
  node.hidden = hidden;
}

function setClass(node, name, on) {
  const last = lastWritten(node);
  if (last['class ' + name] === on) return;
  last['class ' + name] = on;
  node.classList.toggle(name, on);
}

function setData(node, name, value) {
  const last = lastWritten(node);
  if (last['data ' + name] === value) return;
  last['data ' + name] = value;
  node.dataset[name] = value;
}

// The prayer cards' nodes by prayer, made once.
const cards = new Map();
// What the day's texts (dates, place, the high-latitude note, the cards) were
// made from: they change only with the day and the settings.
let dayShown = { key: null };

function buildCards() {
  const box = $('prayers');
  box.textContent = '';
  cards.clear();
  for (const p of ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha']) {
    const card = doc.createElement('div');
    card.className = 'prayer';
    card.dataset.p = p;
    card.innerHTML = '<div class="name"></div><div class="adhan"></div><div class="iqama"></div>';
    box.appendChild(card);
    cards.set(p, { card, name: card.querySelector('.name'), adhan: card.querySelector('.adhan'), iqama: card.querySelector('.iqama') });
  }
  dayShown = { key: null };
}

function renderDay(state) {
  const p = state.parts;
  const h = state.hijri;
  const key = p.year + '-' + p.month + '-' + p.day + ' ' + h.year + '-' + h.month + '-' + h.day;
  if (key === dayShown.key && settings === dayShown.settings && state.shown === dayShown.shown) return;
  dayShown = { key, settings, shown: state.shown };
  const greg = WEEKDAY_NAMES[p.weekday] + ' ' + p.day + ' ' + GREGORIAN_MONTHS[p.month - 1] + ' ' + p.year + 'م';
  setText($('date-greg'), digits(greg, settings.digits));
  // Outside the Umm al-Qura table the date is computed, and may need the
  // adjustment: the screen says so.
  const mark = h.arithmetic ? ' (حسابي)' : '';
  setText($('date-hijri'), digits(h.day + ' ' + h.monthName + ' ' + h.year + 'هـ' + mark, settings.digits));
  setText($('place'), settings.location.name || '');
  renderRuleNote(state.shown);
  for (const e of state.shown.entries) {
    const c = cards.get(e.prayer);
    if (!c) continue;
    setText(c.name, nameOf(e));
    setText(c.adhan, fmtTime(e.adhan));
    setText(c.iqama, e.prayer === 'sunrise' ? '' : fmtTime(e.iqama));
  }
}

// The two texts that move every second: the whole render and the plain
// second (see tick) write them alike.
function renderTicking(parts, next, now) {
  setText($('clock-s'), digits(two(parts.second), settings.digits));
  if (next) setText($('next-count'), fmtCountdown(next.adhan - now));
}

function render(state) {
  const p = state.parts;
  const now = state.now;
  setText($('clock-hm'), fmtParts(p));
  renderDay(state);
  for (const e of state.shown.entries) {
    const c = cards.get(e.prayer);
    if (c) setClass(c.card, 'next', !!(state.next && state.next.adhan === e.adhan && state.next.prayer === e.prayer));
  }

  setData($('app'), 'phase', state.phase);
  if (state.next) setText($('next-label'), 'الصلاة القادمة: ' + nameOf(state.next));
  renderTicking(p, state.next, now);
  if (state.phase === 'iqama') {
    setText($('iqama-title'), 'الإقامة لصلاة ' + nameOf(state.current) + ' بعد');
    setText($('iqama-count'), fmtCountdown(state.current.iqama - now));
  }
  if (state.phase === 'prayer') setText($('quiet-clock'), fmtClock(now));
  if (state.phase === 'adhkar') {
    const i = Math.floor((now - state.current.iqama) / 1000 / ADHKAR_SECONDS) % ADHKAR.length;
    setText($('adhkar-text'), ADHKAR[i]);
  }
  renderModes(state);
}

// ---- the day's moments: tomorrow after Isha, Ramadan, Jumu'ah, the night ----

// The day's moments write through the same helpers as the rest of the screen.
function put(id, text) {
  const el = $(id);
  setText(el, text);
  return el;
}
function showNode(id, on) {
  setHidden($(id), !on);
}

// "ص" before noon and "م" after it, on the 12-hour clock.
function ampm(ms) {
  if (settings.clock24) return '';
  return zoneParts(ms, settings.location.tz).hour < 12 ? 'ص' : 'م';
}

function fmtClock(ms) {
  const a = ampm(ms);
  return fmtTime(ms, false) + (a ? ' ' + a : '');
}

function renderModes(state) {
  const now = state.now;
  put('clock-ampm', ampm(now));
  showNode('cards-day', state.showTomorrow);
  if (state.showTomorrow) {
    const d = state.shown.date;
    put('cards-day', digits('مواقيت الغد: ' + WEEKDAY_NAMES[d.weekday] + ' ' + d.day + ' ' + GREGORIAN_MONTHS[d.month - 1], settings.digits));
  }
  showNode('ramadan', !!state.ramadan);
  if (state.ramadan) {
    put('imsak', 'الإمساك ' + fmtTime(state.ramadan.imsak, false));
    put('iftar', 'الإفطار ' + fmtTime(state.ramadan.iftar, false));
  }
  if (state.phase === 'jumuah') put('jumuah-clock', fmtClock(now));
  if (state.phase === 'standby') {
    put('standby-clock', fmtClock(now));
    put('standby-next', state.next ? nameOf(state.next) + ' ' + fmtClock(state.next.adhan) : '');
  }
  renderNews(state);
}

// The announcement of the moment, wrapped and, when long, made smaller to fit.
function renderNews(state) {
  const active = activeAnnouncements(settings.announcements, isoDate(state.parts));
  const a = announcementAt(active, state.now);
  showNode('news', !!a);
  if (!a) return;
  const el = $('news-text');
  // The style sheet's 5vmin.
  const base = Math.min(win.innerWidth, win.innerHeight) * 0.05;
  const key = a.text + '|' + base + '|' + doc.fonts.status;
  const last = lastWritten(el);
  if (last.news === key) return;
  last.news = key;
  setText(el, a.text);
  fitText(el, base, 2, 0.6);
}

// Which high-latitude rule gave which of today's times, in words.
function ruleNote(day) {
  const byRule = new Map();
  for (const e of day.entries) {
    if (!e.rule) continue;
    if (!byRule.has(e.rule)) byRule.set(e.rule, []);
    byRule.get(e.rule).push(NAMES[e.prayer]);
  }
  const parts = [];
  for (const [rule, names] of byRule) {
    let text = names.join('، ') + ': ' + HIGHLAT[rule];
    if (rule === 'lastday' && day.carried) text += ' (' + day.carried.day + ' ' + GREGORIAN_MONTHS[day.carried.month - 1] + ')';
    parts.push(text);
  }
  return parts.length ? 'تقدير خطوط العرض العليا — ' + parts.join('؛ ') : '';
}

function renderRuleNote(day) {
  const note = $('rule-note');
  const text = digits(ruleNote(day), settings.digits);
  setHidden(note, text === '');
  setText(note, text);
}

// ---- audio -------------------------------------------------------------

// The mosque's recordings, from IndexedDB; until they are read (or where the
// store cannot be opened) the shipped tones play.
function loadRecordings() {
  if (!win.indexedDB) return Promise.resolve();
  return openStore(win.indexedDB)
    .then((db) => { store = db; return readRecordings(db); })
    .then((recs) => player.setRecordings(recs))
    .catch(() => {});
}

async function keepRecordings(changes) {
  if (!Object.keys(changes).length) return;
  if (!store) throw new Error('لا يمكن حفظ التسجيلات في هذا المتصفح');
  await writeRecordings(store, changes);
  player.setRecordings(await readRecordings(store));
}

// ---- the beat ----------------------------------------------------------

const MINUTE = 60000;

// Within a minute the ordinary screen moves only in its seconds and its
// countdown, as long as everything the state is made of falls on a whole
// minute: every adhan and iqama, and the lengths the settings give in
// minutes (of the prayer, the remembrance, the quiet of Jumu'ah, the night
// standby, imsak). Then no phase, sound or text of the day can change before
// the minute is out, and the seconds in between are those two texts alone.
// Announcements in turn, a change of the window's size and fonts still
// loading leave every second to the whole render.
let plan = null; // { settings, from, until, next, width, height }

const wholeMinutes = (v) => Number.isInteger(Math.max(0, Number(v) || 0));
const onMinute = (t) => Number.isNaN(t) || t % MINUTE === 0;

function planFor(state) {
  const s = settings;
  if (state.phase !== 'normal' || doc.fonts.status !== 'loaded') return null;
  const lengths = [s.prayerMinutes, s.adhkarMinutes, s.jumuah && s.jumuah.quietMinutes, s.standby && s.standby.afterIshaMinutes,
    s.standby && s.standby.beforeFajrMinutes, s.ramadan && s.ramadan.imsakMinutes];
  if (!lengths.every(wholeMinutes)) return null;
  if (!state.days.every((day) => day.entries.every((e) => onMinute(e.adhan) && onMinute(e.iqama)))) return null;
  // The wall clock's minutes must turn with the instant's: no zone offset
  // with seconds in it (as local mean times before 1900 have).
  const p = state.parts;
  const wall = Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute, p.second);
  if ((wall - Math.floor(state.now / 1000) * 1000) % MINUTE !== 0) return null;
  if (activeAnnouncements(s.announcements, isoDate(p)).length > 1) return null;
  return {
    settings: s, from: state.now, until: state.now - (state.now % MINUTE) + MINUTE, next: state.next,
    width: win.innerWidth, height: win.innerHeight,
  };
}

// The size is asked each second rather than left to the resize event: that
// event waits for the next frame, and a second can fall before it.
const samePlace = (p) => p.width === win.innerWidth && p.height === win.innerHeight;

function tickSecond(now) {
  renderTicking(zoneParts(now, settings.location.tz), plan.next, now);
}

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
    if (plan && plan.settings === settings && lastTick !== null && plan.from <= lastTick && lastTick < now && now < plan.until && samePlace(plan)) {
      tickSecond(now);
    } else {
      plan = null;
      // A clock step of more than two minutes (a time correction) fires no
      // sounds for the skipped stretch.
      if (lastTick !== null && now > lastTick && now - lastTick < 120000) {
        const due = soundsBetween(settings, lastTick, now);
        if (due.length) player.playDue(due[due.length - 1], settings.volume);
      }
      const state = displayState(settings, now);
      render(state);
      plan = planFor(state);
    }
    lastGood = win.performance.now();
    if (tickFault) {
      tickFault = '';
      setClass($('app'), 'stale', false);
    }
  } catch (e) {
    plan = null;
    // The last good screen stays, with a small mark; the next render that
    // succeeds puts every text back.
    setClass($('app'), 'stale', true);
    dayShown = { key: null };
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

// ---- settings screen -----------------------------------------------------

function option(value, label, selected) {
  const o = doc.createElement('option');
  o.value = value;
  o.textContent = label;
  if (selected) o.selected = true;
  return o;
}

function fillSelect(sel, pairs, current) {
  sel.textContent = '';
  for (const [v, l] of pairs) sel.appendChild(option(v, l, String(v) === String(current)));
}

function openSettings() {
  makeSettingsScreen();
  const s = settings;
  const f = $('settings-form');
  fillSelect(f.city, [['custom', 'موقع آخر (إحداثيات)']].concat(CITIES.map((c) => [c.id, c.name])), s.cityId);
  f.lat.value = s.location.lat;
  f.lon.value = s.location.lon;
  f.tz.value = s.location.tz;
  f.placeName.value = s.location.name;
  fillSelect(f.method, Object.keys(METHODS).map((k) => [k, METHODS[k].name]), s.method);
  fillSelect(f.asr, [['shafi', 'الجمهور (شافعي)'], ['hanafi', 'حنفي']], s.asr);
  fillSelect(f.highLat, Object.keys(HIGHLAT).map((k) => [k, HIGHLAT[k]]), s.highLat);
  showHighLatHelp();
  for (const p of Object.keys(s.adjust)) f['adj_' + p].value = s.adjust[p];
  for (const p of Object.keys(s.iqama)) {
    fillSelect(f['iqmode_' + p], [['after', 'دقائق بعد الأذان'], ['fixed', 'وقت ثابت']], s.iqama[p].mode);
    f['iqmin_' + p].value = s.iqama[p].minutes;
    f['iqtime_' + p].value = s.iqama[p].time;
    fillSelect(f['sound_' + p], Object.keys(SOUND).map((k) => [k, SOUND[k]]), s.sound[p]);
  }
  f.jumuahOn.checked = s.jumuah.enabled;
  fillSelect(f.iqmode_jumuah, [['after', 'دقائق بعد الأذان'], ['fixed', 'وقت ثابت']], s.jumuah.iqama.mode);
  f.iqmin_jumuah.value = s.jumuah.iqama.minutes;
  f.iqtime_jumuah.value = s.jumuah.iqama.time;
  f.iqamaSound.checked = s.iqamaSound;
  f.prayerMinutes.value = s.prayerMinutes;
  f.adhkarMinutes.value = s.adhkarMinutes;
  fillSelect(f.hijriAdjust, [-2, -1, 0, 1, 2].map((n) => [n, (n > 0 ? '+' : '') + n]), s.hijriAdjust);
  f.hijriAtMaghrib.checked = s.hijriAtMaghrib;
  fillSelect(f.digitStyle, [['arab', '٠١٢٣'], ['latn', '0123']], s.digits);
  f.clock24.checked = s.clock24;
  more.fill(s);
  fillSelect(f.rotation, [[-1, 'بلا تغيير']].concat(ROTATIONS.map((l, i) => [i, l])), -1);
  clearFieldErrors();
  showIqamaFields();
  showZoneNote();
  $('settings-msg').textContent = refusedAtLoad.length
    ? 'لم تؤخذ من الإعدادات المحفوظة هذه القيم (بقيت على الافتراضي): ' + refusedText(refusedAtLoad) : '';
  $('host-info').textContent = bridge.enabled ? '…' : 'يعمل دون البرنامج المضيف';
  $('settings').hidden = false;
  f.city.focus();
  if (bridge.enabled) {
    bridge.call('info').then((v) => {
      const r = parseReply(v);
      $('host-info').textContent = r
        ? 'المضيف ' + r.kind + ' ' + r.ver + ' — WebView2 ' + (r.wv2 || '؟') + ' — الصفحة ' + win.BUILD_N
        : 'المضيف: ' + v;
    });
    bridge.call('getrot').then((v) => {
      if (/^[0-3]$/.test(v)) fillSelect(f.rotation, ROTATIONS.map((l, i) => [i, l]), v);
    });
  }
}

function showHighLatHelp() {
  $('highlat-help').textContent = HIGHLAT_HELP[$('settings-form').highLat.value] || '';
}

// A city chosen fills the place's fields; what is typed after it stays.
function takeCity() {
  const f = $('settings-form');
  const city = CITIES.find((c) => c.id === f.city.value);
  if (!city) return;
  f.lat.value = city.lat;
  f.lon.value = city.lon;
  f.tz.value = city.tz;
  f.placeName.value = city.name;
  f.method.value = city.method;
  f.highLat.value = city.highLat || 'middle';
  showHighLatHelp();
  showZoneNote();
}

// Only the iqama field that its mode uses can be edited.
function showIqamaFields() {
  const f = $('settings-form');
  for (const p of ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha', 'jumuah']) {
    const fixed = f['iqmode_' + p].value === 'fixed';
    f['iqmin_' + p].disabled = fixed;
    f['iqtime_' + p].disabled = !fixed;
  }
}

// A fixed offset keeps no summer time: the screen says so where it is typed.
function showZoneNote() {
  const note = $('tz-note');
  note.textContent = fixedOffsetZone($('settings-form').tz.value.trim())
    ? 'فارق ثابت عن التوقيت العالمي: لا يتبع التوقيت الصيفي، فاختر اسم المنطقة (مثل Europe/London) إن كان في البلد توقيت صيفي'
    : '';
}

function closeSettings() {
  $('settings').hidden = true;
}

// The form field that shows each key of the settings.
function fieldOf(key) {
  const f = $('settings-form');
  const named = {
    'location.name': 'placeName', 'location.lat': 'lat', 'location.lon': 'lon', 'location.tz': 'tz',
    digits: 'digitStyle', 'jumuah.quietMinutes': 'jumuahQuiet', 'ramadan.imsakMinutes': 'imsakMinutes',
    'standby.afterIshaMinutes': 'standbyAfter', 'standby.beforeFajrMinutes': 'standbyBefore',
  }[key];
  if (named) return f[named];
  let m = /^adjust\.(\w+)$/.exec(key);
  if (m) return f['adj_' + m[1]];
  m = /^(?:iqama\.(\w+)|jumuah\.iqama)\.(mode|minutes|time)$/.exec(key);
  if (m) return f[{ mode: 'iqmode_', minutes: 'iqmin_', time: 'iqtime_' }[m[2]] + (m[1] || 'jumuah')];
  m = /^sound\.(\w+)$/.exec(key);
  if (m) return f['sound_' + m[1]];
  m = /^announcements\.(\d+)$/.exec(key);
  if (m) return doc.querySelectorAll('#news-list .news-text')[Number(m[1])] || null;
  return f[key] && f[key].tagName ? f[key] : null;
}

function clearFieldErrors() {
  for (const el of doc.querySelectorAll('#settings-form .field-error')) el.remove();
  for (const el of doc.querySelectorAll('#settings-form .invalid')) el.classList.remove('invalid');
}

// Each refused value's reason beside its field; the first is scrolled to.
// Returns what has no field of its own.
function showFieldErrors(refused) {
  clearFieldErrors();
  const rest = [];
  let first = null;
  for (const r of refused) {
    if (r.withPlace) continue;
    const el = fieldOf(r.key);
    if (!el) { rest.push(r); continue; }
    el.classList.add('invalid');
    const note = doc.createElement('span');
    note.className = 'field-error';
    note.textContent = r.why;
    el.after(note);
    first = first || el;
  }
  if (first) {
    first.scrollIntoView({ block: 'center' });
    first.focus();
  }
  return rest;
}

// A number typed in the form; an empty field is no number.
const typed = (v) => (String(v).trim() === '' ? NaN : Number(v));

// The form's values as settings, through the same check as every other way
// in: { settings, refused }.
function readForm() {
  const f = $('settings-form');
  const s = JSON.parse(JSON.stringify(settings));
  const lat = typed(f.lat.value);
  const lon = typed(f.lon.value);
  const tz = f.tz.value.trim();
  const city = CITIES.find((c) => c.id === f.city.value);
  // A city whose place was then changed by hand is no longer that city.
  s.cityId = city && city.lat === lat && city.lon === lon && city.tz === tz ? city.id : 'custom';
  s.location = { name: f.placeName.value.trim(), lat, lon, tz };
  s.method = f.method.value;
  s.highLat = f.highLat.value;
  s.asr = f.asr.value;
  for (const p of Object.keys(s.adjust)) s.adjust[p] = typed(f['adj_' + p].value || '0');
  const iqamaOf = (p, old) => ({
    mode: f['iqmode_' + p].value,
    minutes: typed(f['iqmin_' + p].value),
    // An unused time field keeps what it had.
    time: f['iqtime_' + p].value || old.time,
  });
  for (const p of Object.keys(s.iqama)) {
    s.iqama[p] = iqamaOf(p, s.iqama[p]);
    s.sound[p] = f['sound_' + p].value;
  }
  s.jumuah = { ...s.jumuah, enabled: f.jumuahOn.checked, iqama: iqamaOf('jumuah', s.jumuah.iqama) };
  s.iqamaSound = f.iqamaSound.checked;
  s.prayerMinutes = typed(f.prayerMinutes.value);
  s.adhkarMinutes = typed(f.adhkarMinutes.value);
  s.hijriAdjust = Number(f.hijriAdjust.value);
  s.hijriAtMaghrib = f.hijriAtMaghrib.checked;
  s.digits = f.digitStyle.value;
  s.clock24 = f.clock24.checked;
  more.read(s);
  return checkSettings(s);
}

async function applySettings(ev) {
  ev.preventDefault();
  const { settings: s, refused } = readForm();
  if (refused.length) {
    const rest = showFieldErrors(refused);
    $('settings-msg').textContent = 'لم تُحفظ الإعدادات: صحّح ما عُلّم' + (rest.length ? ' — ' + refusedText(rest) : '');
    return;
  }
  clearFieldErrors();
  try {
    await keepRecordings(more.pendingRecordings());
  } catch (e) {
    $('settings-msg').textContent = e.message;
    return;
  }
  if (!saveSettings(win.localStorage, s)) {
    $('settings-msg').textContent = 'تعذر حفظ الإعدادات (مساحة التخزين لا تكفي)';
    return;
  }
  settings = s;
  const rot = Number($('settings-form').rotation.value);
  if (bridge.enabled && rot >= 0 && rot <= 3) bridge.call('rot', rot);
  closeSettings();
  lastTick = clock.now();
  // Shown at once; a render that fails is the next tick's to mark.
  try {
    render(displayState(settings, lastTick));
  } catch (e) {
    plan = null;
  }
}

// A checked settings file, taken whole: settings, then every recording slot
// as the file has it (a slot it lacks is emptied).
async function applyImported(s, recordings) {
  const changes = {};
  for (const slot of SLOTS) changes[slot] = recordings[slot] || null;
  if (store) await keepRecordings(changes);
  if (!saveSettings(win.localStorage, s)) throw new Error('مساحة التخزين لا تكفي');
  settings = s;
  lastTick = clock.now();
  openSettings();
}

// A day's adhan times as the screen would show them, "HH:MM" by prayer.
function dayTimes(s, date) {
  const out = {};
  for (const e of daySchedule(s, date).entries) {
    if (Number.isNaN(e.adhan)) continue;
    const p = zoneParts(e.adhan, s.location.tz);
    out[e.prayer] = two(p.hour) + ':' + two(p.minute);
  }
  return out;
}

// Made with the settings screen, the first time it opens.
let more = null;

// The screen's controls are parsed inert in a template and brought to life
// only when somebody opens them: a display that nobody touches never pays
// for them at a load.
function makeSettingsScreen() {
  if (more) return;
  $('app').appendChild($('settings-template').content.cloneNode(true));
  more = createMoreSettings({
    win, doc, form: $('settings-form'), player, build: win.BUILD_N,
    today: () => isoDate(zoneParts(clock.now(), settings.location.tz)),
    getSettings: () => settings,
    applyImported,
    dayTimes,
  });
  wireSettingsForm();
}

function wireSettingsForm() {
  const f = $('settings-form');
  more.wire();
  f.addEventListener('submit', applySettings);
  f.highLat.addEventListener('change', showHighLatHelp);
  f.city.addEventListener('change', takeCity);
  f.tz.addEventListener('input', showZoneNote);
  for (const p of ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha', 'jumuah']) f['iqmode_' + p].addEventListener('change', showIqamaFields);
  $('settings-cancel').addEventListener('click', closeSettings);
  $('settings-reset').addEventListener('click', () => {
    settings = defaultSettings();
    saveSettings(win.localStorage, settings);
    openSettings();
  });
  $('settings-exit').addEventListener('click', () => {
    if (bridge.enabled) bridge.call('exit');
  });
  $('settings-update').addEventListener('click', () => {
    const n = Math.round(Number(f.updateBuild.value));
    if (!bridge.enabled || !(n > 0)) return;
    $('settings-msg').textContent = 'جارٍ التحديث…';
    bridge.call('update', n).then((v) => {
      const words = { ok: 'تم التحديث', err: 'تعذر التحديث', busy: 'التحديث مشغول أو الرقم غير صالح', timeout: 'انتهت المهلة' };
      $('settings-msg').textContent = words[v] || v;
    });
  });
}

// What opens the settings: the keyboard and a long press.
function wireSettingsOpeners() {
  doc.addEventListener('keydown', (e) => {
    const open = $('settings');
    if (open && !open.hidden) {
      if (e.key === 'Escape') closeSettings();
      return;
    }
    if (['Enter', 'F2', 's', 'S', 'س', 'ContextMenu'].includes(e.key)) {
      e.preventDefault();
      openSettings();
    }
  });

  // A long press anywhere on the display opens the settings (touch screens).
  let pressTimer = 0;
  const cancel = () => { win.clearTimeout(pressTimer); pressTimer = 0; };
  $('screen').addEventListener('pointerdown', () => {
    cancel();
    pressTimer = win.setTimeout(() => { pressTimer = 0; openSettings(); }, LONG_PRESS_MS);
  });
  for (const t of ['pointerup', 'pointercancel', 'pointerleave']) $('screen').addEventListener(t, cancel);
  doc.addEventListener('contextmenu', (e) => e.preventDefault());
}

// ---- start ---------------------------------------------------------------

function start() {
  buildCards();
  wireSettingsOpeners();
  // The first heartbeat follows the first whole tick.
  tick();
  heartbeat();
  if (bridge.enabled) win.setInterval(heartbeat, HEARTBEAT_MS);
  clock.start();
  loadRecordings();
}

start();
