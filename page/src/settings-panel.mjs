// The settings panel: the form and its sections, what opens and closes it,
// and the questions it asks before what cannot be taken back. It reads the
// form into settings that the settings' own check judges, and hands what
// passes to `commit`.

import { parseReply } from './bridge.mjs';
import { METHODS } from './astro.mjs';
import { zoneParts, digits } from './calendar.mjs';
import { daySchedule } from './schedule.mjs';
import { CITIES, PER_SCREEN, defaultSettings, checkSettings, refusedText, fixedOffsetZone } from './settings.mjs';
import { SLOTS } from './sounds.mjs';
import { isoDate, two } from './timetable.mjs';
import { HIGHLAT, HIGHLAT_HELP } from './display.mjs';
import { createMaterialSettings } from './settings-material.mjs';
import { createRemoteSettings } from './remote-panel.mjs';
import { createMoreSettings } from './settings-more.mjs';
import { PANEL, isolate } from './i18n.mjs';
import { fillSelect } from './form.mjs';

const IQAMA_NAMES = { fajr: 'الفجر', dhuhr: 'الظهر', asr: 'العصر', maghrib: 'المغرب', isha: 'العشاء' };
// "full": the mosque's recording where one is loaded, else the tone.
const SOUND = { full: 'الأذان (التسجيل أو النغمة)', short: 'نغمة قصيرة', none: 'بلا صوت' };
const ROTATIONS = ['0° أفقي', '90° عمودي', '180° أفقي مقلوب', '270° عمودي مقلوب'];

const LONG_PRESS_MS = 1500;
// The panel closes itself after this long without a touch.
export const IDLE_MS = 5 * 60000;

