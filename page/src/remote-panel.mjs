// The settings' section for the source from afar: the screen's own choice of
// source, its role and the fleet's heartbeat, what the source last did
// (checked, applied, refused), and the fields whose keys the source sets,
// locked with the source named beside them.

import { ROLES } from './announcements.mjs';
import { KIND_NAMES, TABS, TAB_NAMES, shortUrl, fingerprint, whenText } from './remote.mjs';
import { fillSelect } from './form.mjs';

export const ROLE_NAMES = { main: 'القاعة الرئيسية', women: 'مصلى النساء', entrance: 'المدخل', other: 'مكان آخر' };
const SIG_NAMES = { none: 'بلا توقيع', detached: 'توقيع في ملف منفصل (.sig)', embedded: 'توقيع داخل المستند' };

export function createRemoteSettings({ win, doc, form, remote, getSettings }) {
  const $ = (id) => doc.getElementById(id);


  // Only the fields the chosen kind of source uses are shown.
  function showKind() {
    const kind = form.remoteKind.value;
    const names = kind === 'json' ? ['رابط المستند'] : TABS.map((t) => 'رابط ' + TAB_NAMES[t]);
    doc.querySelectorAll('#fs-remote .remote-url').forEach((label, i) => {
      label.hidden = kind === 'off' || i >= names.length;
      label.querySelector('.remote-url-name').textContent = names[i] || '';
    });
    $('remote-signed').hidden = kind !== 'json';
  }

  // The address a locked key came from: its tab's, or the document's.
  function sourceOf(key, s) {
    if (s.remoteKind === 'json') return shortUrl(s.remoteUrls[0]);
    const tab = key === 'announcements' || key === 'timetable' ? key : 'settings';
    return shortUrl(s.remoteUrls[TABS.indexOf(tab)] || '');
  }

  function lockNote(el, text) {
    const note = doc.createElement('span');
    note.className = 'help locked-note';
    note.textContent = text;
    el.after(note);
  }

  // The fields of the keys the source sets: shown, not editable, with where
  // they come from. A whole list (announcements, the table) locks its part.
  function showLocked(s, fieldOf) {
    for (const el of doc.querySelectorAll('#settings-form .locked-note')) el.remove();
    for (const el of doc.querySelectorAll('#settings-form [data-locked]')) { el.disabled = false; el.removeAttribute('data-locked'); }
    const parts = { announcements: ['#fs-news textarea, #fs-news input, #fs-news button', '#news-list'], timetable: ['[name="tableFile"], #table-clear', '#table-status'] };
    for (const key of remote.locked()) {
      const from = 'يضبطه المصدر: ' + sourceOf(key, s);
      if (parts[key]) {
        for (const el of doc.querySelectorAll(parts[key][0])) { el.disabled = true; el.setAttribute('data-locked', ''); }
        lockNote($(parts[key][1].slice(1)), from);
        continue;
      }
      const el = fieldOf(key);
      if (!el) continue;
      el.disabled = true;
      el.setAttribute('data-locked', '');
      lockNote(el, from);
    }
  }

  function line(text, bad) {
    const el = doc.createElement('div');
    el.textContent = text;
    if (bad) el.className = 'error';
    return el;
  }

  // What the source last did, at a glance.
  function showStatus() {
    const box = $('remote-status');
    if (!box) return;
    const st = remote.status();
    const s = getSettings();
    box.textContent = '';
    if (st.kind === 'off') {
      box.appendChild(line('لا مصدر: الإعدادات كلها من هذه الشاشة'));
      return;
    }
    // The addresses after a colon, not a dash: a dash and Latin after it is
    // how the panel writes a text already in both languages.
    box.appendChild(line('المصدر: ' + KIND_NAMES[st.kind] + ': ' + st.urls.map(shortUrl).join('، ')));
    if (st.kind === 'json' && s.remoteSig !== 'none') {
      const keyLine = line('بصمة مفتاح التوقيع: …');
      keyLine.id = 'remote-fingerprints';
      box.appendChild(keyLine);
      Promise.all(st.keys.map((k) => fingerprint(win, k))).then((fps) => {
        keyLine.textContent = 'بصمة مفتاح التوقيع (SHA-256): ' + fps.join('، ');
      }).catch(() => { keyLine.textContent = 'بصمة مفتاح التوقيع: تعذر حسابها'; });
    }
    box.appendChild(line('آخر تحقق ناجح: ' + whenText(st.checked, s)));
    box.appendChild(line('آخر تغيير أُخذ: ' + whenText(st.applied, s) + (st.serial ? ' (الرقم التسلسلي ' + st.serial + ')' : '')));
    if (st.locked.length) box.appendChild(line('يضبط المصدر ' + st.locked.length + ' من الإعدادات، وهي مقفلة هنا'));
    if (st.error) box.appendChild(line('آخر خطأ: ' + st.error.text + ' (' + whenText(st.error.at, s) + ')', true));
    if (st.stale) box.appendChild(line('لم يُتحقق من المصدر منذ أكثر من 48 ساعة: على الشاشة علامة صغيرة، والأوقات تُحسب هنا', true));
  }

  let lastFieldOf = null;

  function fill(s, fieldOf) {
    lastFieldOf = fieldOf;
    fillSelect(doc, form.remoteKind, Object.keys(KIND_NAMES).map((k) => [k, KIND_NAMES[k]]), s.remoteKind);
    fillSelect(doc, form.remoteSig, Object.keys(SIG_NAMES).map((k) => [k, SIG_NAMES[k]]), s.remoteSig);
    fillSelect(doc, form.role, ROLES.map((r) => [r, ROLE_NAMES[r]]), s.role);
    s.remoteUrls.forEach((u, i) => { form['remoteUrl' + i].value = u; });
    s.remoteKeys.forEach((k, i) => { form['remoteKey' + i].value = k; });
    form.remoteMosque.value = s.remoteMosque;
    form.fleetPing.value = s.fleetPing;
    showKind();
    showLocked(s, fieldOf);
    showStatus();
  }

  // The form's values into `s`, as typed, for the settings' check.
  function read(s) {
    const kind = form.remoteKind.value;
    s.remoteKind = kind;
    s.remoteUrls = [0, 1, 2].map((i) => (kind === 'json' && i > 0 ? '' : form['remoteUrl' + i].value.trim()));
    s.remoteSig = form.remoteSig.value;
    s.remoteKeys = [0, 1].map((i) => form['remoteKey' + i].value.trim());
    s.remoteMosque = form.remoteMosque.value.trim();
    s.role = form.role.value;
    s.fleetPing = form.fleetPing.value.trim();
    return s;
  }

  function wire() {
    form.remoteKind.addEventListener('change', showKind);
    // A source applied while the settings are open shows at once.
    remote.onChange(() => {
      if ($('settings') && !$('settings').hidden) {
        showStatus();
        if (lastFieldOf) showLocked(getSettings(), lastFieldOf);
      }
    });
  }

  return { fill, read, wire, showStatus };
}
