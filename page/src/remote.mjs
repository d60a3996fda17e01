// Settings from afar: the host fetches the mosque's published source (the
// tabs of a spreadsheet as CSV, or one JSON document, signed or not) into its
// app folder, and the page reads what it stored, checks it through the same
// description and check as every other way in, and takes it whole or not at
// all. Keys the source sets are locked on this screen; keys it leaves out
// stay this screen's own, and so do the screen's own keys (PER_SCREEN).

import { parseReply } from './bridge.mjs';
import { DESCRIPTION, PER_SCREEN, CITIES, checkSettings, refusedText, fault } from './settings.mjs';
import { ROLES, goodRoles } from './announcements.mjs';
import { parseTimetableCsv, cleanDays, parseDate, dateOrder, isoDate, parseTime, dateOfIso } from './timetable.mjs';
import { zoneParts, digits } from './calendar.mjs';

// How often the page asks the host what it holds: a question answered from
// the host's memory, so cheap; the host's own polling of the source is what
// runs every few minutes.
export const POLL_MS = 30000;
// After this long without a successful check the wall screen carries a mark.
export const STALE_MS = 48 * 3600000;
// A document issued this far ahead of the screen's clock is still taken: the
// publisher's clock and this one differ by a little.
export const ISSUED_SLACK_MS = 5 * 60000;
// The fleet's heartbeat, at a random point of this span each time.
export const PING_MIN_MS = 10 * 60000;
export const PING_MAX_MS = 15 * 60000;
// The host stores no body above this; the page reads no more either.
export const MAX_BODY_BYTES = 1024 * 1024;
export const STATE_KEY = 'tovira.remote';
export const SCHEMA_VERSION = 1;
// The spreadsheet's tabs, in the order of their addresses in the settings.
export const TABS = ['settings', 'timetable', 'announcements'];
const MAX_LINE = 4000;

export const TAB_NAMES = { settings: 'ورقة الإعدادات', timetable: 'ورقة الجدول', announcements: 'ورقة الإعلانات' };
export const KIND_NAMES = { off: 'لا مصدر (الإعدادات من هذه الشاشة)', sheet: 'جدول بيانات منشور (CSV)', json: 'مستند JSON' };

// The host's short codes of a failed check, in words for the settings.
const HOST_ERRORS = {
  net: 'تعذر الوصول إلى المصدر (لا شبكة أو الخادم لا يجيب)',
  timeout: 'انتهت مهلة الاتصال بالمصدر',
  'too-big': 'ما أرسله المصدر أكبر من 1 ميغابايت، فلم يؤخذ',
  redirect: 'أعاد المصدر التوجيه مرات كثيرة أو إلى رابط غير آمن (http)، فلم يؤخذ',
  tls: 'تعذر الاتصال الآمن بالمصدر (الشهادة أو TLS)',
  signature: 'توقيع المستند غير صحيح أو مفقود، فلم يؤخذ',
  envelope: 'غلاف المستند الموقّع غير صحيح، فلم يؤخذ',
  config: 'رفض البرنامج المضيف إعداد المصدر (راجع الروابط والمفاتيح)',
  store: 'تعذر حفظ ما جاء من المصدر على هذا الحاسوب (القرص ممتلئ أو ملف مشغول)، وبقيت النسخة السابقة',
  content: 'ما أرسله المصدر ليس ما يُنتظر منه (صفحة ويب بدل ملف CSV، أو مستند ليس JSON)، فلم يؤخذ',
};

export function hostErrorText(code) {
  const c = String(code || '');
  if (!c) return '';
  if (HOST_ERRORS[c]) return HOST_ERRORS[c];
  const m = /^http-(\d{3})$/.exec(c);
  if (m) {
    const why = { 404: ' (غير موجود: هل ما زالت الورقة منشورة؟)', 403: ' (ممنوع)', 429: ' (طلبات كثيرة، يُعاد لاحقًا)', 500: ' (خطأ في الخادم)', 503: ' (الخادم مشغول، يُعاد لاحقًا)' }[m[1]] || '';
    return 'أجاب خادم المصدر بالرمز ' + m[1] + why;
  }
  return 'خطأ من البرنامج المضيف: ' + c.replace(/[^A-Za-z0-9._-]/g, '').slice(0, 40);
}