// win, doc; bridge, clock and player (the services); getSettings() the
// settings in force, refusedAtLoad() what of the stored ones was not taken;
// commit(settings, recordingChanges) keeps settings (throws a message);
// fits measures texts in the display's own boxes (display.mjs); remote the
// source from afar (remote.mjs).
export function createSettingsPanel({ win, doc, bridge, clock, player, remote, getSettings, refusedAtLoad, commit, fits }) {
  const $ = (id) => doc.getElementById(id);



  // Settings from the panel's form that were not saved when it closed by
  // itself: the next opening shows them again rather than the saved ones.
  let draftKept = false;
  // Whether the form holds edits not yet saved.
  let dirty = false;
  // The settings (and recordings) before the last reset or import, which can
  // be put back once.
  let undo = null;
  let idleTimer = 0;

  function openSettings() {
    makeSettingsScreen();
    if (draftKept) {
      draftKept = false;
      $('settings-msg').textContent = 'هذه تعديلات لم تُحفظ حين أُغلقت الإعدادات لطول الانتظار';
      show();
      return;
    }
    fillForm(getSettings());
    const refused = refusedAtLoad();
    $('settings-msg').textContent = refused.length
      ? 'لم تؤخذ من الإعدادات المحفوظة هذه القيم (بقيت على الافتراضي): ' + refusedText(refused) : '';
    show();
  }

  function show() {
    const f = $('settings-form');
    showUndo();
    $('host-info').textContent = bridge.enabled ? '…' : 'يعمل دون البرنامج المضيف';
    $('settings').hidden = false;
    f.city.focus();
    stillHere();
    // Measured again once the screen's fonts are in, should they still be
    // loading.
    doc.fonts.ready.then(() => { if (isOpen()) showFitNotes(); });
    if (bridge.enabled) {
      bridge.call('info').then((v) => {
        const r = parseReply(v);
        $('host-info').textContent = r
          ? 'المضيف ' + r.kind + ' ' + r.ver + ' — WebView2 ' + (r.wv2 || '؟') + ' — الصفحة ' + win.BUILD_N
          // No answer ("timeout"), a failed call ("err") or text that is no
          // reply: said in words, not the bridge's own.
          : 'لم يُجب البرنامج المضيف عن معلوماته';
      });
      bridge.call('getrot').then((v) => {
        if (/^[0-3]$/.test(v)) fillSelect(doc, f.rotation, ROTATIONS.map((l, i) => [i, l]), v);
      });
    }
  }

  function fillForm(s) {
    const f = $('settings-form');
    fillSelect(doc, f.city, [['custom', 'موقع آخر (إحداثيات)']].concat(CITIES.map((c) => [c.id, c.name])), s.cityId);
    f.lat.value = s.location.lat;
    f.lon.value = s.location.lon;
    f.tz.value = s.location.tz;
    f.placeName.value = s.location.name;
    fillSelect(doc, f.method, Object.keys(METHODS).map((k) => [k, METHODS[k].name]), s.method);
    f.cmFajr.value = s.customMethod.fajr;
    f.cmIsha.value = s.customMethod.isha;
    f.cmIshaMinutes.value = s.customMethod.ishaMinutes;
    showCustomMethod();
    fillSelect(doc, f.asr, [['shafi', 'الجمهور (شافعي)'], ['hanafi', 'حنفي']], s.asr);
    fillSelect(doc, f.highLat, Object.keys(HIGHLAT).map((k) => [k, HIGHLAT[k]]), s.highLat);
    showHighLatHelp();
    for (const p of Object.keys(s.adjust)) f['adj_' + p].value = s.adjust[p];
    for (const p of Object.keys(s.iqama)) {
      fillSelect(doc, f['iqmode_' + p], [['after', 'دقائق بعد الأذان'], ['fixed', 'وقت ثابت']], s.iqama[p].mode);
      f['iqmin_' + p].value = s.iqama[p].minutes;
      f['iqtime_' + p].value = s.iqama[p].time;
      fillSelect(doc, f['sound_' + p], Object.keys(SOUND).map((k) => [k, SOUND[k]]), s.sound[p]);
    }
    f.jumuahOn.checked = s.jumuah.enabled;
    fillSelect(doc, f.iqmode_jumuah, [['after', 'دقائق بعد الأذان'], ['fixed', 'وقت ثابت']], s.jumuah.iqama.mode);
    f.iqmin_jumuah.value = s.jumuah.iqama.minutes;
    f.iqtime_jumuah.value = s.jumuah.iqama.time;
    f.iqamaSound.checked = s.iqamaSound;
    f.prayerMinutes.value = s.prayerMinutes;
    f.adhkarMinutes.value = s.adhkarMinutes;
    fillSelect(doc, f.hijriAdjust, [-2, -1, 0, 1, 2].map((n) => [n, (n > 0 ? '+' : '') + n]), s.hijriAdjust);
    f.hijriAtMaghrib.checked = s.hijriAtMaghrib;
    fillSelect(doc, f.digitStyle, [['arab', '٠١٢٣'], ['latn', '0123']], s.digits);
    f.clock24.checked = s.clock24;
    more.fill(s);
    fillSelect(doc, f.rotation, [[-1, 'بلا تغيير']].concat(ROTATIONS.map((l, i) => [i, l])), -1);
    clearFieldErrors();
    showIqamaFields();
    showIqamaNote();
    far.fill(s, fieldOf);
    showZoneNote();
    showFitNotes();
    lang2.fill(s);
    showHighLatHelp();
    lang2.translate();
    dirty = false;
  }

  // The custom method's angles and minutes, shown only while it is chosen.
  function showCustomMethod() {
    $('custom-method').hidden = $('settings-form').method.value !== 'custom';
  }

  function showHighLatHelp() {
    const rule = $('settings-form').highLat.value;
    const table = PANEL[$('settings-form').language2.value];
    const other = table && table.highLatHelp[rule];
    $('highlat-help').textContent = (HIGHLAT_HELP[rule] || '') + (other ? ' — ' + isolate(other) : '');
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
    showCustomMethod();
    showHighLatHelp();
    showZoneNote();
    showNameFit();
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

  // A fixed iqama before the day's adhan is held at the adhan: said where it
  // is typed, with today's adhan by the settings in force.
  function showIqamaNote() {
    const f = $('settings-form');
    const s = getSettings();
    const tz = s.location.tz;
    let day;
    try {
      day = daySchedule(s, zoneParts(clock.now(), tz));
    } catch (e) {
      return;
    }
    const lines = [];
    for (const p of ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha']) {
      const typed = f['iqtime_' + p].value;
      const entry = day.entries.find((e) => e.prayer === p && !e.jumuah);
      if (f['iqmode_' + p].value !== 'fixed' || !/^\d\d:\d\d$/.test(typed) || !entry || !Number.isFinite(entry.adhan)) continue;
      const at = zoneParts(entry.adhan, tz);
      const adhan = two(at.hour) + ':' + two(at.minute);
      if (typed < adhan) lines.push(IQAMA_NAMES[p] + ': الإقامة ' + typed + ' قبل أذان اليوم ' + adhan + '، فتُقام عند الأذان');
    }
    note($('iqama-note'), lines.map((l) => lang2.translated(l)).join('؛ '));
  }

  // A fixed offset keeps no summer time: the screen says so where it is typed.
  function showZoneNote() {
    const note = $('tz-note');
    note.textContent = fixedOffsetZone($('settings-form').tz.value.trim())
      ? 'فارق ثابت عن التوقيت العالمي: لا يتبع التوقيت الصيفي، فاختر اسم المنطقة (مثل Europe/London) إن كان في البلد توقيت صيفي'
      : '';
  }

  // A text too long for its box on this screen is named where it is typed,
  // measured as the display lays it out: a warning, not a refusal (the screen
  // turns an announcement's pages and cuts a name).
  function showFitNotes() {
    showNameFit();
    for (const row of doc.querySelectorAll('#news-list .news-row')) showNewsFit(row);
  }

  function showNameFit() {
    const name = $('settings-form').placeName.value.trim();
    note($('place-note'), name && !fits.name(name) ? lang2.translated('الاسم أطول من سطر على الشاشة: يُقطع ما بعده') : '');
  }

  function showNewsFit(row) {
    let el = row.querySelector('.news-fit');
    if (!el) {
      el = doc.createElement('div');
      el.className = 'help warn news-fit';
      row.appendChild(el);
    }
    const text = row.querySelector('.news-text').value.trim();
    const pages = text ? fits.news(text) : 1;
    note(el, pages > 1 ? lang2.translated('أطول من أن يظهر على الشاشة مرة واحدة: يُعرض في ' + pagesText(pages) + ' تتوالى في وقته') : '');
  }

  function note(el, text) {
    el.textContent = text;
    el.hidden = text === '';
  }

  function pagesText(n) {
    if (n === 2) return 'صفحتين';
    return digits(String(n), $('settings-form').digitStyle.value) + (n <= 10 ? ' صفحات' : ' صفحة');
  }

  function closeSettings() {
    win.clearTimeout(idleTimer);
    closeAsk();
    $('settings').hidden = true;
  }

  const isOpen = () => !!$('settings') && !$('settings').hidden;

  // Somebody is at the panel: its idle time starts again.
  function stillHere() {
    win.clearTimeout(idleTimer);
    idleTimer = win.setTimeout(idleClose, IDLE_MS);
  }

  // Nobody has touched the panel for IDLE_MS: it leaves the display free.
  // Unsaved edits are kept as they are for the next opening.
  function idleClose() {
    if (!isOpen()) return;
    draftKept = dirty;
    closeSettings();
  }

  // Closing by hand: edits not saved are dropped only when confirmed.
  async function cancel() {
    if (dirty && !(await ask('لم تُحفظ التعديلات. أتريد إغلاق الإعدادات دون حفظها؟', 'إغلاق دون حفظ'))) return;
    draftKept = false;
    closeSettings();
  }

  // A question in the panel itself, answered by its two buttons (or Escape
  // for no): resolves true for yes.
  let answer = null;
  function ask(text, yes) {
    closeAsk();
    $('ask-text').textContent = lang2.translated(text);
    $('ask-yes').textContent = lang2.translated(yes);
    $('ask').hidden = false;
    $('ask-no').focus();
    return new Promise((resolve) => { answer = resolve; });
  }

  function closeAsk(value = false) {
    const box = $('ask');
    if (box) box.hidden = true;
    const a = answer;
    answer = null;
    if (a) a(value);
  }

  const askOpen = () => answer !== null;

  function showUndo() {
    $('settings-undo').hidden = !undo;
    if (undo) $('settings-undo').textContent = 'التراجع عن ' + undo.what;
  }

  // Before a reset or an import: what can be put back once.
  function keepForUndo(what) {
    const recordings = {};
    const loaded = player.recordings();
    for (const slot of SLOTS) recordings[slot] = loaded[slot] || null;
    undo = { what, settings: getSettings(), recordings };
  }

  async function takeBack() {
    if (!undo) return;
    const u = undo;
    try {
      await commit(u.settings, u.recordings);
    } catch (e) {
      $('settings-msg').textContent = e.message;
      return;
    }
    undo = null;
    fillForm(getSettings());
    showUndo();
    $('settings-msg').textContent = 'أُعيدت الإعدادات كما كانت قبل ' + u.what;
  }

  // The form field that shows each key of the settings.
  function fieldOf(key) {
    const f = $('settings-form');
    const own = lang2.fieldOf(key);
    if (own) return own;
    const named = {
      'customMethod.fajr': 'cmFajr', 'customMethod.isha': 'cmIsha', 'customMethod.ishaMinutes': 'cmIshaMinutes',
      'location.name': 'placeName', 'location.lat': 'lat', 'location.lon': 'lon', 'location.tz': 'tz',
      digits: 'digitStyle', 'jumuah.quietMinutes': 'jumuahQuiet', 'ramadan.imsakMinutes': 'imsakMinutes',
      'standby.afterIshaMinutes': 'standbyAfter', 'standby.beforeFajrMinutes': 'standbyBefore',
      remoteUrls: 'remoteUrl0', remoteKeys: 'remoteKey0', cityId: 'city',
      'jumuah.enabled': 'jumuahOn', 'ramadan.enabled': 'ramadanOn', 'standby.enabled': 'standbyOn',
    }[key];
    if (named) return f[named];
    let m = /^adjust\.(\w+)$/.exec(key);
    if (m) return f['adj_' + m[1]];
    m = /^(?:iqama\.(\w+)|jumuah\.iqama)\.(mode|minutes|time)$/.exec(key);
    if (m) return f[{ mode: 'iqmode_', minutes: 'iqmin_', time: 'iqtime_' }[m[2]] + (m[1] || 'jumuah')];
    m = /^sound\.(\w+)$/.exec(key);
    if (m) return f['sound_' + m[1]];
    m = /^iqamaSounds\.(\w+)$/.exec(key);
    if (m) return f['iqsound_' + m[1]];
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
      note.textContent = lang2.translated(r.why);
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
    const s = JSON.parse(JSON.stringify(getSettings()));
    const lat = typed(f.lat.value);
    const lon = typed(f.lon.value);
    const tz = f.tz.value.trim();
    const city = CITIES.find((c) => c.id === f.city.value);
    // A city whose place was then changed by hand is no longer that city.
    s.cityId = city && city.lat === lat && city.lon === lon && city.tz === tz ? city.id : 'custom';
    s.location = { name: f.placeName.value.trim(), lat, lon, tz };
    s.method = f.method.value;
    s.customMethod = { ...s.customMethod, fajr: typed(f.cmFajr.value), isha: typed(f.cmIsha.value), ishaMinutes: typed(f.cmIshaMinutes.value || '0') };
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
    far.read(s);
    lang2.read(s);
    return checkSettings(s);
  }

  async function applySettings(ev) {
    ev.preventDefault();
    const { settings: s, refused } = readForm();
    if (refused.length) {
      const rest = showFieldErrors(refused);
      $('settings-msg').textContent = lang2.translated('لم تُحفظ الإعدادات: صحّح ما عُلّم') + (rest.length ? ' — ' + refusedText(rest) : '');
      return;
    }
    clearFieldErrors();
    try {
      await commit(s, more.pendingRecordings());
    } catch (e) {
      $('settings-msg').textContent = e.message;
      return;
    }
    dirty = false;
    draftKept = false;
    const rot = Number($('settings-form').rotation.value);
    if (bridge.enabled && rot >= 0 && rot <= 3) bridge.call('rot', rot);
    closeSettings();
  }

  // A checked settings file, taken whole once confirmed: settings, then every
  // recording slot as the file has it (a slot it lacks is emptied). What it
  // replaced can be put back once. Resolves false when not confirmed.
  async function applyImported(s, recordings) {
    if (!(await ask('يحل ما في الملف محل كل الإعدادات والجدول والتسجيلات. أتريد استيراده؟', 'استيراد'))) return false;
    const changes = {};
    for (const slot of SLOTS) changes[slot] = recordings[slot] || null;
    keepForUndo('الاستيراد');
    // A settings file sets up other screens alike; each keeps its own source,
    // place in the mosque and id for the fleet's heartbeat.
    const own = getSettings();
    const taken = { ...s };
    for (const k of PER_SCREEN) taken[k] = own[k];
    try {
      await commit(taken, changes);
    } catch (e) {
      undo = null;
      throw e;
    }
    fillForm(getSettings());
    showUndo();
    return true;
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
  let far = null;
  let lang2 = null;

  // The screen's controls are parsed inert in a template and brought to life
  // only when somebody opens them: a display that nobody touches never pays
  // for them at a load.
  function makeSettingsScreen() {
    if (more) return;
    $('app').appendChild($('settings-template').content.cloneNode(true));
    more = createMaterialSettings({
      win, doc, form: $('settings-form'), player, build: win.BUILD_N,
      today: () => isoDate(zoneParts(clock.now(), getSettings().location.tz)),
      getSettings,
      applyImported,
      dayTimes,
    });
    far = createRemoteSettings({ win, doc, form: $('settings-form'), remote, getSettings });
    lang2 = createMoreSettings({ win, doc, form: $('settings-form'), clock });
    wireSettingsForm();
  }

  function wireSettingsForm() {
    const f = $('settings-form');
    more.wire();
    far.wire();
    lang2.wire();
    f.addEventListener('submit', applySettings);
    f.highLat.addEventListener('change', showHighLatHelp);
    f.language2.addEventListener('change', showHighLatHelp);
    f.method.addEventListener('change', showCustomMethod);
    f.city.addEventListener('change', takeCity);
    f.tz.addEventListener('input', showZoneNote);
    f.placeName.addEventListener('input', showNameFit);
    $('news-list').addEventListener('input', (e) => {
      if (e.target.classList.contains('news-text')) showNewsFit(e.target.closest('.news-row'));
    });
    for (const p of ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha', 'jumuah']) f['iqmode_' + p].addEventListener('change', showIqamaFields);
    for (const p of ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha']) {
      f['iqmode_' + p].addEventListener('change', showIqamaNote);
      f['iqtime_' + p].addEventListener('input', showIqamaNote);
    }
    // Any edit makes the form unsaved; any touch keeps the panel open.
    f.addEventListener('input', () => { dirty = true; });
    f.addEventListener('change', () => { dirty = true; });
    for (const t of ['input', 'change', 'keydown', 'pointerdown', 'wheel']) $('settings').addEventListener(t, stillHere, true);
    $('settings-cancel').addEventListener('click', cancel);
    $('ask-yes').addEventListener('click', () => closeAsk(true));
    $('ask-no').addEventListener('click', () => closeAsk(false));
    $('settings-undo').addEventListener('click', takeBack);
    $('settings-reset').addEventListener('click', async () => {
      if (!(await ask('تعود كل الإعدادات إلى الافتراضي (تبقى التسجيلات). أتريد ذلك؟', 'استعادة الافتراضي'))) return;
      keepForUndo('استعادة الافتراضي');
      undo.recordings = {};
      try {
        await commit(defaultSettings(), {});
      } catch (e) {
        undo = null;
        $('settings-msg').textContent = e.message;
        return;
      }
      fillForm(getSettings());
      showUndo();
      $('settings-msg').textContent = 'أُعيدت الإعدادات إلى الافتراضي';
    });
    $('settings-exit').addEventListener('click', async () => {
      if (!(await ask('يُغلق البرنامج وتنطفئ شاشة المواقيت. أتريد إغلاقه؟', 'إغلاق البرنامج'))) return;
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
  function wireOpeners() {
    doc.addEventListener('keydown', (e) => {
      const open = $('settings');
      if (open && !open.hidden) {
        if (e.key === 'Escape') {
          if (askOpen()) closeAsk(false);
          else cancel();
        }
        return;
      }
      if (['Enter', 'F2', 's', 'S', 'س', 'ContextMenu'].includes(e.key)) {
        e.preventDefault();
        openSettings();
      }
    });

    // A long press anywhere on the display opens the settings (touch screens).
    let pressTimer = 0;
    const letGo = () => { win.clearTimeout(pressTimer); pressTimer = 0; };
    $('screen').addEventListener('pointerdown', () => {
      letGo();
      pressTimer = win.setTimeout(() => { pressTimer = 0; openSettings(); }, LONG_PRESS_MS);
    });
    for (const t of ['pointerup', 'pointercancel', 'pointerleave']) $('screen').addEventListener(t, letGo);
    doc.addEventListener('contextmenu', (e) => e.preventDefault());
  }


  return { open: openSettings, close: closeSettings, wireOpeners, dayTimes };
}
