// The moments of a mosque's day that change the whole screen: the quiet of
// Jumu'ah from its adhan through the khutbah and the prayer, the night
// standby between Isha and Fajr, the switch to tomorrow's times once Isha is
// over, and imsak and iftar in Ramadan. Pure decisions over a day's schedule.

const MINUTE = 60000;

function minutes(v) {
  return Math.max(0, Number(v) || 0) * MINUTE;
}

// How long the screen stays quiet from a Jumu'ah prayer's start (the first
// one's where `entry` is not given); 0 when it does not.
export function jumuahQuietMs(settings, entry) {
  const j = settings.jumuah;
  if (!j || !j.enabled) return 0;
  return entry && entry.quiet !== undefined ? entry.quiet : minutes(j.quietMinutes);
}

const entryOf = (day, prayer) => day.entries.find((e) => e.prayer === prayer);

// The end of a prayer's time on the screen: iqama, prayer and remembrance.
export function prayerEnd(settings, e) {
  const from = Number.isNaN(e.iqama) ? e.adhan : e.iqama;
  return from + minutes(settings.prayerMinutes) + minutes(settings.adhkarMinutes);
}

// The night standby around `now`, as { from, to }, or null. It starts the
// chosen minutes after Isha's adhan, never before Isha is over, and ends the
// chosen minutes before the next Fajr.
export function standbyWindow(settings, days, now) {
  const sb = settings.standby;
  if (!sb || !sb.enabled) return null;
  for (let k = 0; k + 1 < days.length; k++) {
    const isha = entryOf(days[k], 'isha');
    const fajr = entryOf(days[k + 1], 'fajr');
    if (!isha || !fajr || Number.isNaN(isha.adhan) || Number.isNaN(fajr.adhan)) continue;
    const from = Math.max(isha.adhan + minutes(sb.afterIshaMinutes), prayerEnd(settings, isha));
    const to = fajr.adhan - minutes(sb.beforeFajrMinutes);
    if (from < to && now >= from && now < to) return { from, to };
  }
  return null;
}

// The display state of schedule.displayState, refined by the day's moments.
// Adds: shown (the day whose times the cards show), showTomorrow, ramadan
// ({ imsak, iftar } of the shown day, or null) and standby ({ from, to }).
export function refineState(settings, base) {
  const { now, days } = base;
  let { phase, current } = base;
  const adhkarMs = minutes(settings.adhkarMinutes);

  // Jumu'ah: the khutbah is not a countdown. The quiet screen from the adhan
  // for the chosen time, then the remembrance texts.
  for (const day of days) {
    for (const j of day.entries) {
      const quiet = j.jumuah ? jumuahQuietMs(settings, j) : 0;
      if (!(quiet > 0) || Number.isNaN(j.adhan)) continue;
      if (now >= j.adhan && now < j.adhan + quiet) { phase = 'jumuah'; current = j; }
      else if (now >= j.adhan + quiet && now < j.adhan + quiet + adhkarMs) { phase = 'adhkar'; current = j; }
      else if (current === j) { phase = 'normal'; current = null; }
    }
  }

  const today = days[1];
  const isha = entryOf(today, 'isha');
  const showTomorrow = !!isha && now >= prayerEnd(settings, isha);
  const shown = showTomorrow ? days[2] : today;

  let standby = null;
  if (phase === 'normal') {
    standby = standbyWindow(settings, days, now);
    if (standby) phase = 'standby';
  }

  let ramadan = null;
  if (settings.ramadan && settings.ramadan.enabled && shown.ramadan) {
    const fajr = entryOf(shown, 'fajr');
    const maghrib = entryOf(shown, 'maghrib');
    ramadan = { imsak: fajr.adhan - minutes(settings.ramadan.imsakMinutes), iftar: maghrib.adhan };
  }
  return { ...base, phase, current, shown, showTomorrow, ramadan, standby };
}
