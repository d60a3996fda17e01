// The display: the screen of the day (clock, dates, prayer cards, the
// moments of the day, announcements), written only where it changed.

import { zoneParts, digits, GREGORIAN_MONTHS, WEEKDAY_NAMES } from './calendar.mjs';
import { activeAnnouncements, announcementAt, secondsFor } from './announcements.mjs';
import { prayerEnd } from './day-modes.mjs';
import { isoDate } from './timetable.mjs';
import { word, languageAt, LANGUAGES, TURN_SECONDS, panelText } from './i18n.mjs';

export const HIGHLAT = {
  middle: 'منتصف الليل',
  seventh: 'سُبع الليل',
  angle: 'زاوية الشفق',
  lat48: 'أقرب خط عرض (48.5 درجة)',
  lat45: 'أقرب خط عرض (45 درجة)',
  lastday: 'آخر يوم اكتملت فيه الأوقات',
};
// What each rule does, shown under the choice in the settings.
// The sun's own sunrise and Maghrib stay wherever it rises and sets (but on
// a day whose night or daytime is too short for the shown times to be put in
// order, see orderedDay in astro.mjs), and no rule puts a Fajr before the
// Isha of its night.
const KEPT = ' ويبقى الشروق والغروب الحقيقيان حيث تشرق الشمس وتغرب، إلا يومًا تقصر فيه الليلة أو النهار حتى لا تترتب الأوقات المعروضة. ولا يأتي فجر قبل عشاء ليلته: إن تقاربا أو تقاطعا جُعلا بفارق دقيقة حول منتصف ما بينهما.';
const BORROWED = ' وفي يوم لا تشرق فيه الشمس أو لا تغرب يؤخذ ما ينقص من خط العرض 48.5 درجة.';
export const HIGHLAT_HELP = {
  middle: 'لا يتقدم الفجر على منتصف الليل ولا تتأخر العشاء عنه (الليل من المغرب إلى الشروق التالي).' + BORROWED + KEPT,
  seventh: 'لا يبعد الفجر عن الشروق ولا العشاء عن المغرب أكثر من سُبع الليل.' + BORROWED + KEPT,
  angle: 'لا يبعد الفجر عن الشروق ولا العشاء عن المغرب أكثر من حصة من الليل نسبتها زاوية الشفق إلى ستين.' + BORROWED + KEPT,
  lat48: 'إذا لم يغب الشفق أخذ الفجر والعشاء حصتهما من الليل عند خط العرض 48.5 درجة، وإذا لم تشرق الشمس أو لم تغرب أُخذ منه ما ينقص.' + KEPT,
  lat45: 'إذا لم يغب الشفق أخذ الفجر والعشاء حصتهما من الليل عند خط العرض 45 درجة، وإذا لم تشرق الشمس أو لم تغرب أُخذ منه ما ينقص.' + KEPT,
  lastday: 'ما لا تعطيه الشمس يؤخذ من آخر يوم اكتملت فيه الأوقات: الفجر والعشاء بمدتهما قبل الشروق وبعد المغرب، وما لا شروق له أو لا غروب ببعده عن الزوال.' + KEPT,
};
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
const MINUTE = 60000;
// An announcement is shown a line at a time at the screen's size for its
// letters (the style sheet's --w-arab or --w-latn), never smaller: there is
// no room for a second line at that size in either orientation. Its lines
// are a little more than the font's own ascent and descent high, so that the
// marks over and under a line stay inside its page.
const NEWS_LINE_HEIGHT = 1.8;