// ---- the source as the host is told it -----------------------------------

// The members of the `remote:` command: only the addresses and keys given.
export function remoteConfig(s) {
  return {
    kind: s.remoteKind,
    urls: s.remoteKind === 'off' ? [] : s.remoteUrls.filter(Boolean),
    sig: s.remoteKind === 'json' ? s.remoteSig : 'none',
    keys: s.remoteKind === 'json' && s.remoteSig !== 'none' ? s.remoteKeys.filter(Boolean) : [],
    ping: s.fleetPing,
  };
}

// Which tab each file the host stored stands for: the tabs whose address is
// filled, in order (the host is given only those).
export function tabsOf(s) {
  if (s.remoteKind === 'json') return ['json'];
  return TABS.filter((t, i) => s.remoteUrls[i]);
}

// Host and path of an address, for the settings to show (no query: it adds
// nothing a person checks).
export function shortUrl(u) {
  try {
    const url = new URL(u);
    return url.host + url.pathname;
  } catch (e) {
    return String(u).slice(0, 60);
  }
}

// ---- reading a published CSV tab, strictly --------------------------------

// A spreadsheet's published value is never a formula, nor one of its error
// values: a cell like that is a sheet that went wrong (or a trap for a
// spreadsheet the text might be opened in again).
const FORMULA = /^[=@]/;
const SHEET_ERROR = /^#(REF!|N\/A|VALUE!|NAME\?|DIV\/0!|NUM!|NULL!|ERROR!)|^Loading\.\.\.$/i;

class SheetError extends Error {}

// Rows of cells of a CSV text, as a spreadsheet publishes it: comma
// separated, a cell in double quotes where it holds a comma, a quote ("")
// or a line break. A quote anywhere else, an unclosed quote, a formula or a
// spreadsheet error value, and a web page instead of CSV are refused.
export function readSheetCsv(text, what) {
  const t = String(text).replace(/^\uFEFF/, '');
  if (/^\s*</.test(t)) throw new SheetError(what + ': وصلت صفحة ويب لا ملف CSV (انشر الورقة بصيغة CSV)');
  const rows = [];
  let row = [];
  let cell = '';
  let quoted = false;
  let wasQuoted = false;
  let line = 1;
  let lineLength = 0;
  const end = () => {
    const v = wasQuoted ? cell : cell.trim();
    if (FORMULA.test(v) || SHEET_ERROR.test(v.trim())) throw new SheetError(what + '، السطر ' + line + ': في الخلية صيغة أو خطأ من الجدول ("' + cut(v) + '")');
    row.push(wasQuoted ? v.replace(/\s*[\r\n]+\s*/g, ' ').trim() : v);
    cell = '';
    wasQuoted = false;
  };
  for (let i = 0; i < t.length; i++) {
    const c = t[i];
    if (++lineLength > MAX_LINE) throw new SheetError(what + '، السطر ' + line + ': أطول من ' + MAX_LINE + ' حرف');
    if (quoted) {
      if (c === '"' && t[i + 1] === '"') { cell += '"'; i++; }
      else if (c === '"') {
        quoted = false;
        const next = t[i + 1];
        if (next !== undefined && next !== ',' && next !== '\r' && next !== '\n') throw new SheetError(what + '، السطر ' + line + ': علامة تنصيص في غير موضعها');
      } else cell += c;
      continue;
    }
    if (c === '"') {
      if (cell.trim() !== '') throw new SheetError(what + '، السطر ' + line + ': علامة تنصيص في غير موضعها');
      quoted = true;
      wasQuoted = true;
      cell = '';
    } else if (c === ',') end();
    else if (c === '\r' || c === '\n') {
      if (c === '\r' && t[i + 1] === '\n') i++;
      end();
      rows.push({ line, cells: row });
      row = [];
      line++;
      lineLength = 0;
    } else cell += c;
  }
  if (quoted) throw new SheetError(what + '، السطر ' + line + ': علامة تنصيص لم تُغلق');
  if (cell !== '' || row.length) { end(); rows.push({ line, cells: row }); }
  return rows.filter((r) => r.cells.some((x) => x !== ''));
}

function cut(text) {
  const s = String(text);
  return s.length > 40 ? s.slice(0, 40) + '…' : s;
}

