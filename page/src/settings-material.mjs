// The parts of the settings screen for the mosque's own material: its
// recordings and volume, its announcements, Ramadan, Jumu'ah and the night,
// its timetable and the days set by hand, and the settings file. Changes wait
// in a draft until the settings are saved; a settings file is taken at once,
// whole, once it has been checked.

import { parseTimetableCsv, coverage, TIME_COLUMNS, IQAMA_PRAYERS, checkDay, dateOfIso } from './timetable.mjs';
import { refusedText } from './settings.mjs';
import { SLOTS, SLOT_NAMES, checkRecording, decodes, MAX_BYTES } from './sounds.mjs';
import { exportText, importText, FILE_NAME, MAX_FILE_BYTES } from './settings-file.mjs';

const NAMES = { fajr: 'الفجر', sunrise: 'الشروق', dhuhr: 'الظهر', asr: 'العصر', maghrib: 'المغرب', isha: 'العشاء' };

// Words for what the imported table covers, and whether it needs attention.
export function coverageText(cov) {
  if (!cov) return { text: 'لا يوجد جدول مستورد: الأوقات بالحساب', warn: false };
  let text = 'الجدول من ' + cov.first + ' إلى ' + cov.last + ' (' + cov.count + ' يومًا';
  text += cov.missing ? '، تنقصه ' + cov.missing + ' أيام تُحسب' : '';
  text += ')';
  if (cov.over) text += ' — انتهى الجدول، والأوقات الآن بالحساب';
  else if (cov.warn) text += ' — ينتهي الجدول بعد ' + cov.daysLeft + ' يومًا، فاستورد جدولًا جديدًا';
  return { text, warn: cov.over || cov.warn };
}

export const MAX_TABLE_BYTES = 4 * 1024 * 1024;

// A timetable's text: UTF-8, or else Windows-1256 (what Excel writes on an
// Arabic Windows, and which gives every byte a character); { text: null }
// where the browser lacks that code page.
export function decodeTable(bytes) {
  try {
    return { text: new TextDecoder('utf-8', { fatal: true }).decode(bytes), encoding: 'utf-8' };
  } catch (e) {
    // Not UTF-8: the Arabic Windows code page, where the browser has it.
  }
  try {
    return { text: new TextDecoder('windows-1256', { fatal: true }).decode(bytes), encoding: 'windows-1256' };
  } catch (e) {
    return { text: null, encoding: '' };
  }
}

