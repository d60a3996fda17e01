// Settings kept in localStorage, and the list of cities offered.

import { cleanDays } from './timetable.mjs';
import { cleanAnnouncements } from './announcements.mjs';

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

export function defaultSettings() {
  const city = CITIES[0];
  return {
    cityId: city.id,
    location: { name: city.name, lat: city.lat, lon: city.lon, tz: city.tz },
    method: city.method,
    asr: 'shafi',
    highLat: 'middle',
    // The custom method: angles, or Isha minutes after Maghrib (0: by the
    // angle), and each prayer's minutes (astro's customMethod holds them
    // within its limits).
    customMethod: { fajr: 18, isha: 17, ishaMinutes: 0, offsets: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 } },
    adjust: { fajr: 0, sunrise: 0, dhuhr: 0, asr: 0, maghrib: 0, isha: 0 },
    iqama: {
      fajr: { mode: 'after', minutes: 25, time: '05:00' },
      dhuhr: { mode: 'after', minutes: 20, time: '13:00' },
      asr: { mode: 'after', minutes: 20, time: '16:00' },
      maghrib: { mode: 'after', minutes: 10, time: '18:30' },
      isha: { mode: 'after', minutes: 20, time: '20:00' },
    },
    // quietMinutes: from the adhan through the khutbah and the prayer.
    jumuah: { enabled: true, iqama: { mode: 'after', minutes: 30, time: '12:45' }, quietMinutes: 60 },
    sound: { fajr: 'full', dhuhr: 'full', asr: 'full', maghrib: 'full', isha: 'full' },
    iqamaSound: true,
    iqamaSounds: { fajr: true, dhuhr: true, asr: true, maghrib: true, isha: true },
    volume: 100,
    prayerMinutes: 10,
    adhkarMinutes: 7,
    hijriAdjust: 0,
    hijriAtMaghrib: false,
    digits: 'arab',
    clock24: false,
    announcements: [{ text: 'أطفئ هاتفك المحمول عند دخول المسجد', from: '', to: '' }],
    ramadan: { enabled: true, imsakMinutes: 10 },
    standby: { enabled: false, afterIshaMinutes: 60, beforeFajrMinutes: 45 },
    // Imported days (complete) and days set by hand (any of the times), by
    // ISO date.
    timetable: {},
    overrides: {},
    rotation: -1,
  };
}

function isObject(v) {
  return v && typeof v === 'object' && !Array.isArray(v);
}

// Stored values over the defaults, member by member, so a build that adds a
// setting still reads the settings an older build saved.
export function merge(defaults, stored) {
  if (!isObject(stored)) return defaults;
  const out = Array.isArray(defaults) ? defaults.slice() : { ...defaults };
  for (const k of Object.keys(defaults)) {
    if (!(k in stored)) continue;
    if (isObject(defaults[k])) out[k] = merge(defaults[k], stored[k]);
    else if (Array.isArray(defaults[k])) out[k] = Array.isArray(stored[k]) ? stored[k].map((x) => (isObject(x) ? { ...x } : String(x))) : defaults[k];
    else if (typeof stored[k] === typeof defaults[k]) out[k] = stored[k];
  }
  return out;
}

// Settings from what was stored (or read from a settings file): merged over
// the defaults, with the members that are lists or maps checked item by item.
export function fromStored(stored) {
  const s = merge(defaultSettings(), stored);
  if (!isObject(stored)) return s;
  s.announcements = 'announcements' in stored ? cleanAnnouncements(stored.announcements) : s.announcements;
  s.timetable = cleanDays(stored.timetable, true);
  s.overrides = cleanDays(stored.overrides, false);
  return s;
}

export function loadSettings(storage) {
  try {
    const text = storage.getItem(STORAGE_KEY);
    return fromStored(text ? JSON.parse(text) : null);
  } catch (e) {
    return defaultSettings();
  }
}

export function saveSettings(storage, settings) {
  try {
    storage.setItem(STORAGE_KEY, JSON.stringify(settings));
    return true;
  } catch (e) {
    return false;
  }
}