const norm = (h) => String(h).trim().toLowerCase();

// The header's columns by name; every one of `need` must be there.
function columns(rows, need, words, what) {
  if (!rows.length) throw new SheetError(what + ': الورقة فارغة');
  const header = rows[0].cells.map(norm);
  const at = {};
  for (const col of need) {
    const i = header.findIndex((h) => words[col].includes(h));
    if (i < 0) throw new SheetError(what + ': ينقصها العمود "' + col + '" في سطر العناوين');
    at[col] = i;
  }
  return at;
}

const YES = ['true', 'yes', '1', 'نعم', 'صحيح'];
const NO = ['false', 'no', '0', 'لا', 'خطأ'];

// A spreadsheet set to Arabic may write its numbers in Arabic-Indic digits.
const western = (text) => text.replace(/[\u0660-\u0669\u06F0-\u06F9]/g, (d) => String((d.charCodeAt(0) & 0xf) % 10));

// A cell's text as the value its key takes: numbers and yes/no read as
// such, a time in the spreadsheet's forms read as "HH:MM"; anything else
// stays text, for the settings' check to judge.
function typedValue(kind, text) {
  if (kind === 'int' || kind === 'number') return /^[+-]?\d+(\.\d+)?$/.test(western(text)) ? Number(western(text)) : text;
  if (kind === 'bool') {
    const t = text.toLowerCase();
    return YES.includes(t) ? true : NO.includes(t) ? false : text;
  }
  if (kind === 'time') return parseTime(text) || text;
  return text;
}

const KEY_WORDS = { key: ['key', 'المفتاح', 'الإعداد'], value: ['value', 'القيمة'] };

// The settings tab: rows of key and value (a third column, a note for the
// person filling it, is not read). The schema row says which template the
// sheet was copied from. A value left empty leaves the key to the screen.
export function readSettingsTab(text) {
  const what = TAB_NAMES.settings;
  const rows = readSheetCsv(text, what);
  const at = columns(rows, ['key', 'value'], KEY_WORDS, what);
  const values = {};
  const refused = [];
  let schema = null;
  for (const { line, cells } of rows.slice(1)) {
    const key = (cells[at.key] || '').trim();
    const value = (cells[at.value] || '').trim();
    if (key === '') continue;
    if (key === 'schema') { schema = value; continue; }
    if (value === '') continue;
    const why = remoteKeyFault(key);
    if (why) { refused.push({ key, value, why }); continue; }
    if (Object.prototype.hasOwnProperty.call(values, key)) { refused.push({ key, value, why: 'مكرر في السطر ' + line }); continue; }
    values[key] = typedValue(DESCRIPTION[key].kind, value);
  }
  if (schema !== String(SCHEMA_VERSION)) throw new SheetError(what + ': ليست من قالب هذه النسخة (schema ' + (schema === null ? 'مفقود' : cut(schema)) + '، المطلوب ' + SCHEMA_VERSION + ')');
  if (refused.length) throw new SheetError(what + ': ' + refusedText(refused));
  return values;
}

// Why a key may not come from a remote document, or ''.
function remoteKeyFault(key) {
  if (!Object.prototype.hasOwnProperty.call(DESCRIPTION, key)) return 'إعداد لا تعرفه هذه النسخة';
  if (PER_SCREEN.includes(key)) return 'يُضبط على كل شاشة بنفسها ولا يؤخذ من المصدر';
  if (['announcements', 'timetable', 'overrides'].includes(key)) return 'له ورقته أو لا يؤخذ من المصدر';
  return '';
}

const NEWS_WORDS = { text: ['text', 'النص', 'الإعلان'], from: ['from', 'من'], to: ['to', 'إلى', 'الى'], roles: ['roles', 'الشاشات'] };

