// The shipped sounds, as the executable carries them in webapp/: decoded by
// ffmpeg (not by the code that made them) and measured. Short neutral tones:
// each pulse holds one steady pitch and level (a bell would fall away), and a
// sound's pulses share that pitch (no melody).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { ROOT } from './harness.mjs';

const RATE = 22050;

function decode(file) {
  const raw = execFileSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-i', file, '-f', 's16le', '-ac', '1', '-ar', String(RATE), '-'],
    { maxBuffer: 64 * 1024 * 1024 });
  const out = new Float32Array(raw.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = raw.readInt16LE(i * 2) / 32768;
  return out;
}

// Stretches where the 10 ms level stays above a tenth of the peak.
function pulses(pcm) {
  const win = Math.floor(RATE / 100);
  const levels = [];
  for (let i = 0; i + win <= pcm.length; i += win) {
    let sum = 0;
    for (let k = 0; k < win; k++) sum += pcm[i + k] * pcm[i + k];
    levels.push(Math.sqrt(sum / win));
  }
  const peak = Math.max(...levels);
  const out = [];
  let start = -1;
  levels.forEach((l, i) => {
    if (l > peak / 10 && start < 0) start = i;
    if ((l <= peak / 10 || i === levels.length - 1) && start >= 0) { out.push({ from: start * win, to: i * win, levels: levels.slice(start, i) }); start = -1; }
  });
  return out;
}

function pitch(pcm, from, to) {
  let crossings = 0;
  for (let i = from + 1; i < to; i++) if (pcm[i - 1] < 0 && pcm[i] >= 0) crossings++;
  return crossings / ((to - from) / RATE);
}

for (const [name, count, freq] of [['adhan.m4a', 3, 660], ['adhan_short.m4a', 1, 660], ['iqama_short.m4a', 2, 495]]) {
  test(`${name}: ${count} steady pulse(s) of one pitch, a few seconds long`, () => {
    const pcm = decode(path.join(ROOT, 'webapp', name));
    assert.ok(pcm.length / RATE < 4, 'short: ' + pcm.length / RATE + ' s');
    const ps = pulses(pcm);
    assert.equal(ps.length, count);
    for (const p of ps) {
      const mid = Math.floor((p.from + p.to) / 2);
      const quarter = Math.floor((p.to - p.from) / 4);
      const f1 = pitch(pcm, p.from + quarter, mid);
      const f2 = pitch(pcm, mid, p.to - quarter);
      assert.ok(Math.abs(f1 - freq) < freq * 0.02 && Math.abs(f2 - freq) < freq * 0.02, `pitch ${f1} / ${f2} Hz`);
      // The level in the middle half of a pulse stays within 15 %: no decay.
      const inner = p.levels.slice(Math.floor(p.levels.length / 4), Math.ceil(p.levels.length * 3 / 4));
      assert.ok(Math.min(...inner) > 0.85 * Math.max(...inner), 'steady level');
    }
  });
}
