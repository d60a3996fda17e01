// The mosque's announcements: each with an optional first and last day,
// shown in turn, each for long enough to be read to its end.

// A short announcement stays this long; a long one longer, by its length.
export const MIN_SECONDS = 12;
const CHARS_PER_SECOND = 10;
const EXTRA_SECONDS = 4;

const ISO = /^\d{4}-\d{2}-\d{2}$/;

// One announcement from what was stored: { text, from, to }, with from and to
// ISO dates or ''. Older builds kept plain texts.
export function cleanAnnouncement(item) {
  if (typeof item === 'string') return item.trim() ? { text: item.trim(), from: '', to: '' } : null;
  if (!item || typeof item !== 'object' || typeof item.text !== 'string' || !item.text.trim()) return null;
  const date = (v) => (typeof v === 'string' && ISO.test(v) ? v : '');
  return { text: item.text.trim(), from: date(item.from), to: date(item.to) };
}

export function cleanAnnouncements(list) {
  return Array.isArray(list) ? list.map(cleanAnnouncement).filter(Boolean) : [];
}

// The announcements whose dates include `today` (an ISO date; both ends
// count).
export function activeAnnouncements(list, today) {
  return cleanAnnouncements(list).filter((a) => (!a.from || a.from <= today) && (!a.to || a.to >= today));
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

// Makes a wrapping text fit within `maxLines` lines of its box's base size
// (the size the style sheet gives it, `baseFontPx` in pixels) by stepping its
// size down, no lower than `minScale` of it. A text still too long keeps the
// smallest size and the box grows: it is never cut.
export function fitText(el, baseFontPx, maxLines, minScale, lineHeight = 1.45) {
  const limit = baseFontPx * lineHeight * maxLines + 1;
  let size = baseFontPx;
  // Measured first at the base size the caller set: a text that fits as it
  // is costs the page no second layout.
  while (el.getBoundingClientRect().height > limit && size > baseFontPx * minScale) {
    size = Math.max(baseFontPx * minScale, size * 0.9);
    el.style.fontSize = size + 'px';
  }
  return size;
}