// The announcements tab: text, from, to and roles (the screens it shows on,
// by role, separated by spaces or commas; empty for all).
export function readAnnouncementsTab(text) {
  const what = TAB_NAMES.announcements;
  const rows = readSheetCsv(text, what);
  const at = columns(rows, ['text', 'from', 'to', 'roles'], NEWS_WORDS, what);
  const body = rows.slice(1).filter((r) => (r.cells[at.text] || '').trim());
  const dates = [];
  for (const r of body) for (const c of ['from', 'to']) if ((r.cells[at[c]] || '').trim()) dates.push(r.cells[at[c]].trim());
  const order = dateOrder(dates);
  if (order === null) throw new SheetError(what + ': لا يُعرف أيسبق اليوم الشهر في التواريخ أم العكس، فاكتبها بصيغة 2026-05-12');
  return body.map(({ line, cells }) => {
    const item = { text: cells[at.text].trim(), from: '', to: '' };
    for (const c of ['from', 'to']) {
      const v = (cells[at[c]] || '').trim();
      if (!v) continue;
      const d = parseDate(v, order);
      if (!d) throw new SheetError(what + '، السطر ' + line + ': تاريخ غير مفهوم ("' + cut(v) + '")');
      item[c] = isoDate(d);
    }
    const roles = (cells[at.roles] || '').split(/[\s,;|،]+/).filter(Boolean).map(norm);
    if (roles.length) {
      const bad = roles.find((r) => !ROLES.includes(r));
      if (bad) throw new SheetError(what + '، السطر ' + line + ': شاشة غير معروفة "' + cut(bad) + '" (المعروف: ' + ROLES.join(' ') + ')');
      item.roles = [...new Set(roles)];
    }
    return item;
  });
}

// The timetable tab: the CSV import's own reading, after the strict check of
// its cells.
export function readTimetableTab(text) {
  const what = TAB_NAMES.timetable;
  readSheetCsv(text, what);
  const r = parseTimetableCsv(text);
  if (!r.ok) throw new SheetError(what + ': ' + r.error);
  return r.days;
}

// ---- one JSON document ------------------------------------------------------

const DOC_MEMBERS = ['schema', 'mosque', 'serial', 'issued', 'settings', 'timetable', 'announcements'];
const ISSUED = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}:\d{2})$/;
const isPlain = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

// The settings member's keys as paths ("iqama.fajr.minutes"), as far down as
// the description goes; anything it does not know is refused.
function flatten(obj, prefix, out, refused) {
  for (const k of Object.keys(obj)) {
    const path = prefix ? prefix + '.' + k : k;
    const own = Object.prototype.hasOwnProperty.call(DESCRIPTION, path);
    if (own) {
      const why = remoteKeyFault(path);
      if (why) refused.push({ key: path, value: obj[k], why });
      else out[path] = obj[k];
      continue;
    }
    const below = Object.keys(DESCRIPTION).some((p) => p.startsWith(path + '.'));
    if (below && isPlain(obj[k])) flatten(obj[k], path, out, refused);
    else refused.push({ key: path, value: obj[k], why: 'إعداد لا تعرفه هذه النسخة' });
  }
}

export function readJsonDocument(text) {
  let doc;
  try {
    doc = JSON.parse(String(text).replace(/^\uFEFF/, ''));
  } catch (e) {
    throw new SheetError(/^\s*</.test(String(text)) ? 'وصلت صفحة ويب لا مستند JSON' : 'المستند ليس JSON سليمًا (تعذرت قراءته)');
  }
  if (!isPlain(doc)) throw new SheetError('المستند ليس كائن JSON');
  const unknown = Object.keys(doc).filter((k) => !DOC_MEMBERS.includes(k));
  if (unknown.length) throw new SheetError('في المستند ما لا تعرفه هذه النسخة: ' + unknown.map(cut).join('، '));
  if (doc.schema !== undefined && doc.schema !== SCHEMA_VERSION) throw new SheetError('المستند من قالب آخر (schema ' + cut(JSON.stringify(doc.schema)) + ')');
  if (typeof doc.mosque !== 'string' || fault('remoteMosque', doc.mosque) || !doc.mosque) throw new SheetError('رقم المسجد (mosque) في المستند مفقود أو غير صحيح');
  if (!Number.isSafeInteger(doc.serial) || doc.serial < 1) throw new SheetError('الرقم التسلسلي (serial) في المستند مفقود أو غير صحيح');
  const issued = typeof doc.issued === 'string' && ISSUED.test(doc.issued) ? Date.parse(doc.issued) : NaN;
  if (!Number.isFinite(issued)) throw new SheetError('وقت الإصدار (issued) في المستند مفقود أو غير صحيح (المطلوب مثل 2026-05-12T08:00:00Z)');
  if (!isPlain(doc.settings)) throw new SheetError('الإعدادات (settings) في المستند مفقودة أو ليست كائنًا');
  const values = {};
  const refused = [];
  flatten(doc.settings, '', values, refused);
  if (refused.length) throw new SheetError('المستند: ' + refusedText(refused));
  const out = { mosque: doc.mosque, serial: doc.serial, issued, values };
  if (doc.timetable !== undefined) {
    const bad = [];
    if (!isPlain(doc.timetable)) throw new SheetError('الجدول (timetable) في المستند ليس كائنًا');
    out.timetable = cleanDays(doc.timetable, true, bad);
    if (bad.length) throw new SheetError('في جدول المستند يوم غير صحيح (' + cut(bad[0]) + ')');
  }
  if (doc.announcements !== undefined) {
    if (!Array.isArray(doc.announcements)) throw new SheetError('الإعلانات (announcements) في المستند ليست قائمة');
    doc.announcements.forEach((a, i) => {
      const why = newsFault(a);
      if (why) throw new SheetError('الإعلان ' + (i + 1) + ' في المستند: ' + why);
    });
    out.announcements = doc.announcements;
  }
  return out;
}

