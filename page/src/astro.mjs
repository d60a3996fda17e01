// Solar astronomy and the daily prayer times.
//
// The sun's position follows the low-precision formulas of Jean Meeus,
// "Astronomical Algorithms" (chapters 22 and 25, as also used by NOAA's solar
// calculator): mean longitude and anomaly, equation of centre, apparent
// longitude, obliquity, declination and the equation of time.  Every event is
// found as the instant at which the sun's altitude, computed with the
// declination and the equation of time of that same instant, crosses the
// event's angle: the crossing is bracketed between solar midnight and noon
// (or noon and the next midnight) and narrowed down, so an event that exists
// is never lost.

const DEG = Math.PI / 180;
const MINUTE = 60000;
const HOUR = 3600000;
const DAY = 86400000;

const sind = (x) => Math.sin(x * DEG);
const cosd = (x) => Math.cos(x * DEG);
const tand = (x) => Math.tan(x * DEG);
const asind = (x) => Math.asin(x) / DEG;
const acosd = (x) => Math.acos(x) / DEG;
const atand = (x) => Math.atan(x) / DEG;
const norm360 = (x) => ((x % 360) + 360) % 360;

// Julian day of an instant given in milliseconds since 1970-01-01 UTC.
export function julianDay(ms) {
  return ms / DAY + 2440587.5;
}

// Terrestrial time runs ahead of universal time by about 69 s in the 2020s;
// the sun's motion is a function of the former.
const DELTA_T = 69000;

// Declination (degrees) and equation of time (minutes) at an instant.
export function sunPosition(ms) {
  const T = (julianDay(ms + DELTA_T) - 2451545.0) / 36525;
  const L0 = norm360(280.46646 + T * (36000.76983 + T * 0.0003032));
  const M = norm360(357.52911 + T * (35999.05029 - T * 0.0001537));
  const e = 0.016708634 - T * (0.000042037 + T * 0.0000001267);
  const C = sind(M) * (1.914602 - T * (0.004817 + T * 0.000014))
    + sind(2 * M) * (0.019993 - T * 0.000101)
    + sind(3 * M) * 0.000289;
  const omega = 125.04 - 1934.136 * T;
  const lambda = L0 + C - 0.00569 - 0.00478 * sind(omega);
  const eps0 = 23 + (26 + (21.448 - T * (46.815 + T * (0.00059 - T * 0.001813))) / 60) / 60;
  const eps = eps0 + 0.00256 * cosd(omega);
  const decl = asind(sind(eps) * sind(lambda));
  const y = Math.pow(tand(eps / 2), 2);
  const eqRad = y * sind(2 * L0) - 2 * e * sind(M) + 4 * e * y * sind(M) * cosd(2 * L0)
    - 0.5 * y * y * sind(4 * L0) - 1.25 * e * e * sind(2 * M);
  return { decl, eqTime: (eqRad / DEG) * 4 };
}

// Instant at which the sun's hour angle is zero (upper transit, solar noon)
// or 180 degrees (lower transit, solar midnight) nearest to the local mean
// time `mean`: mean noon or mean midnight at the place's meridian.
function transit(mean) {
  let t = mean;
  for (let i = 0; i < 3; i++) t = mean - sunPosition(t).eqTime * MINUTE;
  return t;
}

// Local mean noon of a civil date at longitude lon (degrees east positive).
function meanNoon(year, month, day, lon) {
  return Date.UTC(year, month - 1, day, 12) - (lon / 15) * HOUR;
}

// The sun's geometric altitude (degrees) at an instant: the hour angle comes
// from the equation of time at that same instant.
export function sunAltitude(t, lat, lon) {
  const { decl, eqTime } = sunPosition(t);
  const hours = (((t % DAY) + DAY) % DAY) / HOUR;
  const H = (hours + lon / 15 + eqTime / 60 - 12) * 15;
  const alt = asind(sind(lat) * sind(decl) + cosd(lat) * cosd(decl) * cosd(H));
  // Seen from the ground rather than the earth's centre the sun stands lower
  // by its parallax, 8.8 seconds of arc at the horizon.
  return alt - PARALLAX * cosd(alt);
}
const PARALLAX = 8.794 / 3600;