export function createMaterialSettings({ win, doc, form, player, today, build, getSettings, applyImported, dayTimes }) {
  const $ = (id) => doc.getElementById(id);
  let draft = { timetable: {}, overrides: {} };
  let pending = {};

  function status(id, text, bad) {
    const el = $(id);
    el.textContent = text;
    el.classList.toggle('error', !!bad);
  }

  function showTable() {
    const c = coverageText(coverage(draft.timetable, today()));
    status('table-status', c.text, c.warn);
  }

  function showOverrides() {
    const list = $('ov-list');
    list.textContent = '';
    for (const iso of Object.keys(draft.overrides).sort()) {
      const day = draft.overrides[iso];
      const row = doc.createElement('div');
      row.className = 'ov-row';
      const parts = TIME_COLUMNS.filter((p) => day[p]).map((p) => NAMES[p] + ' ' + day[p]);
      for (const p of IQAMA_PRAYERS) if (day.iqama && day.iqama[p]) parts.push('إقامة ' + NAMES[p] + ' ' + day.iqama[p]);
      const text = doc.createElement('span');
      text.textContent = iso + ': ' + parts.join('، ');
      const del = doc.createElement('button');
      del.type = 'button';
      del.textContent = 'حذف';
      del.addEventListener('click', () => { delete draft.overrides[iso]; showOverrides(); });
      row.append(text, del);
      list.appendChild(row);
    }
  }

  function fillOverrideFields() {
    const day = draft.overrides[form.ov_date.value] || {};
    for (const p of TIME_COLUMNS) form['ov_' + p].value = day[p] || '';
    for (const p of IQAMA_PRAYERS) form['ovq_' + p].value = (day.iqama && day.iqama[p]) || '';
  }

  function setOverride() {
    const iso = form.ov_date.value;
    if (!dateOfIso(iso)) { status('table-status', 'اختر يومًا لتعديل أوقاته', true); return; }
    const day = {};
    for (const p of TIME_COLUMNS) if (form['ov_' + p].value) day[p] = form['ov_' + p].value.slice(0, 5);
    for (const p of IQAMA_PRAYERS) {
      if (!form['ovq_' + p].value) continue;
      day.iqama = day.iqama || {};
      day.iqama[p] = form['ovq_' + p].value.slice(0, 5);
    }
    if (!Object.keys(day).length) { status('table-status', 'أدخل وقتًا واحدًا على الأقل لهذا اليوم', true); return; }
    // The day's other times (the table's or the calculation's) judge the
    // ones typed: a Maghrib typed on a 12-hour clock comes before Asr.
    const others = { ...draft.overrides };
    delete others[iso];
    const base = dayTimes({ ...getSettings(), timetable: draft.timetable, overrides: others }, dateOfIso(iso));
    const checked = checkDay(day, false, base);
    if (checked.error) { status('table-status', 'لم يُعتمد اليوم ' + iso + ': ' + checked.error, true); return; }
    draft.overrides[iso] = checked.day;
    showOverrides();
    showTable();
  }

  function recordingName(slot) {
    const row = form.querySelector('tr[data-slot="' + slot + '"] .rec-name');
    const p = pending[slot];
    const kept = player.recordings()[slot];
    if (p === null) row.textContent = 'النغمة (يُحذف التسجيل عند الحفظ)';
    else if (p) row.textContent = p.name + ' (يُحفظ عند الحفظ)';
    else row.textContent = kept ? kept.name : 'النغمة';
  }

  function addNewsRow(item) {
    const row = doc.createElement('div');
    row.className = 'news-row';
    row.innerHTML = '<textarea class="news-text" rows="2" dir="auto"></textarea>'
      + '<label>من <input class="news-from" type="date"></label><label>إلى <input class="news-to" type="date"></label>'
      + '<button type="button" class="news-del">حذف</button>';
    row.querySelector('.news-text').value = item.text;
    row.querySelector('.news-from').value = item.from;
    row.querySelector('.news-to').value = item.to;
    row.querySelector('.news-del').addEventListener('click', () => row.remove());
    $('news-list').appendChild(row);
  }

  function fill(s) {
    draft = { timetable: s.timetable, overrides: { ...s.overrides } };
    pending = {};
    form.volume.value = s.volume;
    $('volume-shown').textContent = s.volume + '%';
    for (const p of IQAMA_PRAYERS) form['iqsound_' + p].checked = s.iqamaSounds[p] !== false;
    form.ramadanOn.checked = s.ramadan.enabled;
    form.imsakMinutes.value = s.ramadan.imsakMinutes;
    form.jumuahQuiet.value = s.jumuah.quietMinutes;
    form.standbyOn.checked = s.standby.enabled;
    form.standbyAfter.value = s.standby.afterIshaMinutes;
    form.standbyBefore.value = s.standby.beforeFajrMinutes;
    $('news-list').textContent = '';
    for (const a of s.announcements) addNewsRow(a);
    form.ov_date.value = today();
    fillOverrideFields();
    showOverrides();
    showTable();
    for (const slot of SLOTS) recordingName(slot);
    status('file-status', '', false);
    const failed = player.failures();
    status('rec-status', failed.length
      ? 'تعذر تشغيل ' + [...new Set(failed.map((f) => SLOT_NAMES[f.slot] + ' "' + f.name + '"'))].join('، ') + '، فشُغّلت النغمة بدلًا منه. اختر تسجيلًا آخر.'
      : '', failed.length > 0);
  }

  // A number typed in the form; an empty field is no number.
  const typed = (v) => (String(v).trim() === '' ? NaN : Number(v));

  // The form's values into the settings `s`, as typed: the settings' own
  // check judges them with everything else.
  function read(s) {
    s.volume = typed(form.volume.value);
    for (const p of IQAMA_PRAYERS) s.iqamaSounds[p] = form['iqsound_' + p].checked;
    s.ramadan = { enabled: form.ramadanOn.checked, imsakMinutes: typed(form.imsakMinutes.value) };
    s.jumuah.quietMinutes = typed(form.jumuahQuiet.value);
    s.standby = {
      enabled: form.standbyOn.checked,
      afterIshaMinutes: typed(form.standbyAfter.value),
      beforeFajrMinutes: typed(form.standbyBefore.value),
    };
    // Every row as it stands, empty ones too, so that a refusal names its row.
    s.announcements = [...doc.querySelectorAll('#news-list .news-row')].map((row) => ({
      text: row.querySelector('.news-text').value,
      from: row.querySelector('.news-from').value,
      to: row.querySelector('.news-to').value,
    }));
    s.timetable = draft.timetable;
    s.overrides = draft.overrides;
    return s;
  }

  // The recordings chosen or removed since the form was filled.
  function pendingRecordings() {
    return pending;
  }

  function download(text) {
    const url = win.URL.createObjectURL(new win.Blob([text], { type: 'application/json' }));
    const a = doc.createElement('a');
    a.href = url;
    a.download = FILE_NAME;
    doc.body.appendChild(a);
    a.click();
    a.remove();
    win.setTimeout(() => win.URL.revokeObjectURL(url), 60000);
  }

  function wire() {
    form.tableFile.addEventListener('change', async () => {
      const file = form.tableFile.files[0];
      form.tableFile.value = '';
      if (!file) return;
      // Ten years of days fit in well under this; a bigger file is refused
      // before it is read.
      if (file.size > MAX_TABLE_BYTES) { status('table-status', 'لم يُستورد الجدول: الملف أكبر من أن يكون جدول مواقيت', true); return; }
      const { text, encoding } = decodeTable(new Uint8Array(await file.arrayBuffer()));
      if (text === null) { status('table-status', 'لم يُستورد الجدول: ترميز الملف ليس UTF-8 ولا Windows-1256، فاحفظه من جديد بترميز UTF-8', true); return; }
      const r = parseTimetableCsv(text);
      const said = encoding === 'utf-8' ? '' : ' (قُرئ الملف بترميز Windows-1256 لا UTF-8)';
      if (!r.ok) { status('table-status', 'لم يُستورد الجدول: ' + r.error + said, true); return; }
      draft.timetable = r.days;
      const c = coverageText(coverage(r.days, today()));
      status('table-status', 'قُرئ الجدول كاملًا، ويُعتمد عند الحفظ' + said + '. ' + c.text, c.warn);
    });
    $('table-clear').addEventListener('click', () => { draft.timetable = {}; showTable(); });
    form.ov_date.addEventListener('change', fillOverrideFields);
    $('ov-set').addEventListener('click', setOverride);
    $('ov-clear').addEventListener('click', () => {
      delete draft.overrides[form.ov_date.value];
      fillOverrideFields();
      showOverrides();
    });
    for (const slot of SLOTS) {
      const row = form.querySelector('tr[data-slot="' + slot + '"]');
      const input = form['rec_' + slot];
      input.addEventListener('change', async () => {
        const file = input.files[0];
        input.value = '';
        if (!file) return;
        // The size first: a huge file is never read whole.
        if (file.size > MAX_BYTES) { status('settings-msg', 'الملف "' + file.name + '" أكبر من 16 ميغابايت', true); return; }
        const checked = checkRecording(file.name, file.type, await file.arrayBuffer());
        if (!checked.ok) { status('settings-msg', checked.error, true); return; }
        if (!(await decodes(win, checked.rec.data))) {
          status('settings-msg', 'لا يمكن تشغيل الملف "' + file.name + '": ليس صوتًا أو صوته تالف، فلم يُؤخذ', true);
          return;
        }
        pending[slot] = checked.rec;
        recordingName(slot);
      });
      row.querySelector('.rec-test').addEventListener('click', () => player.playSlot(slot, pending[slot], Number(form.volume.value)));
      row.querySelector('.rec-clear').addEventListener('click', () => { pending[slot] = null; recordingName(slot); });
    }
    form.volume.addEventListener('input', () => { $('volume-shown').textContent = form.volume.value + '%'; });
    $('rec-stop').addEventListener('click', () => player.stop());
    $('news-add').addEventListener('click', () => addNewsRow({ text: '', from: '', to: '' }));
    $('file-export').addEventListener('click', () => {
      download(exportText(getSettings(), player.recordings(), build));
      status('file-status', 'صُدّرت الإعدادات المحفوظة إلى الملف ' + FILE_NAME, false);
    });
    form.settingsFile.addEventListener('change', async () => {
      const file = form.settingsFile.files[0];
      form.settingsFile.value = '';
      if (!file) return;
      if (file.size > MAX_FILE_BYTES) { status('file-status', 'الملف أكبر من أن يكون ملف إعدادات لشاشة المواقيت، ولم يُستورد منه شيء', true); return; }
      const r = importText(await file.text());
      if (!r.ok) { status('file-status', r.error, true); return; }
      // A recording in the file must play here, as one chosen above must.
      for (const rec of Object.values(r.recordings)) {
        if (!(await decodes(win, rec.data))) {
          status('file-status', 'لا يمكن تشغيل التسجيل "' + rec.name + '" في الملف: ليس صوتًا أو صوته تالف، فلم يُستورد منه شيء', true);
          return;
        }
      }
      try {
        if (!(await applyImported(r.settings, r.recordings))) { status('file-status', 'لم يُستورد الملف', false); return; }
      } catch (e) {
        status('file-status', 'لم يُستورد الملف: ' + e.message, true);
        return;
      }
      const left = r.refused.length ? ' — لم يؤخذ منه (بقيت على الافتراضي): ' + refusedText(r.refused) : '';
      status('file-status', 'استُوردت الإعدادات من الملف ' + file.name + left, !!left);
    });
  }

  return { fill, read, wire, pendingRecordings };
}
