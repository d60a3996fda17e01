// The settings: one description of every key (its kind, unit, bounds,
// allowed values and default), the one check that every way in goes through
// (the settings form, what was stored, a settings file, a day of a timetable
// or set by hand), storage in localStorage, and the list of cities offered.

import { cleanDays } from './timetable.mjs';
import { cleanAnnouncement, goodRoles, ROLES } from './announcements.mjs';
import { METHODS, HIGH_LAT_RULES, CUSTOM_LIMITS } from './astro.mjs';
import { validZone, parseOffset } from './calendar.mjs';
import { LANGUAGES2 } from './i18n.mjs';

export const STORAGE_KEY = 'tovira.settings';

export const CITIES = [
  { id: 'makkah', name: 'مكة المكرمة', lat: 21.4225, lon: 39.8262, tz: 'Asia/Riyadh', method: 'ummalqura' },
  { id: 'madinah', name: 'المدينة المنورة', lat: 24.4672, lon: 39.6111, tz: 'Asia/Riyadh', method: 'ummalqura' },
  { id: 'riyadh', name: 'الرياض', lat: 24.7136, lon: 46.6753, tz: 'Asia/Riyadh', method: 'ummalqura' },
  { id: 'jeddah', name: 'جدة', lat: 21.4858, lon: 39.1925, tz: 'Asia/Riyadh', method: 'ummalqura' },
  { id: 'dammam', name: 'الدمام', lat: 26.4207, lon: 50.0888, tz: 'Asia/Riyadh', method: 'ummalqura' },
  { id: 'dubai', name: 'دبي', lat: 25.2048, lon: 55.2708, tz: 'Asia/Dubai', method: 'dubai' },
  { id: 'abudhabi', name: 'أبوظبي', lat: 24.4539, lon: 54.3773, tz: 'Asia/Dubai', method: 'dubai' },
  { id: 'doha', name: 'الدوحة', lat: 25.2854, lon: 51.531, tz: 'Asia/Qatar', method: 'qatar' },
  { id: 'kuwait', name: 'الكويت', lat: 29.3759, lon: 47.9774, tz: 'Asia/Kuwait', method: 'kuwait' },
  { id: 'manama', name: 'المنامة', lat: 26.2285, lon: 50.586, tz: 'Asia/Bahrain', method: 'mwl' },
  { id: 'muscat', name: 'مسقط', lat: 23.588, lon: 58.3829, tz: 'Asia/Muscat', method: 'mwl' },
  { id: 'sanaa', name: 'صنعاء', lat: 15.3694, lon: 44.191, tz: 'Asia/Aden', method: 'mwl' },
  { id: 'amman', name: 'عمّان', lat: 31.9539, lon: 35.9106, tz: 'Asia/Amman', method: 'mwl' },
  { id: 'alquds', name: 'القدس', lat: 31.7683, lon: 35.2137, tz: 'Asia/Jerusalem', method: 'mwl' },
  { id: 'beirut', name: 'بيروت', lat: 33.8938, lon: 35.5018, tz: 'Asia/Beirut', method: 'mwl' },
  { id: 'damascus', name: 'دمشق', lat: 33.5138, lon: 36.2765, tz: 'Asia/Damascus', method: 'mwl' },
  { id: 'baghdad', name: 'بغداد', lat: 33.3152, lon: 44.3661, tz: 'Asia/Baghdad', method: 'mwl' },
  { id: 'cairo', name: 'القاهرة', lat: 30.0444, lon: 31.2357, tz: 'Africa/Cairo', method: 'egypt' },
  { id: 'alexandria', name: 'الإسكندرية', lat: 31.2001, lon: 29.9187, tz: 'Africa/Cairo', method: 'egypt' },
  { id: 'khartoum', name: 'الخرطوم', lat: 15.5007, lon: 32.5599, tz: 'Africa/Khartoum', method: 'egypt' },
  { id: 'tripoli', name: 'طرابلس', lat: 32.8872, lon: 13.1913, tz: 'Africa/Tripoli', method: 'mwl' },
  { id: 'tunis', name: 'تونس', lat: 36.8065, lon: 10.1815, tz: 'Africa/Tunis', method: 'mwl' },
  { id: 'algiers', name: 'الجزائر', lat: 36.7538, lon: 3.0588, tz: 'Africa/Algiers', method: 'algeria' },
  { id: 'rabat', name: 'الرباط', lat: 34.0209, lon: -6.8416, tz: 'Africa/Casablanca', method: 'morocco' },
  { id: 'casablanca', name: 'الدار البيضاء', lat: 33.5731, lon: -7.5898, tz: 'Africa/Casablanca', method: 'morocco' },
  { id: 'istanbul', name: 'إسطنبول', lat: 41.0082, lon: 28.9784, tz: 'Europe/Istanbul', method: 'turkey' },
  { id: 'tehran', name: 'طهران', lat: 35.6892, lon: 51.389, tz: 'Asia/Tehran', method: 'tehran' },
  { id: 'karachi', name: 'كراتشي', lat: 24.8607, lon: 67.0011, tz: 'Asia/Karachi', method: 'karachi' },
  { id: 'lahore', name: 'لاهور', lat: 31.5204, lon: 74.3587, tz: 'Asia/Karachi', method: 'karachi' },
  { id: 'dhaka', name: 'دكا', lat: 23.8103, lon: 90.4125, tz: 'Asia/Dhaka', method: 'karachi' },
  { id: 'kualalumpur', name: 'كوالالمبور', lat: 3.139, lon: 101.6869, tz: 'Asia/Kuala_Lumpur', method: 'jakim' },
  { id: 'singapore', name: 'سنغافورة', lat: 1.3521, lon: 103.8198, tz: 'Asia/Singapore', method: 'singapore' },
  { id: 'jakarta', name: 'جاكرتا', lat: -6.2088, lon: 106.8456, tz: 'Asia/Jakarta', method: 'kemenag' },
  { id: 'london', name: 'لندن', lat: 51.5074, lon: -0.1278, tz: 'Europe/London', method: 'moonsighting' },
  { id: 'paris', name: 'باريس', lat: 48.8566, lon: 2.3522, tz: 'Europe/Paris', method: 'mwl' },
  { id: 'berlin', name: 'برلين', lat: 52.52, lon: 13.405, tz: 'Europe/Berlin', method: 'mwl' },
  { id: 'oslo', name: 'أوسلو', lat: 59.9139, lon: 10.7522, tz: 'Europe/Oslo', method: 'mwl', highLat: 'seventh' },
  { id: 'tromso', name: 'ترومسو', lat: 69.6492, lon: 18.9553, tz: 'Europe/Oslo', method: 'mwl', highLat: 'lat48' },
  { id: 'stockholm', name: 'ستوكهولم', lat: 59.3293, lon: 18.0686, tz: 'Europe/Stockholm', method: 'mwl', highLat: 'seventh' },
  { id: 'newyork', name: 'نيويورك', lat: 40.7128, lon: -74.006, tz: 'America/New_York', method: 'isna' },
  { id: 'toronto', name: 'تورنتو', lat: 43.6532, lon: -79.3832, tz: 'America/Toronto', method: 'isna' },
  { id: 'losangeles', name: 'لوس أنجلوس', lat: 34.0522, lon: -118.2437, tz: 'America/Los_Angeles', method: 'isna' },
  { id: 'sydney', name: 'سيدني', lat: -33.8688, lon: 151.2093, tz: 'Australia/Sydney', method: 'mwl' },
  { id: 'capetown', name: 'كيب تاون', lat: -33.9249, lon: 18.4241, tz: 'Africa/Johannesburg', method: 'mwl' },
];