// Instant between t0 and t1 at which the sun's altitude passes alt, or NaN
// when it does not: between a transit and the next one the altitude only
// rises or only falls, so a crossing exists exactly when the altitudes at the
// two ends lie on either side of alt.  The bracket is narrowed by the
// Illinois variant of regula falsi, which keeps the crossing inside it.
function crossing(t0, t1, lat, lon, alt) {
  if (!Number.isFinite(alt)) return NaN;
  let f0 = sunAltitude(t0, lat, lon) - alt;
  let f1 = sunAltitude(t1, lat, lon) - alt;
  if (f0 === 0) return t0;
  if (f1 === 0) return t1;
  if ((f0 < 0) === (f1 < 0)) return NaN;
  let side = 0;
  for (let i = 0; i < 100 && t1 - t0 > 20; i++) {
    const t = t1 - (f1 * (t1 - t0)) / (f1 - f0);
    const f = sunAltitude(t, lat, lon) - alt;
    if (Math.abs(f) < 1e-9) return t;
    if ((f < 0) === (f1 < 0)) {
      t1 = t; f1 = f;
      if (side === 1) f0 /= 2;
      side = 1;
    } else {
      t0 = t; f0 = f;
      if (side === -1) f1 /= 2;
      side = -1;
    }
  }
  return (t0 + t1) / 2;
}

// Sunrise and sunset: the upper limb on the horizon with standard refraction.
const HORIZON = -(50 / 60);

// Calculation methods: twilight angles, Isha as a fixed interval where the
// authority uses one, and the minute offsets that each authority publishes
// with its method (a safety margin after the zenith, and the Diyanet's and
// Dubai's own offsets).  `source` says where each comes from (page/README.md
// has the same table); the settings list the methods from here.
export const METHODS = {
  mwl: { name: 'رابطة العالم الإسلامي', fajr: 18, isha: 17, offsets: { dhuhr: 1 },
    source: 'Muslim World League: Fajr 18, Isha 17 degrees' },
  egypt: { name: 'الهيئة المصرية العامة للمساحة', fajr: 19.5, isha: 17.5, offsets: { dhuhr: 1 },
    source: 'Egyptian General Authority of Survey: Fajr 19.5, Isha 17.5 degrees' },
  karachi: { name: 'جامعة العلوم الإسلامية بكراتشي', fajr: 18, isha: 18, offsets: { dhuhr: 1 },
    source: 'University of Islamic Sciences, Karachi: Fajr and Isha 18 degrees' },
  ummalqura: { name: 'أم القرى', fajr: 18.5, ishaInterval: 90, ramadanIshaInterval: 120, offsets: {},
    source: 'Umm al-Qura calendar of Saudi Arabia: Fajr 18.5 degrees, Isha 90 minutes after Maghrib, 120 in Ramadan' },
  isna: { name: 'الجمعية الإسلامية لأمريكا الشمالية', fajr: 15, isha: 15, offsets: { dhuhr: 1 },
    source: 'Islamic Society of North America: Fajr and Isha 15 degrees' },
  dubai: { name: 'دبي', fajr: 18.2, isha: 18.2, offsets: { sunrise: -3, dhuhr: 3, asr: 3, maghrib: 3 },
    source: "Dubai's Islamic Affairs and Charitable Activities Department timetables: 18.2 degrees, sunrise -3, Dhuhr, Asr, Maghrib +3 minutes" },
  kuwait: { name: 'الكويت', fajr: 18, isha: 17.5, offsets: {},
    source: "Kuwait's Ministry of Awqaf: Fajr 18, Isha 17.5 degrees" },
  qatar: { name: 'قطر', fajr: 18, ishaInterval: 90, offsets: {},
    source: "Qatar's Ministry of Awqaf: Fajr 18 degrees, Isha 90 minutes after Maghrib" },
  gulf: { name: 'منطقة الخليج', fajr: 19.5, ishaInterval: 90, offsets: {},
    source: 'Gulf region (fixed Isha interval): Fajr 19.5 degrees, Isha 90 minutes after Maghrib' },
  singapore: { name: 'سنغافورة', fajr: 20, isha: 18, offsets: { dhuhr: 1 }, roundUp: true,
    source: 'Majlis Ugama Islam Singapura (MUIS): Fajr 20, Isha 18 degrees' },
  jakim: { name: 'ماليزيا (إدارة التنمية الإسلامية)', fajr: 20, isha: 18, offsets: { dhuhr: 1 },
    source: 'Jabatan Kemajuan Islam Malaysia (JAKIM): Fajr 20, Isha 18 degrees' },
  kemenag: { name: 'إندونيسيا (وزارة الشؤون الدينية)', fajr: 20, isha: 18, offsets: { dhuhr: 1 },
    source: 'Kementerian Agama Republik Indonesia (KEMENAG): Fajr 20, Isha 18 degrees' },
  turkey: { name: 'رئاسة الشؤون الدينية التركية', fajr: 18, isha: 17, offsets: { sunrise: -7, dhuhr: 5, asr: 4, maghrib: 7 },
    source: "Diyanet: Fajr 18, Isha 17 degrees and its published temkin minutes" },
  tehran: { name: 'معهد الجيوفيزياء بطهران', fajr: 17.7, isha: 14, maghribAngle: 4.5, offsets: {},
    source: 'Institute of Geophysics, University of Tehran: Fajr 17.7, Isha 14 degrees, Maghrib at 4.5 degrees' },
  jafari: { name: 'الجعفري (مؤسسة ليفا، قم)', fajr: 16, isha: 14, maghribAngle: 4, offsets: {},
    source: 'Shia Ithna Ashari, Leva Institute, Qum: Fajr 16, Isha 14 degrees, Maghrib at 4 degrees' },
  france: { name: 'اتحاد المنظمات الإسلامية في فرنسا', fajr: 12, isha: 12, offsets: {},
    source: "Union des Organisations Islamiques de France (now Musulmans de France): Fajr and Isha 12 degrees" },
  russia: { name: 'الإدارة الدينية لمسلمي روسيا', fajr: 16, isha: 15, offsets: {},
    source: 'Spiritual Administration of Muslims of Russia: Fajr 16, Isha 15 degrees' },
  morocco: { name: 'المغرب (وزارة الأوقاف)', fajr: 19, isha: 17, offsets: { sunrise: -3, dhuhr: 5, maghrib: 5 },
    source: "Morocco's Ministry of Habous and Islamic Affairs: Fajr 19, Isha 17 degrees, sunrise -3, Dhuhr +5, Maghrib +5 minutes" },
  algeria: { name: 'الجزائر (وزارة الشؤون الدينية)', fajr: 18, isha: 17, offsets: { maghrib: 3 },
    source: "Algeria's Ministry of Religious Affairs and Wakfs: Fajr 18, Isha 17 degrees, Maghrib +3 minutes" },
  moonsighting: { name: 'لجنة رؤية الهلال', fajr: 18, isha: 18, seasonal: true, offsets: { dhuhr: 5, maghrib: 3 },
    source: 'Moonsighting Committee Worldwide (Khalid Shaukat): seasonal twilight, Dhuhr +5, Maghrib +3 minutes' },
  // The mosque's own: its settings give the angles (or Isha's minutes after
  // Maghrib) and per-prayer minutes, within CUSTOM_LIMITS (customMethod).
  custom: { name: 'طريقة مخصصة', fajr: 18, isha: 17, offsets: {}, custom: true,
    source: "the mosque's own authority: Fajr and Isha angles, or Isha minutes after Maghrib, and per-prayer minutes" },
};

