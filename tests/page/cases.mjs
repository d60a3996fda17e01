// The table of places, dates, methods and rules that every prayer-time
// oracle is run on.
import { METHODS } from '../../page/src/astro.mjs';

// Both hemispheres, the tropics, and high latitudes where twilight does not
// end in summer (Oslo, Reykjavik, Punta Arenas).
export const CITIES = [
  { name: 'Mecca', lat: 21.4225, lon: 39.8262 },
  { name: 'Cairo', lat: 30.0444, lon: 31.2357 },
  { name: 'Jakarta', lat: -6.2088, lon: 106.8456 },
  { name: 'Sydney', lat: -33.8688, lon: 151.2093 },
  { name: 'Cape Town', lat: -33.9249, lon: 18.4241 },
  { name: 'New York', lat: 40.7128, lon: -74.006 },
  { name: 'Los Angeles', lat: 34.0522, lon: -118.2437 },
  { name: 'London', lat: 51.5074, lon: -0.1278 },
  { name: 'Oslo', lat: 59.9139, lon: 10.7522 },
  { name: 'Reykjavik', lat: 64.1466, lon: -21.9426 },
  { name: 'Punta Arenas', lat: -53.1638, lon: -70.9171 },
  { name: 'Auckland', lat: -36.8485, lon: 174.7633 },
];

export const DATES = [
  [2026, 6, 21], // June solstice
  [2026, 12, 21], // December solstice
  [2026, 3, 20], // March equinox
];

export const CASES = [];
for (const method of Object.keys(METHODS)) {
  for (const city of CITIES) {
    for (const date of DATES) {
      CASES.push({ method, city, date, asr: 'shafi', rule: 'middle' });
      if (Math.abs(city.lat) > 48) {
        CASES.push({ method, city, date, asr: 'hanafi', rule: 'seventh' });
        CASES.push({ method, city, date, asr: 'shafi', rule: 'angle' });
      }
    }
  }
}