const PRAYERS6 = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];
const PRAYERS5 = ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha'];
const MINUTES = 'دقيقة';

// Zones given as a fixed offset go no further than the world's own clocks.
export const MAX_OFFSET_HOURS = 14;
// The longest texts a mosque could mean: a place name, an announcement.
export const MAX_NAME = 120;
export const MAX_ANNOUNCEMENT = 600;
export const MAX_ANNOUNCEMENTS = 50;

const int = (min, max, def, unit = MINUTES) => ({ kind: 'int', min, max, def, unit });
const num = (min, max, def, unit) => ({ kind: 'number', min, max, def, unit });
const oneOf = (values, def) => ({ kind: 'enum', values, def });
const bool = (def) => ({ kind: 'bool', def });
const clock = (def) => ({ kind: 'time', def });

const city0 = CITIES[0];

// Every key of the settings, by its path, in the order of the stored object.
// Lists of allowed values that the calculation owns are read from it, so that
// a method or a rule it adds is offered and accepted without a change here.
export const DESCRIPTION = {
  cityId: oneOf(() => ['custom'].concat(CITIES.map((c) => c.id)), city0.id),
  'location.name': { kind: 'text', max: MAX_NAME, def: city0.name },
  'location.lat': num(-90, 90, city0.lat, 'درجة'),
  'location.lon': num(-180, 180, city0.lon, 'درجة'),
  'location.tz': { kind: 'zone', def: city0.tz },
  method: oneOf(() => Object.keys(METHODS), city0.method),
  asr: oneOf(['shafi', 'hanafi'], 'shafi'),
  highLat: oneOf(() => HIGH_LAT_RULES, 'middle'),
  // The custom method: angles, or Isha minutes after Maghrib (0: by the
  // angle), and each prayer's minutes, within the calculation's own limits.
  'customMethod.fajr': num(...CUSTOM_LIMITS.fajr, 18, 'درجة'),
  'customMethod.isha': num(...CUSTOM_LIMITS.isha, 17, 'درجة'),
  'customMethod.ishaMinutes': int(...CUSTOM_LIMITS.ishaMinutes, 0),
};
for (const p of PRAYERS6) DESCRIPTION['customMethod.offsets.' + p] = int(...CUSTOM_LIMITS.offset, 0);
for (const p of PRAYERS6) DESCRIPTION['adjust.' + p] = int(-30, 30, 0);
const IQAMA_DEFAULTS = { fajr: [25, '05:00'], dhuhr: [20, '13:00'], asr: [20, '16:00'], maghrib: [10, '18:30'], isha: [20, '20:00'] };
for (const p of PRAYERS5) {
  DESCRIPTION['iqama.' + p + '.mode'] = oneOf(['after', 'fixed'], 'after');
  DESCRIPTION['iqama.' + p + '.minutes'] = int(0, 120, IQAMA_DEFAULTS[p][0]);
  DESCRIPTION['iqama.' + p + '.time'] = clock(IQAMA_DEFAULTS[p][1]);
}
Object.assign(DESCRIPTION, {
  'jumuah.enabled': bool(true),
  'jumuah.iqama.mode': oneOf(['after', 'fixed'], 'after'),
  'jumuah.iqama.minutes': int(0, 120, 30),
  'jumuah.iqama.time': clock('12:45'),
  // From the adhan through the khutbah and the prayer.
  'jumuah.quietMinutes': int(0, 240, 60),
  // Up to three Jumu'ah prayers. The first starts at the Dhuhr adhan or at a
  // fixed time; a second and a third at fixed times, each with its own iqama
  // and quiet. The keys above stay the first prayer's, as older builds wrote
  // them.
  'jumuah.count': int(1, 3, 1, ''),
  'jumuah.start.mode': oneOf(['adhan', 'fixed'], 'adhan'),
  'jumuah.start.time': clock('12:30'),
});
for (const [k, start] of [['second', '13:30'], ['third', '14:30']]) {
  Object.assign(DESCRIPTION, {
    ['jumuah.' + k + '.start']: clock(start),
    ['jumuah.' + k + '.iqamaMinutes']: int(0, 120, 30),
    ['jumuah.' + k + '.quietMinutes']: int(0, 240, 60),
  });
}
for (const p of PRAYERS5) DESCRIPTION['sound.' + p] = oneOf(['full', 'short', 'none'], 'full');
DESCRIPTION.iqamaSound = bool(true);
for (const p of PRAYERS5) DESCRIPTION['iqamaSounds.' + p] = bool(true);
Object.assign(DESCRIPTION, {
  volume: int(0, 100, 100, '%'),
  prayerMinutes: num(0, 60, 10, MINUTES),
  adhkarMinutes: num(0, 60, 7, MINUTES),
  hijriAdjust: int(-2, 2, 0, 'يوم'),
  hijriAtMaghrib: bool(false),
  digits: oneOf(['arab', 'latn'], 'arab'),
  clock24: bool(false),
  announcements: { kind: 'announcements', def: () => [{ text: 'أطفئ هاتفك المحمول عند دخول المسجد', from: '', to: '' }] },
  'ramadan.enabled': bool(true),
  'ramadan.imsakMinutes': int(0, 120, 10),
  'standby.enabled': bool(false),
  'standby.afterIshaMinutes': int(0, 600, 60),
  'standby.beforeFajrMinutes': int(0, 600, 45),
  // Imported days (complete) and days set by hand (any of the times), by
  // ISO date.
  timetable: { kind: 'days', complete: true, def: () => ({}) },
  overrides: { kind: 'days', complete: false, def: () => ({}) },
  rotation: int(-1, 3, -1, ''),
  // Where this screen takes its settings from (read by the host, applied by
  // the page), the place it stands in, and the fleet's heartbeat: each
  // screen's own, never carried by a remote document.
  remoteKind: oneOf(['off', 'sheet', 'json'], 'off'),
  remoteUrls: { kind: 'urls', count: 3, def: () => ['', '', ''] },
  remoteSig: oneOf(['none', 'detached', 'embedded'], 'none'),
  remoteKeys: { kind: 'keys', count: 2, def: () => ['', ''] },
  remoteMosque: { kind: 'token', max: 64, def: '' },
  role: oneOf(ROLES, 'main'),
  fleetPing: { kind: 'url', def: '' },
  // Random, made once on each screen: the fleet's heartbeat names it so.
  screenId: { kind: 'token', max: 32, def: '' },
  // The screen's second language beside Arabic ('' for Arabic alone), and
  // which time of a card is drawn largest.
  language2: oneOf(() => LANGUAGES2, ''),
  prominent: oneOf(['adhan', 'iqama'], 'adhan'),
});