// What the custom method may be given: angles in degrees, Isha's interval
// in minutes (0: by its angle), each prayer's offset in minutes.
export const CUSTOM_LIMITS = { fajr: [10, 25], isha: [10, 25], ishaMinutes: [0, 180], offset: [-30, 30] };

const within = (v, [lo, hi], fallback) => {
  const n = v === null || v === undefined || v === '' ? NaN : Number(v);
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
};

// The method object of the mosque's own settings ({ fajr, isha, ishaMinutes,
// offsets }), held within CUSTOM_LIMITS.
export function customMethod(c = {}) {
  const base = METHODS.custom;
  const offsets = {};
  for (const p of ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha']) {
    const v = Math.round(within(c.offsets && c.offsets[p], CUSTOM_LIMITS.offset, 0));
    if (v) offsets[p] = v;
  }
  const m = { name: base.name, fajr: within(c.fajr, CUSTOM_LIMITS.fajr, base.fajr), offsets, custom: true };
  const minutes = Math.round(within(c.ishaMinutes, CUSTOM_LIMITS.ishaMinutes, 0));
  if (minutes > 0) m.ishaInterval = minutes;
  else m.isha = within(c.isha, CUSTOM_LIMITS.isha, base.isha);
  return m;
}

export const PRAYERS = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];

// How Fajr and Isha are found where twilight lasts long or never ends, and
// every time where the sun does not rise or does not set that day.
//   middle, seventh, angle: a share of the night (a half, a seventh, the
//     twilight angle over 60) bounds Fajr and Isha: the twilight time is kept
//     while it lies within that share of the night, as in most timetables.
//   lat48, lat45: the nearest latitude where the times exist (48.5 or 45
//     degrees, same hemisphere, same meridian).  Where the place has a night,
//     a Fajr or Isha that the sun does not give takes the share of the night
//     it has there that day.
//   lastday: the times of the last day they all existed: on a day when the
//     sun does not give every time, or no night follows, each time but Dhuhr
//     keeps the distance from solar noon it had on the last complete day.
// A day without a night (the sun does not set, or does not rise that morning
// or the next), a sun too low at noon for an Asr after the shown Dhuhr, or a
// night too short to keep the shown prayers apart: under every rule but
// lastday, sunrise, Maghrib, Fajr and Isha are those of the reference
// latitude (48.5 degrees, or 45 under lat45), and Asr too where the place
// has none before that Maghrib.
export const HIGH_LAT_RULES = ['middle', 'seventh', 'angle', 'lat48', 'lat45', 'lastday'];
export const REFERENCE_LAT = { lat48: 48.5, lat45: 45 };

