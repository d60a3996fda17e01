// The mosque's announcements: each with an optional first and last day,
// shown in turn, each for long enough to be read to its end.

// A short announcement stays this long; a long one longer, by its length.
export const MIN_SECONDS = 12;
const CHARS_PER_SECOND = 10;
const EXTRA_SECONDS = 4;

const ISO = /^\d{4}-\d{2}-\d{2}$/;

// The places a screen of the mosque stands in, set on each screen; an
// announcement may name the ones it shows on.
export const ROLES = ['main', 'women', 'entrance', 'other'];

// Whether `roles` names screens this build knows: a list of known roles,
// each once, or nothing at all (every screen).
export function goodRoles(roles) {
  return roles === undefined || (Array.isArray(roles) && roles.length > 0
    && roles.every((r, i) => ROLES.includes(r) && roles.indexOf(r) === i));
}

// One announcement from what was stored: { text, from, to } (and roles when
// it shows only on some screens), with from and to ISO dates or ''. Older
// builds kept plain texts.
export function cleanAnnouncement(item) {
  if (typeof item === 'string') return item.trim() ? { text: item.trim(), from: '', to: '' } : null;
  if (!item || typeof item !== 'object' || typeof item.text !== 'string' || !item.text.trim()) return null;
  const date = (v) => (typeof v === 'string' && ISO.test(v) ? v : '');
  const out = { text: item.text.trim(), from: date(item.from), to: date(item.to) };
  if (item.roles !== undefined && goodRoles(item.roles)) out.roles = item.roles.slice();
  return out;
}

export function cleanAnnouncements(list) {
  return Array.isArray(list) ? list.map(cleanAnnouncement).filter(Boolean) : [];
}

// The announcements whose dates include `today` (an ISO date; both ends
// count) and, given the screen's role, that show on it.
export function activeAnnouncements(list, today, role) {
  return cleanAnnouncements(list).filter((a) => (!a.from || a.from <= today) && (!a.to || a.to >= today)
    && (!role || !a.roles || a.roles.includes(role)));
}

export function secondsFor(text) {
  return Math.max(MIN_SECONDS, Math.ceil(text.length / CHARS_PER_SECOND) + EXTRA_SECONDS);
}

// The announcement on the screen at `now` (ms): the list runs in turn on the
// wall clock, so that every screen of a mosque shows the same one.
//   { index, text, until } or null; until is when the next one comes.
export function announcementAt(active, now) {
  if (!active.length) return null;
  const lengths = active.map((a) => secondsFor(a.text) * 1000);
  const cycle = lengths.reduce((x, y) => x + y, 0);
  const start = now - (((now % cycle) + cycle) % cycle);
  let t = start;
  for (let i = 0; i < active.length; i++) {
    if (now < t + lengths[i]) return { index: i, text: active[i].text, until: t + lengths[i] };
    t += lengths[i];
  }
  return null;
}