// The screen of `doc`; `getSettings` gives the settings in force.
// `pcClock()` says whether the time shown comes from the PC's clock alone.
export function createDisplay({ win, doc, getSettings, pcClock = () => false }) {
  const $ = (id) => doc.getElementById(id);
  // The settings of the render under way, and the language on the screen.
  let settings = getSettings();
  let lang = 'ar';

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

  // Hours only when there are any: "13:47", "1:05:09".
  function fmtCountdown(ms) {
    const s = Math.max(0, Math.ceil(ms / 1000));
    const h = Math.floor(s / 3600);
    const text = (h ? h + ':' : '') + two(Math.floor((s % 3600) / 60)) + ':' + two(s % 60);
    return digits(text, settings.digits);
  }

  // A prayer's name in the language on the screen; the Jumu'ah prayers of a
  // Friday with more than one are the first, the second, the third.
  function nameOf(entry) {
    if (!entry.jumuah) return word(lang, entry.prayer);
    const many = settings.jumuah && settings.jumuah.count > 1;
    return word(lang, many ? 'jumuah' + (entry.n || 1) : 'jumuah');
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
      card.innerHTML = '<div class="name fit words"></div><div class="adhan"></div><div class="iqama"></div>';
      box.appendChild(card);
      cards.set(p, {
        card, name: card.querySelector('.name'), adhan: card.querySelector('.adhan'), iqama: card.querySelector('.iqama'),
      });
    }
    dayShown = { key: null };
  }

  function renderDay(state) {
    const p = state.parts;
    const h = state.hijri;
    const jumuah = jumuahShown(state);
    const key = p.year + '-' + p.month + '-' + p.day + ' ' + h.year + '-' + h.month + '-' + h.day + ' ' + lang + ' ' + win.innerWidth + 'x' + win.innerHeight + ' ' + jumuah.length;
    if (key === dayShown.key && settings === dayShown.settings && state.shown === dayShown.shown) return;
    dayShown = { key, settings, shown: state.shown };
    const l2 = lang !== 'ar' && LANGUAGES[lang];
    const greg = l2 ? l2.weekdays[p.weekday] + ' ' + p.day + ' ' + l2.months[p.month - 1] + ' ' + p.year
      : WEEKDAY_NAMES[p.weekday] + ' ' + p.day + ' ' + GREGORIAN_MONTHS[p.month - 1] + ' ' + p.year + 'م';
    // A Latin script's dates take Latin digits.
    const dateDigits = l2 && l2.script === 'latn' ? 'latn' : settings.digits;
    setText($('date-greg'), digits(greg, dateDigits));
    // Outside the Umm al-Qura table the date is computed, and may need the
    // adjustment: the screen says so.
    const mark = h.arithmetic ? ' (حسابي)' : '';
    const hijri = l2 ? h.day + ' ' + l2.hijriMonths[h.month - 1] + ' ' + h.year + ' ' + l2.hijriEra
      : h.day + ' ' + h.monthName + ' ' + h.year + 'هـ';
    setText($('date-hijri'), digits(hijri + mark, dateDigits));
    const place = settings.location.name || '';
    setText($('place'), place);
    setData($('place'), 'script', scriptOf(place));
    for (const e of state.shown.entries) {
      const c = cards.get(e.prayer);
      if (!c || e.extra) continue;
      // A Friday of several Jumu'ah prayers: the card says when two of them
      // begin, the first two until the first is over, then the next two
      // (a card has room for two times at the size read from the hall).
      const many = e.jumuah && jumuah.length > 1;
      setClass(c.card, 'multi', many);
      setText(c.name, many ? word(lang, 'jumuah') : nameOf(e));
      setText(c.adhan, fmtTime(many ? jumuah[0].adhan : e.adhan));
      setText(c.iqama, e.prayer === 'sunrise' ? '' : fmtTime(many ? jumuah[1].adhan : e.iqama));
    }
    refit = true;
  }

  // Whether the day's texts were written anew: their widths are fitted once
  // the render is done.
  let refit = false;

  // The Jumu'ah prayers the card shows: all of them, or from the second on
  // once the first is over (its quiet and remembrance, or its iqama, prayer
  // and remembrance).
  function jumuahShown(state) {
    const all = state.shown.entries.filter((e) => e.jumuah);
    if (all.length < 3) return all;
    const first = all[0];
    const adhkar = Math.max(0, Number(settings.adhkarMinutes) || 0) * MINUTE;
    const over = first.quiet > 0 ? first.adhan + first.quiet + adhkar : prayerEnd(settings, first);
    return state.now >= over ? all.slice(1) : all;
  }

  // Whether a text typed by the mosque is written in Latin letters: its
  // first letter decides, as dir="auto" does its direction.
  function scriptOf(text) {
    const m = /[A-Za-z\u00C0-\u024F]|[\u0600-\u06FF]/.exec(text);
    return m && m[0] < '\u0600' ? 'latn' : 'arab';
  }

  // A word too wide for its box at the size that keeps it legible from the
  // back of the hall is drawn narrower, never lower: down to three quarters
  // of its width at the most (`.fit` elements).
  function fitWidths() {
    for (const el of doc.querySelectorAll('#screen .fit')) {
      el.style.transform = '';
      const room = Math.min(el.clientWidth, el.parentElement.clientWidth) - 2;
      // What a centred row overflows on both sides, as its items reach.
      let wide = el.scrollWidth;
      if (el.children.length) {
        const boxes = [...el.children].map((k) => k.getBoundingClientRect()).filter((b) => b.width > 0);
        if (boxes.length) wide = Math.max(wide, Math.max(...boxes.map((b) => b.right)) - Math.min(...boxes.map((b) => b.left)));
      }
      if (wide > room + 1 && room > 0) el.style.transform = 'scaleX(' + Math.max(0.75, room / wide).toFixed(3) + ')';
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
    lang = languageAt(settings.language2, p.second);
    const app = $('app');
    setData(app, 'lang', lang);
    setData(app, 'script', lang === 'ar' ? 'arab' : LANGUAGES[lang].script);
    setData(app, 'dir', lang === 'ar' ? 'rtl' : LANGUAGES[lang].dir);
    setData(app, 'digits', settings.digits);
    setData(app, 'prominent', settings.prominent || 'adhan');
    setClass(app, 'pc-clock', !!pcClock());
    setText($('clock-source'), word(lang, 'pcClock'));
    setText($('clock-hm'), fmtParts(p));
    renderDay(state);
    for (const e of state.shown.entries) {
      const c = cards.get(e.prayer);
      if (c) setClass(c.card, 'next', !!(state.next && state.next.adhan === e.adhan && state.next.prayer === e.prayer));
    }

    setData($('app'), 'phase', state.phase);
    if (state.next) {
      const label = word(lang, 'next', nameOf(state.next));
      if (lastWritten($('next-label')).text !== label) refit = true;
      setText($('next-label'), label);
    }
    renderTicking(p, state.next, now);
    if (state.phase === 'iqama') {
      setText($('iqama-title'), word(lang, 'iqamaFor', nameOf(state.current)));
      setText($('iqama-count'), fmtCountdown(state.current.iqama - now));
      setText($('iqama-clock'), fmtClock(now));
    }
    for (const [id, key] of [['prayer-note', 'prayerNote'], ['jumuah-title', 'jumuahTitle'], ['jumuah-note', 'jumuahNote'], ['adhkar-title', 'adhkarTitle']]) {
      setText($(id), word(lang, key));
    }
    if (state.phase === 'prayer') setText($('quiet-clock'), fmtClock(now));
    if (state.phase === 'adhkar') {
      const i = Math.floor((now - state.current.iqama) / 1000 / ADHKAR_SECONDS) % ADHKAR.length;
      setText($('adhkar-text'), ADHKAR[i]);
    }
    renderModes(state);
    if (refit) {
      refit = false;
      fitWidths();
    }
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
    return word(lang, zoneParts(ms, settings.location.tz).hour < 12 ? 'am' : 'pm');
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
      const l2 = lang !== 'ar' && LANGUAGES[lang];
      const when = l2 ? l2.weekdays[d.weekday] + ' ' + d.day + ' ' + l2.months[d.month - 1] : WEEKDAY_NAMES[d.weekday] + ' ' + d.day + ' ' + GREGORIAN_MONTHS[d.month - 1];
      put('cards-day', digits(word(lang, 'tomorrow') + when, l2 && l2.script === 'latn' ? 'latn' : settings.digits));
    }
    showNode('ramadan', !!state.ramadan);
    if (state.ramadan) {
      put('imsak-word', word(lang, 'imsak'));
      put('imsak', fmtTime(state.ramadan.imsak, false));
      put('iftar-word', word(lang, 'iftar'));
      put('iftar', fmtTime(state.ramadan.iftar, false));
    }
    if (state.phase === 'jumuah') put('jumuah-clock', fmtClock(now));
    if (state.phase === 'standby') {
      put('standby-clock', fmtClock(now));
      put('standby-next', state.next ? nameOf(state.next) + ' ' + fmtClock(state.next.adhan) : '');
    }
    renderNews(state);
  }

  // The announcement of the moment, wrapped, a line at a time.
  // Pages of the announcement shown: a long one is shown a line at a time at
  // a size read from the hall, in turn over its time, rather than made too
  // small to read or let grow over the prayer cards.
  let newsPages = 1;

  // The style sheet's size for the announcement's letters (--w-arab or
  // --w-latn, in vmin).
  const newsBase = (text) => {
    const vmin = parseFloat(win.getComputedStyle(doc.documentElement).getPropertyValue('--w-' + scriptOf(text)));
    return Math.min(win.innerWidth, win.innerHeight) * vmin / 100;
  };

  // Lays `text` out in the announcement's box `el` at `base`: its size, its
  // box cut to one page, and how many pages it takes. The screen and the
  // settings' warning both measure through here.
  function layNews(el, text, base) {
    el.textContent = text;
    el.style.maxHeight = '';
    el.scrollTop = 0;
    el.style.fontSize = base + 'px';
    // Lines of whole pixels: the pages turn by whole pixels (scrollTop), and
    // a fraction would add up to a line cut in two on a later page.
    const page = Math.ceil(base * NEWS_LINE_HEIGHT);
    el.style.lineHeight = page + 'px';
    el.style.maxHeight = page + 'px';
    return { page, pages: Math.max(1, Math.round(el.scrollHeight / page + 0.49)) };
  }

  function renderNews(state) {
    const active = announcementsOf(state);
    let a = announcementAt(active, state.now);
    showNode('news', !!a);
    newsPages = 1;
    if (!a) return;
    if (active[a.index].ruleNote && lang !== 'ar') a = { ...a, text: ruleNote(state.shown, lang) };
    const el = $('news-text');
    const base = newsBase(a.text);
    const key = a.text + '|' + base + '|' + doc.fonts.status;
    const last = lastWritten(el);
    if (last.news !== key) {
      last.news = key;
      last.text = a.text;
      const laid = layNews(el, a.text, base);
      last.pages = laid.pages;
      last.pageHeight = laid.page;
      last.page = 0;
    }
    newsPages = last.pages;
    if (newsPages === 1) return;
    const length = secondsFor(active[a.index].text) * 1000;
    const from = a.until - length;
    const page = Math.min(newsPages - 1, Math.floor(((state.now - from) / length) * newsPages));
    if (page !== last.page) {
      last.page = page;
      el.scrollTop = page * last.pageHeight;
    }
  }

  // How texts would stand on this screen, measured in the screen's own
  // boxes and fonts and put back as they were before anything is painted:
  //   news(text)  the pages an announcement takes (1 when it fits at once)
  //   name(text)  whether the mosque's name shows whole in its two lines
  function measure(fn) {
    const box = $('news');
    const el = $('news-text');
    const place = $('place');
    const was = {
      hidden: box.hidden, text: el.textContent, size: el.style.fontSize, max: el.style.maxHeight, top: el.scrollTop,
      place: place.textContent, line: el.style.lineHeight,
    };
    try {
      box.hidden = false;
      return fn(el, place);
    } finally {
      place.textContent = was.place;
      place.dataset.script = scriptOf(was.place);
      el.textContent = was.text;
      el.style.fontSize = was.size;
      el.style.lineHeight = was.line;
      el.style.maxHeight = was.max;
      el.scrollTop = was.top;
      box.hidden = was.hidden;
    }
  }

  const fits = {
    news: (text) => measure((el) => layNews(el, text, newsBase(text)).pages),
    // The style sheet keeps the name to one line and cuts what is more.
    name: (text) => measure((el, place) => {
      place.textContent = text;
      place.dataset.script = scriptOf(text);
      return place.scrollWidth <= place.clientWidth + 1;
    }),
  };

  // Which high-latitude rule gave which of the shown day's times, in words of
  // `language` ('ar', or a second language that has them).
  function ruleNote(day, language = 'ar') {
    const byRule = new Map();
    for (const e of day.entries) {
      if (!e.rule) continue;
      if (!byRule.has(e.rule)) byRule.set(e.rule, []);
      byRule.get(e.rule).push(word(language, e.prayer));
    }
    const l2 = language !== 'ar' && LANGUAGES[language];
    const parts = [];
    for (const [rule, names] of byRule) {
      let text = names.join(l2 ? ', ' : '، ') + ': ' + ((l2 && panelText(language, HIGHLAT[rule])) || HIGHLAT[rule]);
      if (rule === 'lastday' && day.carried) {
        text += ' (' + day.carried.day + ' ' + (l2 ? l2.months : GREGORIAN_MONTHS)[day.carried.month - 1] + ')';
      }
      parts.push(text);
    }
    if (!parts.length) return '';
    const text = l2 ? 'High-latitude estimate — ' + parts.join('; ') : 'تقدير خطوط العرض العليا — ' + parts.join('؛ ');
    return digits(text, l2 && l2.script === 'latn' ? 'latn' : settings.digits);
  }

  // The announcements in turn, and after them, where a high-latitude rule
  // gave a time, the note that says so: at the size read from the hall, in
  // the announcements' band (under the dates it would take the cards' room).
  // Its turn lasts as long as its Arabic words take to read.
  function announcementsOf(state) {
    const active = activeAnnouncements(settings.announcements, isoDate(state.parts), settings.role);
    const note = ruleNote(state.shown);
    return note ? active.concat([{ text: note, from: '', to: '', ruleNote: true }]) : active;
  }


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
    const lengths = [s.prayerMinutes, s.adhkarMinutes, s.jumuah && s.jumuah.quietMinutes, s.jumuah && s.jumuah.second && s.jumuah.second.quietMinutes,
      s.jumuah && s.jumuah.third && s.jumuah.third.quietMinutes, s.standby && s.standby.afterIshaMinutes,
      s.standby && s.standby.beforeFajrMinutes, s.ramadan && s.ramadan.imsakMinutes];
    if (!lengths.every(wholeMinutes)) return null;
    if (!state.days.every((day) => day.entries.every((e) => onMinute(e.adhan) && onMinute(e.iqama)))) return null;
    // The wall clock's minutes must turn with the instant's: no zone offset
    // with seconds in it (as local mean times before 1900 have).
    const p = state.parts;
    const wall = Date.UTC(p.year, p.month - 1, p.day, p.hour, p.minute, p.second);
    if ((wall - Math.floor(state.now / 1000) * 1000) % MINUTE !== 0) return null;
    if (announcementsOf(state).length > 1 || newsPages > 1) return null;
    // With a second language, the words turn every TURN_SECONDS.
    const turn = s.language2 ? TURN_SECONDS * 1000 : MINUTE;
    return {
      settings: s, from: state.now, until: state.now - (state.now % turn) + turn, next: state.next, pcClock: !!pcClock(),
      width: win.innerWidth, height: win.innerHeight,
    };
  }

  // The size is asked each second rather than left to the resize event: that
  // event waits for the next frame, and a second can fall before it.
  const samePlace = (p) => p.width === win.innerWidth && p.height === win.innerHeight;



  // The whole screen for `state`, and whether the next seconds may be
  // written alone.
  function show(state) {
    settings = getSettings();
    plan = null;
    render(state);
    plan = planFor(state);
  }

  // The plain second at `now` after one shown at `last`, when the plan made
  // at the last whole render still holds; false when a whole render is due.
  function second(now, last) {
    settings = getSettings();
    if (!(plan && plan.settings === settings && last !== null && plan.from <= last && last < now && now < plan.until && samePlace(plan))) return false;
    // A time source taken or lost changes the mark at once.
    if (plan.pcClock !== !!pcClock()) return false;
    renderTicking(zoneParts(now, settings.location.tz), plan.next, now);
    return true;
  }

  // A tick that failed leaves the last good screen, marked; the next whole
  // render puts every text back and takes the mark away.
  function stale(on) {
    setClass($('app'), 'stale', on);
    if (on) {
      plan = null;
      dayShown = { key: null };
    }
  }

  return { buildCards, show, second, stale, fits };
}