function nightPortion(rule, angle) {
  if (rule === 'seventh') return 1 / 7;
  if (rule === 'angle') return angle / 60;
  return 1 / 2;
}

function dayOfYear(y, m, d) {
  return Math.round((Date.UTC(y, m - 1, d) - Date.UTC(y, 0, 1)) / DAY) + 1;
}

function isLeap(y) {
  return (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
}

// Days since the winter solstice of the place's own hemisphere.
function daysSinceSolstice(doy, y, lat) {
  const len = isLeap(y) ? 366 : 365;
  if (lat >= 0) {
    let n = doy + 10;
    if (n >= len) n -= len;
    return n;
  }
  let n = doy - (isLeap(y) ? 173 : 172);
  if (n < 0) n += len;
  return n;
}

// Piecewise-linear seasonal curve through four values spread over the year.
function seasonal(dyy, a, b, c, d) {
  if (dyy < 91) return a + ((b - a) / 91) * dyy;
  if (dyy < 137) return b + ((c - b) / 46) * (dyy - 91);
  if (dyy < 183) return c + ((d - c) / 46) * (dyy - 137);
  if (dyy < 229) return d + ((c - d) / 46) * (dyy - 183);
  if (dyy < 275) return c + ((b - c) / 46) * (dyy - 229);
  return b + ((a - b) / 91) * (dyy - 275);
}

// Khalid Shaukat's seasonal twilight for the Moonsighting Committee, in
// minutes before sunrise (morning) and after sunset (evening, general shafaq).
export function seasonalMorning(lat, dyy) {
  const L = Math.abs(lat);
  return seasonal(dyy, 75 + (28.65 / 55) * L, 75 + (19.44 / 55) * L, 75 + (32.74 / 55) * L, 75 + (48.1 / 55) * L);
}

export function seasonalEvening(lat, dyy) {
  const L = Math.abs(lat);
  return seasonal(dyy, 75 + (25.6 / 55) * L, 75 + (2.05 / 55) * L, 75 - (9.21 / 55) * L, 75 + (6.14 / 55) * L);
}

function roundToMinute(ms, up) {
  if (Number.isNaN(ms)) return NaN;
  if (up) return Math.ceil(ms / MINUTE) * MINUTE;
  return Math.round(ms / MINUTE) * MINUTE;
}

// The civil date `k` days after (year, month, day).
function shiftDate(year, month, day, k) {
  const d = new Date(Date.UTC(year, month - 1, day + k));
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() };
}

// The sun's own events of one civil date at a place: solar noon, and each
// crossing of an altitude, searched between the solar midnight before noon
// and noon (morning) or between noon and the next solar midnight (evening).
// NaN where the sun does not reach that altitude on that side of noon.
function sunEvents(lat, lon, date, method, shadow) {
  const mean = meanNoon(date.year, date.month, date.day, lon);
  const noon = transit(mean);
  const before = transit(mean - 12 * HOUR);
  const after = transit(mean + 12 * HOUR);
  const rising = (alt) => crossing(before, noon, lat, lon, alt);
  const setting = (alt) => crossing(noon, after, lat, lon, alt);
  // The noon shadow from the sun's altitude at this day's own solar noon
  // (its declination of that instant); with the sun below the horizon at
  // noon there is no shadow and no Asr.
  const z = 90 - sunAltitude(noon, lat, lon);
  const asrAlt = z < 90 ? atand(1 / (shadow + tand(z))) : NaN;
  return {
    noon,
    fajr: rising(-method.fajr),
    sunrise: rising(HORIZON),
    asr: setting(asrAlt),
    sunset: setting(HORIZON),
    isha: method.isha ? setting(-method.isha) : NaN,
    maghribAngle: method.maghribAngle ? setting(-method.maghribAngle) : NaN,
  };
}

function sunriseOn(lat, lon, date) {
  const mean = meanNoon(date.year, date.month, date.day, lon);
  return crossing(transit(mean - 12 * HOUR), transit(mean), lat, lon, HORIZON);
}