// The keys that belong to one screen: a remote document never sets them.
export const PER_SCREEN = ['rotation', 'remoteKind', 'remoteUrls', 'remoteSig', 'remoteKeys', 'remoteMosque', 'role', 'fleetPing', 'screenId'];

// The place is one thing: coordinates and a zone are taken together or not
// at all, never a file's name over the default's coordinates.
const LOCATION = ['location.name', 'location.lat', 'location.lon', 'location.tz'];

const valuesOf = (d) => (typeof d.values === 'function' ? d.values() : d.values);
const defOf = (d) => (typeof d.def === 'function' ? d.def() : d.def);

function getPath(obj, path) {
  let v = obj;
  for (const k of path.split('.')) {
    if (!isObject(v) || !Object.prototype.hasOwnProperty.call(v, k)) return undefined;
    v = v[k];
  }
  return v;
}

function setPath(obj, path, value) {
  const keys = path.split('.');
  let o = obj;
  for (const k of keys.slice(0, -1)) {
    if (!isObject(o[k])) o[k] = {};
    o = o[k];
  }
  o[keys[keys.length - 1]] = value;
}

export function defaultSettings() {
  const s = {};
  for (const [path, d] of Object.entries(DESCRIPTION)) setPath(s, path, defOf(d));
  return s;
}