// What is wrong with one announcement of a document, or '': the settings'
// check then judges its length, dates and screens as it does every other's.
function newsFault(a) {
  if (!isPlain(a)) return 'ليس كائنًا';
  const extra = Object.keys(a).filter((k) => !['text', 'from', 'to', 'roles'].includes(k));
  if (extra.length) return 'فيه ما لا تعرفه هذه النسخة (' + cut(extra.join('، ')) + ')';
  if (typeof a.text !== 'string' || !a.text.trim()) return 'بلا نص';
  for (const k of ['from', 'to']) {
    if (a[k] !== undefined && a[k] !== '' && !(typeof a[k] === 'string' && dateOfIso(a[k]))) return 'التاريخ ' + k + ' ليس بصيغة 2026-05-12';
  }
  if (a.roles !== undefined && !goodRoles(a.roles)) return 'شاشات لا تعرفها هذه النسخة (المعروف: ' + ROLES.join(' ') + ')';
  return '';
}

// ---- taking a source whole ---------------------------------------------------

const LOCATION = ['location.lat', 'location.lon', 'location.tz'];

function setPath(obj, path, value) {
  const keys = path.split('.');
  let o = obj;
  for (const k of keys.slice(0, -1)) o = o[k];
  o[keys[keys.length - 1]] = value;
}

export function getPath(obj, path) {
  let o = obj;
  for (const k of path.split('.')) {
    if (!o || typeof o !== 'object' || !Object.prototype.hasOwnProperty.call(o, k)) return undefined;
    o = o[k];
  }
  return o;
}

// The settings with a source's values over `current`, checked as a whole:
//   { settings, locked } or throws with the reason in words. `remote` is
//   { values: { path: value }, timetable?, announcements? }.
export function mergeRemote(current, remote) {
  const merged = JSON.parse(JSON.stringify(current));
  const locked = [];
  const given = LOCATION.filter((k) => k in remote.values);
  // The place is one thing: all of it from the source, or none.
  if (given.length && given.length < LOCATION.length) throw new SheetError('الموقع ناقص في المصدر: يُعطى خط العرض وخط الطول والمنطقة الزمنية معًا');
  const values = { ...remote.values };
  // A city of the list names its place: given alone it brings it, given
  // with a place it must be that place.
  const city = CITIES.find((c) => c.id === values.cityId);
  if (city && given.length) {
    if (city.lat !== values['location.lat'] || city.lon !== values['location.lon'] || city.tz !== values['location.tz']) {
      throw new SheetError('المدينة في المصدر (' + city.id + ') لا توافق الموقع الذي فيه: اترك المدينة فارغة أو اكتب custom');
    }
  } else if (city) {
    Object.assign(values, { 'location.lat': city.lat, 'location.lon': city.lon, 'location.tz': city.tz });
    if (!('location.name' in values)) values['location.name'] = city.name;
  }
  for (const [path, value] of Object.entries(values)) {
    setPath(merged, path, value);
    locked.push(path);
  }
  // A city that is not the place the source gives is no city at all.
  if (given.length && !('cityId' in values)) {
    merged.cityId = 'custom';
    locked.push('cityId');
  }
  if (remote.timetable) { merged.timetable = remote.timetable; locked.push('timetable'); }
  if (remote.announcements) { merged.announcements = remote.announcements; locked.push('announcements'); }
  const { settings, refused } = checkSettings(merged);
  if (refused.length) throw new SheetError('لم يؤخذ المصدر: ' + refusedText(refused));
  return { settings, locked };
}