// The lastday rule looks back over the same days again and again, so the
// most recent days are kept.
const eventCache = new Map();
const EVENT_CACHE_SIZE = 1500;
function cachedEvents(lat, lon, date, method, shadow) {
  const key = [lat, lon, date.year, date.month, date.day, method.fajr, method.isha, method.maghribAngle,
    method.offsets.dhuhr, shadow].join(',');
  let e = eventCache.get(key);
  if (!e) {
    if (eventCache.size >= EVENT_CACHE_SIZE) eventCache.delete(eventCache.keys().next().value);
    e = sunEvents(lat, lon, date, method, shadow);
    eventCache.set(key, e);
  }
  return e;
}

const sunriseCache = new Map();
function cachedSunrise(lat, lon, date) {
  const key = [lat, lon, date.year, date.month, date.day].join(',');
  let t = sunriseCache.get(key);
  if (t === undefined) {
    if (sunriseCache.size >= EVENT_CACHE_SIZE) sunriseCache.delete(sunriseCache.keys().next().value);
    t = sunriseOn(lat, lon, date);
    sunriseCache.set(key, t);
  }
  return t;
}

// The sun as the page computes it.  The rules below ask it for nothing else,
// so a test can put a reference model of the sun in its place.
export const PAGE_SUN = { events: cachedEvents, sunrise: cachedSunrise };

const isNum = Number.isFinite;
const LOOK_BACK_DAYS = 366;

// Where the sun stands so low at noon that it reaches the Asr altitude
// within minutes, before the Dhuhr the method shows, there is no Asr to tell
// apart from Dhuhr.
function usableAsr(s, method) {
  return s.asr - s.noon > ((method.offsets.dhuhr || 0) + 1) * MINUTE ? s.asr : NaN;
}

// A day on which the sun gives every time the method asks of it, and a night
// follows.
function completeDay(s, nextSunrise, method) {
  const twilight = isNum(s.fajr) && (method.ishaInterval || isNum(s.isha));
  return twilight && isNum(s.sunrise) && isNum(usableAsr(s, method)) && isNum(s.sunset) && isNum(nextSunrise);
}

// The last complete day before the date: its date, its exact times and its
// solar noon.
function lastCompleteDay(p, sun) {
  const { lat, lon, method } = p;
  for (let k = 1; k <= LOOK_BACK_DAYS; k++) {
    const date = shiftDate(p.year, p.month, p.day, -k);
    const past = sun.events(lat, lon, date, method, p.shadow);
    const next = sun.sunrise(lat, lon, shiftDate(date.year, date.month, date.day, 1));
    if (!completeDay(past, next, method)) continue;
    const day = solveDay({ ...p, ...date, noNight: false }, sun);
    if (!inOrder(shownTimes(day.exact, method))) continue;
    return { date, exact: day.exact };
  }
  return null;
}

// Where the times come from when the sky does not give them: the reference
// latitude's day, or the last complete day (lastday), each read in the
// ways the rules need.
function fallbackSource(p, s, sun) {
  const { lat, method, rule } = p;
  if (rule === 'lastday') {
    const c = lastCompleteDay(p, sun);
    if (!c) return null;
    const e = c.exact;
    return {
      name: 'lastday', date: c.date, exact: e,
      // A time carried as its distance from that day's solar noon.
      at: (prayer) => s.noon + (e[prayer] - e.dhuhr),
      fajrBefore: e.sunrise - e.fajr,
      ishaAfter: e.isha - e.maghrib,
      fajrShare: NaN,
      ishaShare: NaN,
    };
  }
  const name = REFERENCE_LAT[rule] !== undefined ? rule : 'lat48';
  const refLat = Math.sign(lat || 1) * REFERENCE_LAT[name];
  const r = solveDay({ ...p, lat: refLat, rule: 'share', noNight: false }, sun);
  const e = r.exact;
  return {
    name, date: null, exact: e,
    at: (prayer) => e[prayer],
    fajrBefore: e.sunrise - e.fajr,
    ishaAfter: e.isha - e.maghrib,
    // The share of the night that ends at Fajr, and of the night that begins
    // at Maghrib, taken by the twilight there.
    fajrShare: (e.sunrise - e.fajr) / r.nightBefore,
    ishaShare: (e.isha - e.maghrib) / r.nightAfter,
  };
}