function isObject(v) {
  return !!v && typeof v === 'object' && !Array.isArray(v);
}

const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;

// An address the host may fetch: https, printable, within the host's bound.
export const MAX_URL = 2048;
export function urlFault(value) {
  if (typeof value !== 'string') return 'رابط غير صحيح';
  if (value === '') return '';
  if (value.length > MAX_URL) return 'الرابط أطول من ' + MAX_URL + ' حرف';
  if (!/^https:\/\/[!-~]+$/.test(value)) return 'المطلوب رابط https';
  // What a URL never carries unescaped, and a fragment, which never reaches
  // the server: the host refuses them too.
  if (/["<>\\^`{|}#]/.test(value)) return 'في الرابط حرف لا يصح فيه';
  try {
    const url = new URL(value);
    if (url.protocol !== 'https:') return 'المطلوب رابط https';
    // A name and password before the host would be sent along.
    if (url.username || url.password || /^https:\/\/[^/?]*@/.test(value)) return 'لا يُكتب في الرابط اسم مستخدم ولا كلمة مرور';
  } catch (e) {
    return 'رابط غير صحيح';
  }
  return '';
}

// A public key of the P-256 curve as the host reads it: "04" and 128 hex digits.
export const PUBLIC_KEY = /^04[0-9a-fA-F]{128}$/;

// Own keys of the description only: "__proto__" or "constructor" are no
// settings of it.
const described = (path) => (Object.prototype.hasOwnProperty.call(DESCRIPTION, path) ? DESCRIPTION[path] : null);

// What is wrong with one value for its key, in words, or '' when it is good.
export function fault(path, value) {
  const d = described(path);
  if (!d) return 'إعداد لا تعرفه هذه النسخة';
  switch (d.kind) {
    case 'int':
    case 'number':
      if (typeof value !== 'number' || !Number.isFinite(value)) return 'أدخل رقمًا';
      if (d.kind === 'int' && !Number.isInteger(value)) return 'أدخل عددًا صحيحًا';
      if (value < d.min || value > d.max) return 'المسموح من ' + d.min + ' إلى ' + d.max + (d.unit ? ' ' + d.unit : '');
      return '';
    case 'bool':
      return typeof value === 'boolean' ? '' : 'قيمة غير صحيحة';
    case 'enum':
      return valuesOf(d).includes(value) ? '' : 'قيمة لا تعرفها هذه النسخة';
    case 'text':
      if (typeof value !== 'string') return 'نص غير صحيح';
      return value.length > d.max ? 'النص أطول من ' + d.max + ' حرفًا' : '';
    case 'time':
      return typeof value === 'string' && TIME.test(value) ? '' : 'المطلوب وقت بصيغة ساعة:دقيقة';
    case 'zone': {
      if (typeof value !== 'string' || !value.trim() || value.length > 64) return 'المنطقة الزمنية غير معروفة';
      const off = parseOffset(value);
      if (off !== null) return Math.abs(off) <= MAX_OFFSET_HOURS ? '' : 'الفارق عن التوقيت العالمي لا يتجاوز ' + MAX_OFFSET_HOURS + ' ساعة';
      return validZone(value) ? '' : 'المنطقة الزمنية غير معروفة';
    }
    case 'token':
      if (typeof value !== 'string' || value.length > d.max) return 'المسموح حتى ' + d.max + ' حرفًا';
      return /^[A-Za-z0-9._-]*$/.test(value) ? '' : 'المسموح حروف لاتينية وأرقام و . _ - فقط';
    case 'url':
      return urlFault(value);
    case 'urls':
    case 'keys': {
      if (!Array.isArray(value) || value.length !== d.count) return 'قائمة غير صحيحة';
      for (const v of value) {
        const why = d.kind === 'urls' ? urlFault(v) : (typeof v === 'string' && (v === '' || PUBLIC_KEY.test(v)) ? '' : 'المفتاح العام: 04 ثم 128 رقمًا ست عشريًا');
        if (why) return why;
      }
      return '';
    }
    default:
      return '';
  }
}

// A zone given as a fixed offset ("+3", "GMT") keeps no summer time.
export function fixedOffsetZone(tz) {
  return parseOffset(tz) !== null || /^(UTC|GMT|Etc\/.*)$/i.test(String(tz).trim());
}

// The announcements kept: good ones, each within its length, the list within
// its count; `refused` collects the rest.
function checkAnnouncements(list, refused) {
  const out = [];
  if (!Array.isArray(list)) {
    refused.push({ key: 'announcements', value: list, why: 'قائمة غير صحيحة' });
    return null;
  }
  list.forEach((item, i) => {
    // Older builds kept plain texts, numbers among them.
    const a = cleanAnnouncement(typeof item === 'number' ? String(item) : item);
    if (!a) return;
    if (!goodRoles(isObject(item) ? item.roles : undefined)) refused.push({ key: 'announcements.' + i, value: a.text, why: 'شاشات لا تعرفها هذه النسخة' });
    else if (a.text.length > MAX_ANNOUNCEMENT) refused.push({ key: 'announcements.' + i, value: a.text, why: 'النص أطول من ' + MAX_ANNOUNCEMENT + ' حرفًا' });
    else if (a.from && a.to && a.from > a.to) refused.push({ key: 'announcements.' + i, value: a.text, why: 'ينتهي قبل أن يبدأ' });
    else if (out.length >= MAX_ANNOUNCEMENTS) refused.push({ key: 'announcements.' + i, value: a.text, why: 'أكثر من ' + MAX_ANNOUNCEMENTS + ' إعلانًا' });
    else out.push(a);
  });
  return out;
}

// Every path of an object that the description does not know, as far down
// as the description goes.
function unknownPaths(obj, prefix, out) {
  for (const k of Object.keys(obj)) {
    const path = prefix ? prefix + '.' + k : k;
    if (described(path)) continue;
    const below = Object.keys(DESCRIPTION).some((p) => p.startsWith(path + '.'));
    if (below && isObject(obj[k])) unknownPaths(obj[k], path, out);
    else out.push({ key: path, value: obj[k], why: 'إعداد لا تعرفه هذه النسخة' });
  }
}

const minutesOf = (hm) => Number(hm.slice(0, 2)) * 60 + Number(hm.slice(3));

// Jumu'ah's prayers in their order: a second after the first's fixed start,
// a third after the second. One out of order is refused (its default would
// say nothing true) and the count falls back to the prayers in order.
function jumuahOrder(settings, refused) {
  const j = settings.jumuah;
  let last = j.start.mode === 'fixed' ? minutesOf(j.start.time) : -1;
  for (const [n, k] of [[2, 'second'], [3, 'third']]) {
    if (j.count < n) break;
    const at = minutesOf(j[k].start);
    if (at <= last) {
      refused.push({ key: 'jumuah.' + k + '.start', value: j[k].start, why: 'يجب أن تأتي بعد الصلاة السابقة' });
      j.count = n - 1;
      break;
    }
    last = at;
  }
}

// The one check of settings, whichever way they came in: the settings taken
// (every key present, a refused or missing value replaced by its default) and
// what was not taken: refused [{ key, value, why }], each refused value kept
// here aside, never applied. A key an older build did not write takes its
// default without a word; a key or value a newer build wrote is refused and
// reported. Nothing here throws.
export function checkSettings(input) {
  const settings = defaultSettings();
  const refused = [];
  if (!isObject(input)) {
    if (input !== null && input !== undefined) refused.push({ key: '', value: input, why: 'ليست إعدادات' });
    return { settings, refused };
  }
  unknownPaths(input, '', refused);
  const locationGood = LOCATION.every((path) => getPath(input, path) === undefined || !fault(path, getPath(input, path)))
    && ['location.lat', 'location.lon', 'location.tz'].every((path) => getPath(input, path) !== undefined);
  for (const [path, d] of Object.entries(DESCRIPTION)) {
    const value = getPath(input, path);
    if (value === undefined) continue;
    if (d.kind === 'announcements') {
      const list = checkAnnouncements(value, refused);
      if (list) settings.announcements = list;
      continue;
    }
    if (d.kind === 'days') {
      const bad = [];
      settings[path] = cleanDays(value, d.complete, bad);
      for (const iso of bad) refused.push({ key: path + '.' + iso, value: isObject(value) ? value[iso] : value, why: 'يوم غير صحيح' });
      continue;
    }
    if (path.startsWith('location.') && !locationGood) {
      const own = fault(path, value);
      // A good member of a bad place goes with it, and says so.
      refused.push(own ? { key: path, value, why: own } : { key: path, value, why: 'الموقع غير مكتمل', withPlace: true });
      continue;
    }
    const why = fault(path, value);
    if (why) refused.push({ key: path, value, why });
    else setPath(settings, path, Array.isArray(value) ? value.slice() : value);
  }
  // A source is whole or off: a signature asked for without a key to check
  // it, or a source without its address, is never half taken (it would take
  // unsigned documents, or fetch nothing).
  const source = sourceFault(settings);
  if (source) {
    refused.push({ key: 'remoteKind', value: settings.remoteKind, why: source });
    settings.remoteKind = 'off';
  }
  jumuahOrder(settings, refused);
  // A city that is not the place shown any more is no city at all.
  if (!locationGood && getPath(input, 'location') !== undefined) settings.cityId = defaultSettings().cityId;
  return { settings, refused };
}

// What makes a screen's source unusable as a whole, in words, or ''.
export function sourceFault(s) {
  if (s.remoteKind === 'off') return '';
  const urls = s.remoteUrls.filter(Boolean);
  if (!urls.length) return 'أدخل رابط المصدر';
  if (s.remoteKind === 'json' && (urls.length !== 1 || !s.remoteUrls[0])) return 'المستند يُعطى برابط واحد في الخانة الأولى';
  if (s.remoteSig !== 'none') {
    if (s.remoteKind !== 'json') return 'التوقيع لمستند JSON فقط';
    if (!s.remoteKeys.some(Boolean)) return 'أدخل المفتاح العام الذي يُتحقق به من التوقيع';
    if (!s.remoteMosque) return 'أدخل رقم المسجد الذي يحمله المستند الموقّع';
  }
  return '';
}

// A short account of what was refused, for the settings screen: each key,
// its value cut to a few dozen characters, and why.
export function refusedText(refused) {
  return refused.map((r) => {
    let v;
    try {
      v = typeof r.value === 'string' ? r.value : JSON.stringify(r.value);
    } catch (e) {
      v = String(r.value);
    }
    v = String(v);
    if (v.length > 40) v = v.slice(0, 40) + '…';
    return (r.key || 'الإعدادات') + ' = ' + v + ' (' + r.why + ')';
  }).join('؛ ');
}

// Settings from what was stored (or read from a settings file), checked key
// by key; what was refused is left out.
export function fromStored(stored) {
  return checkSettings(stored).settings;
}

// The settings stored, and what of them this build refused.
export function loadChecked(storage) {
  let text = null;
  try {
    text = storage.getItem(STORAGE_KEY);
  } catch (e) {
    return { settings: defaultSettings(), refused: [] };
  }
  if (!text) return { settings: defaultSettings(), refused: [] };
  let stored;
  try {
    stored = JSON.parse(text);
  } catch (e) {
    return { settings: defaultSettings(), refused: [{ key: '', value: text, why: 'إعدادات محفوظة تالفة' }] };
  }
  return checkSettings(stored);
}

export function loadSettings(storage) {
  return loadChecked(storage).settings;
}

// Keys a newer build wrote that this build does not know stay in storage
// through this build's saves: a page rolled back to this build, and the newer
// one brought back later, must not lose them. Values of keys this build knows
// are its own to replace.
function keptAside(storage) {
  let stored;
  try {
    stored = JSON.parse(storage.getItem(STORAGE_KEY));
  } catch (e) {
    return [];
  }
  if (!isObject(stored)) return [];
  const unknown = [];
  unknownPaths(stored, '', unknown);
  return unknown.filter((u) => !u.key.split('.').some((k) => k === '__proto__' || k === 'constructor' || k === 'prototype'));
}

export function saveSettings(storage, settings) {
  try {
    const out = JSON.parse(JSON.stringify(settings));
    for (const u of keptAside(storage)) if (getPath(out, u.key) === undefined) setPath(out, u.key, u.value);
    storage.setItem(STORAGE_KEY, JSON.stringify(out));
    return true;
  } catch (e) {
    return false;
  }
}