// A source's files read and checked, as far as the page can judge them:
//   { values, timetable?, announcements?, serial } or throws in words.
// `texts` holds one text per tab of tabsOf(s).
export function readSource(s, tabs, texts, { floor = 0, own = 0, now }) {
  if (tabs[0] === 'json') {
    const doc = readJsonDocument(texts[0]);
    if (s.remoteMosque && doc.mosque !== s.remoteMosque) throw new SheetError('المستند لمسجد آخر (' + cut(doc.mosque) + ')، لا لهذا المسجد (' + s.remoteMosque + ')');
    const last = Math.max(Number(floor) || 0, Number(own) || 0);
    if (doc.serial <= last) throw new SheetError('المستند أقدم مما أُخذ قبل (الرقم التسلسلي ' + doc.serial + ' وقد أُخذ ' + last + ')');
    if (doc.issued > now + ISSUED_SLACK_MS) throw new SheetError('وقت إصدار المستند في المستقبل، فساعة الناشر أو هذه الشاشة غير مضبوطة');
    return { values: doc.values, timetable: doc.timetable, announcements: doc.announcements, serial: doc.serial };
  }
  const out = { values: {}, serial: 0 };
  tabs.forEach((tab, i) => {
    if (tab === 'settings') out.values = readSettingsTab(texts[i]);
    else if (tab === 'timetable') out.timetable = readTimetableTab(texts[i]);
    else out.announcements = readAnnouncementsTab(texts[i]);
  });
  return out;
}

// ---- what the page keeps of it ---------------------------------------------

function emptyState() {
  return { source: '', mark: '', serial: 0, applied: 0, checked: 0, since: 0, locked: [], error: '', errorAt: 0 };
}

export function loadState(storage) {
  try {
    const s = JSON.parse(storage.getItem(STATE_KEY) || 'null');
    if (!isPlain(s)) return emptyState();
    const st = { ...emptyState(), ...s };
    st.locked = Array.isArray(st.locked) ? st.locked.filter((k) => typeof k === 'string' && (DESCRIPTION[k] || k === 'cityId')) : [];
    return st;
  } catch (e) {
    return emptyState();
  }
}

function saveState(storage, st) {
  try {
    storage.setItem(STATE_KEY, JSON.stringify(st));
  } catch (e) {
    // Kept in memory; the next apply writes it again.
  }
}