// One day by the sun and the rule, before the minute offsets: `exact` holds
// instants (NaN where neither gives one), `rule` per prayer the rule that
// gave the time, or null where the sun gave it.
//
// Sunrise and Maghrib are the sky's wherever the sun rises and sets, under
// every rule; a rule gives only what the sky does not.  Fajr ends the night
// from the previous day's Maghrib to this sunrise, Isha begins the night from
// this Maghrib to the next sunrise, and a rule that shares out a night shares
// out that one.
function solveDay(p, sun) {
  const { lat, lon, method, rule } = p;
  const date = { year: p.year, month: p.month, day: p.day };
  const s = sun.events(lat, lon, date, method, p.shadow);
  const prev = shiftDate(date.year, date.month, date.day, -1);
  const prevSunset = sun.events(lat, lon, prev, method, p.shadow).sunset;
  const nextSunrise = sun.sunrise(lat, lon, shiftDate(date.year, date.month, date.day, 1));
  const nightBefore = s.sunrise - prevSunset;
  const nightAfter = nextSunrise - s.sunset;
  // A share of a night bounds Fajr or gives it; either way Fajr keeps a
  // minute and a half before the shown sunrise, and Isha after the shown
  // Maghrib, so that the method's own minutes never put them out of order.
  const off = (x) => (method.offsets[x] || 0) * MINUTE;
  const fajrShare = (share) => Math.min(s.sunrise + off('sunrise') - 1.5 * MINUTE - off('fajr'),
    s.sunrise - share * nightBefore);
  const ishaShare = (share) => Math.max(s.sunset + off('maghrib') + 1.5 * MINUTE - off('isha'),
    s.sunset + share * nightAfter);
  const twilightIsha = !method.ishaInterval;
  const t = { fajr: s.fajr, sunrise: s.sunrise, dhuhr: s.noon, asr: usableAsr(s, method), maghrib: s.sunset, isha: twilightIsha ? s.isha : NaN };
  const by = { fajr: null, sunrise: null, dhuhr: null, asr: null, maghrib: null, isha: null };

  // The reference latitude or the last complete day, asked for only when
  // the sky leaves something open (lastday: on a day that is not complete).
  const incomplete = p.noNight || !completeDay(s, nextSunrise, method);
  let fb;
  const from = () => {
    if (fb === undefined) fb = fallbackSource(p, s, sun);
    return fb;
  };
  const lastday = rule === 'lastday';
  const give = (prayer, value) => {
    t[prayer] = value;
    by[prayer] = from() ? from().name : rule;
  };
  const noSource = lastday && incomplete && !from();

  if (noSource) {
    // No complete day in the year before: only Dhuhr.
    for (const prayer of PRAYERS) if (prayer !== 'dhuhr') t[prayer] = NaN;
  } else if (p.noNight) {
    // A night too short to keep the shown prayers apart, or a day too short
    // to keep Dhuhr, Asr and Maghrib apart: the whole day but Dhuhr from the
    // reference latitude or the last complete day.
    for (const prayer of PRAYERS) {
      if (prayer === 'dhuhr' || (prayer === 'isha' && !twilightIsha)) continue;
      give(prayer, from().at(prayer));
    }
  } else {
    if (!isNum(t.sunrise)) give('sunrise', from().at('sunrise'));
    if (!isNum(t.maghrib)) give('maghrib', from().at('maghrib'));
    if (!isNum(t.asr)) {
      // The sun too low at noon for a shadow that grows by its length before
      // it sets: where it sets, Asr takes the share of the afternoon (Dhuhr
      // to Maghrib) that it has in the source; else the source's own Asr.
      if (isNum(s.sunset)) {
        const e = from().exact;
        const share = s.noon + ((e.asr - e.dhuhr) / (e.maghrib - e.dhuhr)) * (s.sunset - s.noon);
        // A minute and a half from the shown Dhuhr and Maghrib at least.
        const early = s.noon + off('dhuhr') + 1.5 * MINUTE - off('asr');
        const late = s.sunset + off('maghrib') - 1.5 * MINUTE - off('asr');
        give('asr', late >= early ? Math.min(late, Math.max(early, share)) : share);
      } else {
        give('asr', from().at('asr'));
      }
    }
    // A Maghrib from the source (the sun does not set) before the sun's own
    // Asr: Asr from the source too.
    if (by.maghrib && !(t.asr + off('asr') + MINUTE < t.maghrib + off('maghrib'))) give('asr', from().at('asr'));
    // Fajr, in the night before this sunrise.
    // Where the sun does not rise, Fajr is the source's, as sunrise is (the
    // dawn of a sun that stays below the horizon is no Fajr before a
    // sunrise); where it rises without a night before, the sky's twilight or
    // the source's twilight before that sunrise.
    if (!isNum(nightBefore)) {
      if (!isNum(s.sunrise)) give('fajr', from().at('fajr'));
      else if (!isNum(t.fajr)) give('fajr', s.sunrise - from().fajrBefore);
    } else if (method.seasonal) {
      const dyy = daysSinceSolstice(dayOfYear(date.year, date.month, date.day), date.year, lat);
      // Above 55 degrees a seventh of the night caps the seasonal twilight, so
      // that short summer nights keep a time for Fajr.
      const cap = Math.abs(lat) >= 55 ? nightBefore / 7 / MINUTE : Infinity;
      const safe = Math.min(s.sunrise - Math.min(seasonalMorning(lat, dyy), cap) * MINUTE, fajrShare(0));
      if (!isNum(t.fajr) || t.fajr < safe) t.fajr = safe;
    } else if (rule === 'middle' || rule === 'seventh' || rule === 'angle') {
      const safe = fajrShare(nightPortion(rule, method.fajr));
      if (!isNum(t.fajr) || t.fajr < safe) { t.fajr = safe; by.fajr = rule; }
    } else if (rule === 'share') {
      // The reference latitude itself: where even there the sun does not
      // reach the angle, the angle's share of the night.
      if (!isNum(t.fajr)) t.fajr = fajrShare(nightPortion('angle', method.fajr));
    } else if (!isNum(t.fajr)) {
      if (lastday) give('fajr', s.sunrise - from().fajrBefore);
      else give('fajr', fajrShare(from().fajrShare));
    }
    // Isha, in the night after this Maghrib.
    if (twilightIsha) {
      if (!isNum(nightAfter)) {
        if (!isNum(s.sunset)) give('isha', from().at('isha'));
        else if (!isNum(t.isha)) give('isha', s.sunset + from().ishaAfter);
      } else if (method.seasonal) {
        const dyy = daysSinceSolstice(dayOfYear(date.year, date.month, date.day), date.year, lat);
        const cap = Math.abs(lat) >= 55 ? nightAfter / 7 / MINUTE : Infinity;
        const safe = Math.max(s.sunset + Math.min(seasonalEvening(lat, dyy), cap) * MINUTE, ishaShare(0));
        if (!isNum(t.isha) || t.isha > safe) t.isha = safe;
      } else if (rule === 'middle' || rule === 'seventh' || rule === 'angle') {
        const safe = ishaShare(nightPortion(rule, method.isha));
        if (!isNum(t.isha) || t.isha > safe) { t.isha = safe; by.isha = rule; }
      } else if (rule === 'share') {
        if (!isNum(t.isha)) t.isha = ishaShare(nightPortion('angle', method.isha));
      } else if (!isNum(t.isha)) {
        if (lastday) give('isha', s.sunset + from().ishaAfter);
        else give('isha', ishaShare(from().ishaShare));
      }
    }
  }

  // A Maghrib by angle that would not come a minute before Isha gives way
  // to sunset.
  if (method.maghribAngle && by.maghrib === null && isNum(s.maghribAngle) && s.maghribAngle > t.maghrib && s.maghribAngle + MINUTE < t.isha) {
    t.maghrib = s.maghribAngle;
  }
  if (!twilightIsha) {
    const minutes = p.ramadan && method.ramadanIshaInterval ? method.ramadanIshaInterval : method.ishaInterval;
    t.isha = t.maghrib + minutes * MINUTE;
    by.isha = by.maghrib;
    // Where that interval would reach the next Fajr, prayerDay keeps the two
    // apart.
  }
  return { exact: t, rule: by, nightBefore, nightAfter, carried: fb && fb.date ? fb.date : null };
}

