// The settings panel's section for the screen's second language, the time
// that stands out on the cards, the Jumu'ah prayers of a Friday, and the
// mark of a time that comes from the PC's clock alone; and the panel's texts
// in the second language (i18n.mjs), shown beside the Arabic ones.

import { LANGUAGES, LANGUAGES2, PANEL, panelText, both, isolate } from './i18n.mjs';
import { fillSelect } from './form.mjs';

export function createMoreSettings({ win, doc, form, clock }) {
  const $ = (id) => doc.getElementById(id);


  function fill(s) {
    fillSelect(doc, form.language2, LANGUAGES2.map((k) => [k, k ? LANGUAGES[k].name : 'العربية وحدها']), s.language2);
    fillSelect(doc, form.prominent, [['adhan', 'الأذان'], ['iqama', 'الإقامة']], s.prominent);
    const j = s.jumuah;
    fillSelect(doc, form.jumuahCount, [[1, '1'], [2, '2'], [3, '3']], j.count);
    fillSelect(doc, form.jumuahStartMode, [['adhan', 'عند أذان الظهر'], ['fixed', 'وقت ثابت']], j.start.mode);
    form.jumuahStart.value = j.start.time;
    for (const [n, k] of [[2, 'second'], [3, 'third']]) {
      form['jumuah' + n + 'Start'].value = j[k].start;
      form['jumuah' + n + 'Iqama'].value = j[k].iqamaMinutes;
      form['jumuah' + n + 'Quiet'].value = j[k].quietMinutes;
    }
    showRows();
    showClock();
  }

  const typed = (v) => (String(v).trim() === '' ? NaN : Number(v));

  function read(s) {
    s.language2 = form.language2.value;
    s.prominent = form.prominent.value;
    const j = s.jumuah;
    j.count = Number(form.jumuahCount.value);
    j.start = { mode: form.jumuahStartMode.value, time: form.jumuahStart.value || j.start.time };
    for (const [n, k] of [[2, 'second'], [3, 'third']]) {
      j[k] = {
        start: form['jumuah' + n + 'Start'].value || j[k].start,
        iqamaMinutes: typed(form['jumuah' + n + 'Iqama'].value),
        quietMinutes: typed(form['jumuah' + n + 'Quiet'].value),
      };
    }
  }

  // Only the prayers counted can be edited, and the first one's time only
  // when it is fixed.
  function showRows() {
    const count = Number(form.jumuahCount.value);
    for (const row of doc.querySelectorAll('.jumuah-table tr[data-n]')) {
      for (const el of row.querySelectorAll('input')) el.disabled = Number(row.dataset.n) > count;
    }
    form.jumuahStart.disabled = form.jumuahStartMode.value !== 'fixed';
  }

  function showClock() {
    const pc = clock.pcAlone();
    const note = $('clock-note');
    note.textContent = translated(pc ? 'الوقت من ساعة الجهاز وحدها: لم ينجح طلب الوقت في آخر يوم' : 'الوقت من خادم الوقت');
    note.classList.toggle('warn', pc);
  }

  // The language the panel speaks beside Arabic: the one chosen in the form.
  const lang = () => form.language2.value;
  const translated = (text) => both(lang(), text);

  // Every Arabic text of the panel gets its second-language wording after
  // it: text nodes in an element of their own that follows them, choices of
  // the lists in their own text. Done again whenever the lists are filled
  // or the language changes.
  // Texts the panel's script writes later (statuses, notes, errors) are
  // given theirs as they come. Nothing is written where nothing changes, so
  // the panel's own writes here end the round.
  function translate() {
    const l = lang();
    for (const o of doc.querySelectorAll('#settings option')) {
      if (!o.dataset.ar) o.dataset.ar = o.textContent;
      const city = PANEL[l] && o.parentElement.name === 'city' && PANEL[l].cities[o.value];
      const want = city ? o.dataset.ar + ' — ' + isolate(city) : both(l, o.dataset.ar);
      if (o.textContent !== want) o.textContent = want;
    }
    const walker = doc.createTreeWalker($('settings'), 4);
    const nodes = [];
    for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
    for (const n of nodes) {
      const parent = n.parentElement;
      if (!parent || parent.closest('option, .tr, textarea, #host-info, #ov-list')) continue;
      const next = n.nextSibling;
      const had = next && next.nodeType === 1 && next.classList.contains('tr') ? next : null;
      // A text written in both already (both()) has its second language.
      const other = l && !/ — .*[A-Za-z]/.test(n.data) ? panelText(l, n.data) : '';
      if (!other) {
        if (had) had.remove();
        continue;
      }
      if (had) {
        if (had.textContent !== other) had.textContent = other;
        continue;
      }
      const span = doc.createElement('bdi');
      span.className = 'tr';
      span.lang = l;
      span.dir = LANGUAGES[l].dir;
      span.textContent = other;
      n.after(span);
    }
  }

  let queued = false;
  function watch() {
    new win.MutationObserver(() => {
      if (queued) return;
      queued = true;
      win.queueMicrotask(() => { queued = false; translate(); });
    }).observe($('settings'), { childList: true, characterData: true, subtree: true });
  }

  function wire() {
    form.jumuahCount.addEventListener('change', showRows);
    form.jumuahStartMode.addEventListener('change', showRows);
    form.language2.addEventListener('change', () => { showClock(); translate(); });
    watch();
  }

  // The form field of each key of this section.
  function fieldOf(key) {
    const named = {
      language2: 'language2', prominent: 'prominent', 'jumuah.count': 'jumuahCount', 'jumuah.start.mode': 'jumuahStartMode',
      'jumuah.start.time': 'jumuahStart',
    }[key];
    if (named) return form[named];
    const m = /^jumuah\.(second|third)\.(start|iqamaMinutes|quietMinutes)$/.exec(key);
    if (m) return form['jumuah' + (m[1] === 'second' ? 2 : 3) + { start: 'Start', iqamaMinutes: 'Iqama', quietMinutes: 'Quiet' }[m[2]]];
    return null;
  }

  return { fill, read, wire, translate, translated, fieldOf };
}