// A value for a query of the fleet's heartbeat: only characters the host
// lets through.
const q = (v) => encodeURIComponent(String(v)).replace(/[!'()*]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase());

export function pingQuery({ id, role, build, serial, age, offset }) {
  return 'id=' + q(id) + '&role=' + q(role) + '&build=' + q(build) + '&serial=' + q(serial) + '&age=' + q(age) + '&offset=' + q(offset);
}

// The first 16 hex digits of the SHA-256 of a public key's bytes: enough for
// a person to compare with what the organisation published.
export async function fingerprint(win, hexKey) {
  const bytes = new Uint8Array(hexKey.length / 2);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hexKey.substr(i * 2, 2), 16);
  const digest = new Uint8Array(await win.crypto.subtle.digest('SHA-256', bytes));
  return [...digest.slice(0, 8)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// ---- the service -------------------------------------------------------------

// win, bridge, clock; getSettings() the settings in force; commit(settings)
// keeps them (throws a message in words); build the page's number.
export function createRemote({ win, bridge, clock, getSettings, commit, build }) {
  const storage = win.localStorage;
  let state = loadState(storage);
  let host = null; // the last remotestate reply
  let sentConfig = '';
  let busy = false;
  // The last body set refused by the page, not read again until it changes.
  let refusedMark = '';
  let judgedWith = '';
  const listeners = [];
  let savedText = JSON.stringify(state);
  const markOf = (r) => r.rev + ':' + r.changed;

  // What makes another source: its kind and its addresses (a new key or
  // mosque id checks the same source otherwise).
  const sourceKey = (s) => JSON.stringify([s.remoteKind, s.remoteUrls]);

  // Written, and told to the settings, only when something changed: a poll
  // that finds nothing new costs no write.
  function changed(told = false) {
    showMark();
    const text = JSON.stringify(state);
    if (text !== savedText) {
      savedText = text;
      saveState(storage, state);
    } else if (!told) return;
    for (const f of listeners) f();
  }

  // A new source (or none) starts afresh: nothing is locked until it is
  // applied, and its silence counts from now. The serials taken stay: a
  // source moved to another address goes on counting, and a replay through
  // another address is still a replay.
  function noteSource(s) {
    // A body refused for this screen's settings (another mosque's id) is
    // judged again once they change.
    const judge = JSON.stringify([s.remoteSig, s.remoteKeys, s.remoteMosque]);
    if (judge !== judgedWith) { judgedWith = judge; refusedMark = ''; }
    const key = sourceKey(s);
    if (state.source === key) return;
    state = { ...emptyState(), source: key, since: s.remoteKind === 'off' ? 0 : clock.now(), serial: state.serial, mark: state.mark };
    // The set the host holds now is the old source's: it stays there until
    // the new source gives one.
    refusedMark = host ? markOf(host) : '';
    changed();
  }

  // The host is told the source at every load and whenever it changes.
  function sendConfig() {
    const s = getSettings();
    noteSource(s);
    if (!bridge.enabled) return;
    const text = JSON.stringify(remoteConfig(s));
    if (text === sentConfig) return;
    sentConfig = text;
    bridge.call('remote', text).then((v) => {
      if (v !== 'ok') win.console.warn('remote: source refused by the host: ' + v);
    });
  }

  function refuse(text) {
    state.error = text;
    state.errorAt = clock.now();
    win.console.warn('remote: not taken: ' + text);
    changed();
  }

  async function fetchText(name) {
    if (typeof name !== 'string' || !/^remote\/[A-Za-z0-9._-]{1,64}$/.test(name)) throw new SheetError('اسم ملف غير صحيح من البرنامج المضيف');
    let res;
    try {
      // The host serves its app folder at the root of the page's origin.
      res = await win.fetch(new win.URL('/' + name, win.location.href).href, { cache: 'no-store' });
    } catch (e) {
      throw new SheetError('تعذرت قراءة ما حفظه البرنامج المضيف من المصدر');
    }
    if (!res.ok) throw new SheetError('تعذرت قراءة ما حفظه البرنامج المضيف من المصدر (' + res.status + ')');
    const bytes = new Uint8Array(await res.arrayBuffer());
    if (bytes.length > MAX_BODY_BYTES) throw new SheetError('ما حفظه البرنامج المضيف أكبر من 1 ميغابايت');
    try {
      return new win.TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      throw new SheetError('ما وصل من المصدر ليس نصًا بترميز UTF-8');
    }
  }

  async function take(r, s) {
    const tabs = tabsOf(s);
    const texts = [];
    for (const name of r.files) texts.push(await fetchText(name));
    // The host replaces its set whole, but may have done so while the files
    // were read one after the other: then they are read again at the next
    // poll, never a mix of two sets.
    const again = parseReply(await bridge.call('remotestate'));
    if (!again || markOf(again) !== markOf(r)) return false;
    const read = readSource(s, tabs, texts, { floor: r.floor, own: state.serial, now: clock.now() });
    const { settings, locked } = mergeRemote(s, read);
    // Settings changed on this screen meanwhile win the race: judged again
    // at the next poll.
    if (getSettings() !== s) return false;
    await commit(settings);
    state.serial = read.serial;
    state.applied = clock.now();
    state.mark = markOf(r);
    state.locked = locked;
    state.error = '';
    state.errorAt = 0;
    changed();
    win.console.info('remote: applied rev ' + r.rev + ' serial ' + read.serial + ' (' + locked.length + ' keys)');
    bridge.call('remoteok', r.rev + ':' + read.serial);
    return true;
  }

  async function poll() {
    if (!bridge.enabled || busy) return;
    busy = true;
    try {
      sendConfig();
      const s = getSettings();
      // Without a source there is nothing to ask about.
      if (s.remoteKind === 'off') return;
      const r = parseReply(await bridge.call('remotestate'));
      if (!r) return;
      // The host's news (an error, a check) is the settings' to show.
      const hostNews = JSON.stringify(r) !== JSON.stringify(host);
      host = r;
      if (Number(r.checked) > state.checked) state.checked = Number(r.checked);
      if (r.kind !== s.remoteKind || !(r.rev > 0) || !Array.isArray(r.files)) { changed(hostNews); return; }
      const mark = markOf(r);
      // Files from before the host took this source: their number tells.
      if (mark === state.mark || mark === refusedMark || r.files.length !== tabsOf(s).length) { changed(hostNews); return; }
      try {
        await take(r, s);
      } catch (e) {
        refusedMark = mark;
        refuse(e instanceof SheetError ? e.message : 'لم يؤخذ المصدر: ' + String(e && e.message));
      }
    } finally {
      busy = false;
    }
  }

  // The time of the last successful check, or, never checked, when the
  // source was set.
  const lastGood = () => state.checked || state.since;

  function stale() {
    const s = getSettings();
    return s.remoteKind !== 'off' && lastGood() > 0 && clock.now() - lastGood() > STALE_MS;
  }

  function showMark() {
    const el = win.document.getElementById('remote-mark');
    if (el) el.hidden = !stale();
  }

  let pingTimer = 0;
  function schedulePing() {
    win.clearTimeout(pingTimer);
    pingTimer = win.setTimeout(ping, PING_MIN_MS + Math.random() * (PING_MAX_MS - PING_MIN_MS));
  }

  async function ping() {
    schedulePing();
    let s = getSettings();
    if (!bridge.enabled || !s.fleetPing) return;
    if (!s.screenId) {
      const b = new Uint8Array(8);
      win.crypto.getRandomValues(b);
      try {
        await commit({ ...s, screenId: [...b].map((x) => x.toString(16).padStart(2, '0')).join('') });
      } catch (e) {
        return;
      }
      s = getSettings();
    }
    const now = clock.now();
    const age = state.checked ? Math.max(0, Math.round((now - state.checked) / 1000)) : -1;
    bridge.call('ping', pingQuery({ id: s.screenId, role: s.role, build, serial: state.serial, age, offset: Math.round(now - win.Date.now()) }));
  }

  function start() {
    sendConfig();
    showMark();
    if (!bridge.enabled) return;
    poll();
    win.setInterval(poll, POLL_MS);
    win.setInterval(showMark, 60000);
    schedulePing();
  }

  // After settings were kept on this screen: a changed source goes to the
  // host at once, and what the host holds is judged again at once (by a
  // mosque id put right, say).
  function settingsChanged() {
    sendConfig();
    poll();
    showMark();
  }

  // Settings kept on this screen keep the source's values for its keys.
  function keepLocked(s, current) {
    const out = JSON.parse(JSON.stringify(s));
    for (const path of state.locked) {
      const v = getPath(current, path);
      if (v !== undefined) setPath(out, path, JSON.parse(JSON.stringify(v)));
    }
    return out;
  }

  // What the settings show of the source.
  function status() {
    const s = getSettings();
    const hostError = host && host.error ? { text: hostErrorText(host.error), at: Number(host.errorAt) || 0 } : null;
    const pageError = state.error ? { text: state.error, at: state.errorAt } : null;
    const error = [hostError, pageError].filter(Boolean).sort((a, b) => b.at - a.at)[0] || null;
    return {
      kind: s.remoteKind, urls: s.remoteUrls.filter(Boolean), keys: s.remoteKeys.filter(Boolean),
      checked: state.checked, applied: state.applied, serial: state.serial, error, locked: state.locked.slice(),
      stale: stale(),
    };
  }

  return {
    start, poll, settingsChanged, keepLocked, status, stale,
    locked: () => state.locked.slice(),
    onChange: (f) => listeners.push(f),
  };
}

// A time for the settings: the date and the minute in the mosque's zone.
export function whenText(t, s) {
  if (!t) return 'لم يحدث بعد';
  const p = zoneParts(t, s.location.tz);
  const two = (n) => String(n).padStart(2, '0');
  return digits(p.year + '-' + two(p.month) + '-' + two(p.day) + ' ' + two(p.hour) + ':' + two(p.minute), s.digits);
}