// The minutes a screen shows: the method's offsets added, rounded.
function shownTimes(exact, method) {
  const times = {};
  for (const prayer of PRAYERS) {
    times[prayer] = roundToMinute(exact[prayer] + (method.offsets[prayer] || 0) * MINUTE, method.roundUp);
  }
  return times;
}

function inOrder(times) {
  return PRAYERS.every((x, i) => i === 0 || !(times[x] <= times[PRAYERS[i - 1]]));
}

function resolveMethod(m) {
  const method = typeof m === 'string' ? METHODS[m] : m;
  if (!method) throw new Error('unknown method ' + m);
  return method;
}

// Prayer times of one local calendar day.
//   opts: { lat, lon, year, month, day, method (key of METHODS or an object),
//           asr: 'shafi' | 'hanafi', highLat: one of HIGH_LAT_RULES,
//           adjust: { fajr, sunrise, dhuhr, asr, maghrib, isha } in minutes,
//           ramadan: boolean (and ramadanBefore, ramadanAfter: the days
//             either side, where they differ),
//           localNoon: the instant of noon of that date on the mosque's clock }
// Gives { times, exact, rule, carried }: `times` are the instants to show
// (ms since 1970 UTC, with the method's offsets and the adjustments, rounded
// to the minute), `exact` the same events unrounded and without offsets,
// `rule` per prayer the high-latitude rule that gave it, or null where the
// sun did, and `carried` the date whose times the lastday rule carried over.
// `sun` is the model of the sun's events (PAGE_SUN unless a test says).
export function prayerDay(opts, sun = PAGE_SUN) {
  const method = resolveMethod(opts.method);
  const rule = HIGH_LAT_RULES.includes(opts.highLat) ? opts.highLat : 'middle';
  const shadow = opts.asr === 'hanafi' ? 2 : 1;
  // The day is the one whose solar noon lies nearest the date's noon on the
  // mosque's clock: in a zone more than twelve hours ahead of the sun (or
  // behind it), the local date names the next (or previous) day at the
  // place's meridian.
  let date = { year: opts.year, month: opts.month, day: opts.day };
  if (Number.isFinite(opts.localNoon)) {
    const k = Math.round((opts.localNoon - meanNoon(date.year, date.month, date.day, opts.lon)) / DAY);
    if (k) date = shiftDate(date.year, date.month, date.day, k);
  }
  const p = { lat: opts.lat, lon: opts.lon, ...date, method, shadow, rule, ramadan: !!opts.ramadan };
  const day = orderedDay(p, sun);
  const exact = { ...day.exact };
  const by = { ...day.rule };
  // Each night's Fajr after that night's Isha, a minute at least: the days
  // either side are worked out as this one is, and where the Isha of a night
  // and the Fajr that ends it would come within a minute (or cross), both
  // take the minutes either side of the point midway between them, inside
  // that night.  The day before and the day after settle the same pair the
  // same way.
  // The mosque's own minutes count as the method's here: an Isha moved later
  // on the shortest night must not pass the Fajr that ends it.
  const flag = (v) => (v === undefined ? p.ramadan : !!v);
  const before = orderedDay({ ...p, ...shiftDate(date.year, date.month, date.day, -1), ramadan: flag(opts.ramadanBefore) }, sun);
  const after = orderedDay({ ...p, ...shiftDate(date.year, date.month, date.day, 1), ramadan: flag(opts.ramadanAfter) }, sun);
  const shown = withAdjustments(method, opts.adjust);
  const f = apart(before.exact, day.exact, shown);
  if (f) { exact.fajr = f.fajr; by.fajr = by.fajr || rule; }
  const i = apart(day.exact, after.exact, shown);
  if (i) { exact.isha = i.isha; by.isha = by.isha || rule; }
  return { times: shownTimes(exact, shown), exact, rule: by, carried: day.carried };
}

// The method with the mosque's whole-minute adjustments added to its offsets.
function withAdjustments(method, adjust) {
  if (!adjust) return method;
  const offsets = { ...method.offsets };
  for (const prayer of PRAYERS) offsets[prayer] = (offsets[prayer] || 0) + (Number(adjust[prayer]) || 0);
  return { ...method, offsets };
}

// One day by the rule; where the method's own offsets would put its shown
// times out of order (a night or an afternoon shorter than its minutes),
// the whole day but Dhuhr comes from the rule's source.
function orderedDay(p, sun) {
  const day = solveDay(p, sun);
  // A night (before or after the day) in which the shown Maghrib and sunrise
  // leave no room for an Isha and a Fajr a minute apart counts as none.
  const offsets = p.method.offsets;
  const shown = (night) => night + ((offsets.sunrise || 0) - (offsets.maghrib || 0)) * MINUTE;
  const crowded = (night) => isNum(night) && shown(night) < 3 * MINUTE;
  if (!crowded(day.nightBefore) && !crowded(day.nightAfter) && inOrder(shownTimes(day.exact, p.method))) return day;
  return solveDay({ ...p, noNight: true }, sun);
}

// The Isha of one day and the Fajr of the next, kept a shown minute apart
// inside the night between Maghrib and sunrise; null where they already are.
function apart(evening, morning, method) {
  const off = (x) => (method.offsets[x] || 0) * MINUTE;
  const isha = evening.isha + off('isha');
  const fajr = morning.fajr + off('fajr');
  if (!isNum(isha) || !isNum(fajr) || fajr - isha >= MINUTE) return null;
  const start = evening.maghrib + off('maghrib') + 1.5 * MINUTE;
  const end = morning.sunrise + off('sunrise') - 1.5 * MINUTE;
  let mid = (isha + fajr) / 2;
  if (isNum(start) && isNum(end) && end >= start) mid = Math.min(end, Math.max(start, mid));
  return { isha: mid - MINUTE / 2 - off('isha'), fajr: mid + MINUTE / 2 - off('fajr') };
}

// The times to show (see prayerDay), NaN for a time that does not exist.
export function prayerTimes(opts) {
  return prayerDay(opts).times;
}
